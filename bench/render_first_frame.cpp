// The interactive renderer's first frame on the generated room (about 100000 faces) at the default 192 x 144
// view, through the program's own interface on the headless backend with the system clock: the
// visible-surface pass, then one full re-shade through the main loop, against the final renderer's level-0
// render of the same view and size in the same run. Also the longest gap between two pump steps of that
// frame against the 20 ms slice: how well the loop keeps the interface answering.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/run.h"
#include "app/window_procs.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/main_loop.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_display.h"
#include "render/render_settings.h"
#include "render/render_window.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "support/final_picture.h"
#include "support/ratio_reporter.h"
#include "support/room_program.h"
#include "ui/itf_file.h"
#include "ui/platform/platform.h"
#include "ui/platform/test_input.h"
#include "ui/platform/text.h"
#include "ui/widget.h"

namespace {

using clock_type = std::chrono::steady_clock;

clock_type::time_point last_step;
double longest_gap_ms = 0;
bool measuring = false;
bool in_loop = false; // the pass pumps too: only the loop's idling ends the frame

bool nothing_marked() {
    for (int i = 0; i < view_dirty_words; ++i)
        if (view_redo_mask[i]) return false;
    return true;
}

void on_step() {
    const clock_type::time_point now = clock_type::now();
    if (measuring)
        longest_gap_ms = std::max(longest_gap_ms, std::chrono::duration<double, std::milli>(now - last_step).count());
    last_step = now;
    if (in_loop && render_idle && !view_dirty && view_redo_mask && nothing_marked()) quit_requested = 1;
}

void first_frame(benchmark::State& state) {
    double gap = 0;
    for (auto _ : state) {
        quit_requested = 0;
        longest_gap_ms = 0;
        last_step = clock_type::now();
        measuring = true;
        rt_visibility_pass();
        in_loop = true;
        render_main_loop();
        in_loop = false;
        measuring = false;
        gap = std::max(gap, longest_gap_ms);
        if (!nothing_marked()) state.SkipWithError("the frame did not finish");
    }
    state.counters["longest_gap_ms"] = gap;
    state.counters["gap_per_slice"] = gap / double(render_slice_ms);
}

void final_level_0(benchmark::State& state) {
    for (auto _ : state) {
        const final_picture pic = final_picture_render(view_width, view_height, 0);
        benchmark::DoNotOptimize(pic.pixels.data());
        if (pic.result != 1 || pic.rows() != view_height) state.SkipWithError("the render did not finish");
    }
}

BENCHMARK(first_frame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(final_level_0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    const std::optional<room_program> program =
        room_program_start({.screen_w = 1024, .screen_h = 768, .real_time = true,
                            .resources = QUILVAR_SOURCE_DIR "/resources", .tracing = room_tracing::full});
    if (!program) return 1;
    std::printf("room: %d faces, %d objects, %d lights; view %d x %d\n", vm_last(scene_face_array) + 1,
                material_count, light_count, view_width, view_height);
    render_win_place();
    render_win_open();
    bsp_build();
    // The octree's lazy splits made once, untimed, for both.
    final_picture_render(view_width, view_height, 0);
    test_set_step_hook(on_step);

    int n = argc;
    const int rc = run_with_ratios(n, argv, {{"first_frame/iterations:1", "final_level_0/iterations:1", 2}});
    test_set_step_hook({});
    room_program_stop(*program);
    return rc;
}
