/*
 * Shows picture files in windows of their own, tracked by a fixed set of slots. Opening asks for a
 * file, probes its size, fits it to the main window and fills a free slot; painting finds the slot
 * by its window and reads the file again. A slot counts as taken only while its window lives with
 * the same generation, so a window destroyed elsewhere frees its slot without further work.
 */
#include "app/viewers.h"

#include <algorithm>

#include "app/slide_show.h"
#include "app/thumb_cache.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "images/image_file.h"
#include "render/render_keys.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/window.h"

std::array<viewer_slot, viewer_slot_count> viewer_slots;
int viewer_open_calls = 0;

namespace {

constexpr int caption_choose_picture = 217;
constexpr int alert_unreadable_picture = 9;
constexpr int main_margin = 50;

bool slot_alive(const viewer_slot& s) { return s.window && win_alive(s.window, s.generation); }

viewer_slot* slot_of(const window_rec* window) {
    for (viewer_slot& s : viewer_slots)
        if (window && s.window == window && slot_alive(s)) return &s;
    return nullptr;
}

} // namespace

void viewer_fit(int width, int height, int* shown_width, int* shown_height) {
    int64_t w = std::max(width, 1), h = std::max(height, 1);
    const int64_t right = std::max(win_main_right() - main_margin, 1);
    const int64_t bottom = std::max(win_main_bottom() - main_margin, 1);
    // Width is limited first, then height on the reduced result, which can only shrink it further.
    // With limits of 1000 x 700, 2000 x 1600 becomes 1000 x 800 and then 875 x 700.
    if (w > right) {
        h = h * right / w;
        w = right;
    }
    if (h > bottom) {
        w = w * bottom / h;
        h = bottom;
    }
    // Truncation can reach 0: 5000 x 1 at a limit of 1000 gives a height of 0, raised to 1 here.
    if (shown_width) *shown_width = int(std::max<int64_t>(w, 1));
    if (shown_height) *shown_height = int(std::max<int64_t>(h, 1));
}

void viewer_open() {
    ++viewer_open_calls;
    std::string name, folder;
    int number = -1;
    if (!folder_dialog_picture(name, caption_choose_picture, &number, folder)) return;
    auto free_slot = std::find_if(viewer_slots.begin(), viewer_slots.end(),
                                  [](const viewer_slot& s) { return !slot_alive(s); });
    if (free_slot == viewer_slots.end()) return;
    int width = 0, height = 0;
    if (!folder_enter(number, folder.c_str()) ||
        !img_probe_size(nullptr, name.c_str(), nullptr, number, nullptr, &width, &height) || width <= 0 ||
        height <= 0) {
        // The user chose this file: say why nothing opens.
        err_format(alert_unreadable_picture, name.c_str());
        err_alert(0);
        return;
    }
    const std::string title = picture_title(name.c_str(), width, height);
    int shown_w = 0, shown_h = 0;
    viewer_fit(width, height, &shown_w, &shown_h);
    window_rec* w = win_create(-1, -1, shown_w, shown_h, 0, title.c_str(), 0, 1, viewer_paint, viewer_close, nullptr,
                               nullptr, nullptr);
    if (!w) return;
    win_set_key_callback(w, viewer_key);
    *free_slot = viewer_slot{w, w->generation, name, folder, number, shown_w, shown_h};
    // Painted explicitly, because a paint that ran inside win_create would have found no slot and
    // drawn nothing.
    viewer_paint_slot(int(free_slot - viewer_slots.begin()));
}

void viewer_paint_slot(int n) {
    if (n < 0 || n >= viewer_slot_count) return;
    const viewer_slot& s = viewer_slots[size_t(n)];
    if (!slot_alive(s)) return;
    // A buffer of the viewer's own, so that a running show keeps its folder, list and pixels.
    slide_pixel_buffer buffer;
    const folder_rec folder{s.folder, s.folder_number, true};
    int width = 0, height = 0;
    const pixel32* pixels = slide_read_image_into(buffer, folder, s.name.c_str(), &width, &height);
    if (pixels) {
        win_set_port(s.window);
        gfx_move_to(0, 0);
        const uint32_t* shown = reinterpret_cast<const uint32_t*>(pixels);
        // The scaled copy is the painter's own scratch buffer: not ours to free.
        if (width != s.width || height != s.height) shown = app_scale_image(shown, width, height, s.width, s.height);
        if (shown) gfx_blit(s.width, s.height, shown);
    }
    // The buffer belongs to this one paint and is given back whether or not the read succeeded.
    heap_free(buffer.pixels);
}

void viewer_paint(window_rec* window) {
    if (viewer_slot* s = slot_of(window)) viewer_paint_slot(int(s - viewer_slots.data()));
}

void viewer_close(window_rec* window) {
    // Emptied before the window is destroyed, so a paint arriving meanwhile finds no slot.
    if (viewer_slot* s = slot_of(window)) *s = viewer_slot{};
    if (window && window->kind >= 0) win_destroy(window);
}

void viewer_key(window_rec* window, int key) {
    // The default keys go first; Escape closes the viewer only when they did not take it.
    if (render_default_key(key)) return;
    if (key == 27) viewer_close(window);
}
