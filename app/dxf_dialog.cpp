/*
 * Runs the options window shown before a DXF file is converted. Opening copies the three import
 * settings into a working set, and the field and toggles change only that set. OK writes it back
 * to the settings and converts; the other ways out drop it. Each way out then lets the waiting
 * imports go on, at once or, when the close comes from outside, through a timer. The open and
 * continue_pending flags keep these paths from closing or continuing twice.
 */
#include "app/dxf_dialog.h"

#include <array>
#include <utility>

#include "core/strings.h"
#include "core/units.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/render_keys.h"
#include "scene/dxf_convert.h"
#include "scene/import.h"
#include "scene/import_converters.h"
#include "scene/open_queue.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/window.h"
#include "ui/toggles.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

dxfdlg_state_rec dxfdlg_state;

namespace {

constexpr int key_return = 13;
constexpr int key_escape = 27;
constexpr int title_item = 0;
constexpr int label_item = 1;
constexpr int field_item = 10;
constexpr int cancel_item = 120;
constexpr int ok_item = 130;
constexpr int field_length = 8;
constexpr int label_title = 323;

// A second name for the same global, so code using either one sees the same values.
dxfdlg_state_rec& d = dxfdlg_state;

void show_values() {
    // Restores the earlier value, not 0, so a caller that had already suspended refreshing stays
    // suspended.
    const int saved = ui_refresh_suspended;
    ui_refresh_suspended = 1;
    if (widget* f = d.field.live()) wid_set_line_text(f, 0, units_format_number(-1, d.working.scale), 3);
    tog_select(dxfdlg_toggle_group, 0, d.working.insert_layer, 3);
    tog_select(dxfdlg_toggle_group, 1, d.working.open_polylines, 3);
    ui_refresh_suspended = saved;
}

// Returns null when the widget cannot be made, and then leaves the slot untouched.
widget* make_text(widget_slot& slot, int item, const char* text) {
    widget* w = wid_create_for_item(dxfdlg_window, item, WID_TEXT, text);
    if (!w) return nullptr;
    wid_set_transparent_text(w, 1);
    wid_show(w, 1);
    slot.keep(w);
    return w;
}

void make_button(widget_slot& slot, int item, wid_callback on_release) {
    if (widget* w = wid_create_button_for_item(dxfdlg_window, item, {.release = on_release})) slot.keep(w);
}

void on_ok_release(widget* w, int, int, int) {
    if (w) dxfdlg_ok();
}

// Runs from the timer. A cleared flag means another path has already gone on, and an open window
// will do so when it ends. The flag is cleared before the call, because going on may open this
// window again.
void continue_later() {
    if (!d.continue_pending || d.open) return;
    d.continue_pending = 0;
    opt_continue_queued_imports();
}

// Frees what the window made and closes it; the panel code goes with it.
void close_window() {
    if (!d.open) return;
    // Erasing is off while the controls are freed one by one, and on again before the window
    // closes.
    wid_erase_enabled = 0;
    tog_remove(dxfdlg_toggle_group, -1);
    wid_set_erase_colour(itf_background(dxfdlg_window));
    for (widget_slot* s : {&d.title, &d.label, &d.field, &d.cancel, &d.ok}) s->free();
    wid_erase_enabled = 1;
    itf_close_window(dxfdlg_window);
    d.open = 0;
    // Cleared only while it still names this panel, so a switch that has already set another panel
    // keeps it.
    if (cur_panel == panel_dxf_options) cur_panel = panel_none;
}

// The ends the window itself sees (OK, Cancel, Escape) go on at once with the waiting imports.
void close_and_continue() {
    // Clearing the flag makes a timer still waiting from an earlier close do nothing.
    close_window();
    d.continue_pending = 0;
    opt_continue_queued_imports();
}

} // namespace

// The 0 says nothing about the conversion, which happens later in dxfdlg_ok.
int dxf_open_options() {
    dxfdlg_open(0);
    return 0;
}

// Also handed to itf_open_window as a callback, so a call while the window is open has to be
// harmless.
void dxfdlg_open(int) {
    if (d.open || itf_background(dxfdlg_window) < 0 || itf_window_of(dxfdlg_window)) return;
    // One inspector panel at a time: window 12 shares the toggle group, and Escape must reach this one.
    panel_claim(panel_dxf_options);
    if (!itf_open_window(dxfdlg_window, 1, itf_on_paint, dxfdlg_close, nullptr, nullptr, nullptr, itf_on_move,
                         dxfdlg_open)) {
        // Gives back the claim made above; otherwise a panel without a window would stay current.
        cur_panel = panel_none;
        return;
    }
    window_rec* window = itf_window_of(dxfdlg_window);
    win_set_key_callback(window, dxfdlg_key);

    // The size is shown in millions of bytes: 2500000 becomes 2.5.
    std::array<char, LINE_TEXT_MAX + 1> title{};
    const std::array<msg_arg, 2> args{msg_arg(import_source_path.data()),
                                      msg_arg(static_cast<double>(import_file_size) * 0.000001)};
    msg_format_into(title.data(), title.size(), msg_text(label_title), args);
    make_text(d.title, title_item, title.data());
    make_text(d.label, label_item, nullptr);
    if (widget* f = wid_create_for_item(dxfdlg_window, field_item, WID_TEXT, nullptr)) {
        wid_add_text_line(dxfdlg_window, f, field_item, " ", field_length, 1, 0, 1);
        wid_set_press_callback(f, dxfdlg_field_pressed);
        wid_set_text_changed_callback(f, dxfdlg_scale_changed);
        wid_show(f, 1);
        d.field.keep(f);
    }
    make_button(d.cancel, cancel_item, dxfdlg_cancel);
    make_button(d.ok, ok_item, on_ok_release);
    // The second argument is the number dxfdlg_toggle_changed gets back and show_values selects
    // by: 0 for layers, 1 for polylines.
    tog_add(dxfdlg_toggle_group, 0, dxfdlg_window, 21, 20, -1, dxfdlg_toggle_changed);
    tog_add(dxfdlg_toggle_group, 1, dxfdlg_window, 31, 30, -1, dxfdlg_toggle_changed);

    // Filled once the controls exist, since show_values writes into them. Undo starts equal to
    // working, so a revert before any edit changes nothing.
    d.working = dxfdlg_values{dxf_scale, dxf_insert_layer, dxf_open_polylines};
    d.undo = d.working;
    show_values();
    if (widget* f = d.field.live()) {
        wid_list_select_line(f, wid_line(f, 0));
        wid_text_select_all();
    }
    d.open = 1;
    // Opened again before the close's waiting imports went on: it is still the same import.
    d.continue_pending = 0;
    win_bring_to_top(window);
}

void dxfdlg_close(window_rec*) {
    if (!d.open) return;
    close_window();
    // Called from the panel switch, which is still closing: the next import's window must not open
    // inside it.
    d.continue_pending = 1;
    // If no timer can be added, the imports go on at once instead of waiting forever.
    if (wid_timer_add(continue_later, 0, 1) < 0) continue_later();
}

void dxfdlg_snapshot() { dxfdlg_state.undo = dxfdlg_state.working; }

// Taken at the press, before any typing, so undo holds the values from before the edit.
void dxfdlg_field_pressed(widget*, int, int, int) { dxfdlg_snapshot(); }

// Swapping makes a second revert redo the edit: with scale 1 changed to 2, the first gives 1 and
// the next gives 2 again.
void dxfdlg_revert() {
    std::swap(dxfdlg_state.working, dxfdlg_state.undo);
    if (d.open) show_values();
}

void dxfdlg_scale_changed(widget* w, int, int, int) {
    const char* typed = w ? wid_line_text(w, 0) : nullptr;
    if (!typed) return;
    std::array<char, LINE_TEXT_MAX + 1> text{};
    text_copy(text.data(), typed, static_cast<int>(text.size()));
    double value = 0;
    // Text that does not parse keeps the last good scale, and OK then uses that one.
    if (text_to_double(text.data(), &value)) d.working.scale = value;
}

void dxfdlg_toggle_changed(int value, int pressed) {
    if (value == 0) d.working.insert_layer = pressed ? 1 : 0;
    if (value == 1) d.working.open_polylines = pressed ? 1 : 0;
}

void dxfdlg_cancel(widget* w, int, int, int) {
    if (w) close_and_continue();
}

// Returns 0 when the window is not open, otherwise the converter's result. The settings are stored
// first because dxf_convert_file takes no arguments, and the queue goes on last, so the next
// import cannot start before this conversion has returned.
int dxfdlg_ok() {
    if (!d.open) return 0;
    dxf_scale = d.working.scale;
    dxf_insert_layer = d.working.insert_layer;
    dxf_open_polylines = d.working.open_polylines;
    close_window();
    const int result = dxf_convert_file();
    d.continue_pending = 0;
    opt_continue_queued_imports();
    return result;
}

void dxfdlg_key(window_rec*, int key) {
    if (key == key_return) {
        dxfdlg_ok();
        return;
    }
    // The default mode would close another panel and leave this one open: Escape cancels.
    if (key == key_escape) {
        close_and_continue();
        return;
    }
    render_default_key(key);
}
