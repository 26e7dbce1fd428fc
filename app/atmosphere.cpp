/*
 * Holds the fog settings and runs the window that edits them. Typed distances, keys, the toggle,
 * the colour list and a pick in the render view all write the same globals, and fill copies those
 * globals back into the controls. While open, the window takes over the render window's key
 * handler and the render view's action callback; closing gives both up and installs the usual pick
 * hooks again. A snapshot taken on opening and on a press in a distance field is what revert puts
 * back.
 */
#include "app/atmosphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/strings.h"
#include "core/units.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "ui/colour_picker.h"
#include "ui/colour_value_list.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/pump.h"
#include "ui/toggles.h"
#include "ui/widget.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

int atm_enabled = 0;
rgb_triple atm_colour{0, 0, 0};
double atm_near = 0;
double atm_far = 0;
atm_settings atm_snapshot{0, {0, 0, 0}, 0, 0};
int atm_saved_row = 0;

namespace {

constexpr int swatch_item = 10;
constexpr int toggle_label_item = 21;
constexpr int toggle_button_item = 20;
constexpr int near_field_item = 30;
constexpr int near_label_item = 31;
constexpr int far_field_item = 40;
constexpr int far_label_item = 41;
constexpr int field_length = 16;

constexpr int key_escape = 27;
constexpr int key_up = 259;
constexpr int key_down = 258;
constexpr int key_first_ignored = 260;

struct atm_window_state {
    int open = 0;
    wid_ref near_field, far_field, near_label, far_label;
};
atm_window_state atmwin;

// The tolerance applies to the stored squares, so distances below about 0.03 count as unset.
bool both_unset() { return std::fabs(atm_far) < 0.001 && std::fabs(atm_near) < 0.001; }

// Twice the view's depth bound, squared for storage: a bound of 10 gives 400, shown as 20.
double default_far() {
    const double d = 2.0 * view_depth_bound();
    return d * d;
}

widget* make_field(int item, wid_callback changed) {
    widget* f = wid_create_for_item(atm_window, item, WID_TEXT, nullptr);
    if (!f) return nullptr;
    wid_free_lines(f);
    wid_add_text_line(atm_window, f, item, " ", field_length, 1, 1, 1);
    f->callbacks.text_changed = changed;
    f->callbacks.press = atm_field_pressed;
    wid_show(f, 1);
    return f;
}

widget* make_label(int item) {
    widget* l = wid_create_for_item(atm_window, item, WID_TEXT, nullptr);
    if (l) wid_show(l, 1);
    return l;
}

// A far distance that "atm_density" left negative shows its size: its square root would be NaN.
void show_distances() {
    wid_set_line_text(atmwin.near_field.get(), 0, units_format(std::sqrt(std::fabs(atm_near))), 3);
    wid_set_line_text(atmwin.far_field.get(), 0, units_format(std::sqrt(std::fabs(atm_far))), 3);
}

void enable_fields() {
    for (const wid_ref* r : {&atmwin.near_field, &atmwin.far_field, &atmwin.near_label, &atmwin.far_label}) {
        widget* w = r->get();
        wid_enable(w, atm_enabled);
        wid_enable_line(w, 0, atm_enabled);
    }
}

// The controls from the settings, with nothing marked meanwhile.
void fill() {
    // The earlier value is put back rather than 0, so a caller that had already suspended
    // refreshes stays suspended.
    const int kept = ui_refresh_suspended;
    ui_refresh_suspended = 1;
    plist_set_colour(0, &atm_colour);
    show_distances();
    tog_select(atm_toggle_group, 0, atm_enabled, 3);
    enable_fields();
    ui_refresh_suspended = kept;
}

// After a distance changed: the fields, the fog state they imply, the whole image.
void distances_changed() {
    // An edit that comes through here switches the fog on unless far is negative. Scaling keeps
    // the sign, so a negative far stays off under '+' and '-'.
    atm_enabled = atm_far >= 0;
    fill();
    ui_mark_selection_dirty();
}

// Text that does not parse, or gives the square already stored, changes nothing. Squaring drops
// the sign, so a parsed -5 is stored as 25.
void take_typed(widget* w, double& stored) {
    const char* text = wid_line_text(w, 0);
    if (!text) return;
    char copy[64];
    text_copy(copy, text, sizeof copy);
    double v = 0;
    if (!units_parse(copy, &v)) return;
    if (v * v == stored) return;
    stored = v * v;
    distances_changed();
}

// Scales a stored square; 1 when it changed.
bool scaled(double& stored, double factor) {
    // A stored 0 stays 0 however often it is scaled and reports no change; atm_key therefore gives
    // a zero near distance a starting value of its own.
    const double v = stored * factor;
    if (v == stored) return false;
    stored = v;
    return true;
}

} // namespace

// The window is built only when another panel, or none, is current. The part after that runs on
// every call, so opening it again refills the controls and takes a new snapshot.
void atm_panel_open() {
    if (cur_panel != panel_atmosphere) {
        panel_close();
        if (!itf_open_window(atm_window, 1, itf_on_paint, atm_panel_close, atm_panel_close_box, nullptr, nullptr,
                             itf_on_move, atm_panel_reopen))
            return;
        itf_set_key_callback(atm_window, render_panel_key_cb);
        render_win_set_key(atm_key);
        picker_set_window(atm_window);
        plist_init(atm_window, -1, -1, -1);
        plist_add_row(swatch_item, -1, nullptr);
        atmwin.near_label.set(make_label(near_label_item));
        atmwin.far_label.set(make_label(far_label_item));
        tog_add(atm_toggle_group, 0, atm_window, toggle_label_item, toggle_button_item, -1, atm_toggle_changed);
        atmwin.near_field.set(make_field(near_field_item, atm_near_changed));
        atmwin.far_field.set(make_field(far_field_item, atm_far_changed));
        atmwin.open = 1;
        cur_panel = panel_atmosphere;
    }
    // Done before the snapshot, so a revert goes back to the default far distance and not to zero.
    if (both_unset()) atm_far = default_far();
    fill();
    // The usual hooks come off before the view's action is replaced; atm_panel_close installs them
    // again.
    ui_remove_pick_hooks();
    if (wid_live(render_view_widget)) render_view_widget->callbacks.action = atm_pick_distance;
    plist.colour_changed = atm_colour_changed;
    plist_select_row(atm_saved_row);
    atm_panel_snapshot();
}

void atm_panel_reopen(int) { atm_panel_open(); }

void atm_panel_close(window_rec*) {
    // The flag is cleared first because this function is also the window's close callback: a call
    // made while the window is closing finds nothing left to do.
    if (!atmwin.open) return;
    atmwin.open = 0;
    render_win_set_key(nullptr);
    // The row has to be read before plist_destroy; no selection is kept as row 0.
    atm_saved_row = std::max(plist_selected_row(), 0);
    plist_destroy();
    for (wid_ref* r : {&atmwin.near_field, &atmwin.far_field, &atmwin.near_label, &atmwin.far_label}) {
        widget* w = r->get();
        wid_destroy(&w);
        r->set(nullptr);
    }
    tog_remove(atm_toggle_group, -1);
    itf_close_window(atm_window);
    ui_install_pick_hooks();
    cur_panel = panel_none;
}

void atm_panel_snapshot() { atm_snapshot = {atm_enabled, atm_colour, atm_near, atm_far}; }

void atm_field_pressed(widget*, int, int, int) { atm_panel_snapshot(); }

// Writes the enabled flag directly instead of going through distances_changed, which would switch
// on a fog that was off with valid distances.
void atm_panel_revert() {
    atm_enabled = atm_snapshot.enabled;
    atm_colour = atm_snapshot.colour;
    atm_near = atm_snapshot.near_distance;
    atm_far = atm_snapshot.far_distance;
    if (atmwin.open) fill();
    ui_mark_selection_dirty();
}

void atm_near_changed(widget* w, int, int, int) { take_typed(w, atm_near); }

void atm_far_changed(widget* w, int, int, int) { take_typed(w, atm_far); }

// A call with the state already in force changes no setting and marks nothing, but still brings
// the fields' enabled state into line.
void atm_toggle_changed(int, int pressed) {
    if (pressed != atm_enabled) {
        atm_enabled = pressed;
        if (both_unset()) {
            const double d = view_depth_bound();
            // 4 * d * d is the square of twice the bound, the same value default_far gives.
            if (!(atm_near == 0 && atm_far == 4 * d * d)) {
                atm_near = 0;
                atm_far = 4 * d * d;
                show_distances();
                atm_enabled = atm_far >= 0;
            }
        }
        ui_mark_selection_dirty();
    }
    enable_fields();
}

void atm_colour_changed(int, rgb_triple* colour) {
    if (!colour) return;
    atm_colour = *colour;
    ui_mark_selection_dirty();
}

// A miss leaves both distances alone. A surface 3, 4 and 0 away from the eye along the axes stores
// 25, and the field shows 5. The fields are updated even with the fog off, but the image is marked
// only when it is on.
void atm_pick_distance(widget*, int x, int y, int) {
    int index = -1;
    const hit_record* found = ui_pick_window_point(&x, &y, &index, 0);
    if (!found) return;
    const double dx = found->hit[0] - cam_eye.x, dy = found->hit[1] - cam_eye.y, dz = found->hit[2] - cam_eye.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    (win_ctrl_down() ? atm_near : atm_far) = d2;
    show_distances();
    if (atm_enabled) ui_mark_selection_dirty();
}

void atm_key(window_rec*, int key) {
    // Keys that the default handler takes go no further. The range test lets through Escape, the
    // characters and the codes up to 259.
    if (render_default_key(key) || key < key_escape || key >= key_first_ignored) return;
    if (key == key_escape) {
        ui_default_mode();
        return;
    }
    if (!atm_enabled) return;
    const bool ctrl = win_ctrl_down();
    bool changed = false;
    if (key == '+' || key == key_up) {
        if (ctrl && atm_near == 0) {
            // A hundredth of the square is a tenth of the distance: a far of 400, shown as 20,
            // starts near at 4, shown as 2.
            changed = atm_far * 0.01 != 0;
            atm_near = atm_far * 0.01;
        } else {
            // The factor works on the square, so one step lengthens the distance itself by about 5
            // percent.
            changed = scaled(ctrl ? atm_near : atm_far, 1.1);
        }
    } else if (key == '-' || key == key_down) {
        changed = scaled(ctrl ? atm_near : atm_far, 0.9);
    } else if (key == '=') {
        const double far = default_far();
        if (atm_near != 0 || atm_far != far) {
            atm_near = 0;
            atm_far = far;
            changed = true;
        }
    }
    if (changed) distances_changed();
}

void atm_panel_close_box(window_rec*) { ui_default_mode(); }
