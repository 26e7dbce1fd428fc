/*
 * Text passes through msg_buffer and status_show_text to show_line, the one place that writes the
 * text field, which also copies what it wrote to shown_text. While a timed message stands,
 * saved_text holds the line to give back, and a one-shot timer later runs restore. The memory
 * field has its own repeating timer and takes its colours from memory_state. The text buffers and
 * the memory state outlive the window, so opening it again can rebuild both fields from them. Kept
 * widget, window and timer handles are trusted only while their generations still match.
 */
#include "ui/status_line.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "render/render_keys.h"
#include "scene/db_writer.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

status_line_rec status_line;

namespace {

constexpr int restore_tenths = 40;
constexpr int memory_tenths = 60;

status_line_rec& s = status_line;

// Null once the field is destroyed, even if its pooled record by then holds a later widget.
widget* text_field() { return wid_alive(s.text_field, s.text_generation) ? s.text_field : nullptr; }
widget* memory_field() { return wid_alive(s.memory_field, s.memory_generation) ? s.memory_field : nullptr; }
window_rec* window() { return win_alive(s.window, s.window_generation) ? s.window : nullptr; }

void set_text(std::array<char, 256>& to, const char* text) { text_copy(to.data(), text, static_cast<int>(to.size())); }

// Does nothing without both the field and its window, so shown_text changes only together with the
// field. An empty text stands for the banner, and shown_text then remembers the banner rather than
// the empty text.
void show_line(const char* text, const status_colours& c) {
    widget* field = text_field();
    window_rec* w = window();
    if (!field || !w) return;
    if (!text[0]) text = banner_text.data();
    win_bring_to_top(w);
    wid_set_line_colours(field, 0, c.text, c.back, c.text, c.back, c.text, c.back);
    wid_set_line_text(field, 0, text, 3);
    // The copy first: the text may be the shown text itself.
    std::array<char, 256> copy{};
    set_text(copy, text);
    s.shown_text = copy;
}

// A timer slot is ours only while it keeps the generation it had when we took it.
bool timer_is(int slot, uint32_t generation) {
    return slot >= 0 && slot < WID_TIMER_SLOTS && wid_timers[static_cast<size_t>(slot)].generation == generation;
}

// A negative result means no slot was free; the generation then keeps its old value, which does
// not matter because timer_is refuses negative slots.
int add_timer(void (*cb)(), int tenths, int one_shot, uint32_t& generation) {
    const int slot = wid_timer_add(cb, tenths, one_shot);
    if (slot >= 0) generation = wid_timers[static_cast<size_t>(slot)].generation;
    return slot;
}

// The slot number is forgotten even when the timer is no longer ours: another user may have it by
// now, and removing it would stop their timer.
void remove_timer(int& slot, uint32_t generation) {
    if (timer_is(slot, generation)) wid_timer_remove(slot);
    slot = -1;
}

// A timed message holds a cursor nesting level until its restore; a restore that will never run gives it
// back here.
void cancel_restore() {
    if (s.restore_timer < 0) return;
    remove_timer(s.restore_timer, s.restore_generation);
    cursor_pop();
}

// The slot is marked free first, so that a later cancel_restore does not pop the cursor a second
// time. With no saved text the current line simply stays.
void restore() {
    s.restore_timer = -1;
    if (s.saved_text[0]) show_line(s.saved_text.data(), s.normal);
    s.saved_text[0] = 0;
    cursor_pop();
}

// A figure of 0 leaves the field as it was. The shift drops the fraction, so the decimal is always
// 0: 5500000 bytes give 5 and show as 5.0.
void refresh_memory() {
    widget* field = memory_field();
    if (!field || !window()) return;
    int64_t figure = 0;
    vm_memory_figure(&figure);
    if (figure == 0) return;
    // An arithmetic shift: a figure of swapped bytes (negative) rounds towards minus infinity.
    const int64_t megabytes = figure >> 20;
    char text[32];
    std::snprintf(text, sizeof text, "%.1lf", static_cast<double>(megabytes));
    wid_set_line_text(field, 0, text, 3);
}

// States outside 0 to 2 would index past the three pairs and are ignored. Any state but 0 also
// refreshes the figure at once instead of waiting up to 6 seconds for the timer.
void apply_memory_pair() {
    widget* field = memory_field();
    if (!field || !window()) return;
    if (s.memory_state < 0 || s.memory_state > 2) return;
    const status_colours& c = s.memory_pairs[static_cast<size_t>(s.memory_state)];
    wid_set_line_colours(field, 0, c.text, c.back, c.text, c.back, c.text, c.back);
    if (s.memory_state != 0) refresh_memory();
}

// The item's six colours are read as three text and background pairs, indexed by memory_state. On
// failure the earlier pairs stay.
bool take_memory_colours() {
    int c[6] = {};
    if (!itf_item_colours(status_window, status_memory_item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5])) return false;
    s.memory_pairs = {{{c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}}};
    return true;
}

void destroy_fields() {
    if (widget* f = text_field()) wid_destroy(&f);
    if (widget* f = memory_field()) wid_destroy(&f);
    s.text_field = s.memory_field = nullptr;
}

// Fields are made only after the window and its colours are known. The text field gets the
// remembered line in the normal colours, so a highlighted warning comes back plain.
void open_window() {
    if (!itf_open_window(status_window, 1, itf_on_paint, status_on_close, status_on_close, nullptr, nullptr,
                         itf_on_move, status_reopen))
        return;
    window_rec* w = itf_window_of(status_window);
    if (!w) return;
    s.window = w;
    s.window_generation = w->generation;
    win_set_key_callback(w, render_win_key_cb);
    int c[6] = {};
    if (!itf_item_colours(status_window, status_text_item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5])) return;
    s.normal = {c[0], c[1]};
    s.highlight = {c[2], c[3]};
    if (widget* f = wid_create_for_item(status_window, status_text_item, WID_LABEL, " ")) {
        s.text_field = f;
        s.text_generation = f->generation;
        take_memory_colours();
        wid_show(f, 1);
        const std::array<char, 256> text = s.shown_text;
        show_line(text.data(), s.normal);
    }
    if (widget* f = wid_create_for_item(status_window, status_memory_item, WID_LABEL, " ")) {
        s.memory_field = f;
        s.memory_generation = f->generation;
        if (take_memory_colours()) apply_memory_pair();
        wid_show(f, 1);
    }
    s.memory_timer = add_timer(refresh_memory, memory_tenths, 0, s.memory_timer_generation);
    refresh_memory();
    // The menu is ticked by the same test that status_is_open uses: the text field exists.
    if (text_field()) menu_check(command_status_window, 1);
}

} // namespace

// A pending restore is cancelled first, but its saved line is kept. If A is shown, then timed B
// and timed C follow within 4 seconds, saved_text stays A and C gives way to A, not to B.
void status_show_text(int beep, int highlight, int timed) {
    cancel_restore();
    if (!s.saved_text[0]) s.saved_text = s.shown_text;
    show_line(msg_buffer, highlight ? s.highlight : s.normal);
    if (beep) win_beep();
    if (timed) {
        s.restore_timer = add_timer(restore, restore_tenths, 1, s.restore_generation);
        // Without a timer nothing would give the level back.
        if (s.restore_timer >= 0) cursor_push();
        return;
    }
    // An untimed text is itself the line to keep, so it replaces the saved one; a timed message
    // that follows will give back this text.
    if (s.saved_text[0]) {
        set_text(s.saved_text, msg_buffer);
        return;
    }
    if (std::strcmp(msg_buffer, s.shown_text.data()) != 0) show_line(msg_buffer, s.normal);
}

void status_show_message(int n) {
    msg_format_help(n);
    status_show_text(0, 0, 0);
}

void status_show_message_timed(int n) {
    msg_format_warning(n);
    status_show_text(1, 1, 1);
}

// A restore timer still running is left alone: it finds saved_text empty and only pops its cursor
// level.
void status_show_default() {
    show_line(banner_text.data(), s.normal);
    s.saved_text[0] = 0;
}

// Only the buffers are emptied; the field keeps its text until the next line is shown, and a
// window opened before then starts with the banner.
void status_clear() {
    s.saved_text[0] = 0;
    s.shown_text[0] = 0;
}

void status_open() {
    if (text_field()) return;
    open_window();
}

void status_reopen(int) { open_window(); }

// The timers stop before the fields they write to are destroyed, and the fields go while their
// window is still open. A second run finds the slots at -1 and the fields null, so the cursor
// level is given back only once.
void status_close() {
    remove_timer(s.memory_timer, s.memory_timer_generation);
    cancel_restore();
    destroy_fields();
    itf_close_window(status_window);
    s.window = nullptr;
    menu_check(command_status_window, 0);
}

void status_on_close(window_rec*) { status_close(); }

int status_is_open() { return text_field() != nullptr; }

void status_open_if_saved() {
    if (!status_is_open() && itf_was_open(status_window, 1)) status_open();
}

// The state is stored even while the window is closed; open_window applies it when the memory
// field is made.
void status_set_memory_state(int state) {
    if (state == s.memory_state) return;
    s.memory_state = state;
    apply_memory_pair();
}
