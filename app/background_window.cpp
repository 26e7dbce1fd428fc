/*
 * Edits the background's colours, exponent and direction through two colour rows, three mode
 * toggles, a slider and a compass. The controls' callbacks write the background settings and mark
 * the image for re-shading, while fill carries the settings back to the controls. Filling is not
 * passive: it applies the current mode again, which can write the settings and turn the gradient's
 * up vector. bg_kept_pow carries the exponent through linear mode, where bg_pow has to be exactly
 * 1.
 */
#include "app/background_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/commands.h"
#include "core/math.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/render_keys.h"
#include "scene/scene_model.h"
#include "ui/colour_picker.h"
#include "ui/colour_value_list.h"
#include "ui/compass.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/pump.h"
#include "ui/toggles.h"
#include "ui/widget_items.h"

bg_settings bg_snapshot{1.0, 0.0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
rgb_triple bg_spare_bottom{0, 0, 0};
double bg_kept_pow = 1.0;
int bgwin_saved_row = 0;

namespace {

constexpr int top_swatch_item = 40;
constexpr int bottom_swatch_item = 41;
constexpr int slider_item = 20;
constexpr int slider_label_item = 21;
constexpr int compass_pad_item = 90;
constexpr int compass_text_item = 91;

struct bgwin_state {
    int open = 0;
    slider_group* slider = nullptr;
};
bgwin_state bgwin;

bool same_colour(const rgb_triple& a, const rgb_triple& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void enable_controls(int slider_on, int compass_on) {
    wid_enable_slider_group(bgwin.slider, slider_on);
    compass_enable(compass_on);
}

// Linear and power: a bottom colour that uniform made equal to the top comes back from the spare.
void restore_bottom() {
    if (same_colour(bg_top, bg_bottom))
        bg_bottom = bg_spare_bottom;
    else
        bg_spare_bottom = bg_bottom;
}

void show_colours() {
    plist_set_colour(0, &bg_top);
    plist_set_colour(1, &bg_bottom);
}

// Leaves ui_refresh_suspended set: the callers clear it when they are done.
void fill() {
    ui_refresh_suspended = 1;
    show_colours();
    const int m = bgwin_mode();
    tog_select(bgwin_mode_group, m, 1, 2);
    // Applying the mode also enables or disables the slider and the compass. It may change bg_pow
    // and the up vector too, so the slider and compass are set after it.
    bgwin_apply_mode(m);
    // Uniform has just made the bottom the top: the row shows it.
    show_colours();
    wid_set_slider_group_value(bgwin.slider, bgwin_slider_value(bg_pow), 3);
    compass_set_angle(bg_horizon_angle);
}

} // namespace

// The uniform flag outranks the exponent: with it set, an exponent of 3 still reads as uniform.
int bgwin_mode() {
    if (bg_uniform) return bgwin_mode_uniform;
    return bg_pow != 1.0 ? bgwin_mode_power : bgwin_mode_linear;
}

double bgwin_slider_value(double pow) {
    // Keeps the logarithm's argument above zero. Past this test 1.1 gives 2, 10.1 gives 1 and
    // 100.1 gives 0.
    if (!(pow > 0.1)) return 2.0; // NaN too
    const double s = 2.0 - std::log10(pow - 0.1);
    return std::clamp(s, 0.0, 2.0);
}

// The lowest exponent within the slider's range is 1.1, at position 2. It never gives exactly 1,
// so a slider move cannot turn a power gradient into a linear one.
double bgwin_slider_pow(double s) { return math_pow10(2.0 - s) + 0.1; }

// bg_horizon_angle is unsigned (the angle between bg_side and bg_up), so turning by 360 - angle gives back
// bg_up only when it lies on one side of bg_side; on the other side the sky would come out upside down at
// every fill. The turn keeps the side that bg_up is on.
void bgwin_rotate_up() {
    vec3 across;
    vec3_cross(bg_side, bg_up, across);
    // The sign of the cross product along cam_dir tells on which side of bg_side the up vector
    // lies. With an angle of 90 a negative sign turns by 90, otherwise by 270; a zero product
    // takes the second way.
    const double side = across.x * cam_dir.x + across.y * cam_dir.y + across.z * cam_dir.z;
    const double degrees = side < 0 ? bg_horizon_angle : 360.0 - bg_horizon_angle;
    mat4 turn;
    mat4_rotation_axis(cam_dir.x, cam_dir.y, cam_dir.z, degrees * std::numbers::pi / 180.0, turn);
    // bg_up is the result and bg_side the vector being turned, so the side has to be worked out
    // above, before the old bg_up is overwritten.
    mat4_transform_dir(bg_up, turn, bg_side);
}

void bgwin_apply_mode(int m) {
    if (!win_ctrl_down() && (m == bgwin_mode_linear || m == bgwin_mode_power)) {
        // The frame comes first, because the turn starts from bg_side and needs bg_up to choose
        // its direction.
        bg_prepare_gradient();
        bgwin_rotate_up();
    }
    switch (m) {
    case bgwin_mode_uniform:
        enable_controls(0, 0);
        bg_spare_bottom = bg_bottom;
        bg_bottom = bg_top;
        bg_uniform = 1;
        break;
    case bgwin_mode_linear:
        enable_controls(0, 1);
        restore_bottom();
        bg_uniform = 0;
        // Exactly 1, since bgwin_mode tells linear from power by this value alone.
        bg_pow = 1.0;
        break;
    case bgwin_mode_power:
        enable_controls(1, 1);
        restore_bottom();
        bg_uniform = 0;
        bg_pow = bg_kept_pow;
        break;
    default: break;
    }
}

// The exponent and bottom colour are put aside on every call, also when the window is already
// open; only the building part is skipped then.
void bgwin_open() {
    bg_kept_pow = bg_pow;
    bg_spare_bottom = bg_bottom;
    if (cur_panel != panel_background) {
        panel_close();
        // With no materials loaded the window is opened without a close-box callback.
        const win_callback close_box = material_count > 0 ? bgwin_close_box : nullptr;
        if (!itf_open_window(bgwin_window, 1, itf_on_paint, bgwin_close, close_box, nullptr, nullptr, itf_on_move,
                             bgwin_reopen))
            return;
        itf_set_key_callback(bgwin_window, render_panel_key_cb);
        picker_set_window(bgwin_window);
        plist_init(bgwin_window, -1, -1, -1);
        plist_add_row(top_swatch_item, -1, nullptr);
        plist_add_row(bottom_swatch_item, -1, nullptr);
        bgwin.slider = wid_make_slider_group(bgwin_window, slider_item, slider_label_item, -1, nullptr, 0.0, 2.0,
                                             bgwin_slider_value(bg_pow), bgwin_power_changed);
        compass_create(bgwin_window, compass_pad_item, compass_text_item, bgwin_compass_changed);
        // Mode v uses items v + 1 and v + 11, so uniform has 1 and 11, and power 3 and 13.
        for (int v = 0; v < 3; ++v)
            tog_add(bgwin_mode_group, v, bgwin_window, v + 1, v + 11, -1, bgwin_mode_changed);
        tog_link_group(bgwin_mode_group);
        bgwin.open = 1;
        fill();
        cur_panel = panel_background;
    }
    fill();
    ui_refresh_suspended = 0;
    plist.colour_changed = bgwin_colour_changed;
    plist.row_selected = bgwin_row_selected;
    plist_select_row(bgwin_saved_row);
    cmd_menus_update();
    // The mode disabled the materials list, and its command with it.
    if (!mat_list_state.enabled) menu_enable(command_materials_window, 0);
    // Taken after the fill, so that an undo returns to the settings as the mode left them.
    bgwin_snapshot();
}

void bgwin_reopen(int) { bgwin_open(); }

void bgwin_close(window_rec*) {
    if (!bgwin.open) return;
    bgwin.open = 0;
    // Read before the list is destroyed; no selection is kept as row 0.
    bgwin_saved_row = std::max(plist_selected_row(), 0);
    plist_destroy();
    compass_destroy();
    tog_remove(bgwin_mode_group, -1);
    wid_free_slider_group(&bgwin.slider);
    itf_close_window(bgwin_window);
    cur_panel = panel_none;
}

// Only fills the controls and marks nothing for re-shading; a caller that changed the settings has
// to do that itself.
void bgwin_refresh() {
    if (!bgwin.open) return;
    fill();
    ui_refresh_suspended = 0;
}

void bgwin_snapshot() { bg_snapshot = {bg_pow, bg_level, bg_up, bg_top, bg_bottom}; }

// Selecting a row starts a new undo step: a later revert takes back only what was changed since.
void bgwin_row_selected(int) { bgwin_snapshot(); }

void bgwin_revert() {
    bg_pow = bg_snapshot.pow;
    bg_level = bg_snapshot.level;
    bg_up = bg_snapshot.up;
    bg_top = bg_snapshot.top;
    bg_bottom = bg_snapshot.bottom;
    // The mode is worked out again from the restored exponent and the uniform flag as it stands
    // now.
    if (bgwin.open) fill();
    ui_refresh_suspended = 0;
    ui_mark_selection_dirty();
}

void bgwin_mode_changed(int value, int pressed) {
    // Releases are ignored, so changing from one button to another applies only the newly pressed
    // mode.
    if (!pressed) return;
    bgwin_apply_mode(value);
    ui_mark_selection_dirty();
    show_colours();
}

void bgwin_power_changed(widget* slider, int, int, int) {
    if (!slider) return;
    // Both are written, so the exponent is still there after a change to linear and back. Position
    // 1.5 gives about 3.26.
    bg_pow = bg_kept_pow = bgwin_slider_pow(wid_value(slider));
    ui_mark_selection_dirty();
}

void bgwin_compass_changed(int angle) {
    // An angle already in force is dropped, so showing bg_horizon_angle on the compass cannot turn
    // the gradient again.
    if (angle == bg_horizon_angle) return;
    bg_horizon_angle = angle;
    bgwin_rotate_up();
    ui_mark_selection_dirty();
}

void bgwin_colour_changed(int row, rgb_triple* colour) {
    if (!colour || (row != 0 && row != 1)) return;
    ui_mark_selection_dirty();
    (row == 0 ? bg_top : bg_bottom) = *colour;
    if (!bg_uniform) return;
    (row == 0 ? bg_bottom : bg_top) = *colour;
    plist_set_colour(1 - row, colour);
}

void bgwin_close_box(window_rec*) { ui_default_mode(); }
