/*
 * Each public pump runs the same step: the backend advances, the keyboard is read, at most one
 * message is dispatched, the active window gets its idle call, and a changed frame is presented if
 * it is due. The variants then read the pointer, button or window state that the step may have
 * changed. win_in_procedure and draw_port.idle_on guard against re-entry when a callback pumps
 * again. Without a backend, messages and idle calls still run, but held keys are not polled and
 * nothing is presented.
 */
#include "ui/platform/pump.h"

#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/keyboard.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"
#include "ui/platform/window.h"

int win_in_procedure = 0;
int win_mouse_down = 0;
win_point win_pointer_main;
win_point win_pointer_active;
window_rec* win_newest_window = nullptr;
win_point main_window_pos;

namespace {

// A frame is shown at most this often while steps run.
constexpr uint32_t present_interval_ms = 16;

// presented tells "never shown" apart from a frame shown at tick 0, so the first changed frame
// goes out without waiting.
struct pump_timing {
    bool presented = false;
    uint32_t last_present = 0;
};
pump_timing timing;

bool held(uint8_t key) { return draw_port.key_state[key] != 0; }
// Down now, or tapped since the last poll.
bool held_or_tapped(uint8_t key) { return held(key) || keyboard.pressed[key] != 0; }

// Looked up again for every call: a key callback may change the active window.
void send_held(int code) {
    window_rec* w = draw_port.active;
    if (w && w->on_key) w->on_key(w, code);
}

// The three groups are independent, so one poll can send up to three codes, such as Down, Left and
// Delete. Within a group the first match wins: Down hides Up while both are held.
void poll_held_keys() {
    if (held_or_tapped(key_down))
        send_held(held_code_down);
    else if (held_or_tapped(key_up))
        send_held(held_code_up);
    if (held_or_tapped(key_left))
        send_held(held_code_left);
    else if (held_or_tapped(key_right))
        send_held(held_code_right);
    if (held_or_tapped(key_insert))
        send_held(held_code_insert);
    else if (held_or_tapped(key_delete))
        send_held(held_code_delete);
    else if (held_or_tapped(key_page_down))
        send_held(held_code_page_down);
    else if (held_or_tapped(key_page_up))
        send_held(held_code_page_up);
    else if (held_or_tapped(key_end))
        send_held(held_code_end);
    else if (held_or_tapped(key_tab) && held(key_shift))
        send_held(held_code_shift_tab);
    // Cleared only after every group has been looked at. A tap shorter than the poll interval is
    // thus still seen, and counts for one poll only.
    keyboard.pressed = {};
}

void read_keyboard(plat_backend* b) {
    // The key state and modifiers are refreshed on each call, ahead of the interval check, so they
    // are not up to 90 ms old.
    draw_port.key_state = keyboard.down;
    draw_port.ctrl = held(key_ctrl);
    draw_port.shift = held(key_shift);
    draw_port.alt = held(key_alt);
    if (!b) return;
    const uint32_t now = b->ticks_ms();
    // The unsigned difference survives the clock's wrap: from 0xFFFFFFF0 to 0x50 it is 96, and the
    // keys are polled.
    if (static_cast<uint32_t>(now - draw_port.last_poll_time) < held_key_interval_ms) return;
    draw_port.last_poll_time = now;
    poll_held_keys();
}

void present_when_due(plat_backend* b) {
    // A frame held back by the interval stays marked as changed, so a later step shows it.
    if (!compositor.changed) return;
    const uint32_t now = b->ticks_ms();
    if (timing.presented && static_cast<uint32_t>(now - timing.last_present) < present_interval_ms) return;
    timing.presented = true;
    timing.last_present = now;
    plat_present();
}

void pump_step() {
    plat_backend* b = plat_current();
    if (b) b->step();
    // Skipped while a procedure or idle callback runs, so one that pumps does not get held keys
    // sent into it.
    if (!win_in_procedure) read_keyboard(b);
    native_msg msg;
    const bool got = native_get(msg);
    if (got) {
        native_translate(msg);
        native_dispatch(msg);
    }
    // Read after the dispatch, which may have changed or cleared the active window.
    window_rec* w = draw_port.active;
    if (draw_port.idle_on && w && w->on_idle) {
        // The old guard value is put back instead of 0, because this step may itself run inside a
        // procedure. idle_on stays 0 meanwhile, so an on_idle that pumps is not called again from
        // within itself.
        const int guard = win_in_procedure;
        draw_port.idle_on = 0;
        win_in_procedure = 1;
        w->on_idle(w);
        win_in_procedure = guard;
        draw_port.idle_on = 1;
    }
    if (!b) return;
    if (!got) b->idle();
    present_when_due(b);
}

window_rec* window_at_pointer() {
    int x = win_pointer_main.x, y = win_pointer_main.y;
    // The pointer is kept in main-window coordinates, but the window lookup works on the screen,
    // so local copies are converted in place.
    native_client_to_screen(draw_port.main_window, x, y);
    const int hwnd = native_window_at(x, y);
    return hwnd ? win_record_of(hwnd) : nullptr;
}

} // namespace

window_rec* win_record_of(int hwnd) {
    if (!hwnd) return nullptr;
    if (draw_port.port && draw_port.port->kind != -1 && draw_port.port->hwnd == hwnd) return draw_port.port;
    for (window_rec& w : window_table)
        if (w.kind != -1 && w.hwnd == hwnd) return &w;
    return nullptr;
}

void win_pump() { pump_step(); }

void win_pump_pointer(int* x, int* y) {
    pump_step();
    if (x) *x = win_pointer_active.x;
    if (y) *y = win_pointer_active.y;
}

void win_pump_pointer_main(int* x, int* y) {
    pump_step();
    if (x) *x = win_pointer_main.x;
    if (y) *y = win_pointer_main.y;
}

int win_pump_button() {
    pump_step();
    return win_mouse_down;
}

window_rec* win_pump_window_at_pointer() {
    pump_step();
    return window_at_pointer();
}

void win_pump_activate() {
    pump_step();
    if (window_rec* w = window_at_pointer()) win_activate(w);
}

void win_send_key(int code) {
    window_rec* w = draw_port.active;
    if (w && w->on_key) w->on_key(w, code);
}

void win_clear_button() { win_mouse_down = 0; }

int win_ctrl_down() { return draw_port.ctrl; }
int win_shift_down() { return draw_port.shift; }
int win_alt_down() { return draw_port.alt; }

int win_shutdown() {
    if (!draw_port.initialised) return 0;
    if (!busy_cursor) cursor_show(0);
    // Cleared before the last step, so that step has no active window for held keys or an idle
    // call unless its message sets one. initialised drops after it, and a second call then returns
    // 0.
    draw_port.active = nullptr;
    draw_port.port = nullptr;
    draw_port.port_in_name = 0;
    pump_step();
    draw_port.initialised = 0;
    plat_backend* b = plat_current();
    return b ? b->set_screensaver(true) : 0;
}

void pump_reset() {
    win_in_procedure = 0;
    win_mouse_down = 0;
    win_pointer_main = {};
    win_pointer_active = {};
    win_newest_window = nullptr;
    main_window_pos = {};
    timing = pump_timing{};
}
