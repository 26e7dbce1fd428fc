/*
 * Keeps a list of rows, each with a colour and perhaps a number, and lets one picker, slider, text
 * field and name label edit whichever row is selected. A click on a row's swatch or label selects
 * it and loads these shared controls without notice; from then on the picker's and the slider's
 * callbacks write into the row and tell the owner. Typed numbers take the same path, since they
 * only move the slider. All state is in plist: plist_init comes before any row is added, and after
 * plist_destroy no row can be added until it runs again.
 */
#include "ui/colour_value_list.h"

#include <cmath>
#include <cstdio>

#include "core/convert.h"
#include "core/strings.h"
#include "ui/colour_picker.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/pump.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

plist_state plist;

namespace {

// The longest text the value field takes.
constexpr int field_length = 16;

param_row* row_at(int row) {
    // A selection of -1 and the count of -1 that plist_destroy leaves both end here as null, so
    // callers need only test the pointer.
    if (row < 0 || row >= plist.count || row >= plist_max_rows) return nullptr;
    return &plist.rows[static_cast<size_t>(row)];
}

param_row* selected_row() { return row_at(plist.selected); }

// What the slider shows for a value of the row.
double to_slider(const param_row& r, double v) { return (r.flags & plist_log) ? std::log10(v + 1.0) : v; }

// The value of the row's maximum for v, and v itself when it stands above a fixed maximum.
void bound_value(param_row& r, double& v) {
    // An automatic row moves its maximum to fit v: 250 makes it 1000. The minimum is not applied
    // here; plist_on_slider does that.
    if (r.flags & plist_auto)
        r.max = plist_auto_bound(v);
    else if (v > r.max)
        v = r.max;
}

// The slider takes the row's range and v on the axis it has (a vertical one on y, a horizontal one on x;
// the installer's records have both, and y then carries the notice).
void slider_take(const param_row& r, double v, int notify) {
    widget* s = plist.slider.get();
    if (!s) return;
    const double lo = to_slider(r, r.min), hi = to_slider(r, r.max), at = to_slider(r, v);
    if (s->y_range) {
        // With both axes present, x is set silently so that one change does not run the slider's
        // callback twice.
        if (s->x_range) wid_set_x_range_value(s, lo, hi, at, 3);
        wid_set_y_range_value(s, lo, hi, at, notify);
    } else {
        wid_set_x_range_value(s, lo, hi, at, notify);
    }
}

void show_value(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%6.4lf", v);
    wid_set_line_text(plist.field.get(), 0, text, 3);
}

// Both widgets of a row pressed or released without their action callbacks.
void press_row(param_row& r, widget* except, bool press) {
    // The old setting is put back rather than 1, so a caller that already had callbacks off keeps
    // them off. With them on, each press here would enter plist_on_click again.
    const int saved = wid_callbacks_enabled;
    wid_callbacks_enabled = 0;
    for (const wid_ref* ref : {&r.swatch, &r.label}) {
        widget* w = ref->get();
        if (!w || w == except) continue;
        if (press)
            wid_press_if_released(w);
        else
            wid_release_if_pressed(w);
    }
    wid_callbacks_enabled = saved;
}

void recolour_swatch(const param_row& r) {
    widget* w = r.swatch.get();
    if (!w) return;
    // Red goes into the high byte: 255, 128, 0 becomes 0xFF8000.
    const int32_t c = r.colour.red << 16 | r.colour.green << 8 | r.colour.blue;
    wid_set_picture_swap(w, -2, c, 2, 3);
    wid_set_picture_swap(w, -2, c, 1, 1);
}

// Each control is made only while its reference is empty, so the first selection builds them and
// later rows share them. One that could not be made is tried again at the next selection.
void make_shared_controls(const param_row& r) {
    const int n = plist.window;
    if (!plist.slider.get()) {
        if (widget* s = wid_create_slider_for_item(n, plist.slider_item)) {
            wid_set_x_range_value(s, r.min, r.max, 0, 3);
            wid_set_y_range_value(s, r.min, r.max, 0, 3);
            wid_show_thumb(s, 1);
            s->callbacks.action = plist_on_slider;
            wid_show(s, 1);
            plist.slider.set(s);
        }
    }
    // One editable line: only a list's line takes the keyboard.
    if (!plist.field.get()) {
        if (widget* f = wid_create_for_item(n, plist.field_item, WID_TEXT, nullptr)) {
            wid_free_lines(f);  // the item's message, when it has one
            wid_add_text_line(n, f, plist.field_item, " ", field_length, 1, 0, 1);
            f->callbacks.text_changed = plist_on_value_typed;
            f->callbacks.double_click = plist_on_value_committed;
            wid_show(f, 1);
            plist.field.set(f);
        }
    }
    if (!plist.name_label.get()) {
        if (widget* l = wid_create_for_item(n, plist.name_item, WID_LABEL, "")) {
            wid_show(l, 1);
            plist.name_label.set(l);
        }
    }
}

void show_row_value(const param_row& r) {
    widget* controls[] = {plist.slider.get(), plist.field.get(), plist.name_label.get()};
    // A row that never had a value range has no name: the controls are disabled and go on showing
    // what the last row left in them.
    if (!r.value_name) {
        for (widget* w : controls) wid_enable(w, 0);
        return;
    }
    wid_set_line_text(plist.name_label.get(), 0, r.value_name, 3);
    for (widget* w : controls) wid_enable(w, 1);
    // Set silently, so loading a row does not reach the owner as a change; the text is therefore
    // written here and not by plist_on_slider.
    slider_take(r, r.value, 3);
    show_value(r.value);
}

} // namespace

// Gives the power of ten above v: 250 has a logarithm of about 2.4 and gives 1000, while 100 also
// gives 1000. Below 1 the 0.9 shifts the exponent down before the conversion: 0.05 gives -1.3 -
// 0.9 = -2.2, then -2 + 1 = -1, a bound of 0.1. The result is never above 1000000.
double plist_auto_bound(double v) {
    // log10 of a value below 0 is no number: such a value takes the bound of 0.
    if (!(v > 0.0)) return 100.0;
    double e = std::log10(v);
    if (e < 0) e -= 0.9;
    int n = double_to_i32(e) + 1;
    if (n > 6) n = 6;
    return std::pow(10.0, n);
}

void plist_init(int window, int slider_item, int name_item, int field_item) {
    plist.window = window;
    plist.slider_item = slider_item;
    plist.name_item = name_item;
    plist.field_item = field_item;
    plist.selected = -1;
    plist.count = 0;
    plist.has_values = 0;
    // This only forgets the rows' widgets; plist_destroy is what destroys them. The owner's
    // callbacks are not touched here.
    plist.rows.fill(param_row{});
}

int plist_add_row(int swatch_item, int label_item, const char* label_text) {
    if (plist.count < 0 || plist.count >= plist_max_rows) return -1;
    const int index = plist.count++;
    param_row& r = plist.rows[static_cast<size_t>(index)];
    r = param_row{};
    r.swatch_item = swatch_item;
    r.label_item = label_item;
    r.label_text = label_text;
    const auto make = [&](int item, const char* text, wid_ref& into) {
        // An item of -1 means that the row goes without this widget. A widget that cannot be made
        // leaves its reference empty, and the row still counts.
        if (item == -1) return;
        widget* w = wid_create_for_item(plist.window, item, WID_TOGGLE, text);
        if (!w) return;
        w->callbacks.action = plist_on_click;
        wid_enable(w, 1);
        wid_set_transparent_text(w, 1);
        wid_set_latching(w, 1);
        wid_show(w, 1);
        into.set(w);
    };
    make(swatch_item, nullptr, r.swatch);
    if (swatch_item != -1 && !itf_item_widget_style(plist.window, swatch_item, &r.swatch_style)) r.swatch_style = -1;
    make(label_item, label_text, r.label);
    return index;
}

void plist_set_value_range(int row, const char* name, double min, double max, double def, int log_flag,
                           int auto_flag) {
    param_row* r = row_at(row);
    if (!r) return;
    r->value_name = name;
    r->min = min;
    r->max = max;
    r->def = def;
    r->flags = (log_flag ? plist_log : 0) | (auto_flag ? plist_auto : 0);
    plist.has_values = 1;
}

void plist_set_value(int row, double v) {
    param_row* r = row_at(row);
    if (!r) return;
    // Comes first because it may raise the row's maximum, which slider_take hands to the slider
    // along with v.
    bound_value(*r, v);
    // Without a slider to carry it the value would be lost.
    if (row == plist.selected && plist.slider.get())
        slider_take(*r, v, 2);
    else
        r->value = v;
}

void plist_set_colour(int row, const rgb_triple* rgb) {
    param_row* r = row_at(row);
    if (!r || !rgb) return;
    r->colour = *rgb;
    // For the selected row the picker reports back through plist_on_picker_colour, which tells the
    // owner and recolours the swatch. Any other row is recoloured directly and the owner hears
    // nothing.
    if (row == plist.selected)
        picker_set_colour(rgb, 2);
    else
        recolour_swatch(*r);
}

void plist_set_selected_colour(const rgb_triple* rgb) {
    param_row* r = selected_row();
    if (!r || !rgb) return;
    r->colour = *rgb;
    picker_set_colour(rgb, 2);
}

rgb_triple* plist_row_colour(int row) {
    param_row* r = row_at(row);
    // Points into the row itself, so a colour written through it is stored but the swatch is not
    // repainted.
    return r ? &r->colour : nullptr;
}

int plist_selected_row() { return plist.selected; }

void plist_select_row(int n) {
    if (n < 0 || n >= plist_max_rows) {
        // A row number out of range falls back to row 0, but only while nothing is selected;
        // otherwise the present selection stands.
        if (plist.selected != -1) return;
        n = 0;
    }
    // The press runs the swatch's action, plist_on_click, and that does the selecting.
    if (param_row* r = row_at(n)) wid_press_if_released(r->swatch.get());
}

void plist_destroy() {
    for (param_row& r : plist.rows) {
        for (wid_ref* ref : {&r.swatch, &r.label}) {
            widget* w = ref->get();
            wid_destroy(&w);
            // wid_destroy works on a local copy of the pointer, so the reference has to be emptied
            // separately.
            ref->set(nullptr);
        }
    }
    for (wid_ref* ref : {&plist.slider, &plist.name_label, &plist.field}) {
        widget* w = ref->get();
        wid_destroy(&w);
        ref->set(nullptr);
    }
    picker_close();
    plist.selected = -1;
    plist.count = -1;
    plist.has_values = 0;
    plist.colour_changed = nullptr;
    plist.value_changed = nullptr;
}

void plist_on_click(widget* w, int x, int y, int) {
    if (plist.count <= 0 || !wid_live(w)) return;
    int row = -1;
    for (int i = 0; i < plist.count && i < plist_max_rows; ++i) {
        const param_row& r = plist.rows[static_cast<size_t>(i)];
        if (r.swatch.get() == w || r.label.get() == w) {
            row = i;
            break;
        }
    }
    if (row < 0) return;
    param_row& r = plist.rows[static_cast<size_t>(row)];
    press_row(r, w, true);
    if (wid_hit(w, x, y)) win_clear_button();
    // A click on the selected row ends here, with its swatch and label both down and the shared
    // controls as they were.
    if (row == plist.selected) return;
    // Must run before plist.selected changes, since selected_row still has to find the old row.
    if (param_row* old = selected_row()) press_row(*old, nullptr, false);
    plist.selected = row;

    picker_set_window(plist.window);
    const int background = itf_background(plist.window);
    if (background >= 0) wid_set_erase_colour(background);
    picker_open();
    picker_set_callback(plist_on_picker_colour);
    // Notify 3 keeps the row's own colour from coming back through plist_on_picker_colour as a
    // change.
    picker_set_colour(&r.colour, 3);

    if (plist.has_values) {
        make_shared_controls(r);
        show_row_value(r);
    }
    if (!ui_refresh_suspended && plist.row_selected) plist.row_selected(row);
}

void plist_on_picker_colour(rgb_triple* rgb) {
    param_row* r = selected_row();
    if (!r || !rgb) return;
    // The owner is called before the row is updated: plist_row_colour still gives the old colour
    // during the call, and anything the owner changes in *rgb is what gets stored.
    if (!ui_refresh_suspended && plist.colour_changed) plist.colour_changed(plist.selected, rgb);
    // The callback may have ended the list.
    if (!(r = selected_row())) return;
    r->colour = *rgb;
    recolour_swatch(*r);
}

void plist_on_slider(widget* w, int, int, int) {
    param_row* r = selected_row();
    if (!r || !wid_live(w)) return;
    double v = wid_value(w);
    // Undoes to_slider: a position of 2 is 10^2 - 1 = 99.
    if (r->flags & plist_log) v = std::pow(10.0, v) - 1.0;
    if (v > r->max) v = r->max;
    if (v < r->min) v = r->min;
    // A value within 0.01 of the default snaps to it, so with a default of 0.5 a reading of 0.495
    // becomes 0.5. A default not above the minimum counts as none.
    if (r->def > r->min && std::fabs(v - r->def) < 0.01) v = r->def;
    if (v == r->value) return;
    r->value = v;
    if (!ui_refresh_suspended && plist.value_changed) plist.value_changed(plist.selected, v);
    show_value(v);
}

void plist_on_value_typed(widget* w, int, int, int line) {
    const param_row* r = selected_row();
    char text[LINE_TEXT_MAX + 1];
    const char* typed = wid_line_text(w, line < 0 ? 0 : line);
    text_copy(text, typed ? typed : "", sizeof text);
    double v = 0;
    bool parsed = r && text_to_double(text, &v);
    if (parsed && (r->flags & plist_log)) {
        // log10 of 0 or less is no number.
        if (v + 1.0 > 0.0)
            v = std::log10(v + 1.0);
        else
            parsed = false;
    }
    widget* s = plist.slider.get();
    // The row is not written here: when the slider moves, its callback stores the value and tells
    // the owner. Text that does not parse, or a number that leaves the slider where it is, asks
    // for the delayed beep instead.
    const bool moved = parsed && s && wid_set_values(s, v, v, 1, 1);
    if (moved)
        ui_cancel_beep();
    else
        ui_beep_later();
}

// Puts the row back to its default, through the slider and so through plist_on_slider. Rows whose
// default is not above their minimum are left alone.
void plist_on_value_committed(widget*, int, int, int) {
    param_row* r = selected_row();
    if (!r || !(r->def > r->min)) return;
    double v = r->def;
    bound_value(*r, v);
    slider_take(*r, v, 2);
}
