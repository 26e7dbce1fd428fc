// The interactive renderer on the generated room at a 1024 x 768 view. First figure: the first shading of
// one material's pixels after a visible-surface pass (every shadow ray and child ray cast) against their
// re-shade after an edit of the material's colour, which casts nothing (the goal: at least 10 times
// faster). Second figure: the visible-surface pass against the best way at hand to find the same first
// faces, a primary ray per pixel through the octree. The run fails when a re-shade with the colour put
// back differs from the first shading, or when the pass and the rays disagree on most pixels.
#include <cstdio>
#include <optional>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/bsp_search.h"
#include "render/camera.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_display.h"
#include "render/render_settings.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "support/ratio_reporter.h"
#include "support/room_program.h"
#include "tests/support/test_reshader.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget.h"

namespace {

constexpr int view_w = 1024, view_h = 768;

int32_t edited = -1; // the material whose pixels are shaded
int shaded_pixels = 0;

std::vector<uint32_t> image_now() {
    std::vector<uint32_t> out;
    for (int y = 0; y < view_height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(vm_at(render_image, y));
        out.insert(out.end(), row, row + view_width);
    }
    return out;
}

// Only the material's pixels marked, as an edit of it marks them.
void mark_the_material() {
    for (int w = 0; w < view_dirty_words; ++w) view_redo_mask[w] = 0;
    render_redo_mask(material_masks[size_t(edited)]);
}

// The material is chosen with a leaf for its tree.
rgb_triple& colour_of(int32_t m) { return static_cast<tree_leaf*>(material_table[size_t(m)].tree)->shade.diffuse; }

void first_shading(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        rt_visibility_pass();
        mark_the_material();
        state.ResumeTiming();
        shaded_pixels = test_reshade_marked();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * shaded_pixels);
}

void reshade_after_edit(benchmark::State& state) {
    rt_visibility_pass();
    mark_the_material();
    test_reshade_marked();
    rgb_triple& c = colour_of(edited);
    const rgb_triple kept = c;
    int k = 0;
    for (auto _ : state) {
        c = {(kept.red + 37 * ++k) % 256, kept.green, (kept.blue + 11 * k) % 256};
        render_redo_mask(material_masks[size_t(edited)]);
        shaded_pixels = test_reshade_marked();
    }
    c = kept;
    state.SetItemsProcessed(int64_t(state.iterations()) * shaded_pixels);
}

void visibility_pass(benchmark::State& state) {
    for (auto _ : state) rt_visibility_pass();
    state.SetItemsProcessed(int64_t(state.iterations()) * view_pixels);
}

std::vector<int32_t> ray_faces;

void primary_rays(benchmark::State& state) {
    for (auto _ : state) {
        ray_faces.clear();
        for (int y = 0; y < view_height; ++y)
            for (int x = 0; x < view_width; ++x) {
                ray r{};
                view_primary_dir(x, y, r.dir);
                r.origin = cam_eye;
                r.max_dist = 1e30;
                r.face_index = -1;
                ray_faces.push_back(rt_cast_reflected(&r, -1) ? r.face_index : -1);
            }
        benchmark::DoNotOptimize(ray_faces.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * view_pixels);
}

BENCHMARK(first_shading)->Unit(benchmark::kMillisecond);
BENCHMARK(reshade_after_edit)->Unit(benchmark::kMillisecond);
BENCHMARK(visibility_pass)->Unit(benchmark::kMillisecond);
BENCHMARK(primary_rays)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::optional<room_program> program = room_program_start({.view_w = view_w, .view_h = view_h});
    if (!program) return 1;
    rt_visibility_pass();

    // The plain-coloured material with the most pixels.
    size_t most = 0;
    edited = room_busiest_plain_material(most);
    if (edited < 0) return 1;
    std::printf("room: %d faces, %d objects, %d lights; view %d x %d; material %d \"%s\" on %zu pixels\n",
                vm_last(scene_face_array) + 1, material_count, light_count, view_w, view_h, edited,
                material_table[size_t(edited)].name, most);

    // The gate of the first figure: shaded first, and again after an edit and its undoing.
    mark_the_material();
    const uint32_t before = bsp_mailbox.stamp;
    test_reshade_marked();
    const uint32_t first_casts = bsp_mailbox.stamp - before;
    const std::vector<uint32_t> first = image_now();
    rgb_triple& c = colour_of(edited);
    const rgb_triple kept = c;
    c = {255 - kept.red, kept.green, kept.blue};
    render_redo_mask(material_masks[size_t(edited)]);
    test_reshade_marked();
    c = kept;
    render_redo_mask(material_masks[size_t(edited)]);
    const uint32_t again = bsp_mailbox.stamp;
    test_reshade_marked();
    const uint32_t edit_casts = bsp_mailbox.stamp - again;
    const bool same = image_now() == first;
    std::printf("first shading casts %u rays, the re-shade after an edit %u\n", first_casts, edit_casts);

    const int rc = run_with_ratios(argc, argv,
                                   {{"reshade_after_edit", "first_shading", 0.1}, {"visibility_pass", "primary_rays", 0}},
                                   [](const ratio_reporter& rep) {
                                       const double first_t = rep.time_of("first_shading");
                                       const double again_t = rep.time_of("reshade_after_edit");
                                       if (first_t > 0 && again_t > 0)
                                           std::printf("first shading %.2f ms, re-shade after an edit %.2f ms: %.1f "
                                                       "times faster (aim: at least 10)\n",
                                                       first_t, again_t, first_t / again_t);
                                       const double pass_t = rep.time_of("visibility_pass");
                                       const double rays_t = rep.time_of("primary_rays");
                                       if (pass_t > 0 && rays_t > 0)
                                           std::printf("visibility pass %.2f ms, primary rays through the octree "
                                                       "%.2f ms: the pass takes %.2f of the rays' time\n",
                                                       pass_t, rays_t, pass_t / rays_t);
                                   });
    // The gate of the second figure: the pass and the rays find the same first faces almost everywhere
    // (they part only at edges and ties).
    rt_visibility_pass();
    int agree = 0, compared = 0;
    for (int y = 0; y < view_height && !ray_faces.empty(); ++y)
        for (int x = 0; x < view_width; ++x) {
            const int32_t root = pixel_first_hit[y * view_width + x];
            const int32_t face = root < 0 ? -1 : vm_elem<hit_record>(pixel_hits, root)->face;
            agree += face == ray_faces[size_t(y) * size_t(view_width) + size_t(x)];
            ++compared;
        }
    if (compared) std::printf("the pass and the rays agree on %.2f %% of the pixels\n", 100.0 * agree / compared);
    room_program_stop(*program);
    if (!same) std::printf("FAILED: the re-shade with the colour put back differs from the first shading\n");
    if (compared && agree < compared * 99 / 100) std::printf("FAILED: the pass and the rays disagree\n");
    return rc ? rc : !same || (compared && agree < compared * 99 / 100) ? 1 : 0;
}
