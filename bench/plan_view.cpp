// Plan views on the generated room (about 100000 faces) in 1024 x 768 pixels: projecting the wireframe
// into the view's buffer against the plain loop that reads the same faces' three vertices (the least any
// projection must do), and the redraw of a drag step with 100 items against that projection (the redraw
// should cost a small part of it). Both ratios are printed after the runs, beside their aims: drawing the
// three edges of a face into the buffer within 25 times reading its corners, a drag step within a tenth of
// a projection.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/plan_view.h"
#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"
#include "support/room_scene.h"
#include "ui/platform/compositor.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"

namespace {

constexpr int view_w = 1024, view_h = 768;

// A view record on a window of its own, outside the list of open views, with its buffer.
struct bench_view {
    plan_view v;
    std::vector<uint32_t> pixels;
    explicit bench_view(window_rec* window) : pixels(static_cast<size_t>(view_w) * view_h) {
        v.width = view_w;
        v.height = view_h;
        v.pixels = pixels.data();
        v.window = window;
        v.window_generation = window->generation;
    }
    ~bench_view() { plan_free_items(&v); }
};

struct room {
    room() {
        profile_fill_renderer();
        char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
        if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::exit(1);
        folder_init();
        vm_init(nullptr);
        app_alloc_scene_arrays();
        db_angle_table_init();
        room_scene_build({});
        plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 1280, 1024});
        win_init();
        window = win_create(0, main_menu_bar_height + caption_height + 1, view_w, view_h, 0, "Plan", 0, 1, nullptr,
                            nullptr, nullptr, nullptr, nullptr);
        plain = std::make_unique<bench_view>(window);
        plan_set_projection(&plain->v, PLAN_TOP, 1);
        dragged = std::make_unique<bench_view>(window);
        // Lights with their circles and cones, and cameras, spread over the room.
        for (int i = 0; i < 100; ++i) {
            const double t = i / 100.0;
            const vec3 p{scene_bbox[0] + t * (scene_bbox[3] - scene_bbox[0]), scene_bbox[4] * 0.8,
                         scene_bbox[2] + (1 - t) * (scene_bbox[5] - scene_bbox[2])};
            const vec3 aim{p.x + 1, 0, p.z + 2};
            int id = -1;
            if (i % 3 == 0) {
                id = plan_add_item(&dragged->v, PLAN_POINT, p, 1, 1);
            } else {
                id = plan_add_aimed_item(&dragged->v, i % 3 == 1 ? PLAN_AIMED : PLAN_CAMERA, p, aim, 1, 1, 0);
                plan_set_item_cone(&dragged->v, id, 25);
            }
            plan_set_item_range(&dragged->v, id, 0.5, 2);
        }
        plan_set_projection(&dragged->v, PLAN_TOP, 1);
        // The drag step draws one of them in XOR.
        dragged->v.selected = plan_find_item(&dragged->v, 50);
        plan_views.dragged = dragged->v.selected;
    }
    window_rec* window = nullptr;
    std::unique_ptr<bench_view> plain, dragged;
};

room& the_room() {
    static room r;
    return r;
}

void projection(benchmark::State& state) {
    room& r = the_room();
    for (auto _ : state) {
        plan_project_scene(&r.plain->v);
        benchmark::DoNotOptimize(r.plain->pixels.data());
    }
}

void vertex_reads(benchmark::State& state) {
    the_room();
    for (auto _ : state) {
        double sum = 0;
        const int32_t last = vm_last(scene_face_array);
        for (int32_t f = 0; f <= last; ++f) {
            const std::array<int32_t, 3> corners = vm_elem<scene_face>(scene_face_array, f)->v;
            for (int32_t c : corners) {
                const vec3& p = vm_elem<scene_vertex>(scene_vertex_array, c)->pos;
                sum += p.x + p.z;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void drag_redraw(benchmark::State& state) {
    room& r = the_room();
    for (auto _ : state) plan_redraw(&r.dragged->v, nullptr);
}

BENCHMARK(projection)->Unit(benchmark::kMillisecond);
BENCHMARK(vertex_reads)->Unit(benchmark::kMillisecond);
BENCHMARK(drag_redraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    room& r = the_room();
    std::printf("room: %d faces into %d x %d pixels, %d items\n", vm_last(scene_face_array) + 1, view_w, view_h,
                100);
    const int rc = run_with_ratios(argc, argv, {{"projection", "vertex_reads", 25}, {"drag_redraw", "projection", 0.1}});
    plan_views.dragged = nullptr;
    r.plain.reset();
    r.dragged.reset();
    plat_stop();
    vm_shutdown();
    return rc;
}
