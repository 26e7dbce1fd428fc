/*
 * Puts a question in a window with two or three buttons and hands the number of the chosen one,
 * with any typed text, to a callback. The asking functions store the question in box_state, and
 * box_open builds the window from that record, which lets a reopen rebuild it. Buttons, keys and
 * the close box give their answers through one function, which closes the box before it calls
 * back. With wait set, the asking call runs the event loop meanwhile.
 */
#include "ui/question_box.h"

#include <algorithm>

#include "core/strings.h"
#include "render/render_keys.h"
#include "ui/itf_windows.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

box_state_rec box_state;

namespace {

constexpr int key_return = 13;
constexpr int key_escape = 27;
constexpr int first_entry_item = 12;

box_state_rec& b = box_state;
win_handover handover;

bool three_buttons() { return b.variant != 0; }

// The items of the first, second and third buttons (-1 none).
std::array<int, 3> button_items() {
    // The position in the array is the number answered: with variant 0 and layout 1, item 22
    // answers 0 and item 25 answers 1.
    switch (b.variant) {
    case 1: return {22, 23, 24};
    case 2: return {25, 23, 24};
    default: break;
    }
    if (b.layout == 0) return {23, 24, -1};
    if (b.layout == 1) return {22, 25, -1};
    return {23, 25, -1};
}

void answer(int button) {
    if (!b.open) return;
    // The text is copied first, as the field goes with the box.
    std::array<char, LINE_TEXT_MAX + 1> text{};
    if (b.has_entry) {
        if (const char* typed = wid_line_text(b.entry.live(), 0)) text_copy(text.data(), typed, int(text.size()));
    }
    // Taken before the close and called after it, so the callback can ask the next question:
    // box_ask refuses while b.open is set.
    const box_result_callback callback = b.active;
    box_close(itf_window_of(b.window));
    if (callback) callback(button, text.data());
}

// A key action: 0 answers 0, 1 answers 1, anything else does nothing.
void act(int action) {
    if (action == 0 || action == 1) answer(action);
}

void on_release(widget* w, int, int, int) {
    if (!w) return;  // released away from the button
    // In a two-button box the third slot is empty and its live() gives null, which the check above
    // keeps from matching.
    for (int i = 0; i < 3; ++i)
        if (w == b.buttons[static_cast<size_t>(i)].live()) {
            answer(i);
            return;
        }
}

void on_key(window_rec*, int key) {
    if (b.open && key == key_return) {
        if (three_buttons())
            answer(2);
        else
            act(b.enter_action);
        return;
    }
    if (b.open && key == key_escape) {
        // Escape in the three-button box cancels: it must never drop what the question would save.
        if (three_buttons())
            answer(1);
        else
            act(b.escape_action);
        return;
    }
    render_default_key(key);
}

void on_close_box(window_rec*) {
    if (!b.open) return;
    // The two-button box answers by its layout here, not by escape_action.
    if (three_buttons())
        answer(1);
    else
        answer(b.layout != 0 ? 1 : 0);
}

void make_entry(int item) {
    widget* w = wid_create_for_item(b.window, item, WID_TEXT, nullptr);
    if (!w) return;
    wid_add_text_line(b.window, w, item, b.initial_text.data(), b.field_length, 1, 0, 1);
    wid_show(w, 1);
    // The line is selected first because wid_text_select_all is given no widget.
    wid_list_select_line(w, wid_line(w, 0));
    wid_text_select_all();
    b.entry.keep(w);
    b.has_entry = 1;
}

void make_button(size_t index, int item) {
    // Emptied even when there is no item, so no button of an earlier box stays in the slot.
    b.buttons[index] = widget_slot{};
    if (item < 0) return;
    if (widget* w = wid_create_button_for_item(b.window, item, {.release = on_release})) b.buttons[index].keep(w);
}

int open_and_wait(int wait) {
    const uint32_t request = ++b.request;
    if (!box_open()) return 0;
    // A callback may ask a new question during a poll, which sets b.open again; a wait for request
    // 4 therefore ends once request 5 exists. box_reopen leaves the number alone, so a box closed
    // and reopened within one turn is still waited for.
    while (wait && b.open && b.request == request) {
        wid_poll_events();
        wid_run_timers();
    }
    return 1;
}

void store_text(const char* initial_text) {
    text_copy(b.initial_text.data(), initial_text ? initial_text : "", box_text_size);
}

} // namespace

int box_open() {
    if (b.open) return 1;
    if (!itf_open_window(b.window, 1, itf_on_paint, box_close, on_close_box, nullptr, nullptr, itf_on_move,
                         box_reopen))
        return 0;
    window_rec* w = itf_window_of(b.window);
    win_set_key_callback(w, on_key);
    handover = win_take_activation(w);

    int entry_item = first_entry_item;
    for (widget_slot& s : b.lines) s = widget_slot{};
    if (b.message >= 0) {
        // The field's item follows the number of message lines: one line gives item 12, three
        // lines give item 14.
        const int lines = err_wrap_text(b.window, 0, 3, msg_text(b.message), b.lines);
        // A message of no line still puts the field on the first entry item.
        entry_item = std::max(first_entry_item, lines + 11);
    }
    b.entry = widget_slot{};
    b.has_entry = 0;
    if (b.field_length > 0) make_entry(entry_item);
    const std::array<int, 3> items = button_items();
    for (size_t i = 0; i < items.size(); ++i) make_button(i, items[i]);
    b.open = 1;
    b.active = b.callback;
    return 1;
}

int box_ask(const char* initial_text, int message, int layout, int enter_action, int escape_action,
            box_result_callback callback, int field_length, int wait) {
    if (b.open) return 0;
    store_text(initial_text);
    b.message = message;
    b.layout = layout;
    b.enter_action = enter_action;
    b.escape_action = escape_action;
    b.callback = callback;
    b.field_length = field_length;
    b.variant = 0;
    b.window = box_two_window;
    return open_and_wait(wait);
}

int box_ask_three(const char* initial_text, int message, box_result_callback callback, int wait, int first_on_22) {
    if (b.open) return 0;
    store_text(initial_text);
    b.message = message;
    b.callback = callback;
    // No field is made for a length of -1. The Enter and Escape actions are not set either, since
    // on_key does not read them with three buttons.
    b.field_length = -1;
    b.variant = first_on_22 ? 1 : 2;
    b.window = box_three_window;
    return open_and_wait(wait);
}

void box_reopen(int) { box_open(); }

// Closes without calling the callback; the question stays in the record, from which box_reopen can
// show it again.
void box_close(window_rec*) {
    if (!b.open) return;
    b.entry.free();
    b.has_entry = 0;
    for (widget_slot& s : b.buttons) s.free();
    for (widget_slot& s : b.lines) s.free();
    itf_close_window(b.window);
    b.open = 0;
    win_return_activation(handover);
}
