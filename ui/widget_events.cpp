/*
 * Turns the polled button and pointer into presses, drags, releases and clicks of widgets, and
 * runs a small fixed table of timers. Each pass of a poll is a press pass or a release pass; the
 * press pass picks a widget and gives it to wid_track, which moves a value or selects a line and
 * calls the action callback. The passes share wid_current, wid_button_held and wid_first_press, so
 * what a pass does depends on the one before it. Callbacks may destroy widgets, so a widget's
 * generation is taken before such a call and compared after it.
 */
#include "ui/widget_events.h"

#include <cmath>
#include <cstdint>

#include "core/math.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

std::array<wid_timer, WID_TIMER_SLOTS> wid_timers{};
int wid_timer_count = 0;

namespace {

// A list that the pointer left hands the drag on to the widget under it; the widget it hands on to does
// not hand on again, so that overlapping lists cannot pass a drag back and forth.
struct hand_on_state {
    // Above 0 only while wid_track runs for a widget that was handed the drag.
    int depth = 0;
};
hand_on_state g_hand_on;

int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double clamp_value(const value_range& r, double v) {
    if (!(v >= r.min)) return r.min;  // NaN too
    if (v > r.max) return r.max;
    return v;
}

bool line_contains(const widget* w, const text_line* l, int x, int y) {
    const int64_t x0 = int64_t(w->x) + l->x;
    const int64_t y0 = int64_t(w->y) + l->y - w->scroll_px;
    return x0 <= x && x <= x0 + l->w && y0 <= y && y <= y0 + l->h;
}

bool inside(const widget* w, int x, int y) {
    return w->x <= x && int64_t(x) <= int64_t(w->x) + w->w && w->y <= y && int64_t(y) <= int64_t(w->y) + w->h;
}

// The first enabled widget of the active window under the pointer other than w, newest first.
widget* other_widget_at(const widget* w, int x, int y) {
    window_rec* active = win_active();
    if (!active) return nullptr;
    wid_ring_walk walk(widget_ring);
    while (widget* v = walk.next())
        if (v != w && wid_window(v) == active && (v->flags & WIDF_ENABLED) && inside(v, x, y)) return v;
    return nullptr;
}

// While wid_drag_selecting is set, the drag stays with the selected line even when the pointer
// leaves it. Otherwise the line under the pointer is selected, and a pointer on no enabled line
// clears the highlight under capture or passes the drag on.
void track_text(widget* w) {
    const uint32_t generation = w->generation;
    const int x = wid_pointer.x, y = wid_pointer.y;
    if (wid_drag_selecting) {
        text_line* line = w->selected_line;
        if (!line) return;
        wid_list_select_line(w, line);
        // The action callback may have ended the list or rebuilt its lines.
        if (!wid_alive(w, generation) || wid_line_index(w, line) < 0) return;
        if (line == wid_focus.line && w == wid_focus.w) wid_text_caret_at_pointer();
        return;
    }
    // Lines before top_line are scrolled out of view, so the search starts there.
    for (text_line* l = w->top_line; l; l = l->next) {
        if (!(l->line_flags & LINE_ENABLED) || !line_contains(w, l, x, y)) continue;
        wid_list_select_line(w, l);
        if (!wid_alive(w, generation)) return;
        // The line has the text focus, so the press also places the caret, and later passes extend
        // from it until a release pass clears the flag.
        if (l == wid_focus.line && w == wid_focus.w) {
            wid_text_caret_at_pointer();
            wid_drag_selecting = 1;
        }
        if (wid_focus.w == w && wid_current != w) wid_press(w);
        return;
    }
    if (wid_capture) {
        wid_list_unhighlight(w);
        return;
    }
    if (g_hand_on.depth > 0) return;
    if (widget* other = other_widget_at(w, x, y)) {
        ++g_hand_on.depth;
        wid_track(other);
        --g_hand_on.depth;
    }
}

// A pass that sees the button down.
void press_pass() {
    int x = 0, y = 0;
    win_pump_pointer(&x, &y);
    wid_pointer = {x, y};
    wid_first_press = 0;
    // A press under way stays with wid_current wherever the pointer is now; no new widget is
    // looked up until the button has been released.
    if (wid_button_held) {
        if (wid_live(wid_current)) wid_track(wid_current);
        return;
    }
    widget* candidate = nullptr;
    if (wid_capture) {
        // Under capture a press outside the current widget finds no candidate, so other widgets
        // stay out of reach.
        if (wid_live(wid_current) && wid_hit(wid_current, x, y)) candidate = wid_current;
    } else if (win_active()) {
        candidate = wid_find_at(x, y);
    }
    // Set even when nothing was hit: a press that began on empty ground then does not press a
    // widget the pointer is later dragged onto.
    wid_button_held = 1;
    if (candidate) {
        wid_first_press = 1;
        wid_track(candidate);
    } else {
        wid_current = nullptr;
    }
}

void double_click_check(widget* s, uint32_t s_generation, int x, int y, int line) {
    const uint32_t now = plat_run_ms();
    const int64_t dx = int64_t(x) - wid_last_click.x, dy = int64_t(y) - wid_last_click.y;
    const bool near = dx >= -wid_double_click_pixels && dx <= wid_double_click_pixels &&
                      dy >= -wid_double_click_pixels && dy <= wid_double_click_pixels;
    // The unsigned difference stays right when the clock wraps. Releases at 1000 and 1300 ms on
    // the same spot are 300 ms apart and make a double click.
    if (near && static_cast<uint32_t>(now - wid_last_click.time) < wid_double_click_ms) {
        if (s->kind == WID_TEXT && s->selected_line && s->selected_line == wid_focus.line) {
            wid_text_select_all();
            win_clear_button();
        }
        if (wid_alive(s, s_generation) && s->callbacks.double_click) s->callbacks.double_click(s, x, y, line);
        // Ends the pair, so that a third quick release starts a new one: at 1500 ms the distance
        // to 0 is 1500, well above the limit.
        wid_last_click.time = 0;
    } else {
        wid_last_click.time = now;
    }
    wid_last_click.x = x;
    wid_last_click.y = y;
}

// A pass that sees the button up. The hover, release and click callbacks may destroy any widget: each
// step after one goes on only for the widgets still alive.
void release_pass() {
    wid_capture = 0;
    wid_drag_selecting = 0;
    // With no hover callback and no press to finish, the pointer is not even read, and wid_pointer
    // keeps its last place.
    if (!wid_hover_callback && !wid_button_held) {
        wid_current = nullptr;
        return;
    }
    int x = 0, y = 0;
    win_pump_pointer(&x, &y);
    wid_pointer = {x, y};
    // The pressed widget and the one under the pointer are both fixed before the first callback
    // runs. A click needs them to be the same widget.
    widget* r = wid_live(wid_current) ? wid_current : nullptr;
    widget* s = wid_find_at(x, y);
    const int line = wid_list_line_at(s, x, y);
    const uint32_t r_generation = r ? r->generation : 0;
    const uint32_t s_generation = s ? s->generation : 0;
    if (wid_hover_callback) wid_hover_callback(s, x, y, line);
    if (!wid_button_held) return;
    // Cleared before the release and click callbacks, so that a nested poll that sees the button
    // up does not release the widget a second time.
    wid_button_held = 0;
    if (!r) return;
    if (wid_alive(r, r_generation) && (r->flags & WIDF_FEEDBACK)) wid_release(r);
    if (r == s && wid_alive(s, s_generation) && s->callbacks.click) s->callbacks.click(s, x, y, line);
    if (wid_alive(s, s_generation) && (s->callbacks.double_click || s->kind == WID_TEXT))
        double_click_check(s, s_generation, x, y, line);
}

} // namespace

void wid_poll_events() {
    for (;;) {
        const int down = win_pump_button() ? 1 : 0;
        if (down)
            press_pass();
        else
            release_pass();
        // Only a pass that finds the state unchanged ends the poll. A new press thus gets its
        // press pass and, if the button is still down, a drag pass within the same call.
        if (down == wid_prev_button_state) return;
        wid_prev_button_state = down;
    }
}

void wid_track(widget* w) {
    if (!wid_live(w) || !(w->flags & WIDF_ENABLED)) return;
    const uint32_t generation = w->generation;
    if (w != wid_current) {
        widget* current = wid_current;
        if (wid_live(current) && current->cls != WIDC_BUTTON && current->cls != WIDC_LABEL) {
            // Cleared before the release, so that code reached from there does not find the old
            // widget still current.
            wid_current = nullptr;
            wid_release(current);
            if (!wid_alive(w, generation)) return;
        }
        wid_press(w);
        if (!wid_alive(w, generation)) return;
    }
    bool acted = false;
    if (wid_is_toggle_kind(w->kind)) {
        // A toggle acts once per press: the press is consumed.
        acted = true;
        // Both steps are needed. With wid_button_held at 0 the release pass makes no release or
        // click, but a pass that still saw the button down would start a new press and act again.
        win_clear_button();
        wid_button_held = 0;
    } else {
        switch (w->kind) {
        // A push button acts on each pass while it is held, so its action repeats.
        case WID_BUTTON: acted = true; break;
        case WID_VSLIDER:
        case WID_HSLIDER: {
            value_range* range = w->kind == WID_VSLIDER ? w->y_range : w->x_range;
            if (range && wid_track_axis(w, range)) {
                if (w->flags & WIDF_THUMB) {
                    wid_paint(w);
                    if (!wid_alive(w, generation)) return;
                }
                acted = true;
            }
            break;
        }
        case WID_PAD: {
            // Both axes are moved before the test, so that a diagonal drag changes both values and
            // gives one redraw and one action.
            const int moved_x = w->x_range ? wid_track_axis(w, w->x_range) : 0;
            const int moved_y = w->y_range ? wid_track_axis(w, w->y_range) : 0;
            if (moved_x || moved_y) {
                wid_redraw_value(w);
                acted = true;
            }
            break;
        }
        case WID_DISC: acted = wid_track_disc(w) != 0; break;
        // Returns past the common action call below, because wid_list_select_line has already
        // called the action with the line's index.
        case WID_TEXT: track_text(w); return;
        default: break;
        }
    }
    if (acted && wid_callbacks_enabled && w->callbacks.action)
        w->callbacks.action(w, wid_pointer.x, wid_pointer.y, -1);
}

// Measures the pointer from the middle of the thumb at its lowest place, left to right or bottom
// to top. With extent 200, margin 4 and thumb 20, f is 14 and usable 172; a pointer 100 into the
// widget gives g 86, and a range of 0 to 1 gets 0.5.
int wid_track_axis(widget* w, value_range* range) {
    if (!wid_live(w) || !range || (range != w->x_range && range != w->y_range)) return 0;
    value_range& r = *range;
    const bool along_x = range == w->x_range;
    const int64_t px = wid_pointer.x, py = wid_pointer.y;
    const int64_t extent = along_x ? w->w : w->h;
    const int64_t f = int64_t(r.margin) + r.thumb / 2;
    const int64_t usable = extent - r.thumb - 2 * int64_t(r.margin);
    int64_t g = along_x ? px - w->x - f : int64_t(w->y) + w->h - py - f;
    if (g > usable) g = usable;
    if (g < 0) g = 0;
    // Decided at the press and kept for the whole drag. A horizontal slider steps when pressed in
    // its lowest rows, a vertical one in its rightmost columns: with y 100 and h 20, from 119 on.
    if (wid_first_press) {
        const bool across_end = along_x ? py > int64_t(w->y) + w->h - 2 : px > int64_t(w->x) + w->w - 2;
        wid_drag_stepped = (w->flags & WIDF_STEPPED) && across_end ? 1 : 0;
    }
    double value;
    int64_t pixel;
    if (usable <= 0) {
        // A thumb and margins that fill the track leave it no length: the value stays at its start.
        value = r.min;
        pixel = f;
    } else if (wid_drag_stepped && r.steps > 0) {
        // Rounds to the nearest step. With usable 172 and 8 steps, per is 21.5; g 60 gives k 3, so
        // the value is 3/8 of the range and the pixel f + 64.
        const double per = double(usable) / r.steps;
        const double k = std::floor(double(g) / per + 0.5);
        pixel = f + static_cast<int64_t>(per * k);
        value = r.min + k * (r.max - r.min) / r.steps;
    } else {
        pixel = f + g;
        value = r.min + (r.max - r.min) * double(g) / double(usable);
    }
    value = clamp_value(r, value);
    // An unchanged value returns 0, which spares the caller a repaint and an action on every poll
    // of a resting drag.
    if (value == r.value) return 0;
    r.value = value;
    r.pixel = saturate(pixel);
    return 1;
}

int wid_track_disc(widget* w) {
    if (!wid_live(w) || !w->x_range || !w->y_range) return 0;
    value_range& xr = *w->x_range;
    value_range& yr = *w->y_range;
    const int64_t half = w->w / 2;
    const int64_t radius = half - xr.margin - xr.thumb;
    // A disc without a radius has no point to take.
    if (radius <= 0) return 0;
    int64_t dx = int64_t(wid_pointer.x) - w->x - half;
    int64_t dy = int64_t(wid_pointer.y) - w->y - half;
    const double d2 = double(dx) * double(dx) + double(dy) * double(dy);
    if (d2 > double(radius) * double(radius)) {
        // Pulls an outside point to just past the circle, because the casts below cut off
        // fractions. With radius 40 and dx 80 the scale is 0.5025 and dx becomes 40, not 39;
        // clamp_value catches any overshoot.
        const double scale = double(radius) * 1.005 * math_rsqrt(static_cast<float>(d2));
        dx = static_cast<int64_t>(double(dx) * scale);
        dy = static_cast<int64_t>(double(dy) * scale);
    }
    const double xv = clamp_value(xr, xr.min + (xr.max - xr.min) * (double(dx) / double(radius) + 1.0) / 2.0);
    const double yv = clamp_value(yr, yr.min + (yr.max - yr.min) * (double(dy) / double(radius) + 1.0) / 2.0);
    if (xv == xr.value && yv == yr.value) return 0;
    xr.value = xv;
    yr.value = yv;
    xr.pixel = saturate(half + dx);
    yr.pixel = saturate(int64_t(w->h) - half - dy);
    wid_redraw_value(w);
    return 1;
}

void wid_set_hover_callback(wid_callback cb) { wid_hover_callback = cb; }

// With 1, the next press pass drags wid_current instead of looking for a new widget.
void wid_set_button_held(int on) { wid_button_held = on; }

int wid_timer_add(void (*cb)(), int tenths, int one_shot) {
    // A null callback marks a free slot: taking one for it would count a timer that is not there.
    if (!cb) return -1;
    for (int i = 0; i < WID_TIMER_SLOTS; ++i) {
        wid_timer& t = wid_timers[size_t(i)];
        if (t.callback) continue;
        // 5 tenths give 500 ms. A period of 0 or less is due at every check.
        t.period_ms = saturate(int64_t(tenths) * 100);
        t.last_run = plat_run_ms();
        t.one_shot = one_shot;
        t.callback = cb;
        ++t.generation;
        ++wid_timer_count;
        return i;
    }
    return -1;
}

void wid_timer_remove(int slot) {
    if (slot < 0 || slot >= WID_TIMER_SLOTS) return;
    wid_timer& t = wid_timers[size_t(slot)];
    // A free slot is left alone, so that removing a timer twice does not lower the count twice.
    if (!t.callback) return;
    t.callback = nullptr;
    ++t.generation;
    --wid_timer_count;
}

void wid_run_timers() {
    const uint32_t now = plat_run_ms();
    int ran = 0;
    for (int i = 0; i < WID_TIMER_SLOTS && ran < wid_timer_count; ++i) {
        wid_timer& t = wid_timers[size_t(i)];
        if (!t.callback) continue;
        // Unsigned differences: the clock may pass 2^31 (and wrap) while a timer waits.
        if (int64_t(static_cast<uint32_t>(now - t.last_run)) < int64_t(t.period_ms)) continue;
        const uint32_t generation = t.generation;
        ++ran;
        t.callback();
        // The callback removed its own slot, or removed it and put another timer there: that one stays.
        if (t.generation != generation) continue;
        // The next period counts from the start of this run, so a timer that ran late is not run
        // several times to catch up.
        if (t.one_shot)
            wid_timer_remove(i);
        else
            t.last_run = now;
    }
    if (wid_focus.line && static_cast<int64_t>(static_cast<uint32_t>(now - wid_caret_state.last_blink)) >
                              int64_t(wid_text_colours.blink_ms)) {
        wid_text_blink_caret(0);
        wid_caret_state.last_blink = now;
    }
}
