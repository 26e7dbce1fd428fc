/*
 * Draws lines, frames, fills and pixel blocks at the current pen position into the client surface
 * of the selected device window. The shared draw_port holds the position, colours and pen mode of
 * the current port, while the device's own context holds the pen colour and raster operation that
 * drawing uses. Switching ports saves this state in the old window's record and loads the new
 * one's. Drawing calls end with native_touch, and without a device they paint nothing.
 */
#include <algorithm>
#include <array>

#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/raster.h"
#include "ui/platform/window.h"

draw_port_state draw_port;

namespace {

// Indexed by pen mode 0 to 5; modes 1, 2 and 5 share the merge operation.
constexpr std::array<raster_op, 6> pen_mode_ops = {raster_op::copy, raster_op::merge, raster_op::merge,
                                                   raster_op::xor_pen, raster_op::mask_not, raster_op::merge};

// Signed overflow is undefined, so the sum is made in 64 bits and held at the int limits.
int add_saturated(int a, int b) {
    const int64_t s = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

uint32_t device_colour(int colour) { return static_cast<uint32_t>(colour) & 0xFFFFFF; }

native_window* device() { return native_find(draw_port.device); }

plat_surface device_surface() { return native_client(draw_port.device); }

// The overlay outline: XOR in the current pen on the main window, and white XOR on every program window at
// the same screen place, so that drawing it twice leaves every window as it was.
void overlay_frame(int width, int height) {
    const native_window* main = native_find(draw_port.main_window);
    if (!main) return;
    raster_frame(native_client(draw_port.main_window), draw_port.x, draw_port.y, width, height, main->dc.pen,
                 raster_op::xor_pen);
    // Goes from main-window to screen coordinates, then into each window's own: x 50 in a main
    // window at 100 is screen 150, which is 30 in a window at 120.
    const int64_t sx = static_cast<int64_t>(draw_port.x) + main->x, sy = static_cast<int64_t>(draw_port.y) + main->y;
    for (const window_rec& w : window_table) {
        if (w.kind == -1) continue;
        const native_window* n = native_find(w.hwnd);
        if (!n) continue;
        const int64_t cx = sx - n->x, cy = sy - n->y;
        // A place beyond int range cannot be passed on, so that window is skipped.
        if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) continue;
        raster_frame(native_client(w.hwnd), static_cast<int>(cx), static_cast<int>(cy), width, height, 0xFFFFFF,
                     raster_op::xor_pen);
    }
    native_touch();
}

// Must run before draw_port takes the next window's values, since it copies whatever is there now.
void save_port_state(window_rec* old) {
    old->pen_x = draw_port.x;
    old->pen_y = draw_port.y;
    old->pen_mode = draw_port.pen_mode;
    old->fore_colour = draw_port.fore_colour;
    old->back_colour = draw_port.back_colour;
}

} // namespace

// Changes the drawing target and its pen colour but leaves the port and pen position alone.
void gfx_select_device(int handle, int colour) {
    draw_port.device = handle;
    if (native_window* d = device()) d->dc.pen = device_colour(colour);
}

// Makes the window the port without loading its state: device, position and pen mode stay those of
// the port before. That port is saved here, and the flag stops a later switch from storing its
// state in this window's record.
void win_port_in_name(window_rec* window) {
    if (draw_port.port && !draw_port.port_in_name) save_port_state(draw_port.port);
    draw_port.port = window;
    draw_port.port_in_name = 1;
}

void win_set_port(window_rec* window) {
    // A free slot is no port: its state would pass to the slot's next window.
    if (!window || window->kind == -1) return;
    // A port taken in name holds the pen state of the port before it, which was saved when it was taken.
    if (draw_port.port && !draw_port.port_in_name) save_port_state(draw_port.port);
    draw_port.port = window;
    draw_port.port_in_name = 0;
    // Uses the window's stored colour, since draw_port still holds the old port's until the lines
    // below.
    gfx_select_device(window->hwnd, window->fore_colour);
    draw_port.x = window->pen_x;
    draw_port.y = window->pen_y;
    draw_port.pen_mode = window->pen_mode;
    // The colours come back too: otherwise leaving this window would store the previous port's colours in
    // its record.
    draw_port.fore_colour = window->fore_colour;
    draw_port.back_colour = window->back_colour;
}

void gfx_move_to(int x, int y) {
    draw_port.x = x;
    draw_port.y = y;
}

void gfx_move(int dx, int dy) {
    draw_port.x = add_saturated(draw_port.x, dx);
    draw_port.y = add_saturated(draw_port.y, dy);
}

void gfx_line_to(int x, int y) {
    if (const native_window* d = device()) {
        raster_line(device_surface(), draw_port.x, draw_port.y, x, y, d->dc.pen, d->dc.op);
        native_touch();
    }
    // The pen moves even when there is no device, so a chain of relative lines keeps its course.
    draw_port.x = x;
    draw_port.y = y;
}

void gfx_line(int dx, int dy) { gfx_line_to(add_saturated(draw_port.x, dx), add_saturated(draw_port.y, dy)); }

void gfx_frame_rect(int width, int height) {
    // Tested before the device, as the overlay draws on the main and program windows whatever is
    // selected.
    if (draw_port.overlay) return overlay_frame(width, height);
    if (const native_window* d = device()) {
        raster_frame(device_surface(), draw_port.x, draw_port.y, width, height, d->dc.pen, d->dc.op);
        native_touch();
    }
}

void gfx_paint_rect(int width, int height) {
    if (const native_window* d = device()) {
        // Fills with the plain pen colour; the pen mode's operation is not applied here, unlike in
        // lines and frames.
        raster_fill(device_surface(), draw_port.x, draw_port.y, width, height, d->dc.pen);
        native_touch();
    }
}

void gfx_erase(int colour) {
    if (!draw_port.port || !device()) return;
    // The size comes from the port but the surface from the device; the two can differ after
    // win_port_in_name.
    raster_fill(device_surface(), 0, 0, draw_port.port->width, draw_port.port->height, device_colour(colour));
    native_touch();
}

// Keeps the window record, draw_port and the device's pen and text colours in step. The first two
// keep the full value, the device drops the top byte. Without a port nothing changes.
void gfx_set_colour(int colour) {
    if (!draw_port.port) return;
    draw_port.port->fore_colour = colour;
    draw_port.fore_colour = colour;
    if (native_window* d = device()) d->dc.pen = d->dc.text = device_colour(colour);
}

void gfx_set_back_colour(int colour) {
    // Stored even without a port, and the device is not told.
    draw_port.back_colour = colour;
    if (draw_port.port) draw_port.port->back_colour = colour;
}

void gfx_set_pen_mode(int mode) {
    // An unchanged mode returns early; the range check also protects the table index below.
    if (mode == draw_port.pen_mode || mode < 0 || mode > 5 || !draw_port.port) return;
    draw_port.pen_mode = mode;
    draw_port.port->pen_mode = mode;
    if (native_window* d = device()) d->dc.op = pen_mode_ops[static_cast<size_t>(mode)];
}

// The pen position is the block's top left corner and does not move.
void gfx_blit(int width, int rows, const uint32_t* pixels) {
    if (!device()) return;
    raster_blit(device_surface(), draw_port.x, draw_port.y, width, rows, pixels);
    native_touch();
}

void gfx_blit_zoomed(int width, int rows, const uint32_t* pixels, int factor) {
    if (!device()) return;
    raster_blit_zoomed(device_surface(), draw_port.x, draw_port.y, width, rows, pixels, factor);
    native_touch();
}
