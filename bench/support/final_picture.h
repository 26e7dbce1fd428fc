// One final render of the current scene from the current camera, set up in the order the final render run
// uses (render aspect, sub-window, sizes, matrix, buffers, bucketing), with the rows it writes collected
// in memory, top row first. For the tests and the benchmarks until the run renders images itself.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/paged_array.h"
#include "images/pixel.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/final_render.h"
#include "render/pixel_reshade.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/scene_model.h"

struct final_picture {
    int width = 0, height = 0;
    int result = -1;             // of the loop; -1 when the buffers could not be made
    std::vector<pixel32> pixels; // the rows written, top row first

    int rows() const { return width > 0 ? static_cast<int>(pixels.size()) / width : 0; }
    // x from the left, y from the top.
    const pixel32& at(int x, int y) const { return pixels[static_cast<size_t>(y) * size_t(width) + size_t(x)]; }
};

// The run's steps up to the loop: sizes, matrix, buffers and every face filed. False when the buffers could
// not be made.
inline bool final_picture_setup(int width, int height, int level) {
    cur_render_settings.width = width;
    cur_render_settings.height = height;
    cur_render_settings.antialias = level;
    view_subwindow = {height, width, 0, 0};
    view_subwindow_on = 0;
    final_render_running = 1;
    view_set_render_aspect();
    view_set_render_subwindow();
    final_setup_antialias();
    view_build_matrix();
    bg_prepare_gradient();
    render_swap = vm_swap_open();
    if (!final_alloc()) return false;
    final_buckets_alloc();
    for (int32_t f = 0; scene_face_array && f <= vm_last(scene_face_array); ++f)
        final_bucket_facet(vm_elem<scene_face>(scene_face_array, f), f);
    final_buckets_flush();
    // As the run starts its loop: no switch is waiting, else the first row would turn the view's off.
    final_pending_raytracing = view_raytracing;
    final_pending_transparency = view_transparency;
    return true;
}

inline void final_picture_finish() {
    final_free();
    vm_swap_close(render_swap);
    render_swap = nullptr;
    final_render_running = 0;
}

// Renders width x height at the antialias level; a row writer already installed still sees every row and
// decides whether the render goes on.
inline final_picture final_picture_render(int width, int height, int level) {
    final_picture pic;
    pic.width = width;
    pic.height = height;
    const std::function<int(const pixel32*, int)> writer = render_row_observer;
    render_row_observer = [&pic, &writer](const pixel32* row, int count) {
        pic.pixels.insert(pic.pixels.end(), row, row + count);
        return writer ? writer(row, count) : 1;
    };
    if (final_picture_setup(width, height, level))
        pic.result = level > 0 ? final_render_antialiased() : final_render_plain();
    render_row_observer = writer;
    final_picture_finish();
    return pic;
}
