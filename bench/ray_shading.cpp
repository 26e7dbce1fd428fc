// Shading the visible hits of the generated room as the final renderer does (ray tracing, shadows and
// transparency on; each hit's tree, every light with its shadow ray, the transmitted and reflected rays
// traced and shaded in turn), against the same shading code given the answers of that first pass: every
// shadow answer and every child's hit as it was found, so that no ray is cast and the trees and lights
// of the hits and their children are all evaluated again. That is the path the interactive re-shading
// takes after a material edit; its own benchmark measures the whole of it (the goal: a marked region
// re-shaded at least 10 times faster than its first shading). The run fails when the replayed colours
// differ from the first ones.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/ray_shading.h"
#include "render/render_run.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"
#include "support/room_scene.h"

namespace {

constexpr int view_w = 160, view_h = 120;

struct visible_hit {
    int32_t px, py, face;
    vec3 dir;
};

// What the first pass found, in the order the shading asked: each shadow query's answer, and each child's
// ray as the cast left it.
struct shadow_answer {
    int32_t blocked;
    shadow_filter_rec filter;
};

struct child_answer {
    bool met; // the child met a face
    ray child;
};

struct answers {
    std::vector<shadow_answer> shadows;
    std::vector<child_answer> children;
};

struct bench_scene {
    std::vector<visible_hit> hits;
    answers found;
    std::vector<rgb_triple> first, replayed;
};

bench_scene& the_scene() {
    static bench_scene s;
    return s;
}

using cast_fn = int (*)(ray*, int32_t);

// A child whose hit is known, shaded with its face locked.
template <class P>
void shade_on_its_face(ray& c, P& p) {
    int32_t page;
    c.face = reinterpret_cast<scene_face*>(vm_at_locked(scene_face_array, c.face_index, &page));
    rt_shade_ray_with(&c, p);
    vm_unlock(scene_face_array, page);
}

// Casts as the final renderer does and writes down every answer.
struct recorder {
    answers& out;
    int shadow(ray& sr, int32_t light, int32_t face) {
        const int32_t blocked = rt_shadow_ray(&sr, light, face);
        out.shadows.push_back({blocked, shadow_filter});
        return blocked;
    }
    void transmitted(ray& c, int32_t face) { child(c, face, rt_cast_transmitted); }
    void reflected(ray& c, int32_t face) { child(c, face, rt_cast_reflected); }
    void child(ray& c, int32_t face, cast_fn cast) {
        const bool met = cast(&c, face);
        out.children.push_back({met, c});
        if (!met) {
            bg_ray_colour(&c);
            return;
        }
        shade_on_its_face(c, *this);
    }
};

// Gives the answers back in the same order: no ray is cast.
struct replayer {
    const answers& in;
    size_t shadow_at = 0, child_at = 0;
    int shadow(ray&, int32_t, int32_t) {
        const shadow_answer& a = in.shadows[shadow_at++];
        if (!a.blocked && a.filter.in_use) shadow_filter = a.filter;
        return a.blocked;
    }
    void transmitted(ray& c, int32_t) { child(c); }
    void reflected(ray& c, int32_t) { child(c); }
    void child(ray& c) {
        const child_answer& a = in.children[child_at++];
        if (!a.met) {
            bg_ray_colour(&c);
            return;
        }
        c = a.child;
        shade_on_its_face(c, *this);
    }
};

// The primary ray of a visible hit as the final renderer shades it: the face locked, the hit on it.
template <class P>
rgb_triple shade_hit(const visible_hit& h, P& p) {
    ray r{};
    r.origin = cam_eye;
    r.dir = h.dir;
    r.px = h.px;
    r.py = h.py;
    r.max_dist = 1e30;
    r.weight = {255, 255, 255};
    int32_t page;
    r.face = reinterpret_cast<scene_face*>(vm_at_locked(scene_face_array, h.face, &page));
    r.face_index = h.face;
    const int32_t m = r.face->material;
    r.tree = m < material_count ? material_table[size_t(m)].tree : nullptr;
    rt_hit_on_polygon(&r);
    rt_shade_ray_with(&r, p);
    vm_unlock(scene_face_array, page);
    return r.colour;
}

void first_shading(benchmark::State& state) {
    bench_scene& s = the_scene();
    rt_cast_policy cast;
    for (auto _ : state) {
        s.first.clear();
        for (const visible_hit& h : s.hits) s.first.push_back(shade_hit(h, cast));
        benchmark::DoNotOptimize(s.first.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.hits.size()));
}

void replayed_shading(benchmark::State& state) {
    bench_scene& s = the_scene();
    for (auto _ : state) {
        replayer p{s.found};
        s.replayed.clear();
        for (const visible_hit& h : s.hits) s.replayed.push_back(shade_hit(h, p));
        benchmark::DoNotOptimize(s.replayed.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.hits.size()));
}

BENCHMARK(first_shading)->Unit(benchmark::kMillisecond);
BENCHMARK(replayed_shading)->Unit(benchmark::kMillisecond);

bool same(const rgb_triple& a, const rgb_triple& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// The hits of the view in the final renderer's order, from the top row down, each along its row.
void find_hits(bench_scene& s) {
    for (int y = view_h - 1; y >= 0; --y)
        for (int i = 0; i < view_w; ++i) {
            ray r{};
            view_primary_dir(i, y, r.dir);
            const vec3 d = r.dir;
            r.origin = cam_eye;
            r.max_dist = 1e30;
            r.face_index = -1;
            if (rt_cast_reflected(&r, -1)) s.hits.push_back({i, y, r.face_index, d});
        }
}

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    const std::string folder = tmpl;
    folder_init();
    vm_init(nullptr);
    app_alloc_scene_arrays();
    db_angle_table_init();
    const room_view view = room_scene_build({});
    std::printf("room: %d faces, %d objects, %d lights\n", vm_last(scene_face_array) + 1, material_count, light_count);

    cam_eye = view.eye;
    cam_target = view.target;
    cam_up = {0, 1, 0};
    cam_focal_angle = view.focal_angle;
    final_render_running = 1;
    final_grid_width = cur_render_settings.width = view_w;
    final_grid_height = cur_render_settings.height = view_h;
    view_set_render_aspect();
    view_build_matrix();
    bg_prepare_gradient();
    view_raytracing = view_shadows = view_transparency = 1;
    reshade_state = {};

    bench_scene& s = the_scene();
    find_hits(s);
    // The first pass, also the one that does the octrees' lazy splits, writes the answers down.
    recorder rec{s.found};
    std::vector<rgb_triple> recorded;
    for (const visible_hit& h : s.hits) recorded.push_back(shade_hit(h, rec));
    std::printf("%dx%d view: %zu visible hits; %zu shadow rays and %zu child rays per pass\n", view_w, view_h,
                s.hits.size(), s.found.shadows.size(), s.found.children.size());

    const int rc = run_with_ratios(argc, argv, {{"replayed_shading", "first_shading", 0.1}},
                                   [&](const ratio_reporter& rep) {
                                       const double first = rep.time_of("first_shading");
                                       const double again = rep.time_of("replayed_shading");
                                       if (first > 0 && again > 0)
                                           std::printf("shading given the first answers is %.1f times faster "
                                                       "(re-shading goal: at least 10)\n",
                                                       first / again);
                                   });
    // The gate: the same colours on every path.
    int differ = 0;
    const std::vector<rgb_triple>& first = s.first.empty() ? recorded : s.first;
    for (size_t k = 0; k < s.hits.size(); ++k) {
        if (!same(first[k], recorded[k])) ++differ;
        if (!s.replayed.empty() && !same(s.replayed[k], recorded[k])) ++differ;
    }
    final_render_running = 0;
    bsp_free();
    bg_free_maps();
    vm_shutdown();
    std::filesystem::remove_all(folder);
    if (differ) std::printf("FAILED: %d colours differ between the paths\n", differ);
    return rc ? rc : differ ? 1 : 0;
}
