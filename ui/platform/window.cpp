/*
 * Keeps a fixed table of window records, each tied to a native window by its handle, and moves
 * activation between them. A record is free while its kind is -1: win_create takes the first free
 * one and win_destroy gives it back. Because slots are reused, a generation that grows with every
 * creation tells a window from a later one in its place. Positions in records count from the main
 * window's client corner and become screen coordinates for the native layer. Activation runs
 * callbacks that may destroy windows, so a record is checked again before further use.
 */
#include "ui/platform/window.h"

#include <algorithm>

#include "core/program.h"
#include "render/render_window.h"
#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/message_box.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"

std::array<window_rec, MAX_WINDOWS> window_table;

namespace {

// Positions are summed in 64 bits and held to the int range here, so a large value ends at the
// limit instead of wrapping.
int clamp_to_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void system_beep(beep_kind kind) {
    if (plat_backend* b = plat_current()) b->beep(kind);
}

bool in_use(const window_rec* w) { return w && w->kind != -1; }

} // namespace

// A destroyed window fails the first test; one whose slot was taken again fails the second.
bool win_alive(const window_rec* window, uint32_t generation) {
    return in_use(window) && window->generation == generation;
}

// Without a main window the corner is 0, so relative and screen positions are the same.
int win_main_client_x() {
    const native_window* m = native_find(draw_port.main_window);
    return m ? m->x : 0;
}

int win_main_client_y() {
    const native_window* m = native_find(draw_port.main_window);
    return m ? m->y : 0;
}

// Gives null for a bad kind, a full table, a failed native window, or a window destroyed by its
// own activation. Kinds 2 and 3 are activated here through win_activate, kinds 0 and 1 are not.
window_rec* win_create(int x, int y, int width, int height, int kind, const char* title, int modal, int,
                       win_callback on_paint, win_callback on_close, win_callback on_grow, win_callback on_zoom,
                       win_move_callback on_move) {
    // A kind outside the four would mark its slot free while the window lives.
    if (kind < 0 || kind > 3) return nullptr;
    auto slot = std::find_if(window_table.begin(), window_table.end(), [](const window_rec& w) { return w.kind == -1; });
    if (slot == window_table.end()) {
        system_beep(beep_kind::warning);
        win_beep();
        plat_message_box("An Error occursed in :", "MAX_WINDOWS is too small !", box_icon::warning);
        return nullptr;
    }
    int64_t sx, sy;
    // -1 in either coordinate centres both. A value below -1 leaves 2 pixels to the right or
    // bottom edge: a width of 200 on a screen of 1024 gives 822, and centred 412.
    if (x == -1 || y == -1) {
        sx = (static_cast<int64_t>(draw_port.screen_width) - width) / 2;
        sy = (static_cast<int64_t>(draw_port.screen_height) - height) / 2;
    } else {
        sx = x < -1 ? static_cast<int64_t>(draw_port.screen_width) - width - 2 : x;
        sy = y < -1 ? static_cast<int64_t>(draw_port.screen_height) - height - 2 : y;
        if (kind == 3) {
            sx += win_main_client_x();
            sy += win_main_client_y();
        }
    }
    native_create_args args;
    args.class_name = program_window_class;
    args.owner = draw_port.main_window;
    // Kinds 0 and 1 get a caption, 2 no frame and 3 a thin border; all but kind 0 are topmost.
    args.frame = kind <= 1 ? native_frame::caption : kind == 3 ? native_frame::thin_border : native_frame::none;
    args.layer = kind == 0 ? native_layer::normal : native_layer::topmost;
    args.x = clamp_to_int(sx);
    args.y = clamp_to_int(sy);
    args.width = width;   // the buffer never gets a negative size
    args.height = height;
    args.title = title ? title : "";
    args.background = program_class_background;
    args.system_menu = on_close || on_zoom;
    args.close_item = on_close != nullptr;
    args.zoom_item = on_zoom != nullptr;
    // The window counts as the newest from its creation message on, until its first paint.
    window_rec* const newest_before = win_newest_window;
    win_newest_window = &*slot;
    const int hwnd = native_create(args);
    if (!hwnd) {
        win_newest_window = newest_before;
        return nullptr;
    }
    if (modal) native_raise(hwnd);

    window_rec& w = *slot;
    // The generation is carried over the reset; starting again from the default could let an old
    // pointer pass win_alive.
    const uint32_t generation = w.generation + 1;
    w = window_rec{};
    w.generation = generation;
    w.hwnd = hwnd;
    w.kind = kind;
    // Back from screen to relative: a screen x of 300 with the main client at 40 is stored as 260.
    w.x = clamp_to_int(sx - win_main_client_x());
    w.y = clamp_to_int(sy - win_main_client_y());
    w.width = width;
    w.height = height;
    w.modal = modal;
    w.on_paint = on_paint;
    w.on_close = on_close;
    w.on_grow = on_grow;
    w.on_zoom = on_zoom;
    w.on_move = on_move;
    w.pen_mode = 0;
    win_port_in_name(&w);  // drawing still needs win_set_port
    // The installer makes the record active without callbacks, so win_activate below finds it
    // active already and does nothing.
    if (g_profile.installer) draw_port.active = &w;
    if (kind == 2 || kind == 3) {
        win_activate(&w);
        if (!win_alive(&w, generation)) return nullptr;  // an activation callback took it away again
    }
    if (in_use(render_window)) native_set_accepts_drops(render_window->hwnd, true);
    return &w;
}

// Shared pointers are dropped first, then the native window goes, then the record is cleared. A
// null or free record is ignored, so a second call does no harm.
void win_destroy(window_rec* window) {
    if (!in_use(window)) return;
    if (draw_port.port == window) {
        draw_port.port = nullptr;
        draw_port.port_in_name = 0;
    }
    if (draw_port.device == window->hwnd) draw_port.device = 0;
    if (draw_port.active == window) draw_port.active = nullptr;
    if (win_newest_window == window) win_newest_window = nullptr;
    native_destroy(window->hwnd);
    // Read now, because the record is cleared before the activation at the end.
    window_rec* back = window->return_to;
    // No pointer to this record may outlive it: pop-ups it opened forget it, and so does the render view.
    for (window_rec& w : window_table)
        if (w.return_to == window) w.return_to = nullptr;
    if (render_window == window) render_window = nullptr;
    const uint32_t generation = window->generation;
    *window = window_rec{};
    // Kept but not raised: the free kind already fails win_alive, and the next win_create adds
    // one.
    window->generation = generation;
    // Cleared first, so that whatever the activation runs finds the slot free.
    if (in_use(back)) win_activate(back);
}

namespace {

// Gives 1 when the window became active; 0 when it is free, already active, held back by a modal
// window or destroyed by the old one's callback. over_modal lifts the modal rule.
int activate(window_rec* window, bool over_modal) {
    if (!in_use(window) || window == draw_port.active) return 0;
    gfx_select_device(window->hwnd, draw_port.fore_colour);
    window_rec* old = draw_port.active;
    // An active modal window holds back kinds 0 and 1 only, so pop-ups of kinds 2 and 3 can still
    // open over it.
    if (!over_modal && in_use(old) && old->modal && (window->kind == 0 || window->kind == 1)) {
        win_beep();
        return 0;
    }
    // win_destroy activates this window again when the pop-up goes; if it is destroyed earlier,
    // the link is cleared there.
    if (window->kind == 2 || window->kind == 3) window->return_to = old;
    const uint32_t generation = window->generation;
    if (in_use(old) && old->on_deactivate) old->on_deactivate(old);
    // The callback may have destroyed the window or reused its slot. The old record is not touched
    // after it either.
    if (!win_alive(window, generation)) return 0;
    // Set before the focus and on_activate, so that both find the new window active. on_activate
    // comes last because it may destroy the window, and nothing reads the record after it.
    draw_port.active = window;
    native_set_focus(window->hwnd);
    if (window->on_activate) window->on_activate(window);
    return 1;
}

} // namespace

int win_activate(window_rec* window) { return activate(window, false); }

// Notes the active window with its generation, then activates the opened one even over a modal
// window. The note is returned whether or not that worked.
win_handover win_take_activation(window_rec* opened) {
    window_rec* before = draw_port.active;
    const win_handover h{before, in_use(before) ? before->generation : 0};
    activate(opened, true);
    return h;
}

// Acts only when nothing is active, so a window activated in the meantime keeps its place. A null
// or replaced window in the handover is left alone.
void win_return_activation(const win_handover& handover) {
    if (draw_port.active || !win_alive(handover.before, handover.generation)) return;
    win_activate(handover.before);
}

window_rec* win_active() { return draw_port.active; }

void win_bring_to_top(window_rec* window) {
    if (in_use(window)) native_raise(window->hwnd);
}

void win_raise(window_rec* window) {
    if (in_use(window)) native_raise(window->hwnd);
}

void win_set_title(window_rec* window, const char* text) {
    if (in_use(window)) native_set_title(window->hwnd, text ? text : "");
}

// A null window leaves the outputs as they were, and either output may be null.
void win_get_size(const window_rec* window, int* width, int* height) {
    if (!window) return;
    if (width) *width = window->width;
    if (height) *height = window->height;
}

void win_get_position(const window_rec* window, int* x, int* y) {
    if (!window) return;
    if (x) *x = window->x;
    if (y) *y = window->y;
}

// The client area keeps exactly the size asked at the record's position, whatever the window's frame.
void win_set_size(window_rec* window, int width, int height) {
    if (!in_use(window)) return;
    window->width = width;
    window->height = height;
    // The recorded position is passed along with the size, so a resize also puts the window at its
    // recorded place.
    native_move(window->hwnd, clamp_to_int(static_cast<int64_t>(window->x) + win_main_client_x()),
                clamp_to_int(static_cast<int64_t>(window->y) + win_main_client_y()), width, height);
}

// Changes only the record. The screen position is first held to at least 0 across and 70 down:
// with the client corner at 10, 30, a position of -5, 50 is stored as -10, 40.
void win_record_position(window_rec* window, int screen_x, int screen_y) {
    if (!window) {
        win_beep();
        return;
    }
    window->x = clamp_to_int(static_cast<int64_t>(std::max(screen_x, 0)) - win_main_client_x());
    window->y = clamp_to_int(static_cast<int64_t>(std::max(screen_y, 70)) - win_main_client_y());
}

// The -1 for null has every bit set, so compare with it before testing single bits.
int win_get_state(const window_rec* window) { return window ? window->state_bits : -1; }

// Bits outside the mask stay: state 6 with bits 2 becomes 4 when off, and with bits 1 becomes 7
// when on.
void win_set_state(window_rec* window, int bits, int on) {
    if (!window) return;
    if (on)
        window->state_bits |= bits;
    else
        window->state_bits &= ~bits;
}

void win_set_idle_callback(window_rec* window, win_callback callback) {
    if (window) window->on_idle = callback;
}

// activate runs this callback while the old window is still the active one; win_destroy does not
// run it.
window_rec* win_set_deactivate_callback(window_rec* window, win_callback callback) {
    if (window) window->on_deactivate = callback;
    return window;
}

window_rec* win_set_key_callback(window_rec* window, win_key_callback callback) {
    if (window) window->on_key = callback;
    return window;
}

void win_set_callback_stub(window_rec*, void (*)()) {}

// Measured on the outer rectangle, frame included; the screen width stands in when there is no
// main window.
int win_main_right() {
    const native_window* m = native_find(draw_port.main_window);
    return m ? native_outer_rect(*m).x1 : draw_port.screen_width;
}

int win_main_bottom() {
    const native_window* m = native_find(draw_port.main_window);
    return m ? native_outer_rect(*m).y1 : draw_port.screen_height;
}

// Sounds for the present count, then moves it on. From 0 the first call is silent and gives 1; the
// next four sound and give 2, 3, 4 and 1, as the count returns to 0 before the increment.
int win_beep() {
    switch (draw_port.beep_counter) {
    case 1: system_beep(beep_kind::information); break;
    case 2: system_beep(beep_kind::warning); break;
    case 3: system_beep(beep_kind::question); break;
    case 4:
        system_beep(beep_kind::error);
        draw_port.beep_counter = 0;
        break;
    default: break;
    }
    return ++draw_port.beep_counter;
}

// Shows the box before returning. The text is a literal, so the caller must not free it.
const char* win_driver_error() {
    system_beep(beep_kind::warning);
    plat_message_box("Debug Info :", "Windows Graphic Driver Error detected!", box_icon::warning);
    return "Graphic Driver Error !";
}

void win_flush_stub() {}
void win_yield_stub() {}
