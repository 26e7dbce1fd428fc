/*
 * Brackets the shading of a ray with fog and gives the shared shading and tracing templates plain
 * entry points. rt_fog_begin either settles the colour at once or leaves in the fog record what
 * rt_fog_end blends over r->colour after shading. The simple path runs the same light sum with a
 * policy that casts no rays.
 */
#include "render/ray_shading.h"

#include "app/atmosphere.h"
#include "render/render_progress.h"
#include "render/render_run.h"
#include "ui/platform/platform.h"

rgb_triple ambient{0, 0, 0};
int rt_atm_blend = 0;

namespace {

// The simple shading casts nothing.
struct no_rays {
    int shadow(ray&, int32_t, int32_t) { return 0; }
    void transmitted(ray&, int32_t) {}
    void reflected(ray&, int32_t) {}
};

} // namespace

bool rt_fog_begin(ray* r, rt_ray_fog& fog) {
    double nearest = fog_no_entry;
    fog.bits = fog_boxes ? shade_fog_boxes_trace(r, &nearest) : FOG_NONE;
    fog.atmosphere = atm_active();
    if (fog.atmosphere) {
        double d2;
        if (fog.bits & FOG_NONE) {
            const double x = r->hit.x - r->origin.x, y = r->hit.y - r->origin.y, z = r->hit.z - r->origin.z;
            d2 = x * x + y * y + z * z;
        } else {
            d2 = nearest * nearest;
        }
        // The limits are compared with a squared distance, so fog grows with the square: for
        // limits 100 and 400, a hit 15 away gives 125 / 300, about 0.42.
        if (d2 > atm_far) {
            r->colour = atm_colour;
            // The colour is final here; the factor and marks are not set, so rt_fog_end must not
            // follow.
            return false;
        }
        // Equal distances leave nothing between them to grow over: a hit there is not fogged.
        fog.factor = d2 < atm_near || !(atm_far > atm_near) ? 0 : (d2 - atm_near) / (atm_far - atm_near);
    }
    rt_atm_blend = 1;
    // The children of a shaded surface trace the boxes for themselves.
    fog.marked = fog.bits != FOG_NONE && !(fog.bits & FOG_FULL);
    if (fog.marked) fog.marks.save();
    return true;
}

void rt_fog_end(ray* r, rt_ray_fog& fog) {
    rgb_triple& c = r->colour;
    if (fog.bits != FOG_NONE) {
        // Must precede the blend, since child rays may have replaced the marks by now.
        if (fog.marked) fog.marks.restore();
        shade_fog_boxes_blend(&c.red, &c.green, &c.blue);
        rt_detail::lower_to_255(c);
    }
    if (fog.atmosphere && fog.factor > 0 && rt_atm_blend) {
        const double f = fog.factor;
        // The fog share is converted to an integer before the sum is; merging the two conversions
        // can shift a channel by one.
        c = {double_to_i32((1 - f) * c.red + double_to_i32(f * atm_colour.red)),
             double_to_i32((1 - f) * c.green + double_to_i32(f * atm_colour.green)),
             double_to_i32((1 - f) * c.blue + double_to_i32(f * atm_colour.blue))};
    }
    if (final_render_running && plat_run_ms() - render_progress_last > 1000) render_progress_tick();
}

void rt_shade_ray(ray* r) {
    rt_cast_policy p;
    rt_shade_ray_with(r, p);
}

void rt_shade_full(ray* r) {
    rt_cast_policy p;
    rt_shade_full_with(r, p);
}

void rt_shade_simple(ray* r) {
    shading* got = tree_eval(r, r->tree);
    r->shading = got;
    // A null tree result is shaded with default values.
    const shading s = got ? *got : shading{};
    // A normal bent across the ray is taken as seen from behind.
    double mu = r->flags & rt_flag_bent() ? -0.001 : -rt_detail::dot(r->dir, r->normal);
    // Flips r->normal itself towards the viewer; a bent normal ends with mu 0.001.
    if (mu < 0) {
        mu = -mu;
        r->normal = {-r->normal.x, -r->normal.y, -r->normal.z};
    }
    const vec3 N = r->normal, d = r->dir;
    no_rays none;
    rgb_triple K = rt_light_sum(*r, s, N, mu, 0, false, none);
    // With d (0.6, 0, -0.8), N (0, 0, 1) and mu 0.8, the mirrored direction is (0.6, 0, 0.8).
    if ((s.flags & SHADE_REFLECT) && !view_raytracing && refmap_loaded)
        rt_detail::add_scaled(K, s.reflection,
                              rt_detail::refmap_seen(*r, {d.x + 2 * mu * N.x, d.y + 2 * mu * N.y, d.z + 2 * mu * N.z}));
    rt_detail::lower_to_255(K);
    r->colour = K;
}

void rt_trace_transmitted(ray* r, int32_t origin_face) {
    rt_cast_policy p;
    rt_trace_with(r, rt_cast_transmitted, origin_face, p);
}

// Differs from rt_trace_transmitted only in the cast kind.
void rt_trace_reflected(ray* r, int32_t origin_face) {
    rt_cast_policy p;
    rt_trace_with(r, rt_cast_reflected, origin_face, p);
}
