// One step of a shader slider on the generated room at a 1024 x 768 view: the change carried through the
// graph into the leaf of the material with the most pixels, and the re-shade of that material's pixels,
// against re-shading the whole view (every pixel marked, as a change that touches every material would).
// The run fails when the step does not change the leaf or marks a pixel of another material.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "render/render_display.h"
#include "render/render_settings.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shader_builder.h"
#include "shading/texture_tree.h"
#include "support/ratio_reporter.h"
#include "support/room_scene.h"
#include "test_reshader.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget.h"

namespace {

constexpr int view_w = 1024, view_h = 768;

graph_node* slider_node = nullptr;
int shaded_pixels = 0;

// What a move of the slider does: the value, a fresh change stamp, the propagation that marks the pixels.
void step(int k) {
    slider_node->value = (k % 100) / 100.0;
    slider_node->stamp = ctl_new_stamp(slider_node);
    ctl_propagate(slider_node);
}

void slider_step(benchmark::State& state) {
    int k = 0;
    for (auto _ : state) {
        step(++k);
        shaded_pixels = test_reshade_marked();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * shaded_pixels);
}

void whole_view(benchmark::State& state) {
    for (auto _ : state) {
        for (int w = 0; w < view_dirty_words; ++w) view_redo_mask[w] = ~0u;
        view_dirty = 1;
        shaded_pixels = test_reshade_marked();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * shaded_pixels);
}

BENCHMARK(slider_step)->Unit(benchmark::kMillisecond);
BENCHMARK(whole_view)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    const std::string folder = tmpl;
    if (!plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 640, 480})) return 1;
    win_init();
    wid_init();
    folder_init();
    img_init();
    vm_init(nullptr);
    app_alloc_scene_arrays();
    db_angle_table_init();
    const room_view view = room_scene_build({});
    cam_eye = view.eye;
    cam_target = view.target;
    cam_up = {0, 1, 0};
    cam_focal_angle = view.focal_angle;
    render_settings_init(&cur_render_settings);
    view_raytracing = view_shadows = view_transparency = 1;
    reshade_state = {};
    view_width = view_w;
    view_height = view_h;
    app_size_preview_buffers();
    rt_visibility_pass();
    test_reshade_marked();

    // The plain-coloured material with the most pixels carries the shader.
    int32_t edited = -1;
    size_t most = 0;
    for (int32_t m = 0; m < material_count; ++m) {
        const tree_node* t = material_table[size_t(m)].tree;
        if (!material_masks[size_t(m)] || !t || t->kind != 'e') continue;
        size_t n = 0;
        for (int w = 0; w < view_dirty_words; ++w) n += size_t(__builtin_popcount(material_masks[size_t(m)][w]));
        if (n > most) {
            most = n;
            edited = m;
        }
    }
    if (edited < 0) return 1;
    auto* leaf = static_cast<tree_leaf*>(material_table[size_t(edited)].tree);
    sel_set_material(edited);
    int rc = 1;
    {
        shader_builder sb;
        slider_node = sb.slider(1, 0, 1, 0);
        graph_node* plus = sb.function(3, GRAPH_FN_ADD);
        sb.link(slider_node, plus, 0);
        sb.link(sb.constant(2, 0.2), plus, 1);
        graph_node* q = sb.qm4(4, GRAPH_QM4_LEAF, leaf, 0);
        for (int slot = 0; slot < 3; ++slot) sb.link(plus, q, slot);
        std::printf("room: %d faces, %d materials; view %d x %d; material %d \"%s\" on %zu pixels\n",
                    vm_last(scene_face_array) + 1, material_count, view_w, view_h, edited,
                    material_table[size_t(edited)].name, most);

        // The gate: a step changes the leaf and marks the material's pixels alone.
        for (int w = 0; w < view_dirty_words; ++w) view_redo_mask[w] = 0;
        step(50);
        bool only_edited = true;
        for (int w = 0; w < view_dirty_words; ++w) only_edited &= (view_redo_mask[w] & ~material_masks[size_t(edited)][w]) == 0;
        const bool changed = leaf->shade.diffuse.red == int32_t(0.7 * 255);
        test_reshade_marked();

        rc = run_with_ratios(argc, argv, {{"slider_step", "whole_view", 0}});
        if (!changed) std::printf("FAILED: the step did not reach the leaf\n");
        if (!only_edited) std::printf("FAILED: the step marked pixels of other materials\n");
        rc = rc ? rc : !changed || !only_edited;
        ctl_clear_swatch();
        ctl_last_changed = nullptr;
    }
    bsp_free();
    bg_free_maps();
    vm_shutdown();
    plat_stop();
    std::filesystem::remove_all(folder);
    return rc;
}
