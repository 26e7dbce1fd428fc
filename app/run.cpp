#include "app/run.h"

#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "ui/colour_palette.h"

int64_t app_start_memory = 0;
swap_file* main_swap = nullptr;
swap_file* image_swap = nullptr;
swap_file* hit_swap = nullptr;

void app_quit(int code) {
    picker_save_palette();
    vm_shutdown();
    program_end(code);
}

// Disk failures of the paged memory are fatal alerts; the two notices only inform.
void app_vm_error(int code) {
    switch (code) {
    case 1:
    case 4: err_format(32); break;
    case 2: err_format(31); break;
    case 3:
    case 6: err_format(30); break;
    default: return;
    }
    err_alert(1);
}

void app_alloc_scene_arrays() {
    if (!main_swap) main_swap = vm_swap_open();
    if (!image_swap) image_swap = vm_swap_open();
    if (!hit_swap) hit_swap = vm_swap_open();
    if (!scene_vertex_array) scene_vertex_array = vm_create(0, sizeof(scene_vertex), main_swap);
    if (!scene_face_array) scene_face_array = vm_create(0, sizeof(scene_face), main_swap);
    if (!vertex_block_array) vertex_block_array = vm_create(0, sizeof(vertex_facet_block), main_swap);
}

void app_size_preview_buffers() {
    constexpr uint32_t grey = 0xCCCCCC;
    const int w = view_width, h = view_height;
    view_pixels = w * h;
    view_row_words = w / 32;
    view_dirty_words = w / 32 * h;
    view_mask_bytes = w * h / 8;
    // The installer shows the view pixel for pixel.
    const int zoom = g_profile.installer ? 1 : view_zoom;
    view_shown_width = w * zoom;
    view_shown_height = h * zoom;
    view_last_row = h - 1;
    view_last_col = w - 1;
    view_row_bytes = 4 * w;

    mem_free(render_row);
    render_row = static_cast<uint32_t*>(mem_alloc(static_cast<size_t>(w) * sizeof(uint32_t)));
    for (int i = 0; i < w; ++i) render_row[i] = grey;
    if (render_image) {
        vm_destroy(render_image);
        render_image = nullptr;
        // A fresh file gives back the old rows' pages; one that still serves other arrays is kept.
        if (vm_swap_close(image_swap)) image_swap = nullptr;
    }
    if (!image_swap) image_swap = vm_swap_open();
    render_image = vm_create(h, view_row_bytes, image_swap);
    if (!render_image) return;
    for (int r = 0; r <= h; ++r) vm_append_copy(render_image, render_row);
}

void app_free_preview_buffers() {
    if (render_image) vm_destroy(render_image);
    render_image = nullptr;
    mem_free(render_row);
    render_row = nullptr;
}
