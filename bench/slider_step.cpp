// One step of a shader slider on the generated room at a 1024 x 768 view: the change carried through the
// graph into the leaf of the material with the most pixels, and the re-shade of that material's pixels,
// against re-shading the whole view (every pixel marked, as a change that touches every material would).
// The run fails when the step does not change the leaf or marks a pixel of another material.
#include <cstdio>
#include <optional>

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
#include "support/room_program.h"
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
    const std::optional<room_program> program = room_program_start({.view_w = view_w, .view_h = view_h});
    if (!program) return 1;
    rt_visibility_pass();
    test_reshade_marked();

    // The plain-coloured material with the most pixels carries the shader.
    size_t most = 0;
    const int32_t edited = room_busiest_plain_material(most);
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
    room_program_stop(*program);
    return rc;
}
