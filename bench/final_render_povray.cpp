// The final render of the generated room's comparable subset (about 100000 faces of Lambert and mirror
// materials, point lights and a parallel light with full shadows), 1024 x 768 at antialias level 0 with ray
// tracing and shadows, against Debian's POV-Ray rendering the same scene, exported, with one thread in the
// same run. POV-Ray's parse time is left apart; its bounding and trace times count, as our filing of the
// faces and our octree building count (the octree is built anew for every render). Our level 2 is a second
// figure, shown beside the same peer.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/run.h"
#include "app/window_procs.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"
#include "support/room_scene.h"
#include "tests/support/pov_scene.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/widget.h"

namespace {

constexpr int width = 1024, height = 768;

void render_ours(benchmark::State& state, int level) {
    cur_render_settings.antialias = level;
    for (auto _ : state) {
        bsp_free();
        std::remove("ours.tga");
        render_run(nullptr, 0);
        if (render_abort) state.SkipWithError("the render stopped");
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void ours_level_0(benchmark::State& state) { render_ours(state, 0); }
void ours_level_2(benchmark::State& state) { render_ours(state, 2); }

void povray(benchmark::State& state) {
    if (!pov_installed()) {
        state.SkipWithError("POV-Ray is not installed (scripts/deps.sh --bench)");
        return;
    }
    double parse = 0;
    for (auto _ : state) {
        const pov_result r = pov_render("room.pov", "pov.tga", width, height);
        if (r.status != 0) {
            state.SkipWithError("POV-Ray failed");
            return;
        }
        state.SetIterationTime(r.bounding_s + r.trace_s);
        parse = r.parse_s;
    }
    state.counters["parse_s"] = parse;
    state.SetItemsProcessed(state.iterations() * width * height);
}

BENCHMARK(ours_level_0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ours_level_2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(povray)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    folder_init();
    folder_document = folder_rec{tmpl, 0, true};
    if (!plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 1280, 1024})) return 1;
    win_init();
    wid_init();
    app_register_window_classes();
    img_init();
    vm_init(nullptr);
    app_alloc_scene_arrays();
    db_angle_table_init();
    const room_view view = room_scene_build({true});
    std::printf("room, comparable subset: %d faces, %d objects, %d lights\n", vm_last(scene_face_array) + 1,
                material_count, light_count);
    cam_eye = view.eye;
    cam_target = view.target;
    cam_up = {0, 1, 0};
    cam_focal_angle = view.focal_angle;
    bg_top = bg_bottom = {40, 50, 60};
    bg_prepare_gradient();
    render_settings_reset();
    cur_render_settings.width = width;
    cur_render_settings.height = height;
    cur_render_settings.raytracing = 1;
    cur_render_settings.shadows = 1;
    std::strcpy(cur_render_settings.name.data(), "ours.tga");
    render_wait = 0;
    if (!pov_write_scene("room.pov", width, height)) return 1;

    const std::vector<ratio_line> lines = {{"ours_level_0/iterations:1", "povray/iterations:1/manual_time", 1.0},
                                           {"ours_level_2/iterations:1", "povray/iterations:1/manual_time", 0}};
    const int status = run_with_ratios(argc, argv, lines);
    plat_stop();
    return status;
}
