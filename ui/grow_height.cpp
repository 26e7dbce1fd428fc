/*
 * Follows the pointer in a loop of its own until the button is released, showing the height as an
 * XOR outline and returning it without resizing the window. Drawing the same outline twice removes
 * it, so each change erases the old height before drawing the new one.
 */
#include "ui/grow_height.h"

#include <algorithm>
#include <cstdint>

#include "ui/platform/draw_port.h"
#include "ui/platform/overlay.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"

namespace {

void outline(const window_rec* window, int width, int height) {
    win_overlay_begin();
    gfx_set_pen_mode(3);
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(window->x, window->y);
    gfx_frame_rect(width, height);
    gfx_set_pen_mode(0);
    win_overlay_end();
}

} // namespace

int win_grow_height(window_rec* window, int min_height, int max_height) {
    if (!window) return -1;
    // Pumping events can close the window, so its generation is checked after each pump before the
    // pointer is used.
    const uint32_t generation = window->generation;
    int width = 0, start = 0;
    win_get_size(window, &width, &start);
    const int press_y = win_pointer_main.y;
    int height = start;
    bool drawn = false;
    while (win_pump_button()) {
        if (!win_alive(window, generation)) return -1;
        // Start 300 with the pointer 40 below the press gives 340, or 320 when that is the
        // maximum. The minimum must not exceed the maximum.
        const int h = static_cast<int>(
            std::clamp<int64_t>(int64_t(start) + win_pointer_main.y - press_y, min_height, max_height));
        // An unchanged height is skipped, since a second drawing would erase the outline; the
        // first pass draws even without movement.
        if (drawn && h == height) continue;
        if (drawn) outline(window, width, height);
        height = h;
        outline(window, width, height);
        drawn = true;
    }
    if (!win_alive(window, generation)) return -1;
    if (drawn) outline(window, width, height);
    return height;
}
