/*
 * Turns raw events from the backend into messages for windows. input_fetch drains the backend
 * through input_route, which clamps the pointer to the frame, offers the event to the menu code
 * and, if it is not taken there, hands it to a routine for its kind. The shared input object links
 * separate events: a press stores a drag, a pressed close box or the last caption press, and later
 * moves, presses and releases act on it.
 */
#include "ui/platform/input.h"

#include <algorithm>
#include <cstdlib>

#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"

input_state input;

namespace {

constexpr int left_button = 1;

// Carries numbers only; typed characters and drops need further fields and build their messages
// themselves.
void post(int hwnd, msg_type type, int a = 0, int b = 0) {
    native_msg m;
    m.hwnd = hwnd;
    m.type = type;
    m.a = a;
    m.b = b;
    native_post(std::move(m));
}

// The focus may name a window that no longer exists, so the handle is looked up before use and the
// main window stands in.
int keyboard_window() {
    return native_find(compositor.focus) ? compositor.focus : draw_port.main_window;
}

// The frame is the whole screen: a pointer the system reports beyond it (while a button is held) stands at
// its edge, so that the release still reaches a window and the grabbed caption stays reachable.
void clamp_to_frame(int& x, int& y) {
    if (plat_backend* b = plat_current()) {
        // A frame 640 wide turns x 700 into 639. The inner max keeps the upper bound at 0 or more,
        // since std::clamp is undefined when the bounds cross.
        x = std::clamp(x, 0, std::max(0, b->frame_width() - 1));
        y = std::clamp(y, 0, std::max(0, b->frame_height() - 1));
    }
}

// Keeps the grabbed point under the pointer: grabbed at (105, 92) with the client origin at (100,
// 100), the offsets are 5 and -8, so a pointer at (205, 192) puts the origin at (200, 200).
void drag_to(int x, int y) {
    native_window* w = native_find(input.drag_window);
    if (!w) {
        // The window went away during the drag, so the drag ends here rather than at the release.
        input.drag_window = 0;
        return;
    }
    const int nx = x - input.drag_dx, ny = y - input.drag_dy;
    if (nx == w->x && ny == w->y) return;
    native_move(w->handle, nx, ny, w->width, w->height);
    post(w->handle, msg_type::move, nx, ny);
}

void pointer_move(int x, int y) {
    if (input.drag_window) return drag_to(x, y);
    const native_hit hit = native_hit_test(x, y);
    if (!hit.handle) return;
    if (hit.area == hit_area::client) {
        native_screen_to_client(hit.handle, x, y);
        post(hit.handle, msg_type::mouse_move, x, y);
    } else {
        post(hit.handle, msg_type::nc_mouse_move, x, y);
    }
}

void button_down(int x, int y) {
    const native_hit hit = native_hit_test(x, y);
    if (!hit.handle) return;
    switch (hit.area) {
    case hit_area::client:
        native_screen_to_client(hit.handle, x, y);
        post(hit.handle, msg_type::lbutton_down, x, y);
        break;
    case hit_area::caption: {
        const uint32_t now = plat_ticks_ms();
        // The unsigned difference stays right when the tick counter wraps: pressed 100 ms before
        // the wrap and again 100 ms after it gives 200.
        if (input.caption_pressed == hit.handle && now - input.caption_press_ms <= caption_double_click_ms &&
            std::abs(x - input.caption_press_x) <= caption_double_click_slack &&
            std::abs(y - input.caption_press_y) <= caption_double_click_slack) {
            // Forgetting the press makes a third quick press start a new pair instead of a second
            // double click. This path starts no drag.
            input.caption_pressed = 0;
            post(hit.handle, msg_type::nc_lbutton_dblclk, x, y);
            break;
        }
        input.caption_pressed = hit.handle;
        input.caption_press_ms = now;
        input.caption_press_x = x;
        input.caption_press_y = y;
        const native_window* w = native_find(hit.handle);
        input.drag_window = hit.handle;
        input.drag_dx = x - w->x;
        input.drag_dy = y - w->y;
        native_raise(hit.handle);
        post(hit.handle, msg_type::nc_lbutton_down, x, y);
        break;
    }
    // Only remembered; button_up decides whether it becomes a close command.
    case hit_area::close_box: input.close_pressed = hit.handle; break;
    default: post(hit.handle, msg_type::nc_lbutton_down, x, y); break;
    }
}

void button_up(int x, int y) {
    if (input.drag_window) {
        // The release that ends a drag is used up here, so no button-up message follows the
        // earlier nc_lbutton_down.
        input.drag_window = 0;
        return;
    }
    const native_hit hit = native_hit_test(x, y);
    const int pressed = input.close_pressed;
    // Cleared before any test, so a release anywhere spends the press.
    input.close_pressed = 0;
    if (pressed) {
        // A close box acts when the button goes up on it, and only for a window that has the close item.
        const native_window* w = native_find(pressed);
        if (w && hit.handle == pressed && hit.area == hit_area::close_box &&
            std::any_of(w->system_menu_items.begin(), w->system_menu_items.end(),
                        [](const native_menu_item& i) { return i.command == sc_close; }))
            post(pressed, msg_type::system_command, sc_close);
        return;
    }
    if (!hit.handle) return;
    if (hit.area == hit_area::client) {
        native_screen_to_client(hit.handle, x, y);
        post(hit.handle, msg_type::lbutton_up, x, y);
    } else {
        post(hit.handle, msg_type::nc_lbutton_up, x, y);
    }
}

void drop(int x, int y, const std::vector<std::string>& files) {
    const int hwnd = native_window_at(x, y);
    const native_window* w = native_find(hwnd);
    if (!w || !w->accepts_drops || files.empty()) return;
    native_msg m;
    m.hwnd = hwnd;
    m.type = msg_type::drop_files;
    m.files = files;
    native_post(std::move(m));
}

} // namespace

void input_route(const raw_event& e) {
    int x = e.x, y = e.y;
    clamp_to_frame(x, y);
    if (native_menu_route(e, x, y)) {
        // Pointer events that a menu takes still update the stored position, so it does not go
        // stale while a menu is open.
        if (e.kind == raw_kind::pointer_move || e.kind == raw_kind::button_down || e.kind == raw_kind::button_up) {
            input.pointer_x = x;
            input.pointer_y = y;
        }
        return;
    }
    switch (e.kind) {
    case raw_kind::pointer_move:
        input.pointer_x = x;
        input.pointer_y = y;
        pointer_move(x, y);
        break;
    case raw_kind::button_down:
        input.pointer_x = x;
        input.pointer_y = y;
        if (e.button == left_button) button_down(x, y);
        break;
    case raw_kind::button_up:
        input.pointer_x = x;
        input.pointer_y = y;
        if (e.button == left_button) button_up(x, y);
        break;
    case raw_kind::key_down: post(keyboard_window(), msg_type::key_down, e.key, e.repeat ? 1 : 0); break;
    case raw_kind::key_up: post(keyboard_window(), msg_type::key_up, e.key); break;
    case raw_kind::text:
        for (const char c : e.text) {
            native_msg m;
            m.hwnd = keyboard_window();
            m.type = msg_type::character;
            // The cast keeps bytes above 127 positive: 0xE9 arrives as 233, not -23. Each byte
            // becomes its own message.
            m.a = static_cast<unsigned char>(c);
            m.typed = true;
            native_post(std::move(m));
        }
        break;
    case raw_kind::drop: drop(x, y, e.files); break;
    case raw_kind::frame_close: post(draw_port.main_window, msg_type::close); break;
    case raw_kind::session_end: post(draw_port.main_window, msg_type::query_end_session); break;
    case raw_kind::activation: post(draw_port.main_window, msg_type::activate_app, e.button ? 1 : 0); break;
    }
}

void input_fetch() {
    plat_backend* b = plat_current();
    if (!b) return;
    raw_event e;
    while (b->poll_event(e)) input_route(e);
}

void input_reset() { input = input_state{}; }
