#include "render/pixel_reshade.h"

#include <cmath>

#include "core/paged_array.h"
#include "materials/materials_list.h"
#include "render/background.h"
#include "render/bsp_search.h"
#include "render/fog_boxes.h"
#include "render/ray.h"
#include "render/ray_shading.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "shading/tree_eval.h"

int view_raytracing = 0;
int view_shadows = 0;
int view_transparency = 0;

struct reshade_state reshade_state{};
std::array<int32_t, 256> material_stamps{};
int32_t pixel_stamp = 1;

namespace {

constexpr int32_t cached_lights = 8;

void stamp(int32_t m) {
    if (m >= 0 && m < static_cast<int32_t>(material_stamps.size())) material_stamps[static_cast<size_t>(m)] = pixel_stamp;
}

void stamp_background() { material_stamps[material_stamp_background] = pixel_stamp; }

// Shadow answers of lights 0 to 7 kept in the hit's record until the next visible-surface pass. A light
// that a transparent occluder filters counts as shadowed: glass casts a plain shadow here.
struct cached_shadows {
    hit_record* rec;
    int shadow(ray& sr, int32_t light, int32_t face) {
        if (light >= cached_lights) return rt_shadow_ray(&sr, light, face);
        const auto bit = static_cast<uint16_t>(1u << light), known = static_cast<uint16_t>(0x100u << light);
        if (rec->shadow_bits & known) return (rec->shadow_bits & bit) ? 1 : 0;
        const int shadowed = rt_shadow_ray(&sr, light, face) || shadow_filter.in_use;
        rec->shadow_bits = static_cast<uint16_t>((rec->shadow_bits & ~bit) | known | (shadowed ? bit : 0));
        return shadowed;
    }
};

// What one kind of child ray reads and writes.
struct child_kind {
    uint8_t none;                    // HIT_TRANS_NONE or HIT_REFL_NONE
    int32_t hit_record::*child;      // its record's index
    int* depth;                      // reshade_state.trans_depth or refl_depth
    int* cast_flag;                  // reshade_state.trans_cast or refl_cast
    int force;
    int32_t limit;                   // the depth limit of cur_render_settings
    int (*cast)(ray*, int32_t);
};

bool record_exists(int32_t i) { return pixel_hits && i >= 0 && i <= vm_last(pixel_hits); }

// The record keeps its children and shadow bits: a forced recast overwrites only the hit.
void store_child(const ray& c, hit_record* parent, int32_t hit_record::*child) {
    int32_t i = parent->*child;
    if (!record_exists(i)) {
        rt_hit_new(&i);
        parent->*child = i;
    }
    int32_t page;
    auto* rec = reinterpret_cast<hit_record*>(vm_at_locked(pixel_hits, i, &page));
    rt_hit_store(&c, rec);
    vm_unlock(pixel_hits, page);
}

// The colour along one child ray of hit H: cast when its record is missing or a recast is forced, then
// shaded from the record, or the background where the ray found nothing or the depth limit is reached.
// `dir` is the direction computed for a ray about to be cast or given the background.
rgb_triple child_colour(const ray& R, hit_record* H, const child_kind& k, const vec3& dir) {
    ray c{};
    c.origin = R.hit;
    c.dir = dir;
    c.px = R.px;
    c.py = R.py;
    c.max_dist = 1e30;
    c.face_index = -1;
    c.refl_depth = R.refl_depth;
    c.trans_depth = R.trans_depth;
    if (*k.depth < k.limit) {
        if (k.force || (H->*k.child == -1 && !(H->flags & k.none))) {
            if (k.cast(&c, H->face)) {
                H->flags = static_cast<uint8_t>(H->flags & ~k.none);
                store_child(c, H, k.child);
            } else {
                reshade_state.remask = 1;
                stamp_background();
                H->flags |= k.none;
            }
            *k.cast_flag = 1;
        }
        if ((H->flags & k.none) || !record_exists(H->*k.child)) {
            stamp_background();
            c.dir = dir;
            bg_ray_colour(&c);
            return c.colour;
        }
        int32_t page;
        auto* rec = reinterpret_cast<hit_record*>(vm_at_locked(pixel_hits, H->*k.child, &page));
        ray g = c;
        rt_hit_load(rec, &g);
        g.max_dist = 1e30;
        ++reshade_state.level;
        ++*k.depth;
        shade_reshade_hit(&g, rec);
        --*k.depth;
        --reshade_state.level;
        vm_unlock(pixel_hits, page);
        return g.colour;
    }
    stamp_background();
    if (record_exists(H->*k.child)) {
        const hit_record& rec = *vm_elem<hit_record>(pixel_hits, H->*k.child);
        c.dir = {rec.dir[0], rec.dir[1], rec.dir[2]};
    }
    bg_ray_colour(&c);
    return c.colour;
}

// Shadow rays off a smooth face start a little above it, by the face's own size.
double shadow_lift(const ray& r) {
    if (!(r.flags & rt_flag_smooth()) || !scene_face_array || r.face_index < 0 ||
        r.face_index > vm_last(scene_face_array))
        return 0;
    return 0.005 * std::sqrt(std::fabs(static_cast<double>(vm_elem<scene_face>(scene_face_array, r.face_index)->proj_area)));
}

} // namespace

void shade_reshade_hit(ray* R, hit_record* H) {
    using namespace rt_detail;
    rgb_triple K{0, 0, 0};

    // Fog boxes and the atmosphere as the final renderer takes them, from the eye for child records too.
    rt_ray_fog fog;
    if (!rt_fog_begin(R, fog)) {
        stamp(H->material);
        return;
    }
    const bool hidden = fog.bits & FOG_FULL;

    // Copied at once: shadow rays and children evaluate trees again, often this one.
    shading* got = tree_eval(R, R->tree);
    R->shading = got;
    const shading s = got ? *got : shading{};
    if (!hidden) {
        stamp(H->material);
        double mu = -dot(R->dir, R->normal);
        bool inside = false;
        if (mu < 0) {
            mu = -mu;
            R->normal = {-R->normal.x, -R->normal.y, -R->normal.z};
            inside = true;
        }
        const vec3 N = R->normal, d = R->dir;
        rgb_triple Rc = s.reflection;
        bool reflect = s.flags & SHADE_REFLECT;
        cached_shadows shadows{H};
        K = rt_light_sum(*R, s, N, mu, shadow_lift(*R), view_shadows != 0, shadows);

        if ((s.flags & SHADE_TRANSMIT) && view_transparency) {
            const rgb_triple& T = s.transmission;
            const double eta = inside ? s.refr_index : s.refr_inverse;
            const double k = 1 - eta * eta * (1 - mu * mu);
            if (view_raytracing && k < 0) {
                // Totally reflected, on the copy: the material's own record stays as it is.
                Rc = {add(Rc.red, T.red), add(Rc.green, T.green), add(Rc.blue, T.blue)};
                reflect = true;
            } else {
                vec3 out = d;
                if (view_raytracing && s.refr_index != 1) {
                    const double m = eta * mu - std::sqrt(k);
                    out = {eta * d.x + m * N.x, eta * d.y + m * N.y, eta * d.z + m * N.z};
                    vec3_normalize(out);
                }
                const child_kind kind{HIT_TRANS_NONE,
                                      &hit_record::trans_child,
                                      &reshade_state.trans_depth,
                                      &reshade_state.trans_cast,
                                      reshade_state.force_trans,
                                      cur_render_settings.refraction_depth,
                                      rt_cast_transmitted};
                const rgb_triple c = child_colour(*R, H, kind, out);
                if (T.red == 255 && T.green == 255 && T.blue == 255) {
                    K = {add(K.red, c.red), add(K.green, c.green), add(K.blue, c.blue)};
                    fog.factor = 0;
                } else {
                    add_scaled(K, T, {add(c.red, 1), add(c.green, 1), add(c.blue, 1)});
                }
            }
        }

        if (reflect) {
            vec3 out{d.x + 2 * mu * N.x, d.y + 2 * mu * N.y, d.z + 2 * mu * N.z};
            if (view_raytracing) {
                vec3_normalize(out);
                const child_kind kind{HIT_REFL_NONE,
                                      &hit_record::refl_child,
                                      &reshade_state.refl_depth,
                                      &reshade_state.refl_cast,
                                      reshade_state.force_refl,
                                      cur_render_settings.reflection_depth,
                                      rt_cast_reflected};
                add_scaled(K, Rc, child_colour(*R, H, kind, out));
            } else if (refmap_loaded) {
                add_scaled(K, Rc, refmap_seen(*R, out));
            }
        }
    }
    lower_to_255(K);
    R->colour = K;
    rt_fog_end(R, fog);
}

void shade_update_material_masks(int32_t word, int32_t bit) {
    reshade_state.remask = 0;
    if (word < 0 || word >= view_dirty_words) return;
    const uint32_t b = uint32_t{1} << (bit & 31);
    for (int32_t i = 0; i < material_count; ++i) {
        uint32_t*& mask = material_masks[static_cast<size_t>(i)];
        if (material_stamps[static_cast<size_t>(i)] == pixel_stamp) {
            if (!mask) {
                mask = pixel_mask_new(false);
                mat_list_draw_row(i, mat_row_shown);
                material_table[static_cast<size_t>(i)].flags |= MAT_ON_SCREEN;
            }
            mask[word] |= b;
        } else if (mask) {
            mask[word] &= ~b;
        }
    }
    if (!background_mask) return;
    if (material_stamps[material_stamp_background] == pixel_stamp)
        background_mask[word] |= b;
    else
        background_mask[word] &= ~b;
}

void shade_reset_material_stamps() {
    pixel_stamp = 1;
    material_stamps.fill(0);
}
