/*
 * Shows the lights of light_table in a window and edits them in place. Selections go through
 * light_select, which presses the toggle of the light's kind; that toggle's callback, on_kind,
 * then fills the other controls from the light. Edits run the other way: a control's callback
 * calls a light_set function, which changes the light, adjusts dependent controls and the plan,
 * and marks the picture as out of date where it is affected. st.current_index joins the two paths,
 * with -1 for no light, and is set to -1 before a reselection because light_select ignores the
 * light that is already current.
 */
#include "app/light_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/plan_view.h"
#include "core/convert.h"
#include "core/math.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/units.h"
#include "materials/lib_browser.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/pixel_reshade.h"
#include "render/ray_shading.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "ui/colour_picker.h"
#include "ui/colour_value_list.h"
#include "ui/coordinate_lines.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/marker.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/toggles.h"
#include "ui/widget_items.h"
#include "ui/widget_draw.h"
#include "ui/widget_lines.h"

light_panel_state_rec light_panel_state;

namespace {

light_panel_state_rec& st = light_panel_state;

constexpr int rename_message = 112;
constexpr int rename_help = 26;
constexpr int rename_field_length = 32;
constexpr int too_many_lights = 28;
constexpr int last_light_alert = 36;
constexpr int default_name = 240;
constexpr int key_escape = 27;
constexpr int key_down = 258;
constexpr int key_up = 259;
constexpr double degrees_to_radians = 0.017453293;
// Lights past this index keep no shadow results in the hit records.
constexpr int lights_with_stored_shadows = 8;

// Gives null for an index outside the lights in use, including the -1 that stands for no
// selection; callers test the pointer instead of the index.
light* light_at(int i) { return i >= 0 && i < light_count ? &light_table[static_cast<size_t>(i)] : nullptr; }

widget* get(const wid_ref& r) { return r.get(); }

// The reference is emptied as well, so a later get cannot reach the destroyed widget.
void destroy(wid_ref& r) {
    widget* w = r.get();
    wid_destroy(&w);
    r.set(nullptr);
}

// The controls pressed to show a light leave the widget being pressed or tracked as it was: a later poll
// would take one of them for it.
class keep_current {
public:
    keep_current() : w_(wid_current), generation_(w_ ? w_->generation : 0) {}
    // The generation is compared too, so a different widget that now occupies the same record is
    // not taken for the old one; in that case nothing is current.
    ~keep_current() { wid_current = wid_alive(w_, generation_) ? w_ : nullptr; }
    keep_current(const keep_current&) = delete;
    keep_current& operator=(const keep_current&) = delete;

private:
    widget* w_;
    uint32_t generation_;
};

void set_text(slider_group* g, int value) {
    char t[32];
    std::snprintf(t, sizeof t, "%d", value);
    wid_set_slider_group_text(g, t);
}
void set_percent_text(slider_group* g, double v) { set_text(g, double_to_i32(v * 100)); }
void set_length_text(slider_group* g, double v) { wid_set_slider_group_text(g, units_format(v)); }

bool is_directional(const light& l) { return l.kind == LIGHT_DIRECTIONAL; }

// Checked against the size of the table, not the number of lights; an index outside it gives -1.
int plan_id_of(int i) { return i >= 0 && i < light_table_size ? st.plan_ids[static_cast<size_t>(i)] : -1; }

void plan_move_current(bool target_too) {
    const light* l = light_current();
    if (!l || !st.plan) return;
    plan_move_item(st.plan, plan_id_of(st.current_index), &l->pos, target_too ? &l->target : nullptr);
}

// ---- The lists

void scroll_lists(int top) {
    // Names and marks are separate lists, so both get the same top row; otherwise a mark would
    // stand beside another light's name.
    wid_list_set_top(get(st.light_list), top);
    wid_list_set_top(get(st.mark_list), top);
}

void on_scroll(widget* w, int, int, int) {
    const int n = light_count, v = st.visible_rows;
    if (!wid_live(w) || v >= n) return;
    const double f = wid_value(w);
    // The bar's value runs from 1 at the top to 0 at the bottom. With 20 lights and 8 visible
    // rows, value 1 gives row 0 and value 0 gives 13, which the next line caps at 12, the last top
    // row that still fills the list.
    const int64_t from = double_to_i64((1 - f) * (n - v + 1));
    scroll_lists(static_cast<int>(std::min<int64_t>(n - v, from < 0 ? 0 : from)));
}

// Selects row i of a list without its action.
void select_row_quietly(widget* w, int i) {
    if (!w) return;
    // The old setting is put back instead of 1, so a caller that has already switched callbacks
    // off keeps them off.
    const int saved = wid_callbacks_enabled;
    wid_callbacks_enabled = 0;
    wid_list_select(w, i);
    wid_callbacks_enabled = saved;
}

void on_light_list(widget*, int, int, int line) {
    if (line >= 0) light_select(line);
}

void on_light_double_click(widget*, int, int, int line) {
    // The name box works on the current light, so a double click on another row is ignored.
    if (line >= 0 && line == st.current_index) light_ask_name();
}

void on_mark_click(widget*, int, int, int line) {
    if (line >= 0) light_toggle_on(line);
}

// ---- The controls' actions

void on_kind(int value, int pressed);

void on_density(widget* w, int, int, int) { light_set_density(wid_value(w)); }
void on_near(widget* w, int, int, int) { light_set_near(wid_value(w)); }
void on_far(widget* w, int, int, int) { light_set_far(wid_value(w)); }
void on_cone(widget* w, int, int, int) { light_set_cone(wid_value(w)); }
void on_soft(widget* w, int, int, int) { light_set_soft(wid_value(w)); }
void on_ambient(widget* w, int, int, int) { light_set_ambient(wid_value(w)); }
void on_shadow_toggle(int, int pressed) { light_set_shadows(pressed); }
void on_colour(int, rgb_triple* c) {
    if (c) light_set_colour(*c);
}

void on_position_line(widget* w, int, int, int line) {
    // The first argument picks the point, 0 for the position and 1 for the target; the row number
    // is the index of the coordinate.
    if (line >= 0 && line < 3) light_set_coordinate(0, line, wid_line_text(w, line));
}
void on_target_line(widget* w, int, int, int line) {
    if (line >= 0 && line < 3) light_set_coordinate(1, line, wid_line_text(w, line));
}

void on_add(widget*, int, int, int) { light_add(); }
void on_delete(widget*, int, int, int) { light_delete(); }

void on_plan_toggle(widget* w, int, int, int) {
    if (!wid_live(w)) return;
    if (wid_is_pressed(w))
        light_plan_open();
    else
        light_plan_close();
}

void on_close_box(window_rec*) { ui_default_mode(); }

// ---- Building window 3

widget* make_text(int item, int32_t kind = WID_TEXT) {
    widget* w = wid_create_for_item(light_window, item, kind, nullptr);
    if (!w) return nullptr;
    wid_enable_line(w, 0, 1);
    wid_show(w, 1);
    return w;
}

// A list on the item with no rows yet, on the background of its text style.
widget* make_list(int item) {
    widget* w = wid_create_for_item(light_window, item, WID_TEXT, nullptr);
    if (!w) return nullptr;
    int colours[6] = {};
    // An item without colours of its own leaves the widget's fill colour as it was created.
    if (itf_item_colours(light_window, item, &colours[0], &colours[1], &colours[2], &colours[3], &colours[4],
                         &colours[5]))
        wid_set_fill_colour(w, colours[1]);
    wid_show(w, 1);
    return w;
}

// A list of three one-line fields for a point's coordinates.
widget* make_coordinates(int item, wid_callback typed) {
    widget* w = wid_create_for_item(light_window, item, WID_TEXT, nullptr);
    if (!w) return nullptr;
    // The rows take the three items after the list's own, so item + 1 is row 0, the first
    // coordinate.
    for (int r = 1; r <= 3; ++r) wid_add_text_line(light_window, w, item + r, "", 16, 1, 0, 1);
    w->callbacks.text_changed = typed;
    wid_show(w, 1);
    return w;
}

bool build_window() {
    // Suspended before the window opens. Each suspend needs its resume: the failure path below
    // does it at once, and light_panel_close does it for a window that was built.
    lib_browser_suspend();
    if (!itf_open_window(light_window, 1, itf_on_paint, light_panel_close, on_close_box, nullptr, nullptr,
                         itf_on_move, light_panel_reopen)) {
        lib_browser_resume();
        return false;
    }
    itf_set_key_callback(light_window, light_panel_key);
    render_win_set_key(render_panel_key_cb);
    const int background = itf_background(light_window);
    if (background >= 0) wid_set_erase_colour(background);
    picker_set_window(light_window);
    plist_init(light_window, -1, -1, -1);
    // The one colour row of this panel; refresh_controls addresses it as row 0.
    plist_add_row(light_swatch_item, -1, nullptr);
    for (int i = 0; i < 3; ++i) st.texts[static_cast<size_t>(i)].set(make_text(light_first_text_item + i));
    // The values 0, 1 and 2 are toggle numbers, not light kinds; light_kind_of_toggle and
    // light_toggle_of_kind translate between them.
    for (int v = 0; v < 3; ++v) tog_add(light_kind_group, v, light_window, -1, light_kind_items[v], -1, on_kind);
    tog_link_group(light_kind_group);
    st.density = wid_make_slider_group(light_window, light_density_item, light_density_item + 1,
                                       light_density_item + 2, nullptr, 0, 1, 0, on_density);
    tog_add(light_shadow_group, light_shadow_value, light_window, light_shadow_label_item, light_shadow_button_item,
            -1, on_shadow_toggle);
    // The sliders take their upper end from here, so st.distance_max has to be computed before the
    // window is built.
    const double dmax = st.distance_max;
    st.near_group = wid_make_slider_group(light_window, light_near_item, light_near_item + 1, light_near_item + 2,
                                          nullptr, 0, dmax, 0, on_near);
    st.far_group = wid_make_slider_group(light_window, light_far_item, light_far_item + 1, light_far_item + 2,
                                         nullptr, 0, dmax, 0, on_far);
    // The slider holds the half angle, 0 to 90 degrees, while the text beside it shows the full
    // angle.
    st.cone = wid_make_slider_group(light_window, light_cone_item, light_cone_item + 1, light_cone_item + 2, nullptr,
                                    0, 90, 0, on_cone);
    st.soft = wid_make_slider_group(light_window, light_soft_item, light_soft_item + 1, light_soft_item + 2, nullptr,
                                    0, 1, 0, on_soft);
    st.ambient = wid_make_slider_group(light_window, light_ambient_item, light_ambient_item + 1,
                                       light_ambient_item + 2, nullptr, -1, 1, 0, on_ambient);
    st.add_button.set(wid_create_button_for_item(light_window, light_add_item, {.action = on_add}));
    st.delete_button.set(wid_create_button_for_item(light_window, light_delete_item, {.action = on_delete}));
    st.position_text.set(make_text(light_position_text_item));
    st.target_text.set(make_text(light_target_text_item));
    st.position_list.set(make_coordinates(light_position_item, on_position_line));
    st.target_list.set(make_coordinates(light_target_item, on_target_line));
    if (widget* t = wid_create_for_item(light_window, light_plan_item, WID_TOGGLE, nullptr)) {
        wid_set_latching(t, 1);
        wid_set_transparent_text(t, 1);
        t->callbacks.action = on_plan_toggle;
        wid_show(t, 1);
        st.plan_toggle.set(t);
    }
    if (widget* l = make_list(light_list_item)) {
        l->callbacks.action = on_light_list;
        l->callbacks.double_click = on_light_double_click;
        st.light_list.set(l);
    }
    if (widget* m = make_list(light_mark_item)) {
        m->callbacks.click = on_mark_click;
        st.mark_list.set(m);
    }
    if (widget* b = wid_create_list_bar(light_window, light_scroll_item, on_scroll)) st.scroll_bar.set(b);
    // From here on light_panel_close takes the whole panel apart; while this is 0 it does no more
    // than clear cur_panel.
    st.built = 1;
    light_list_fill();
    // The plan comes back through its toggle, so that the button's state and the plan agree.
    if (st.plan_was_open) wid_press_if_released(get(st.plan_toggle));
    cur_panel = panel_lights;
    return true;
}

// 1.1 times the diagonal of the scene's box grown to hold the camera's eye.
double distance_maximum() {
    // Works on a copy, so the scene's own box does not grow with the camera. Entries 0 to 2 are
    // the minima and 3 to 5 the maxima.
    std::array<double, 6> b = scene_bbox;
    const double eye[3] = {cam_eye.x, cam_eye.y, cam_eye.z};
    for (size_t k = 0; k < 3; ++k) {
        b[k] = std::min(b[k], eye[k]);
        b[k + 3] = std::max(b[k + 3], eye[k]);
    }
    const double dx = b[3] - b[0], dy = b[4] - b[1], dz = b[5] - b[2];
    // For a box of 3 by 4 by 0 that already holds the eye, the diagonal is 5 and the result 5.5.
    return std::sqrt(dx * dx + dy * dy + dz * dz) * 1.1;
}

// ---- Showing the current light

void refresh_controls(light& l) {
    const keep_current kept;
    // Cleared at the end, not restored to its earlier value, so a caller cannot count on its own
    // suspension lasting past this function.
    ui_refresh_suspended = 1;
    plist_select_row(0);
    plist_set_colour(0, &l.colour);
    light_mark_update();
    if (st.plan) plan_select_item(st.plan, plan_id_of(st.current_index));
    wid_set_slider_group_value(st.density, l.shadow_density, 3);
    set_percent_text(st.density, l.shadow_density);
    wid_set_slider_group_value(st.near_group, l.atten_near, 3);
    set_length_text(st.near_group, l.atten_near);
    wid_set_slider_group_value(st.far_group, l.atten_far, 3);
    set_length_text(st.far_group, l.atten_far);
    wid_set_slider_group_value(st.cone, l.cone_deg, 3);
    // A half angle of 20 is shown as 40.
    set_text(st.cone, double_to_i32(l.cone_deg * 2));
    wid_set_slider_group_value(st.soft, l.cone_soft, 3);
    set_percent_text(st.soft, l.cone_soft);
    tog_select(light_shadow_group, light_shadow_value, l.shadows != 0, 0);
    wid_enable_slider_group(st.density, l.shadows != 0);
    // The inverse of light_set_ambient, taken from the strongest channel: 51 * 4 / 255 gives 0.8.
    // Levels above 63.75 would pass the slider's end and are held at 1.
    const double a = std::clamp(std::max({ambient.red, ambient.green, ambient.blue}) * 4.0 / 255.0, -1.0, 1.0);
    wid_set_slider_group_value(st.ambient, a, 3);
    set_percent_text(st.ambient, a);
    const bool spot = l.kind == LIGHT_SPOT;
    // The cone and its soft edge apply to spots alone, and the near and far distances to every
    // kind but directional lights.
    wid_enable_slider_group(st.cone, spot);
    wid_enable_slider_group(st.soft, spot);
    wid_enable_slider_group(st.near_group, !is_directional(l));
    wid_enable_slider_group(st.far_group, !is_directional(l));
    if (st.plan) {
        double n = 0, f = 0;
        light_plan_range(l, &n, &f);
        plan_set_item_range(st.plan, plan_id_of(st.current_index), n, f);
    }
    // Matches light_delete, which refuses to remove the last light.
    wid_enable(get(st.delete_button), light_count >= 2);
    // A point light shines without a target, so its target text and fields are disabled.
    const bool aimed = l.kind != LIGHT_POINT;
    wid_enable(get(st.target_text), aimed);
    wid_enable_line(get(st.target_text), 0, aimed);
    if (widget* t = get(st.target_list)) {
        wid_enable(t, aimed);
        for (int r = 0; r < 3; ++r) wid_enable_line(t, r, aimed);
    }
    coord_lines_show(st.position_list, l.pos);
    coord_lines_show(st.target_list, l.target);
    ui_refresh_suspended = 0;
}

void on_kind(int value, int pressed) {
    light* l = light_current();
    // Releases are ignored: changing the kind presses one toggle and may release another, and one
    // refresh is enough.
    if (!pressed || !l) return;
    const int kind = light_kind_of_toggle(value);
    // light_select also arrives here with the kind unchanged. Then the picture is not marked and
    // the plan item stays; the controls are just filled for the newly selected light.
    if (kind != l->kind) {
        l->kind = static_cast<uint8_t>(kind);
        ui_mark_selection_dirty();
        if (st.plan) {
            // The plan item depends on the kind of light, so the old one is removed and a new one
            // added and selected.
            plan_remove_item(st.plan, plan_id_of(st.current_index));
            plan_select_item(st.plan, light_plan_add_item(st.current_index));
        }
    }
    refresh_controls(*l);
}

// The distance window after a near or far edit.
void set_window(light& l, bool off) {
    double n = 0, f = 0;
    // Switching off clears the flag and passes the range 0 to 0 to the plan. The light's stored
    // near and far distances stay as they are.
    if (off) {
        l.flags = static_cast<uint8_t>(l.flags & ~LIGHT_ATTEN);
    } else if (!is_directional(l)) {
        l.flags |= LIGHT_ATTEN;
        n = l.atten_near;
        f = l.atten_far;
    } else {
        // A directional light keeps its flag and its plan range unchanged, since distance does not
        // weaken it.
        return;
    }
    if (st.plan) plan_set_item_range(st.plan, plan_id_of(st.current_index), n, f);
}

void name_answer(int button, const char* text);
// The light the name box was opened for. The answer goes to this index, not to the current one, so
// a selection made in the meantime does not rename another light.
int renamed_index = -1;

void name_answer(int button, const char* text) {
    light* l = light_at(renamed_index);
    // Another button, an empty text or a light that is gone leaves the name alone; the index and
    // the status line are reset in every case.
    if (button == 1 && text && text[0] && l) {
        text_copy(l->name, text, light_name_chars);
        wid_set_line_text(get(st.light_list), renamed_index, l->name, 3);
        // A name does not show in the picture, so the scene counts as modified but nothing is
        // marked for rendering.
        ui_scene_modified = 1;
    }
    renamed_index = -1;
    status_show_default();
}

} // namespace

// ---- Kinds

int light_kind_of_toggle(int value) {
    switch (value) {
    case 1: return LIGHT_DIRECTIONAL;
    case 2: return LIGHT_SPOT;
    // An unknown toggle value falls back to a point light, as an unknown kind falls back to toggle
    // 0 below.
    default: return LIGHT_POINT;
    }
}

int light_toggle_of_kind(int kind) {
    switch (kind) {
    case LIGHT_DIRECTIONAL: return 1;
    case LIGHT_SPOT: return 2;
    default: return 0;
    }
}

// Null when nothing is selected or the index lies past the last light. The functions that edit one
// light return early on it.
light* light_current() { return light_at(st.current_index); }

// ---- Opening and closing

void light_panel_open() {
    // When the panel is already up, the building is skipped and the rest still runs, which renews
    // the pick action, the slider ranges and the selection.
    if (cur_panel != panel_lights || !st.built) {
        if (cur_panel != panel_none) panel_close();
        st.distance_max = distance_maximum();
        if (!build_window()) return;
    }
    ui_remove_pick_hooks();
    if (render_view_widget) render_view_widget->callbacks.action = light_pick_place;
    ui_refresh_suspended = 1;
    // Computed again because the scene or the camera may have changed since the window was built.
    st.distance_max = distance_maximum();
    wid_set_slider_group_range(st.near_group, 0, st.distance_max, 3);
    wid_set_slider_group_range(st.far_group, 0, st.distance_max, 3);
    // The row callbacks are detached while the controls are being set up; the colour one is
    // attached again before a light is selected.
    plist.colour_changed = nullptr;
    plist.value_changed = nullptr;
    plist.row_selected = nullptr;
    ui_refresh_suspended = 0;
    plist.colour_changed = on_colour;
    if (light_count > 0) {
        // Keeps the earlier selection if that light still exists, otherwise takes the first.
        const int i = st.current_index >= 0 && st.current_index < light_count ? st.current_index : 0;
        st.current_index = -1;
        select_row_quietly(get(st.light_list), i);
        light_select(i);
    }
}

void light_panel_reopen(int) { light_panel_open(); }

void light_panel_close(window_rec*) {
    if (!st.built) {
        if (cur_panel == panel_lights) cur_panel = panel_none;
        return;
    }
    // Noted before light_plan_close below, so that the next build_window knows whether to open the
    // plan again.
    st.plan_was_open = st.plan != nullptr;
    for (int i = 0; i < light_count; ++i) {
        light& l = light_table[static_cast<size_t>(i)];
        // A light that is on but pure black adds nothing to the picture, so closing the panel
        // switches it off. Other lights are not touched.
        if ((l.flags & LIGHT_ON) && l.colour.red == 0 && l.colour.green == 0 && l.colour.blue == 0)
            l.flags = static_cast<uint8_t>(l.flags & ~LIGHT_ON);
    }
    marker_stop();
    // Erasing is off while the widgets go one by one, as the window that holds them is closed
    // right after; it has to be on again before other panels need it.
    wid_erase_enabled = 0;
    light_plan_close();
    plist_destroy();
    for (wid_ref* r : {&st.light_list, &st.mark_list, &st.scroll_bar, &st.add_button, &st.delete_button,
                       &st.position_text, &st.target_text, &st.position_list, &st.target_list, &st.plan_toggle})
        destroy(*r);
    for (wid_ref& r : st.texts) destroy(r);
    tog_remove(light_kind_group, -1);
    tog_remove(light_shadow_group, light_shadow_value);
    for (slider_group** g : {&st.density, &st.near_group, &st.far_group, &st.cone, &st.soft, &st.ambient})
        wid_free_slider_group(g);
    wid_erase_enabled = 1;
    st.built = 0;
    itf_close_window(light_window);
    lib_browser_resume();
    render_win_set_key(nullptr);
    // The next mode's hooks may be in place already.
    if (wid_live(render_view_widget) && render_view_widget->callbacks.action == light_pick_place)
        render_view_widget->callbacks.action = nullptr;
    cur_panel = panel_none;
}

void light_panel_snapshot() {
    if (const light* l = light_current()) st.undo = *l;
}

// Copies the whole light back, name and flags included. The undo copy is not exchanged, so a
// second revert gives the same state again.
void light_panel_revert() {
    light* l = light_current();
    if (!l) return;
    *l = st.undo;
    if (st.plan) plan_move_item(st.plan, plan_id_of(st.current_index), &l->pos, &l->target);
    ui_mark_selection_dirty();
    // Without a window the light and the plan are already right, and there are no controls to
    // refresh.
    if (!st.built) return;
    const int i = st.current_index;
    st.current_index = -1;
    select_row_quietly(get(st.light_list), i);
    light_select(i);
}

// Leaves st.undo and the lists as they are; until the next light_select the functions that edit
// one light do nothing.
void light_panel_forget() { st.current_index = -1; }

void light_show_coordinates(int which) {
    const light* l = light_current();
    if (!l) return;
    // 0 shows the position alone, 1 the target alone, and any other value both.
    if (which != 1) coord_lines_show(st.position_list, l->pos);
    if (which != 0) coord_lines_show(st.target_list, l->target);
}

// Gives the unit vector from the target towards the light, and has to be called after either point
// changes. A light at (0, 0, 5) aimed at the origin has dd 25 and r about 0.2, which makes dir
// about (0, 0, 1).
void light_update_direction(light* l) {
    vec3 d{l->pos.x - l->target.x, l->pos.y - l->target.y, l->pos.z - l->target.z};
    double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    // The distance is stored squared.
    if (l->kind == LIGHT_SPOT && l->h_falloff != 10) l->h_dist = dd;
    // Beyond the float range the length has no float form; such a light keeps no direction.
    double r = dd <= 3.4028234663852886e38 ? math_rsqrt(static_cast<float>(dd)) : 0;
    l->dir = {d.x * r, d.y * r, d.z * r};
}

// ---- Selection and the lists

void light_select(int i) {
    light* l = light_at(i);
    // Selecting the current light again does nothing, so callers that need a full refresh set
    // st.current_index to -1 first. The row of the name list is not set here; callers outside that
    // list do it themselves.
    if (!l || i == st.current_index) return;
    st.current_index = i;
    wid_list_reveal(get(st.light_list), get(st.scroll_bar), i);
    // The undo copy is taken at selection, so a revert goes back to the light as it was then,
    // unless light_panel_snapshot has renewed it.
    st.undo = *l;
    const keep_current kept;
    select_row_quietly(get(st.mark_list), i);
    // Reports the press to on_kind, which fills the remaining controls; without it they would
    // still show the previous light.
    tog_select(light_kind_group, light_toggle_of_kind(l->kind), 1, 1);
}

void light_list_fill() {
    widget* names = get(st.light_list);
    widget* marks = get(st.mark_list);
    // Rebuilds both lists from the table in one pass, so their rows keep the same order and count.
    for (widget* w : {names, marks}) {
        if (!w) continue;
        const int item = w == names ? light_list_item : light_mark_item;
        wid_free_lines(w);
        w->scroll_px = 0;
        font_metrics* font = nullptr;
        itf_item_font(light_window, item, &font);
        int alignment = 0;
        itf_item_alignment(light_window, item, &alignment);
        int c[6] = {};
        itf_item_colours(light_window, item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
        // Without a usable font a row is 16 pixels high, so row 3 starts at 48.
        const int h = font && font->line_height > 0 ? font->line_height : 16;
        for (int i = 0; i < light_count; ++i) {
            const light& l = light_table[static_cast<size_t>(i)];
            const char* text = w == names ? l.name : (l.flags & LIGHT_ON) ? "x" : " ";
            wid_add_line(w, text, 0, i * h, w->w, h, font, w == names ? light_name_chars : 2, alignment, 1, 0, 0,
                         c[0], c[1], c[2], c[3], c[4], c[5]);
        }
        wid_paint(w);
    }
    int count = 0;
    // on_scroll uses this row count to work out the top row.
    wid_list_counts(names, &count, &st.visible_rows);
    if (widget* bar = get(st.scroll_bar)) {
        // Value 1 is the top, where the lists stand after the rebuild; the bar is enabled when
        // there are more lights than visible rows.
        wid_set_values(bar, 1, 1, 1, 3);
        wid_enable(bar, st.visible_rows < light_count);
    }
}

void light_panel_key(window_rec*, int key) {
    // The keys common to the render window come first; one that is handled there goes no further.
    if (render_default_key(key)) return;
    if (key == key_escape) {
        ui_default_mode();
        return;
    }
    if ((key != key_down && key != key_up) || light_count <= 0) return;
    int i = st.current_index < 0 ? 0 : st.current_index;
    if (key == key_down)
        i = i + 1 >= light_count ? 0 : i + 1;
    else
        i = i <= 0 ? light_count - 1 : i - 1;
    select_row_quietly(get(st.light_list), i);
    light_select(i);
}

void light_toggle_on(int j) {
    light* l = light_at(j);
    if (!l) return;
    l->flags ^= LIGHT_ON;
    wid_set_line_text(get(st.mark_list), j, (l->flags & LIGHT_ON) ? "x" : " ", 3);
    // The click moved the mark list's highlight to row j, so it is put back on the current light;
    // switching a light on or off does not select it.
    select_row_quietly(get(st.mark_list), st.current_index);
    ui_mark_selection_dirty();
}

void light_ask_name() {
    const light* l = light_current();
    if (!l) return;
    status_show_message(rename_help);
    // Set before the box opens, because name_answer reads it. If the box cannot open there will be
    // no answer, so the index and the status line are reset here.
    renamed_index = st.current_index;
    if (!box_ask(l->name, rename_message, 0, 1, 0, name_answer, rename_field_length, 0)) {
        renamed_index = -1;
        status_show_default();
    }
}

// ---- Edits

void light_set_density(double v) {
    light* l = light_current();
    if (!l) return;
    set_percent_text(st.density, v);
    // The flag marks a density below 1, and a density under 0.001 turns the shadows off
    // altogether. So 0.8 sets both the flag and shadows, 1 clears the flag and keeps shadows, and
    // 0 sets the flag with shadows off.
    if (v < 1)
        l->flags |= LIGHT_DENSITY;
    else
        l->flags = static_cast<uint8_t>(l->flags & ~LIGHT_DENSITY);
    l->shadows = std::fabs(v) >= 0.001 ? 1 : 0;
    l->shadow_density = v;
    // With shadows switched off in the view, the change cannot alter the picture, so nothing is
    // marked.
    if (view_shadows) ui_mark_selection_dirty();
}

void light_set_shadows(int on) {
    light* l = light_current();
    if (!l) return;
    l->shadows = on ? 1 : 0;
    wid_enable_slider_group(st.density, on);
    if (view_shadows) ui_mark_selection_dirty();
}

void light_set_near(double d) {
    light* l = light_current();
    if (!l || d < 0 || d == l->atten_near) return;
    ui_mark_selection_dirty();
    l->atten_near = d;
    set_length_text(st.near_group, d);
    // Near may not pass far, so far is pulled along: near 5 with far 3 makes both 5.
    if (d > l->atten_far) {
        l->atten_far = d;
        wid_set_slider_group_value(st.far_group, d, 3);
        set_length_text(st.far_group, d);
    }
    // Near at the very end of the slider means no weakening with distance, so the window is
    // switched off.
    set_window(*l, d == st.distance_max);
}

void light_set_far(double d) {
    light* l = light_current();
    if (!l || d < 0 || d == l->atten_far) return;
    ui_mark_selection_dirty();
    l->atten_far = d;
    set_length_text(st.far_group, d);
    // The mirror of light_set_near: far 2 with near 4 makes both 2.
    if (d < l->atten_near) {
        l->atten_near = d;
        wid_set_slider_group_value(st.near_group, d, 3);
        set_length_text(st.near_group, d);
    }
    // Here 0 switches the window off as well, since a far distance of 0 would leave no lit range.
    set_window(*l, d == st.distance_max || d == 0);
}

void light_set_cone(double v) {
    light* l = light_current();
    if (!l) return;
    set_text(st.cone, double_to_i32(v * 2));
    l->cone_deg = v;
    // The cosine is kept beside the angle and has to change with it: 20 degrees gives about 0.94.
    l->cone_cos = std::cos(v * degrees_to_radians);
    if (st.plan) plan_set_item_cone(st.plan, plan_id_of(st.current_index), v);
    ui_mark_selection_dirty();
}

void light_set_soft(double v) {
    light* l = light_current();
    if (!l) return;
    set_percent_text(st.soft, v);
    l->cone_soft = v;
    ui_mark_selection_dirty();
}

// Sets the scene's ambient light, not a property of the current light, so it works without a
// selection.
void light_set_ambient(double v) {
    set_percent_text(st.ambient, v);
    // 63.75 is a quarter of 255, so 0.8 gives 51 and the slider's top about a quarter of full
    // brightness. Values below 0 give negative levels.
    int32_t level = double_to_i32(v * 63.75);
    // The installer's lights go brighter with Ctrl.
    if (g_profile.installer && win_ctrl_down()) level = std::min(level + 195, 255);
    ambient = {level, level, level};
    ui_mark_selection_dirty();
}

void light_set_colour(const rgb_triple& c) {
    light* l = light_current();
    if (!l) return;
    l->colour = c;
    // The flag has to follow the colour: it is set exactly when the three channels are equal.
    if (c.red == c.green && c.green == c.blue)
        l->flags |= LIGHT_GREY;
    else
        l->flags = static_cast<uint8_t>(l->flags & ~LIGHT_GREY);
    ui_mark_selection_dirty();
}

int light_set_coordinate(int target, int r, const char* text) {
    light* l = light_current();
    if (!l || r < 0 || r > 2) return 0;
    double v = 0;
    // Text that cannot be read as a number leaves the light unchanged and returns 0.
    if (!coord_lines_parse(text, &v)) return 0;
    *coord_line_value(target ? l->target : l->pos, r) = v;
    // The direction is derived from both points, so it is renewed before the marker and the plan
    // are updated.
    light_update_direction(l);
    ui_mark_selection_dirty();
    light_mark_update();
    plan_move_current(target != 0);
    ui_cancel_beep();
    return 1;
}

// ---- Adding and deleting

void light_add() {
    if (light_count >= light_add_limit) {
        err_format(too_many_lights);
        status_show_text(1, 1, 1);
        return;
    }
    if (material_count <= 0) return;
    // The count goes up before anything else, because light_at and the lists accept only indices
    // below it.
    const int i = light_count++;
    light& l = light_table[static_cast<size_t>(i)];
    // The slot may still hold the data of a deleted light, so it is reset before the fields are
    // set.
    l = light{};
    text_copy(l.name, msg_format(default_name, i), light_name_chars + 1);
    l.shadows = 0;
    l.kind = LIGHT_POINT;
    l.colour = {127, 127, 127};
    l.flags = LIGHT_ON | LIGHT_GREY;
    // A new light stands at the camera's eye and has the camera's target as its own, so it lights
    // what is in view.
    l.pos = cam_eye;
    l.target = cam_target;
    l.cone_soft = 0.5;
    l.cone_deg = 20;
    l.cone_cos = std::cos(20 * degrees_to_radians);
    light_update_direction(&l);
    // Equal distances without LIGHT_ATTEN in the flags: a new light does not weaken with distance
    // until near or far is edited.
    l.atten_near = l.atten_far = 0;
    l.shadow_density = 0.8;
    if (st.plan) {
        // The plan item has to exist before light_select below, because refreshing the controls
        // looks up its id.
        const int id = plan_add_item(st.plan, PLAN_POINT, l.pos, 1, 1);
        plan_set_item_range(st.plan, id, 0, 0);
        plan_set_item_cone(st.plan, id, 0);
        st.plan_ids[static_cast<size_t>(i)] = id;
    }
    light_list_fill();
    win_clear_button();
    st.current_index = -1;
    select_row_quietly(get(st.light_list), i);
    light_select(i);
    ui_mark_selection_dirty();
    if (light_current()) light_ask_name();
}

void light_delete() {
    if (light_count <= 1) {
        err_format(last_light_alert);
        err_alert(0);
        return;
    }
    // Without a valid selection the last light is the one deleted.
    const int i = st.current_index >= 0 && st.current_index < light_count ? st.current_index : light_count - 1;
    // Removed before the loop below moves the ids, while index i still leads to the right item.
    if (st.plan) plan_remove_item(st.plan, plan_id_of(i));
    // The hit records keep the shadows of the first lights by index: a shift would give each later one the
    // shadows of the one before it.
    const bool shifts_stored_shadows = i < lights_with_stored_shadows && i < light_count - 1;
    // The plan ids move together with their lights. Deleting index 1 of 4 moves 2 to 1 and 3 to 2.
    for (int k = i; k + 1 < light_count; ++k) {
        light_table[static_cast<size_t>(k)] = light_table[static_cast<size_t>(k + 1)];
        st.plan_ids[static_cast<size_t>(k)] = st.plan_ids[static_cast<size_t>(k + 1)];
    }
    --light_count;
    light_list_fill();
    win_clear_button();
    // Selects the light that moved into the gap, or the new last one: after deleting index 3 of 4
    // the selection is 2.
    const int next = i < light_count ? i : light_count - 1;
    st.current_index = -1;
    select_row_quietly(get(st.light_list), next);
    light_select(next);
    ui_mark_selection_dirty();
    if (shifts_stored_shadows) rt_redo_visibility(1);
}
