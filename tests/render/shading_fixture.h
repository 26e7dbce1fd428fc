// Scenes for the tests of the ray shading, traced by the test tracer from the default camera (eye at z =
// -200 looking along +z, 50 degrees), and the expected colours worked out by the shading's own integer
// formulas from the rays the tracer used.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/atmosphere.h"
#include "built_scene_test.h"
#include "core/math.h"
#include "core/memory.h"
#include "images/image_file.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/bsp_search.h"
#include "render/camera.h"
#include "render/fog_boxes.h"
#include "render/pixel_reshade.h"
#include "render/ray_shading.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/tree_lines.h"
#include "test_tracer.h"

// The reset camera, default render settings, every switch off, no ambient light, no fog, a black
// background.
inline void reset_shading_state() {
    view_reset();
    final_output_bottom_up = 0;
    render_settings_init(&cur_render_settings);
    view_raytracing = view_shadows = view_transparency = 0;
    reshade_state = {};
    ambient = {0, 0, 0};
    atm_enabled = 0;
    atm_near = atm_far = 0;
    atm_colour = {0, 0, 0};
    bg_top = bg_bottom = {0, 0, 0};
    bg_pow = 1;
    bg_up = {0, 1, 0};
    rt_atm_blend = 0;
}

class shading_test : public built_scene_test {
protected:
    void SetUp() override {
        built_scene_test::SetUp();
        img_init();
        reset_shading_state();
    }
    void TearDown() override {
        bsp_free();
        shade_fog_boxes_free();
        bg_free_maps();
        mem_free(refmap_name);
        refmap_name = nullptr;
        final_render_running = 0;
        built_scene_test::TearDown();
    }

    static void all_switches(int on) { view_raytracing = view_shadows = view_transparency = on; }
};

// ---- scene parts

inline vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator*(double k, const vec3& a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const vec3& a) { return std::sqrt(dot(a, a)); }
inline bool operator==(const rgb_triple& a, const rgb_triple& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline std::ostream& operator<<(std::ostream& o, const rgb_triple& c) {
    return o << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// A square of side 2 half in the plane z = z, facing the eye.
inline void build_wall(int32_t m, double z, double half, double x0 = 0, double y0 = 0) {
    build_quad(m, {x0 - half, y0 - half, z}, {x0 - half, y0 + half, z}, {x0 + half, y0 + half, z},
               {x0 + half, y0 - half, z});
}

// The box of half extents h about c along the unit axes u, v, w (a right-handed frame), normals outward.
inline void build_frame_box(int32_t m, const vec3& c, const vec3& u, const vec3& v, const vec3& w, const vec3& h) {
    auto at = [&](double a, double b, double e) { return c + (a * h.x) * u + (b * h.y) * v + (e * h.z) * w; };
    const vec3 p[8] = {at(-1, -1, -1), at(1, -1, -1), at(1, 1, -1), at(-1, 1, -1),
                       at(-1, -1, 1),  at(1, -1, 1),  at(1, 1, 1),  at(-1, 1, 1)};
    build_quad(m, p[0], p[3], p[2], p[1]);
    build_quad(m, p[4], p[5], p[6], p[7]);
    build_quad(m, p[0], p[1], p[5], p[4]);
    build_quad(m, p[3], p[7], p[6], p[2]);
    build_quad(m, p[0], p[4], p[7], p[3]);
    build_quad(m, p[1], p[2], p[6], p[5]);
}

inline shading glass_shade(rgb_triple transmission, double index) {
    shading s = build_shade({0, 0, 0});
    s.transmission = transmission;
    s.refr_index = index;
    db_shading_flags(s);
    return s;
}

inline shading mirror_shade(rgb_triple reflection) {
    shading s = build_shade({0, 0, 0});
    s.reflection = reflection;
    db_shading_flags(s);
    return s;
}

// ---- trees

inline tree_node* leaf_of(const shading& s) {
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    e->shade = s;
    return e;
}

// Two children blended by a smoothed split along z: the factor runs from 0 to 1 over each cell of depth
// 1 / inv from origin_z, so points at other depths get other records from the split's own scratch.
inline tree_node* blend_along_z(tree_node* a, tree_node* b, double origin_z, double inv) {
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = a;
    c->child2 = b;
    c->origin = {0, 0, origin_z};
    c->cell = {0, 0, 1 / inv};
    c->cell_inv = {0, 0, inv};
    c->threshold = {1, 1, 1};
    c->smoothed = 1;
    auto* ramp = static_cast<float*>(mem_alloc(sizeof(float) * 25));
    for (int i = 0; i < 25; ++i) ramp[i] = static_cast<float>(i) / 24;
    c->table[2] = {25, ramp, 0};
    return c;
}

// The record the tree gives at p, copied.
inline shading record_at(tree_node* tree, const vec3& p) {
    ray q{};
    q.hit = p;
    q.normal = {0, 0, -1};
    return *tree_eval(&q, tree);
}

// ---- the formulas

inline int32_t trunc_i(double v) { return static_cast<int32_t>(v); }

// What a shadow query gave every light.
struct shadow_seen {
    bool blocked = false;
    bool filtered = false;
    rgb_triple filter{255, 255, 255};
};

// The colour sum of a hit under the lights of the table: glow, diffuse with ambient and highlights, each
// step as the shading writes it, from the ray the tracer shaded (its normal turned toward the ray).
inline rgb_triple expected_lit(const ray& r, const shading& s, const shadow_seen& sh = {}) {
    const vec3 N = r.normal;
    const double mu = -dot(r.dir, N);
    int32_t K[3] = {0, 0, 0};
    if (s.flags & SHADE_GLOW) {
        const double g = math_pow(mu, s.glow_exponent);
        K[0] = trunc_i(g * s.glow.red);
        K[1] = trunc_i(g * s.glow.green);
        K[2] = trunc_i(g * s.glow.blue);
    }
    int32_t D[3] = {0, 0, 0}, S[3] = {0, 0, 0};
    bool highlight = false;
    for (int32_t i = 0; i < light_count; ++i) {
        const light& l = light_table[size_t(i)];
        if (!(l.flags & LIGHT_ON)) continue;
        vec3 L = l.pos - r.hit;
        const double d2 = dot(L, L);
        if (l.kind == LIGHT_DIRECTIONAL) L = l.dir;
        if (d2 == 0) continue;
        double c0 = dot(N, L);
        if (c0 <= 0) continue;
        int32_t c[3] = {l.colour.red, l.colour.green, l.colour.blue};
        if (l.flags & LIGHT_GREY) c[1] = c[2] = c[0];
        double a = 1;
        const double inv = math_rsqrt(static_cast<float>(d2)), dist = 1 / inv;
        const bool local = l.kind != LIGHT_DIRECTIONAL;
        if (local) L = inv * L;
        if (local && (l.flags & LIGHT_ATTEN)) {
            if (dist >= l.atten_far) continue;
            if (dist > l.atten_near) {
                const double t = (dist - l.atten_near) / (l.atten_far - l.atten_near);
                a = 1 - t * t;
            }
        }
        if (l.kind == LIGHT_SPOT) {
            const double q = dot(l.dir, L);
            if (q < l.cone_cos) continue;
            const double x = 1 - q, w = 1 - l.cone_cos, e = w * l.cone_soft;
            if (e < x) a *= 1 - ((x - e) / (w - e)) * ((x - e) / (w - e));
        }
        if (sh.blocked) {
            if (!(l.flags & LIGHT_DENSITY)) continue;
            a *= 1 - l.shadow_density;
        } else if (sh.filtered) {
            int32_t f[3] = {sh.filter.red, sh.filter.green, sh.filter.blue};
            if (l.flags & LIGHT_DENSITY)
                for (int32_t& v : f) v = 255 - (((255 - v) * trunc_i(l.shadow_density * 255)) >> 8);
            for (int j = 0; j < 3; ++j) c[j] = (c[j] * f[j]) >> 8;
        }
        if (a != 1)
            for (int32_t& v : c) v = trunc_i(v * a);
        if (local) c0 *= inv;
        const int32_t k = trunc_i(c0 * 256);
        for (int j = 0; j < 3; ++j) D[j] += (k * c[j]) >> 8;
        const double h = dot(2 * c0 * N - L, r.dir);
        if (h < 0) {
            const double x = math_pow(-h, s.spec_exponent);
            if (x > 0.003) {
                highlight = true;
                for (int j = 0; j < 3; ++j) S[j] += (trunc_i(x * 256) * c[j]) >> 8;
            }
        }
    }
    const int32_t dif[3] = {s.diffuse.red, s.diffuse.green, s.diffuse.blue};
    const int32_t spe[3] = {s.specular.red, s.specular.green, s.specular.blue};
    const int32_t amb[3] = {ambient.red, ambient.green, ambient.blue};
    for (int j = 0; j < 3; ++j) {
        if (s.flags & SHADE_DIFFUSE) K[j] += (dif[j] * std::clamp(D[j] + amb[j], 0, 255)) >> 8;
        if ((s.flags & SHADE_SPECULAR) && highlight) K[j] += S[j] >= 255 ? spe[j] : (spe[j] * S[j]) >> 8;
    }
    return {std::min(K[0], 255), std::min(K[1], 255), std::min(K[2], 255)};
}

// A product of the colour arithmetic, per channel.
inline rgb_triple product(const rgb_triple& f, const rgb_triple& c) {
    return {(f.red * c.red) >> 8, (f.green * c.green) >> 8, (f.blue * c.blue) >> 8};
}

// What a transmitted child's colour gives through the transmission colour: channels above 0 raised first.
inline rgb_triple through(const rgb_triple& t, const rgb_triple& c) {
    auto up = [](int32_t v) { return v > 0 ? v + 1 : v; };
    return product(t, {up(c.red), up(c.green), up(c.blue)});
}

// v := trunc((1 - f) v + trunc(f a)) per channel.
inline rgb_triple fogged(const rgb_triple& v, double f, const rgb_triple& a) {
    auto one = [f](int32_t x, int32_t y) { return trunc_i((1 - f) * x + trunc_i(f * y)); };
    return {one(v.red, a.red), one(v.green, a.green), one(v.blue, a.blue)};
}

// The reflected direction the shading casts from a traced hit, and what the background shows along it.
inline vec3 reflected_dir(const ray& r, bool normalised = true) {
    const double mu = -dot(r.dir, r.normal);
    vec3 d = r.dir + (2 * mu) * r.normal;
    if (normalised) vec3_normalize(d);
    return d;
}

inline rgb_triple background_along(const vec3& d, int32_t refl_depth) {
    ray q{};
    q.dir = d;
    q.refl_depth = refl_depth;
    q.max_dist = 1e30;
    bg_ray_colour(&q);
    return q.colour;
}

// ---- a policy that records the children it is asked to trace, then traces them through itself

struct cast_event {
    char kind; // 't' transmitted, 'r' reflected
    ray child; // as it was handed over
};

struct recording_policy {
    std::vector<cast_event> events;
    std::vector<ray> shadow_rays;
    int shadow(ray& sr, int32_t light, int32_t face) {
        shadow_rays.push_back(sr);
        return rt_shadow_ray(&sr, light, face);
    }
    void transmitted(ray& c, int32_t face) {
        events.push_back({'t', c});
        rt_trace_with(&c, rt_cast_transmitted, face, *this);
    }
    void reflected(ray& c, int32_t face) {
        events.push_back({'r', c});
        rt_trace_with(&c, rt_cast_reflected, face, *this);
    }
};

// A ray from `origin` along `dir` (normalised here) as a sample of the final renderer would start.
inline ray sample_ray(const vec3& origin, vec3 dir, int32_t refl_depth = 0, int32_t trans_depth = 0) {
    vec3_normalize(dir);
    ray r{};
    r.origin = origin;
    r.dir = dir;
    r.max_dist = 1e30;
    r.face_index = -1;
    r.weight = {255, 255, 255};
    r.refl_depth = refl_depth;
    r.trans_depth = trans_depth;
    return r;
}
