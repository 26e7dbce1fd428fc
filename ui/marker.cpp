/*
 * Blinks an XOR cross over the render view while one or two points are being chosen. Starting
 * hooks the view's indicator pair and takes a timer, which removes the marker and puts it back in
 * turn; stopping undoes both. XOR cancels only when the same lines are drawn again, so each
 * drawing copies its points to drawn1 and drawn2, and erasing works from those copies. All state
 * is in the one global marker.
 */
#include "ui/marker.h"

#include <algorithm>

#include "render/render_display.h"
#include "render/render_window.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/window.h"
#include "ui/widget_events.h"

marker_state marker;

namespace {

// The drawing state that code drawing when the blink comes keeps: its port (or the port in name only),
// the device and the pen.
struct port_state {
    window_rec* port;
    int port_in_name;
    int device;
    int x, y, pen_mode, fore_colour, back_colour;
};

port_state current_port() {
    return {draw_port.port, draw_port.port_in_name, draw_port.device, draw_port.x,
            draw_port.y,    draw_port.pen_mode,     draw_port.fore_colour, draw_port.back_colour};
}

// The marker draws into the render view whatever window is the port when it blinks, and then puts every
// part of the drawing state back: the view's own pen, colour and mode for its next user, and the port
// and pen of the code it interrupted.
class render_view_port {
public:
    // The snapshot is taken before win_set_port changes draw_port. If the view is already the live
    // port, its pen is read from draw_port, otherwise from its window record.
    render_view_port() : before_(current_port()) {
        window_rec* v = render_window;
        const bool live = draw_port.port == v && !draw_port.port_in_name;
        view_ = live ? before_ : port_state{v, 0, v->hwnd, v->pen_x, v->pen_y, v->pen_mode, v->fore_colour, v->back_colour};
        win_set_port(v);
    }
    ~render_view_port() {
        window_rec* v = render_window;
        gfx_set_pen_mode(view_.pen_mode);
        if (view_.fore_colour != -1) gfx_set_colour(view_.fore_colour);
        v->fore_colour = draw_port.fore_colour = view_.fore_colour;
        v->pen_mode = draw_port.pen_mode = view_.pen_mode;
        gfx_move_to(view_.x, view_.y);
        // The view itself was the port, so the pen restored above is also the interrupted code's.
        if (before_.port == v && !before_.port_in_name && before_.device == v->hwnd) return;
        v->pen_x = view_.x;
        v->pen_y = view_.y;
        v->back_colour = view_.back_colour;
        draw_port.port = before_.port;
        draw_port.port_in_name = before_.port_in_name;
        draw_port.device = before_.device;
        draw_port.x = before_.x;
        draw_port.y = before_.y;
        draw_port.pen_mode = before_.pen_mode;
        draw_port.fore_colour = before_.fore_colour;
        draw_port.back_colour = before_.back_colour;
    }
    render_view_port(const render_view_port&) = delete;
    render_view_port& operator=(const render_view_port&) = delete;

private:
    port_state before_;
    port_state view_{};
};

bool is_set(const marker_point& p) { return p.x != -1 && p.y != -1; }

void cross(const marker_point& p, int h) {
    gfx_move_to(p.x - h, p.y);
    gfx_line(2 * h, 0);
    gfx_move_to(p.x, p.y - h);
    gfx_line(0, 2 * h);
}

// XOR in white, so that drawing the same points twice leaves the view as it was.
void marker_draw(const marker_point& p1, const marker_point& p2) {
    if (!is_set(p1) || !render_window || render_window->kind == -1) return;
    const render_view_port port;
    // The arms grow with the zoom: 2 gives 10 each way. The zoom must be unchanged when the marker
    // is erased, or the lines would not cancel.
    const int h = 5 * view_zoom;
    gfx_set_pen_mode(3);
    gfx_set_colour(0xFFFFFF);
    if (is_set(p2)) {
        gfx_move_to(p1.x, p1.y);
        gfx_line_to(p2.x, p2.y);
        cross(p2, h);
    }
    cross(p1, h);
    if (marker.mode == 2) {
        gfx_move_to(p1.x - h, p1.y - h);
        gfx_line(2 * h, 2 * h);
        gfx_move_to(p1.x - h, p1.y + h);
        gfx_line(2 * h, -2 * h);
    }
    gfx_set_pen_mode(0);
}

void erase() {
    if (!marker.drawn) return;
    marker_draw(marker.drawn1, marker.point2_drawn ? marker.drawn2 : marker_point{});
    marker.drawn = 0;
    marker.point2_drawn = 0;
}

// Expects the marker to be off, since drawing over it would remove it. With point1 unset nothing
// is drawn although drawn becomes 1; the next erase draws nothing either, because drawn1 is unset
// too.
void draw() {
    marker.drawn1 = marker.point1;
    marker.drawn2 = marker.point2;
    marker_draw(marker.drawn1, marker.drawn2);
    marker.drawn = 1;
    marker.point2_drawn = is_set(marker.point2) ? 1 : 0;
}

void marker_blink() {
    if (marker.drawn)
        erase();
    else
        draw();
}

// A slot can pass to another timer, so its number alone is not enough: the generation noted at the
// start must still match.
bool timer_ours() {
    return marker.timer >= 0 && marker.timer < WID_TIMER_SLOTS &&
           wid_timers[static_cast<size_t>(marker.timer)].generation == marker.timer_generation;
}

} // namespace

void marker_start(int mode) {
    if (marker.active) return;
    marker.point1 = marker.point2 = marker.drawn1 = marker.drawn2 = marker_point{};
    marker.drawn = 0;
    marker.point2_drawn = 0;
    marker.mode = mode;
    marker.point_selector = 1;
    // The push comes before the two assignments so that the pop in marker_stop brings back the
    // earlier pair.
    render_indiq_push();
    indicator_erase = marker_before_repaint;
    indicator_draw = marker_after_repaint;
    if (!timer_ours()) {
        marker.timer = wid_timer_add(marker_blink, 5, 0);
        if (marker.timer >= 0) marker.timer_generation = wid_timers[static_cast<size_t>(marker.timer)].generation;
    }
    marker.active = 1;
}

int marker_set_point(int x, int y) {
    // std::clamp needs an upper bound not below the lower one, hence the inner max. With a shown
    // width of 320, 400 becomes 320 and -3 becomes 0.
    x = std::clamp(x, 0, std::max(view_shown_width, 0));
    y = std::clamp(y, 0, std::max(view_shown_height, 0));
    marker_point& p = marker.point_selector == 2 ? marker.point2 : marker.point1;
    if (p.x == x && p.y == y) return 0;
    p = {x, y};
    erase();
    draw();
    return 1;
}

void marker_refresh(int redraw) {
    erase();
    if (redraw) draw();
}

int marker_stop() {
    if (!marker.active) return 0;
    // The timer goes first so that no blink puts the marker back after the erase. A slot now held
    // by another timer is left alone.
    if (timer_ours()) wid_timer_remove(marker.timer);
    marker.timer = -1;
    erase();
    const int result = render_indiq_pop();
    marker.active = 0;
    return result;
}

void marker_before_repaint() { erase(); }

void marker_after_repaint() { draw(); }
