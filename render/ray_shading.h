// Ray shading of the final renderer: the colour of a ray whose hit is known, with the fog boxes and the
// atmosphere, the lights and their shadows, and the transmitted and reflected rays traced and shaded in
// turn up to the depth limits of cur_render_settings.
//
// The record tree_eval gives is copied at once: shadow rays and children evaluate trees again, often the
// same one, and would overwrite it. The light loop and the full shading are templates over a policy that
// answers the shadow queries and shades the children: here they are cast; the interactive re-shading
// answers shadows from the bits its hit records keep. Every renderer lights a hit with the same code, and
// nothing on the path is a virtual call.
//
// A policy P has
//   int shadow(ray& shadow_ray, int32_t light, int32_t face): non-zero when an opaque occluder blocks the
//       light; on 0, shadow_filter.in_use (cleared before the call) says whether transparent occluders
//       filtered it;
//   void transmitted(ray& child, int32_t face), void reflected(ray& child, int32_t face): the child's
//       colour into child.colour.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/colour_models.h"
#include "core/convert.h"
#include "core/math.h"
#include "core/paged_array.h"
#include "render/background.h"
#include "render/bsp_search.h"
#include "render/fog_boxes.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "shading/tree_eval.h"

// Offsets added to the diffuse light sums, each at least -255.
extern rgb_triple ambient;
// The atmosphere blends into the ray being shaded. One flag for the whole recursion: every shading sets it
// and a clear pane met on the way clears it, so a caller sees what the last shading inside it left.
extern int rt_atm_blend;

// Colours ray.colour from ray.face, hit, normal and tree.
void rt_shade_ray(ray* r);
// The surface alone: may write ray.pass_colour and turn ray.normal toward the ray.
void rt_shade_full(ray* r);
// Without shadows, transmission or traced reflections.
void rt_shade_simple(ray* r);
// Cast the child along its direction (never onto origin_face) and shade what it meets, else give it the
// background.
void rt_trace_transmitted(ray* r, int32_t origin_face);
void rt_trace_reflected(ray* r, int32_t origin_face);

// ---- the shared steps

// The fog boxes and atmosphere of one ray, from before its surface is shaded to the blend after.
struct rt_ray_fog {
    int32_t bits = FOG_NONE;
    double factor = 0; // of the atmosphere
    bool atmosphere = false;
    bool marked = false;
    fog_box_marks marks;
};
// False when the ray is complete already (beyond the atmosphere's far distance).
bool rt_fog_begin(ray* r, rt_ray_fog& fog);
void rt_fog_end(ray* r, rt_ray_fog& fog);

namespace rt_detail {

inline double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// (a x b) >> 8 in the integer colour arithmetic, saturated instead of overflowing.
inline int32_t mul8(int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>((a * b) >> 8, INT32_MIN, INT32_MAX));
}

inline int32_t add(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

inline bool worth_casting(const rgb_triple& w) { return w.red > 3 || w.green > 3 || w.blue > 3; }

inline ray child_of(const ray& parent) {
    ray c{};
    c.origin = parent.hit;
    c.refl_depth = parent.refl_depth;
    c.trans_depth = parent.trans_depth;
    c.px = parent.px;
    c.py = parent.py;
    c.max_dist = 1e30;
    c.face_index = -1;
    return c;
}

// K += (f x c) >> 8 per channel.
inline void add_scaled(rgb_triple& K, const rgb_triple& f, const rgb_triple& c) {
    K = {add(K.red, mul8(f.red, c.red)), add(K.green, mul8(f.green, c.green)), add(K.blue, mul8(f.blue, c.blue))};
}

inline void lower_to_255(rgb_triple& c) {
    c.red = std::min(c.red, 255);
    c.green = std::min(c.green, 255);
    c.blue = std::min(c.blue, 255);
}

// The child traced one recursion level down while the depth limit allows, else the background.
template <class Trace>
void trace_or_background(ray& child, bool within_limit, Trace&& trace) {
    if (!within_limit) {
        bg_ray_colour(&child);
        return;
    }
    ++reshade_state.level;
    trace(child);
    --reshade_state.level;
}

// The reflection map in the direction `out` (not normalised).
inline rgb_triple refmap_seen(const ray& r, const vec3& out) {
    ray m = child_of(r);
    m.dir = out;
    bg_refmap_colour(&m);
    return m.colour;
}

} // namespace rt_detail

// The light of one hit: glow, then every light that is on (distance window, spot cone, shadow through the
// policy when `shadows` is set), the diffuse sum with `ambient` and the highlights. N is the normal turned
// toward the ray, mu = -(ray.dir . N) >= 0; shadow rays start `lift` along N from the hit.
template <class P>
rgb_triple rt_light_sum(const ray& r, const shading& s, const vec3& N, double mu, double lift, bool shadows, P& p) {
    using namespace rt_detail;
    rgb_triple K{0, 0, 0};
    if (s.flags & SHADE_GLOW) {
        const double g = math_pow(mu, s.glow_exponent);
        K = {double_to_i32(g * s.glow.red), double_to_i32(g * s.glow.green), double_to_i32(g * s.glow.blue)};
    }
    const bool diffuse = s.flags & SHADE_DIFFUSE, specular = s.flags & SHADE_SPECULAR;
    if (!diffuse && !specular) return K;
    int32_t D[3] = {0, 0, 0}, S[3] = {0, 0, 0};
    bool highlight = false;
    for (int32_t i = 0; i < light_count; ++i) {
        const light& l = light_table[static_cast<size_t>(i)];
        if (!(l.flags & LIGHT_ON)) continue;
        vec3 L{l.pos.x - r.hit.x, l.pos.y - r.hit.y, l.pos.z - r.hit.z};
        const double d2 = dot(L, L);
        if (l.kind == LIGHT_DIRECTIONAL) L = l.dir;
        if (d2 == 0) continue;
        double cos = dot(N, L);
        if (cos <= 0) continue;
        // A grey light is one intensity: three equal channels give what it gives.
        int32_t c[3] = {l.colour.red, l.colour.green, l.colour.blue};
        if (l.flags & LIGHT_GREY) c[1] = c[2] = c[0];
        double a = 1;
        const double inv = math_rsqrt(static_cast<float>(d2));
        const double distance = 1 / inv;
        const bool local = l.kind == LIGHT_POINT || l.kind == LIGHT_SPOT;
        if (local) L = {L.x * inv, L.y * inv, L.z * inv};
        if (local && (l.flags & LIGHT_ATTEN)) {
            if (distance >= l.atten_far) continue;
            if (distance > l.atten_near) {
                const double t = (distance - l.atten_near) / (l.atten_far - l.atten_near);
                a = 1 - t * t;
            }
        }
        if (l.kind == LIGHT_SPOT) {
            const double q = dot(l.dir, L);
            if (q < l.cone_cos) continue;
            const double x = 1 - q, w = 1 - l.cone_cos, e = w * l.cone_soft;
            if (e < x) {
                const double t = (x - e) / (w - e);
                a *= 1 - t * t;
            }
        }
        if (shadows && l.shadows) {
            ray sr{};
            sr.origin = lift != 0 ? vec3{r.hit.x + lift * N.x, r.hit.y + lift * N.y, r.hit.z + lift * N.z} : r.hit;
            sr.dir = L;
            sr.max_dist = distance;
            sr.normal = N;
            sr.face_index = -1;
            sr.refl_depth = r.refl_depth;
            sr.trans_depth = r.trans_depth;
            sr.px = r.px;
            sr.py = r.py;
            shadow_filter.in_use = 0;
            if (p.shadow(sr, i, r.face_index)) {
                if (!(l.flags & LIGHT_DENSITY)) continue;
                a *= 1 - l.shadow_density;
            } else if (shadow_filter.in_use) {
                int32_t f[3] = {shadow_filter.r, shadow_filter.g, shadow_filter.b};
                if (l.flags & LIGHT_DENSITY) {
                    const int32_t k = double_to_i32(l.shadow_density * 255);
                    for (int32_t& v : f) v = 255 - mul8(255 - int64_t{v}, k);
                }
                for (int j = 0; j < 3; ++j) c[j] = mul8(c[j], f[j]);
            }
        }
        if (a != 1)
            for (int32_t& v : c) v = double_to_i32(v * a);
        if (local) cos *= inv;
        if (diffuse) {
            const int32_t k = double_to_i32(cos * 256);
            for (int j = 0; j < 3; ++j) D[j] = add(D[j], mul8(k, c[j]));
        }
        if (specular) {
            const vec3 h3{2 * cos * N.x - L.x, 2 * cos * N.y - L.y, 2 * cos * N.z - L.z};
            const double h = dot(h3, r.dir);
            if (h < 0) {
                const double x = math_pow(-h, s.spec_exponent);
                if (x > 0.003) {
                    highlight = true;
                    const int32_t k = double_to_i32(x * 256);
                    for (int j = 0; j < 3; ++j) S[j] = add(S[j], mul8(k, c[j]));
                }
            }
        }
    }
    int32_t* k[3] = {&K.red, &K.green, &K.blue};
    if (diffuse) {
        const int32_t amb[3] = {ambient.red, ambient.green, ambient.blue};
        const int32_t dif[3] = {s.diffuse.red, s.diffuse.green, s.diffuse.blue};
        for (int j = 0; j < 3; ++j) *k[j] = add(*k[j], mul8(dif[j], std::clamp(add(D[j], amb[j]), 0, 255)));
    }
    if (specular && highlight) {
        const int32_t spe[3] = {s.specular.red, s.specular.green, s.specular.blue};
        for (int j = 0; j < 3; ++j) *k[j] = add(*k[j], S[j] >= 255 ? spe[j] : mul8(spe[j], S[j]));
    }
    return K;
}

// The surface of the hit with shadows and children through the policy.
template <class P>
void rt_shade_full_with(ray* r, P& p) {
    using namespace rt_detail;
    // Read before anything else touches paged memory.
    const double lift = (r->flags & rt_flag_smooth()) && r->face
                            ? 0.005 * std::sqrt(std::fabs(static_cast<double>(r->face->proj_area)))
                            : 0;
    shading* got = tree_eval(r, r->tree);
    r->shading = got;
    // A tree that gives nothing shades black.
    const shading s = got ? *got : shading{};
    double mu = -dot(r->dir, r->normal);
    bool inside = false;
    if (mu < 0) {
        mu = -mu;
        r->normal = {-r->normal.x, -r->normal.y, -r->normal.z};
        inside = true;
    }
    const vec3 N = r->normal, d = r->dir;
    rgb_triple Rc = s.reflection;
    bool reflect = s.flags & SHADE_REFLECT;
    rgb_triple K = rt_light_sum(*r, s, N, mu, lift, view_shadows != 0, p);

    if ((s.flags & SHADE_TRANSMIT) && view_transparency) {
        const rgb_triple& T = s.transmission;
        ray child = child_of(*r);
        child.weight = {mul8(r->weight.red, T.red), mul8(r->weight.green, T.green), mul8(r->weight.blue, T.blue)};
        bool cast = false;
        if (s.refr_index != 1 && view_raytracing) {
            const double eta = inside ? s.refr_index : s.refr_inverse;
            const double k = 1 - eta * eta * (1 - mu * mu);
            if (k < 0) {
                Rc = {add(Rc.red, T.red), add(Rc.green, T.green), add(Rc.blue, T.blue)};
                reflect = true;
            } else if (worth_casting(child.weight)) {
                const double m = eta * mu - std::sqrt(k);
                child.dir = {eta * d.x + m * N.x, eta * d.y + m * N.y, eta * d.z + m * N.z};
                cast = true;
            }
        } else {
            if (T.red == 255 && T.green == 255 && T.blue == 255) rt_atm_blend = 0;
            if (r->refl_depth == 0 && r->trans_depth == 0) {
                // What lies behind is composited by the final renderer.
                r->pass_colour = T;
            } else if (worth_casting(child.weight)) {
                child.dir = d;
                cast = true;
            }
        }
        if (cast) {
            child.trans_depth = r->trans_depth + 1;
            trace_or_background(child, cur_render_settings.refraction_depth > r->trans_depth,
                                [&](ray& ch) { p.transmitted(ch, r->face_index); });
            const rgb_triple& c = child.colour;
            add_scaled(K, T, {c.red > 0 ? c.red + 1 : c.red, c.green > 0 ? c.green + 1 : c.green,
                              c.blue > 0 ? c.blue + 1 : c.blue});
        }
    }

    if (reflect) {
        const vec3 out{d.x + 2 * mu * N.x, d.y + 2 * mu * N.y, d.z + 2 * mu * N.z};
        rgb_triple c{0, 0, 0};
        bool seen = false;
        if (view_raytracing) {
            ray child = child_of(*r);
            child.weight = {mul8(r->weight.red, Rc.red), mul8(r->weight.green, Rc.green),
                            mul8(r->weight.blue, Rc.blue)};
            if (worth_casting(child.weight)) {
                child.dir = out;
                vec3_normalize(child.dir);
                child.refl_depth = r->refl_depth + 1;
                trace_or_background(child, cur_render_settings.reflection_depth > r->refl_depth,
                                    [&](ray& ch) { p.reflected(ch, r->face_index); });
                c = child.colour;
                seen = true;
            }
        } else if (refmap_loaded) {
            c = refmap_seen(*r, out);
            seen = true;
        }
        if (seen) add_scaled(K, Rc, c);
    }
    lower_to_255(K);
    r->colour = K;
}

// rt_shade_ray through the policy.
template <class P>
void rt_shade_ray_with(ray* r, P& p) {
    rt_ray_fog fog;
    if (!rt_fog_begin(r, fog)) return;
    if (!(fog.bits & FOG_FULL)) {
        if (view_raytracing || view_shadows || view_transparency)
            rt_shade_full_with(r, p);
        else
            rt_shade_simple(r);
    }
    rt_fog_end(r, fog);
}

// A child cast by `cast` from origin_face and shaded through the policy, its face locked meanwhile.
template <class P>
void rt_trace_with(ray* r, int (*cast)(ray*, int32_t), int32_t origin_face, P& p) {
    if (!cast(r, origin_face)) {
        bg_ray_colour(r);
        return;
    }
    int32_t page;
    r->face = reinterpret_cast<scene_face*>(vm_at_locked(scene_face_array, r->face_index, &page));
    rt_shade_ray_with(r, p);
    vm_unlock(scene_face_array, page);
}

// The final renderer's policy: every shadow and child is cast.
struct rt_cast_policy {
    int shadow(ray& sr, int32_t light, int32_t face) { return rt_shadow_ray(&sr, light, face); }
    void transmitted(ray& child, int32_t face) { rt_trace_transmitted(&child, face); }
    void reflected(ray& child, int32_t face) { rt_trace_reflected(&child, face); }
};
