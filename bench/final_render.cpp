// The final renderer on the generated room (about 100000 faces, shadows, the mirror and the glass traced),
// at antialias levels 0 to 3 in one run: the time of each level against level 0, beside the (n + 1)
// squared bound that shading every grid pixel would cost, and the exact shadings per output pixel. The
// octree is built and its lazy splits made by one untimed render first. Every level's picture must show
// the room (a render that draws nothing is fast) and is written as level_N.tga into the run's folder.
//
// --size=WxH sets the output (default 320 x 240); --keep keeps the folder with the pictures.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"
#include "support/final_picture.h"
#include "support/picture_check.h"
#include "support/ratio_reporter.h"
#include "support/room_program.h"

namespace {

int out_w = 320, out_h = 240;

void (*shade)(ray*) = nullptr;
int64_t shadings = 0;

void counted_shade(ray* r) {
    ++shadings;
    if (shade) shade(r);
}

void level(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int64_t total = 0, pictures = 0;
    bench_image shown;
    for (auto _ : state) {
        shadings = 0;
        const final_picture pic = final_picture_render(out_w, out_h, n);
        benchmark::DoNotOptimize(pic.pixels.data());
        if (pic.result != 1 || pic.rows() != out_h) {
            state.SkipWithError("the render did not finish");
            return;
        }
        total += shadings;
        ++pictures;
        shown = {pic.width, pic.rows(), pic.pixels};
    }
    state.counters["shadings_per_pixel"] = double(total) / double(pictures) / (double(out_w) * out_h);
    const pixel32 sky{uint8_t(bg_top.blue), uint8_t(bg_top.green), uint8_t(bg_top.red), 0};
    if (const char* fault = bench_image_fault(shown, out_w, out_h, sky)) {
        state.SkipWithError(fault);
        return;
    }
    state.counters["covered"] = bench_covered(shown, sky);
    const std::string name = "level_" + std::to_string(n) + ".tga";
    if (!bench_write_image(name, shown)) state.SkipWithError("the picture could not be written");
}

BENCHMARK(level)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    bool keep = false;
    for (int k = 0; k < argc; ++k) {
        if (std::sscanf(argv[k], "--size=%dx%d", &out_w, &out_h) == 2 && out_w > 0 && out_h > 0) continue;
        if (std::strcmp(argv[k], "--keep") == 0) {
            keep = true;
            continue;
        }
        args.push_back(argv[k]);
    }
    const std::optional<room_program> program =
        room_program_start({.screen = false, .tracing = room_tracing::full, .view_buffers = false});
    if (!program) return 1;
    std::printf("room: %d faces, %d objects, %d lights; output %d x %d\n", vm_last(scene_face_array) + 1,
                material_count, light_count, out_w, out_h);
    shade = final_ray_shader;
    final_ray_shader = counted_shade;
    bsp_build();
    final_picture_render(out_w, out_h, 0);

    int n = int(args.size());
    const int rc = run_with_ratios(n, args.data(),
                                   {{"level/1/iterations:1", "level/0/iterations:1", 4},
                                    {"level/2/iterations:1", "level/0/iterations:1", 9},
                                    {"level/3/iterations:1", "level/0/iterations:1", 16}});
    room_program_stop(*program, keep);
    if (keep) std::printf("the pictures are in %s\n", program->folder.c_str());
    return rc;
}
