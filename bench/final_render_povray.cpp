// The final render of the generated room's comparable subset (about 100000 faces of Lambert and mirror
// materials, point lights and a parallel light with full shadows), 1024 x 768 at antialias level 0 with ray
// tracing and shadows, against Debian's POV-Ray rendering the same scene, exported, with one thread in the
// same run. POV-Ray's parse time is left apart; its bounding and trace times count, as our filing of the
// faces and our octree building count (the octree is built anew for every render). Our level 2 is a second
// figure, shown beside the same peer.
//
// Each of our pictures is read back and must show the room: a render that draws nothing is fast. Against
// POV-Ray's picture (rendered first) it gives the mean difference per channel and the share of pixels that
// are background in one picture only; beyond its bounds the benchmark fails.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/run.h"
#include "app/window_procs.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"
#include "support/picture_check.h"
#include "support/ratio_reporter.h"
#include "support/room_scene.h"
#include "tests/support/pov_scene.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/widget.h"

namespace {

constexpr int width = 1024, height = 768;
constexpr rgb_triple sky{40, 50, 60};
constexpr pixel32 sky_pixel{uint8_t(sky.blue), uint8_t(sky.green), uint8_t(sky.red), 0};
constexpr const char* pov_picture = "pov.tga";
// Over the whole picture the two agree to about two levels (our integer light sums truncate, level 0
// interpolates, edges fall on other pixels); the eye moved by 0.3 of the room's 20 already gives six.
constexpr double mean_bound = 4, coverage_bound = 0.02;

// The last alert the run raised, 0 none.
int last_alert = 0;

// A picture that is missing, blank or unlike POV-Ray's fails the benchmark: its time would mean nothing.
void check_picture(benchmark::State& state, const std::string& name, int level) {
    const bench_image ours = bench_read_image(name);
    if (const char* fault = bench_image_fault(ours, width, height, sky_pixel)) {
        state.SkipWithError(fault);
        return;
    }
    state.counters["covered"] = bench_covered(ours, sky_pixel);
    const bench_image pov = bench_read_image(pov_picture);
    if (bench_image_fault(pov, width, height, sky_pixel)) {
        std::printf("level %d: %s has no picture of POV-Ray's to be held against\n", level, name.c_str());
        return;
    }
    const bench_agreement g = bench_compare(ours, pov, sky_pixel);
    std::printf("level %d against POV-Ray: mean absolute difference %.2f %.2f %.2f (red, green, blue), "
                "coverage differs on %.3f%% of the pixels\n",
                level, g.mean[0], g.mean[1], g.mean[2], 100 * g.coverage_differs);
    state.counters["mean_diff"] = g.worst();
    state.counters["coverage_diff"] = g.coverage_differs;
    if (g.worst() > mean_bound || g.coverage_differs > coverage_bound)
        state.SkipWithError("the picture is unlike POV-Ray's of the same scene");
}

void render_ours(benchmark::State& state, int level) {
    cur_render_settings.antialias = level;
    const std::string name = "ours_level_" + std::to_string(level) + ".tga";
    std::strcpy(cur_render_settings.name.data(), name.c_str());
    for (auto _ : state) {
        bsp_free();
        std::remove(name.c_str());
        last_alert = 0;
        render_run(nullptr, 0);
        if (render_abort || last_alert) {
            static char why[80];
            std::snprintf(why, sizeof why, "the render stopped (alert %d)", last_alert);
            state.SkipWithError(why);
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    check_picture(state, name, level);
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
        const pov_result r = pov_render("room.pov", pov_picture, width, height);
        if (r.status != 0) {
            state.SkipWithError("POV-Ray failed");
            return;
        }
        state.SetIterationTime(r.bounding_s + r.trace_s);
        parse = r.parse_s;
    }
    state.counters["parse_s"] = parse;
    state.SetItemsProcessed(state.iterations() * width * height);
    if (const char* fault = bench_image_fault(bench_read_image(pov_picture), width, height, sky_pixel))
        state.SkipWithError(fault);
}

// POV-Ray first: our pictures are held against its.
BENCHMARK(povray)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(ours_level_0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ours_level_2)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    std::printf("room, comparable subset: %d faces, %d objects, %d lights; pictures in %s\n",
                vm_last(scene_face_array) + 1, material_count, light_count, tmpl);
    cam_eye = view.eye;
    cam_target = view.target;
    cam_up = {0, 1, 0};
    cam_focal_angle = view.focal_angle;
    bg_top = bg_bottom = sky;
    bg_prepare_gradient();
    render_settings_reset();
    cur_render_settings.width = width;
    cur_render_settings.height = height;
    cur_render_settings.raytracing = 1;
    cur_render_settings.shadows = 1;
    render_wait = 0;
    err_observe_format([](int n, std::span<const msg_arg>) { last_alert = n; });
    if (!pov_write_scene("room.pov", width, height)) return 1;

    const std::vector<ratio_line> lines = {{"ours_level_0/iterations:1", "povray/iterations:1/manual_time", 1.0},
                                           {"ours_level_2/iterations:1", "povray/iterations:1/manual_time", 0}};
    const int status = run_with_ratios(argc, argv, lines);
    plat_stop();
    return status;
}
