/*
 * Fits the preview's derived sizes, its row buffer and its paged image to view_width and
 * view_height, which the caller sets first. Each sizing discards the old contents and starts from
 * a grey image.
 */
#include "app/preview_buffers.h"

#include "app/run.h"
#include "core/memory.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/visibility.h"

namespace {

constexpr uint32_t preview_grey = 0xCCCCCC;

} // namespace

void app_size_preview_buffers() {
    const int w = view_width, h = view_height;
    view_pixels = w * h;
    // Counts 32 columns to a word: 320 x 240 gives 10 words a row and 2400 in all. A remainder
    // would get no word.
    view_row_words = w / 32;
    view_dirty_words = w / 32 * h;
    // The installer shows the view pixel for pixel.
    const int zoom = g_profile.installer ? 1 : view_zoom;
    view_shown_width = w * zoom;
    view_shown_height = h * zoom;
    view_last_row = h - 1;
    view_last_col = w - 1;

    mem_free(render_row);
    render_row = static_cast<uint32_t*>(mem_alloc(static_cast<size_t>(w) * sizeof(uint32_t)));
    for (int i = 0; i < w; ++i) render_row[i] = preview_grey;
    if (render_image) {
        vm_destroy(render_image);
        render_image = nullptr;
        // A fresh file gives back the old rows' pages; one that still serves other arrays is kept.
        if (vm_swap_close(image_swap)) image_swap = nullptr;
    }
    if (!image_swap) image_swap = vm_swap_open();
    render_image = vm_create(h, w * static_cast<int32_t>(sizeof(uint32_t)), image_swap);
    if (!render_image) return;
    for (int r = 0; r <= h; ++r) vm_append_copy(render_image, render_row);
}

// The swap file stays open, and the next sizing uses it again.
void app_free_preview_buffers() {
    if (render_image) vm_destroy(render_image);
    render_image = nullptr;
    mem_free(render_row);
    render_row = nullptr;
}
