/*
 * Plays a user for tests: calls become raw events injected into the headless backend, and pumping
 * lets the program handle them. Clicks, drags and key holds pump between their parts, while moves,
 * presses, typing, drops and commands only queue their input, so the caller must pump afterwards.
 * Two commands go around the raw events and post native messages directly. The last pointer
 * position is kept here because button events carry coordinates. Without a headless backend,
 * injection and pumping do nothing.
 */
#include "ui/platform/test_input.h"

#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/message_box.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"

namespace {

// Set by test_move and read by the press and release helpers, so a move has to come before a press
// meant for a new place.
struct test_input_state {
    int x = 0, y = 0;  // where the pointer is
};
test_input_state pointer;

void inject(raw_event e) {
    if (headless_backend* h = plat_headless()) h->inject(std::move(e));
}

void inject(raw_kind kind) {
    raw_event e;
    e.kind = kind;
    inject(std::move(e));
}

// With a null window or a slot of kind -1 the coordinates stay as they are and count as screen
// coordinates.
void to_screen(const window_rec* w, int& x, int& y) {
    if (w && w->kind != -1) native_client_to_screen(w->hwnd, x, y);
}

void key(raw_kind kind, plat_key k) {
    raw_event e;
    e.kind = kind;
    e.key = k;
    inject(std::move(e));
}

void tap(plat_key k) {
    key(raw_kind::key_down, k);
    key(raw_kind::key_up, k);
}

void text(char c) {
    raw_event e;
    e.kind = raw_kind::text;
    e.text.assign(1, c);
    inject(std::move(e));
}

} // namespace

void test_move(int x, int y) {
    pointer.x = x;
    pointer.y = y;
    raw_event e;
    e.kind = raw_kind::pointer_move;
    e.x = x;
    e.y = y;
    inject(std::move(e));
}

void test_move_to(const window_rec* window, int x, int y) {
    to_screen(window, x, y);
    test_move(x, y);
}

void test_press(int button) {
    raw_event e;
    e.kind = raw_kind::button_down;
    e.x = pointer.x;
    e.y = pointer.y;
    e.button = button;
    inject(std::move(e));
}

void test_release(int button) {
    raw_event e;
    e.kind = raw_kind::button_up;
    e.x = pointer.x;
    e.y = pointer.y;
    e.button = button;
    inject(std::move(e));
}

void test_click_at(int x, int y) {
    test_move(x, y);
    test_press();
    // The press is handled before the release is queued, so the program can react to the button
    // being down.
    test_pump_all();
    test_release();
    test_pump_all();
}

void test_click(const window_rec* window, int x, int y) {
    to_screen(window, x, y);
    test_click_at(x, y);
}

void test_drag(const window_rec* window, int x0, int y0, int x1, int y1, int steps) {
    // Both ends are converted before the press, so a window that moves during the drag does not
    // shift the path.
    to_screen(window, x0, y0);
    to_screen(window, x1, y1);
    test_move(x0, y0);
    test_press();
    test_pump_all();
    // At least one step is needed for the pointer to reach the end point before the release.
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end: from 0 to 10 in
        // 4 steps gives 2, 5, 7, 10.
        test_move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        test_pump_all();
    }
    test_release();
    test_pump_all();
}

void test_click_close_box(const window_rec* window) {
    if (!window || window->kind == -1) return;
    const native_window* n = native_find(window->hwnd);
    if (!n) return;
    const plat_rect box = native_close_box(*n);
    test_click_at((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
}

void test_key_down(plat_key k) { key(raw_kind::key_down, k); }
void test_key_up(plat_key k) { key(raw_kind::key_up, k); }

void test_hold_key(plat_key k, uint32_t ms) {
    test_key_down(k);
    test_pump_all();
    // Time moves in slices of at most 10 ms with one pump each, so the held-key poll gets its
    // turns along the way. A hold of 25 ms runs as 10, 10 and 5.
    for (uint32_t t = 0; t < ms; t += 10) {
        test_advance_ms(ms - t < 10 ? ms - t : 10);
        test_pump();
    }
    test_key_up(k);
    test_pump_all();
}

void test_type(const char* s) {
    if (!s) return;
    for (; *s; ++s) {
        // Taken as unsigned so that bytes above 127 do not turn negative; they fall through to the
        // plain text case.
        const unsigned char c = static_cast<unsigned char>(*s);
        // Control codes stand for Ctrl with a letter: 3 taps the key at key_a + 2 while Ctrl is
        // down. 8, 9 and 13 are left out because they are keys of their own.
        if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13) {
            test_key_down(key_ctrl);
            tap(static_cast<plat_key>(key_a + c - 1));
            test_key_up(key_ctrl);
        } else if (c == 8 || c == 9 || c == 13 || c == 27) {
            tap(static_cast<plat_key>(c));
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            // A letter's key is its upper-case code whatever the case typed. So 'q' presses key
            // 'Q' without Shift and sends the text 'q', while 'Q' does the same with Shift held
            // around it.
            const plat_key k = static_cast<plat_key>(c >= 'a' ? c - 'a' + 'A' : c);
            const bool upper = c >= 'A' && c <= 'Z';
            if (upper) test_key_down(key_shift);
            test_key_down(k);
            text(static_cast<char>(c));
            test_key_up(k);
            if (upper) test_key_up(key_shift);
        } else {
            // Other characters arrive as text alone, with no key going down or up.
            text(static_cast<char>(c));
        }
    }
}

void test_command(int command) {
    native_msg m;
    m.hwnd = draw_port.main_window;
    m.type = msg_type::command;
    m.a = command;
    // Posted, not sent, so the command runs at a later pump and not inside this call.
    native_post(std::move(m));
}

void test_system_command(const window_rec* window, int command) {
    const int hwnd = window && window->kind != -1 ? window->hwnd : draw_port.main_window;
    native_msg open;
    open.hwnd = hwnd;
    open.type = msg_type::init_menu;
    // Sent at once, so the menu's preparation has run before the command is queued.
    native_send(open);
    native_msg m;
    m.hwnd = hwnd;
    m.type = msg_type::system_command;
    m.a = command;
    native_post(std::move(m));
}

namespace {

void click_centre(const plat_rect& r) {
    // An empty rectangle has no centre to click and is passed over.
    if (r.x1 > r.x0 && r.y1 > r.y0) test_click_at((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
}

void choose_open_item(int item) {
    // Without an open menu nothing is clicked, so a title that failed to open does not lead to a
    // stray click.
    if (native_menu_is_open()) click_centre(native_menu_item_rect(item));
}

} // namespace

void test_choose_menu_item(int title, int item) {
    click_centre(native_menu_title_rect(title));
    choose_open_item(item);
}

void test_choose_system_menu_item(const window_rec* window, int item) {
    const native_window* n = window && window->kind != -1 ? native_find(window->hwnd) : nullptr;
    if (!n) {
        // With no live window given, the click goes to the system box of the menu instead.
        click_centre(native_menu_system_box());
    } else if (n->frame == native_frame::caption) {
        // The caption lies above the client area, whose top is n->y, so half a caption height up
        // from there is its middle line.
        test_move(n->x + n->width / 2, n->y - caption_height / 2);
        test_press(3);
        test_pump_all();
        test_release(3);
        test_pump_all();
    }
    choose_open_item(item);
}

void test_drop(int x, int y, const std::vector<std::string>& files) {
    test_move(x, y);
    raw_event e;
    e.kind = raw_kind::drop;
    e.x = x;
    e.y = y;
    e.files = files;
    inject(std::move(e));
}

void test_drop_on(const window_rec* window, const std::vector<std::string>& files) {
    const native_window* n = window && window->kind != -1 ? native_find(window->hwnd) : nullptr;
    // Aims at the middle of the client area; a window that cannot be found gets no drop.
    if (n) test_drop(n->x + n->width / 2, n->y + n->height / 2, files);
}

void test_close_frame() { inject(raw_kind::frame_close); }
void test_end_session() { inject(raw_kind::session_end); }

void test_activate_app(bool active) {
    raw_event e;
    e.kind = raw_kind::activation;
    // The activation event carries its on or off state in the button field.
    e.button = active ? 1 : 0;
    inject(std::move(e));
}

void test_double_click_caption(const window_rec* window) {
    const native_window* n = window && window->kind != -1 ? native_find(window->hwnd) : nullptr;
    if (!n) return;
    const int x = n->x + n->width / 4, y = n->y - caption_height / 2;
    // Both clicks use one position worked out beforehand, so the second lands on the same spot
    // even if the first moved the window.
    for (int i = 0; i < 2; ++i) {
        test_move(x, y);
        test_press();
        test_pump_all();
        test_release();
        test_pump_all();
    }
}

void test_advance_ms(uint32_t ms) {
    if (headless_backend* h = plat_headless()) h->advance_ms(ms);
}

void test_set_auto_advance(uint32_t ms) {
    if (headless_backend* h = plat_headless()) h->auto_advance_ms = ms;
}

void test_set_tick_step(uint32_t ms) {
    if (headless_backend* h = plat_headless()) h->tick_read_advance_ms = ms;
}

void test_set_step_hook(std::function<void()> hook) {
    if (headless_backend* h = plat_headless()) h->step_hook = std::move(hook);
}

uint32_t test_now_ms() {
    headless_backend* h = plat_headless();
    if (!h) return 0;
    // Reading the time here does not move it.
    return h->real_time ? h->ticks_ms() : static_cast<uint32_t>(h->elapsed_ms);
}

void test_on_present(std::function<void()> watch) {
    if (headless_backend* h = plat_headless()) h->on_present = std::move(watch);
}

void test_pump(int steps) {
    if (!plat_headless()) return;
    // Runs the full number of steps even when no message is waiting, which still gives key polls
    // and idle calls their turn.
    for (int i = 0; i < steps; ++i) win_pump();
}

bool test_pump_all(int max_steps) {
    if (!plat_headless()) return false;
    for (int i = 0; i < max_steps; ++i) {
        // Tested before each step, so an empty queue costs no pump. The step limit ends the loop
        // when handlers keep posting new messages, and the result then tells whether any are left.
        if (!native_pending()) return true;
        win_pump();
    }
    return !native_pending();
}

void test_answer_boxes(std::function<void()> answer) {
    // wait stays on after this call, so later boxes are affected as well.
    message_boxes.wait = true;
    message_boxes.on_open = std::move(answer);
}

bool test_box_button(int& x, int& y) {
    // x and y are left untouched when no box is open, so the result must be checked before they
    // are used.
    if (!message_boxes.open) return false;
    x = (message_boxes.button.x0 + message_boxes.button.x1) / 2;
    y = (message_boxes.button.y0 + message_boxes.button.y1) / 2;
    return true;
}

void test_answer_file_dialogs(file_dialog_answerer answer) { file_dialog_responder = std::move(answer); }
