/*
 * Runs a dialog whose controls are only a view of one shared record, map_place. Opening it builds
 * labels, toggles and text fields from the window's numbered items and fills them from the record.
 * After that the callbacks write each accepted edit straight back, so confirming needs no read of
 * the widgets: it closes the window and calls map_apply. While ui_refresh_suspended is set the
 * field and toggle callbacks return at once, which lets the code change controls without treating
 * that as user input.
 */
#include "materials/map_place.h"

#include <array>
#include <cmath>
#include <cstring>

#include "app/commands.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/units.h"
#include "materials/map_list.h"
#include "materials/map_panel.h"
#include "render/render_keys.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/window.h"
#include "ui/toggles.h"
#include "ui/widget.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

map_place_values map_place;

namespace {

// The position in this array is the field number that map_place_typed and show_field use, so the
// order must stay size u, size v, gap u, gap v.
constexpr std::array<int, 4> field_items{100, 101, 102, 103};
constexpr int field_length = 5;
constexpr int item_cancel = 70, item_confirm = 71;
constexpr int key_enter = 13, key_escape = 27;

struct dialog_widgets {
    std::array<wid_ref, 6> labels;
    std::array<wid_ref, 4> fields;
    wid_ref cancel, confirm;
};
dialog_widgets dw;

void destroy(wid_ref& r) { map_destroy_ref(r); }

// Callers set ui_refresh_suspended first, so that a text change made here is not taken by on_field
// as typing.
void show_field(int field, double v) {
    widget* w = dw.fields[size_t(field)].get();
    if (w) wid_set_line_text(w, 0, units_format(v), 3);
}

void show_sizes() {
    show_field(0, map_place.size_u);
    show_field(1, map_place.size_v);
}

void enable_fields(bool on) {
    for (wid_ref& r : dw.fields) {
        widget* w = r.get();
        if (!w) continue;
        wid_enable(w, on ? 1 : 0);
        wid_enable_line(w, 0, on ? 1 : 0);
    }
}

// Falls back to 1 when v is 0 or less, which avoids a division by zero; 200 by 100 gives 2.
double ratio_of(double u, double v) { return v > 0 ? u / v : 1; }

// Finds the field number by comparing widget pointers, as one callback serves all four fields.
void on_field(widget* w, int, int, int) {
    if (!w || ui_refresh_suspended) return;
    for (size_t i = 0; i < dw.fields.size(); ++i)
        if (dw.fields[i].get() == w) map_place_typed(int(i), wid_line_text(w, 0));
}

void on_cancel(widget* w, int, int, int) {
    if (w) map_place_close();
}
void on_confirm(widget* w, int, int, int) {
    if (w) map_place_confirm();
}
void on_key(window_rec*, int key) { map_place_key(key); }
void on_unload(window_rec*) { map_place_close(); }

} // namespace

void map_place_open() {
    map_place_values& p = map_place;
    if (p.open) return;
    if (!itf_open_window(map_place_window, 1, itf_on_paint, on_unload, nullptr, nullptr, nullptr, itf_on_move,
                         map_place_reopen))
        return;
    itf_set_key_callback(map_place_window, on_key);
    for (size_t i = 0; i < dw.labels.size(); ++i) {
        const char* text = nullptr;
        // Declared outside the if because text points into it until the label has been created.
        std::string shown;
        int message = -1;
        if (i == 0 && itf_item_message(map_place_window, 0, &message) && message >= 0) {
            // The file's format takes a text and two numbers; the arguments are checked against it.
            shown = msg_format(message, p.shown_picture.c_str(), p.picture_width, p.picture_height);
            text = shown.c_str();
        }
        widget* l = wid_create_for_item(map_place_window, int(i), WID_LABEL, text);
        if (l) {
            wid_set_transparent_text(l, 1);
            wid_show(l, 1);
        }
        dw.labels[i].set(l);
    }
    tog_add(map_place_aspect_group, 0, map_place_window, 11, 10, -1, map_place_on_aspect);
    tog_add(map_place_mode_group, 0, map_place_window, 21, 20, -1, map_place_on_mode);
    // Value 0 of this group is the fitted mode and value 1 the typed size; map_place_on_mode
    // relies on these numbers.
    tog_add(map_place_mode_group, 1, map_place_window, 31, 30, -1, map_place_on_mode);
    tog_link_group(map_place_mode_group);
    for (size_t i = 0; i < dw.fields.size(); ++i) {
        widget* f = wid_create_for_item(map_place_window, field_items[i], WID_TEXT, nullptr);
        if (f) {
            wid_add_text_line(map_place_window, f, field_items[i], " ", field_length, 1, 1, 1);
            f->callbacks.text_changed = on_field;
            wid_show(f, 1);
        }
        dw.fields[i].set(f);
    }
    dw.cancel.set(wid_create_button_for_item(map_place_window, item_cancel, {.release = on_cancel}));
    dw.confirm.set(wid_create_button_for_item(map_place_window, item_confirm, {.release = on_confirm}));

    // Without this, the formatted text could be parsed back over the exact values, and one size
    // could recompute the other.
    ui_refresh_suspended = 1;
    tog_select(map_place_aspect_group, 0, p.keep_aspect, 0);
    p.ratio = ratio_of(p.size_u, p.size_v);
    show_sizes();
    show_field(2, p.gap_u);
    show_field(3, p.gap_v);
    ui_refresh_suspended = 0;
    // Copied first because the selection below runs with callbacks active again, and
    // map_place_on_mode writes p.fit.
    const int fit = p.fit;
    tog_select(map_place_mode_group, fit ? 0 : 1, 1, 0);
    enable_fields(!fit);
    menu_enable_all(0);
    p.open = 1;
    win_bring_to_top(itf_window_of(map_place_window));
}

void map_place_reopen(int) { map_place_open(); }

void map_place_close() {
    // Lets confirm, cancel and the window's unload share this function: once open is 0, a further
    // call does nothing.
    if (!map_place.open) return;
    wid_erase_enabled = 0;
    const int background = itf_background(map_place_window);
    if (background >= 0) wid_set_erase_colour(background);
    tog_remove(map_place_aspect_group, -1);
    tog_remove(map_place_mode_group, -1);
    for (wid_ref& r : dw.labels) destroy(r);
    for (wid_ref& r : dw.fields) destroy(r);
    destroy(dw.cancel);
    destroy(dw.confirm);
    wid_erase_enabled = 1;
    itf_close_window(map_place_window);
    map_place.open = 0;
    cmd_menus_update();
}

// Switching on takes the ratio from the present sizes and leaves the sizes themselves alone.
void map_place_on_aspect(int, int on) {
    if (ui_refresh_suspended) return;
    map_place.keep_aspect = on ? 1 : 0;
    if (on) map_place.ratio = ratio_of(map_place.size_u, map_place.size_v);
}

void map_place_on_mode(int value, int on) {
    // Only the toggle being switched on sets the mode; the off notice of its partner is ignored.
    if (ui_refresh_suspended || !on) return;
    if (value == 1) {
        map_place.fit = 0;
        enable_fields(true);
        if (widget* u = dw.fields[0].get()) {
            wid_list_select_line(u, wid_line(u, 0));
            wid_text_select_all();
        }
    } else {
        map_place.fit = 1;
        enable_fields(false);
    }
}

void map_place_typed(int field, const char* text) {
    if (!text || field < 0 || field > 3) return;
    char copy[64];
    text_copy(copy, text, sizeof copy);
    double v = 0;
    // A half-typed or unreadable entry leaves the last good value in place.
    if (!units_parse(copy, &v) || !std::isfinite(v)) return;
    map_place_values& p = map_place;
    if (field >= 2) {
        (field == 2 ? p.gap_u : p.gap_v) = v;
        return;
    }
    // A size of 0 or less would make the ratio and the map's scale meaningless.
    if (v <= 0) return;
    if (field == 0) {
        p.size_u = v;
        // With a ratio of 2, typing 50 for size u makes size v 25, while typing 50 for size v
        // makes size u 100.
        if (p.keep_aspect && p.ratio > 0) p.size_v = p.size_u / p.ratio;
    } else {
        p.size_v = v;
        if (p.keep_aspect && p.ratio > 0) p.size_u = p.size_v * p.ratio;
    }
    if (p.keep_aspect) {
        // Only the other size is rewritten, so the field being typed in keeps its text. The
        // earlier flag is restored rather than cleared, in case a caller had already set it.
        const int suspended = ui_refresh_suspended;
        ui_refresh_suspended = 1;
        show_field(field == 0 ? 1 : 0, field == 0 ? p.size_v : p.size_u);
        ui_refresh_suspended = suspended;
    } else {
        p.ratio = ratio_of(p.size_u, p.size_v);
    }
}

void map_place_confirm() {
    // Closing destroys the widgets but not the values in map_place, so map_apply can still read
    // them. Cancelling leaves edited values there too and merely skips the apply.
    map_place_close();
    map_apply();
}

void map_place_key(int key) {
    if (key == key_enter)
        map_place_confirm();
    else if (key == key_escape)
        map_place_close();
    else
        render_default_key(key);
}

widget* map_place_field(int i) { return i >= 0 && i < int(dw.fields.size()) ? dw.fields[size_t(i)].get() : nullptr; }
