/*
 * Turns pointer drags on a round pad into a whole-degree direction and draws that direction as a
 * needle and a number. A drag goes from the pad's two values to an angle from the right, then to
 * the shown angle and the needle angle, then to a repaint and last to the callback. Drawing runs
 * separately, as the pad's after_draw callback, and takes what it shows from the one global state.
 * Creation must come first, because it makes the pad that the other calls repaint, enable or
 * destroy.
 */
#include "ui/compass.h"

#include <cmath>
#include <cstdio>

#include "core/convert.h"
#include "core/math.h"
#include "ui/itf_windows.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget_draw.h"
#include "ui/widget_items.h"

compass_state compass;

namespace {

constexpr double one_fifteenth = 0.06666666666666667;

// Adds the quarter turn between up and right and wraps only above 360: shown 0 gives 90, 270 gives
// 360, and 300 gives 390, so 30. For 0..359 the result is never -1, the mark for no needle.
int needle_for(int shown) {
    const int n = shown + 90;
    return n > 360 ? n - 360 : n;
}

void repaint() { wid_paint(compass.pad.get()); }

// Half the width serves both axes, since the pad is round.
int32_t centre_of(const widget* pad, bool y_axis) {
    const int64_t origin = y_axis ? pad->y : pad->x;
    return static_cast<int32_t>(origin + pad->w / 2);
}

} // namespace

// Both failure returns come before the state is touched, so a failed call leaves an existing
// compass as it was.
int compass_create(int window, int pad_item, int text_item, compass_callback callback) {
    window_rec* host = itf_window_of(window);
    if (!host) return 0;
    widget* pad = wid_create_for_item(window, pad_item, WID_DISC, nullptr);
    if (!pad) return 0;
    compass.pad.set(pad);
    compass.window = host;
    compass.window_generation = host->generation;
    compass.shown_angle = 0;
    // No needle is drawn until compass_set_angle or a drag gives it an angle.
    compass.needle_angle = -1;
    compass_set_needle_colours(window, pad_item);
    wid_enable(pad, 1);
    wid_show_thumb(pad, 0);
    // With both ranges centred on 0, the two values are the point's offset from the middle, which
    // compass_pointer_angle turns into a direction.
    wid_set_ranges(pad, -1, 1, -1, 1, 3);
    wid_set_values(pad, 0, 0, 3, 3);
    pad->callbacks.action = compass_on_drag;
    pad->callbacks.after_draw = compass_paint;
    compass.enabled = 1;
    compass.changed = callback;
    compass_set_text_style(window, text_item);
    // Shown last, when the callbacks, colours and text style are in place.
    wid_show(pad, 1);
    return 1;
}

void compass_destroy() {
    widget* pad = compass.pad.get();
    wid_destroy(&pad);
    compass.pad.set(nullptr);
    compass.window = nullptr;
}

// Expects 0..359, as the angle is stored without wrapping.
void compass_set_angle(int a) {
    compass.shown_angle = a;
    compass.needle_angle = needle_for(a);
    repaint();
}

// The flag is kept here as well because compass_paint reads it: while it is 0, neither number nor
// needle is drawn.
void compass_enable(int on) {
    compass.enabled = on ? 1 : 0;
    wid_enable(compass.pad.get(), compass.enabled);
}

void compass_set_needle_colours(int window, int item) {
    int normal = 0, back = 0;
    if (!itf_item_colours(window, item, &normal, &back, nullptr, nullptr, nullptr, nullptr)) return;
    compass.needle_colour = normal;
    compass.needle_centre_colour = back;
}

// The flag is cleared first, so an item without a text style or font turns the number off even if
// an earlier call had found one.
void compass_set_text_style(int window, int item) {
    int normal = 0, back = 0;
    font_metrics* font = nullptr;
    compass.text_style_found = 0;
    if (!itf_item_colours(window, item, &normal, &back, nullptr, nullptr, nullptr, nullptr) ||
        !itf_item_font(window, item, &font) || !font)
        return;
    compass.text_colour = normal;
    compass.text_back_colour = back;
    compass.font = font;
    compass.text_style_found = 1;
}

double compass_pointer_angle(const widget* pad) {
    double angle = wid_point_angle(wid_x_value(pad), wid_y_value(pad));
    if (win_ctrl_down()) {
        // Half a step is added before rounding down, which gives the nearest step: 100 becomes
        // 107.5, then 7 steps, 105. The wrap keeps angles just below 360 at 0: 355 becomes 362.5,
        // then 2.5, then 0.
        double b = angle + 7.5;
        if (b > 360) b -= 360;
        angle = std::floor(b * one_fifteenth) * 15;
    }
    return angle;
}

void compass_on_drag(widget* pad, int, int, int) {
    if (!wid_live(pad)) return;
    // From right-based to up-based: a pointer at 45 gives -45, so 315.
    double s = compass_pointer_angle(pad) - 90;
    if (s < 0) s += 360;
    compass.shown_angle = double_to_i32(s);
    compass.needle_angle = needle_for(compass.shown_angle);
    repaint();
    if (compass.changed) compass.changed(compass.shown_angle);
}

void compass_draw_angle(widget* pad, int angle) {
    window_rec* window = wid_window(pad);
    if (!window || !compass.font) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", angle);
    int height = 0, ascent = 0;
    win_font_cell(compass.font, &height, &ascent);
    const int width = win_text_width(text, compass.font);
    // The baseline lies a third of the text height below the centre, so the digits look centred.
    // With y 100, width 60, height 12 and ascent 9 it is 134, and the text starts at 125.
    const int64_t base_line = int64_t(pad->y) + pad->w / 2 + height / 3;
    win_set_port(window);
    gfx_set_colour(compass.text_colour);
    gfx_move_to(static_cast<int>(centre_of(pad, false) - width / 2), static_cast<int>(base_line - ascent));
    win_draw_text(text, compass.font, width, height, 2, 0);
}

void compass_draw_needle(widget* pad, int needle_angle, int shown_angle) {
    window_rec* window = wid_window(pad);
    if (!window) return;
    double ns = 0, nc = 0, ss = 0, sc = 0;
    math_sincos_deg(needle_angle, &ns, &nc);
    math_sincos_deg(shown_angle, &ss, &sc);
    const int cx = centre_of(pad, false), cy = centre_of(pad, true);
    const double half = pad->w / 2.0;
    const int side = pad->w / 10;
    // Offsets truncated towards the centre: the table's cosine of 90 is a hair below 0, and the needle
    // must still stand straight up.
    const int tx = cx + double_to_i32(nc * half), ty = cy + double_to_i32(-ns * half);
    // The shown angle is a quarter turn from the needle, so its direction gives the sideways
    // offset of the needle's two wide corners. At shown 0 they lie left and right of the centre
    // and the tip straight above; sines are negated because window y grows downwards.
    const int ox = double_to_i32(sc * side), oy = double_to_i32(-ss * side);
    win_set_port(window);
    gfx_set_pen_mode(0);
    gfx_set_colour(compass.needle_colour);
    gfx_move_to(cx, cy);
    gfx_line_to(cx + ox, cy + oy);
    gfx_line_to(tx, ty);
    gfx_line_to(cx - ox, cy - oy);
    gfx_line_to(cx, cy);
    gfx_set_colour(compass.needle_centre_colour);
    // The outline ended at the centre, so this line runs from there to the tip without another
    // move.
    gfx_line_to(tx, ty);
}

void compass_paint(widget* pad) {
    if (!wid_window(pad) || !compass.enabled) return;
    if (compass.text_style_found) compass_draw_angle(pad, compass.shown_angle);
    if (compass.needle_angle != -1) compass_draw_needle(pad, compass.needle_angle, compass.shown_angle);
}
