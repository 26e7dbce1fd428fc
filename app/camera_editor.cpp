/*
 * Runs the window that edits the list of viewpoints, with a preview in the render view and an
 * optional plan of the cameras. The controls edit the viewpoint at ed.current_index, and the
 * preview follows at once, on the next hover after a drag, or by a timer after typing. Choosing a
 * row goes through vp_list_select, which selects the viewpoint and lets refresh copy it into the
 * controls. Opening suspends the library browser and normal rendering; closing resumes both,
 * applies the current viewpoint to the camera and redoes visibility.
 */
#include "app/camera_editor.h"

#include <algorithm>
#include <cstdio>

#include "app/navigation.h"
#include "app/plan_view.h"
#include "app/viewpoints.h"
#include "app/zoom_tool.h"
#include "core/convert.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/units.h"
#include "materials/lib_browser.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/main_loop.h"
#include "render/quick_preview.h"
#include "render/render_display.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "ui/compass.h"
#include "ui/coordinate_lines.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/toggles.h"
#include "ui/widget_draw.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

vp_editor_widgets vp_editor_ui;

namespace {

// The state lives outside the window, so the current row, the live setting and whether the plan
// was open last from one opening to the next.
vp_editor_record& ed = vp_editor_state;

constexpr int list_item = 10, scroll_item = 11, mark_item = 12;
constexpr int mode_items[3] = {20, 21, 22};
constexpr int live_label_item = 33, live_button_item = 34;
constexpr int compass_pad_item = 40, compass_text_item = 41;
constexpr int focal_item = 60;
constexpr int add_item = 80, delete_item = 81, reset_up_item = 90;
constexpr int eye_item = 200, eye_text_item = 204, target_item = 300, target_text_item = 304;
constexpr int first_text_item = 400, plan_item = 500;
constexpr int mode_group = 3000, live_group = 9000, live_value = 50;
constexpr int command_camera_plan = 74;
constexpr int key_escape = 27, key_down = 258, key_up = 259, key_left = 260, key_right = 261;
constexpr int redraw_delay_tenths = 20;
constexpr int name_chars = 31;

vp_editor_widgets& ui = vp_editor_ui;

// Null when no row is current or the index lies outside the table. The edit functions start with
// this test, so without a viewpoint they do nothing.
viewpoint* current() {
    if (ed.current_index < 0 || ed.current_index >= viewpoint_table.count) return nullptr;
    return &viewpoint_table.slots[static_cast<size_t>(ed.current_index)];
}

// Emptying the reference matters as much as destroying the widget: later code tests get() to learn
// whether a control exists.
void destroy(wid_ref& r) {
    widget* w = r.get();
    wid_destroy(&w);
    r.set(nullptr);
}

// Selects a row with widget callbacks off, so that a selection made by code does not come back as
// a click through on_list. The earlier setting is restored, which lets calls nest.
void select_quietly(widget* w, int i) {
    if (!w) return;
    const int saved = wid_callbacks_enabled;
    wid_callbacks_enabled = 0;
    wid_list_select(w, i);
    wid_callbacks_enabled = saved;
}

int plan_id(int i) { return i >= 0 && i < viewpoint_slots ? viewpoint_table.plan_ids[static_cast<size_t>(i)] : -1; }

void set_focal_text(double f) {
    char t[32];
    // The installer shows the focal angle itself; the renderer shows it doubled.
    std::snprintf(t, sizeof t, "%d", double_to_i32(g_profile.installer ? f : f * 2));
    wid_set_slider_group_text(ui.focal, t);
}

// -1 stands for no timer, so this can be called at any time, also twice in a row.
void remove_timer() {
    if (ed.pending_timer >= 0) wid_timer_remove(ed.pending_timer);
    ed.pending_timer = -1;
}

// Works once per drag: vp_editor_delayed_redraw takes the hover callback away again.
void on_hover(widget*, int, int, int) { vp_editor_delayed_redraw(); }

// With live preview the drag redraws as it goes; otherwise once the button is up.
void redraw_after_drag() {
    if (ed.live_preview)
        nav_redraw_preview();
    else
        wid_set_hover_callback(on_hover);
}

// Expects row i to be current already, since the values come from current() while i only places
// the highlights and finds the plan item.
void refresh(int i) {
    viewpoint* v = current();
    if (!v) return;
    wid_list_reveal(ui.list.get(), ui.scroll.get(), i);
    select_quietly(ui.marks.get(), i);
    // Keeps the control updates below from acting as edits. It is set to 0 at the end and not
    // restored, so a caller that suspended refreshes itself would find them running again.
    ui_refresh_suspended = 1;
    if (ed.camera_plan) plan_select_item(ed.camera_plan, plan_id(i));
    wid_set_slider_group_value(ui.focal, v->focal, 0);
    set_focal_text(v->focal);
    tog_select(live_group, live_value, ed.live_preview != 0, 0);
    wid_enable_slider_group(ui.focal, 1);
    // The delete button needs two viewpoints, so the last one cannot be removed with it.
    wid_enable(ui.del.get(), viewpoint_table.count >= 2);
    wid_enable(ui.target_text.get(), 1);
    if (widget* t = ui.target.get()) {
        wid_enable(t, 1);
        for (int r = 0; r < 3; ++r) wid_enable_line(t, r, 1);
    }
    // The pitch is kept in radians and the compass takes whole degrees; vp_editor_set_pitch
    // converts the other way.
    compass_set_angle(double_to_i32(v->pitch * 57.29577951));
    coord_lines_show(ui.eye, v->eye);
    coord_lines_show(ui.target, v->target);
    ui_refresh_suspended = 0;
    preview_update_focal();
    nav_redraw_preview();
}

// ---- Callbacks of the window

void on_list(widget*, int, int, int line) {
    // The row that is already current is left alone, so clicking it does not refill the controls.
    if (line >= 0 && line != ed.current_index) vp_list_select(line);
}
void on_list_double_click(widget*, int, int, int line) {
    // Only the current row can be renamed this way; a double click on another row does nothing
    // here.
    if (line >= 0 && line == ed.current_index) vp_ask_name();
}
void on_mark(widget*, int, int, int line) {
    if (line < 0 || line >= viewpoint_table.count) return;
    // The flag is toggled first and the mark is then written from it. The highlight goes back to
    // the current row, since marking a viewpoint does not select it.
    vp_mark_toggled(line);
    const viewpoint& v = viewpoint_table.slots[static_cast<size_t>(line)];
    wid_set_line_text(ui.marks.get(), line, (v.flags & VP_LISTED) ? "x" : " ", 3);
    select_quietly(ui.marks.get(), ed.current_index);
}
void on_scroll(widget* w, int, int, int) {
    const int n = viewpoint_table.count, v = ui.visible_rows;
    if (!wid_live(w) || v >= n) return;
    // Value 1 is the top of the list. With 10 rows and 4 visible the factor is 7, so value 0 gives
    // 7 and is cut to 6, the last possible top row. The extra 1 lets the last position be reached
    // before the very end of the bar.
    const int64_t from = double_to_i64((1 - wid_value(w)) * (n - v + 1));
    const int top = static_cast<int>(std::min<int64_t>(n - v, std::max<int64_t>(from, 0)));
    wid_list_set_top(ui.list.get(), top);
    // Both lists take the same top row, or names and marks would no longer stand side by side.
    wid_list_set_top(ui.marks.get(), top);
}
void on_eye_line(widget* w, int, int, int line) {
    if (line >= 0 && line < 3) vp_editor_set_coordinate(0, line, wid_line_text(w, line));
}
void on_target_line(widget* w, int, int, int line) {
    if (line >= 0 && line < 3) vp_editor_set_coordinate(1, line, wid_line_text(w, line));
}
void on_focal(widget* w, int, int, int) { vp_editor_set_focal(wid_value(w)); }
void on_compass(int a) { vp_editor_set_pitch(a); }
void on_add(widget*, int, int, int) { vp_add_current(); }
void on_delete(widget*, int, int, int) { vp_delete_current(); }
void on_reset_up(widget*, int, int, int) {
    viewpoint* v = current();
    if (!v) return;
    v->up = {0, 1, 0};
    nav_redraw_preview();
}
void on_mode(int value, int pressed) {
    // Setting the toggle from code with refreshes suspended must not count as a choice, and the
    // release of the old button is not one either.
    if (!pressed || ui_refresh_suspended || !current()) return;
    preview_mode = value;
    // The buffers for the new mode have to exist before the preview is drawn in it.
    nav_alloc_mode_buffers(value);
    nav_redraw_preview();
}
void on_live(int, int pressed) { ed.live_preview = pressed ? 1 : 0; }
void on_plan_toggle(widget* w, int, int, int) {
    if (!wid_live(w)) return;
    if (wid_is_pressed(w))
        vp_plan_open();
    else
        vp_plan_close();
}
void on_close_box(window_rec*) { ui_default_mode(); }

// Unlike a click, this goes through vp_list_select even when the row is already current, so the
// controls are filled again. An index outside the table falls back to row 0.
void select_current_or_first() {
    if (viewpoint_table.count <= 0) return;
    const int i = ed.current_index >= 0 && ed.current_index < viewpoint_table.count ? ed.current_index : 0;
    if (ui.list.get()) {
        ed.current_index = -1;
        select_quietly(ui.list.get(), i);
    }
    vp_list_select(i);
}

// Keys of the render window while the editor is open. The arrows turn the view here, whereas in
// the editor's own window left and right step through the list.
void view_key(window_rec*, int key) {
    if (render_default_key(key)) return;
    switch (key) {
    case key_escape: ui_default_mode(); break;
    case '+': nav_change_step(1); break;
    case '-': nav_change_step(0); break;
    // The axis is updated before each turn, so that the rotation starts from the view as it is
    // now.
    case key_down: nav_update_axis(); nav_rotate(0, -10, 1); break;
    case key_up: nav_update_axis(); nav_rotate(0, 10, 1); break;
    case key_left: nav_update_axis(); nav_rotate(10, 0, 1); break;
    case key_right: nav_update_axis(); nav_rotate(-10, 0, 1); break;
    default: break;
    }
}

void editor_key(window_rec*, int key) {
    if (render_default_key(key)) return;
    if (key == key_escape) {
        ui_default_mode();
        return;
    }
    const int n = viewpoint_table.count;
    if ((key != key_left && key != key_right) || !ui.list.get() || n <= 0) return;
    int i = ed.current_index < 0 ? 0 : ed.current_index;
    // Wraps at both ends: with three rows, right from row 2 goes to 0 and left from row 0 goes to
    // 2.
    i = key == key_right ? (i + 1 >= n ? 0 : i + 1) : (i <= 0 ? n - 1 : i - 1);
    select_quietly(ui.list.get(), i);
    vp_list_select(i);
}

// ---- Building the window

widget* make(int item, int32_t kind) {
    widget* w = wid_create_for_item(ed.window_number, item, kind, nullptr);
    if (w) wid_show(w, 1);
    return w;
}

widget* make_button(int item, wid_callback action) {
    return wid_create_button_for_item(ed.window_number, item, {.action = action});
}

widget* make_list(int item) {
    widget* w = make(item, WID_TEXT);
    if (!w) return nullptr;
    int c[6] = {};
    if (itf_item_colours(ed.window_number, item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]))
        wid_set_fill_colour(w, c[1]);
    return w;
}

widget* make_coordinates(int item, wid_callback typed) {
    widget* w = make(item, WID_TEXT);
    if (!w) return nullptr;
    // The three lines take the items after the widget's own: 201 to 203 for the eye and 301 to 303
    // for the target. Items 204 and 304 are separate texts.
    for (int r = 1; r <= 3; ++r) wid_add_text_line(ed.window_number, w, item + r, "", 10, 1, 0, 1);
    w->callbacks.text_changed = typed;
    return w;
}

bool build_window() {
    const int win = ed.window_number;
    // Suspended before the window opens; the failure path below has to resume it, because
    // vp_editor_close does so only for a window that was built.
    lib_browser_suspend();
    if (!itf_open_window(win, 1, itf_on_paint, vp_editor_close, on_close_box, nullptr, nullptr, itf_on_move,
                         vp_editor_reopen)) {
        lib_browser_resume();
        return false;
    }
    itf_set_key_callback(win, editor_key);
    render_win_set_key(view_key);
    const int background = itf_background(win);
    // A negative colour is not passed on, and the erase colour stays as it was.
    if (background >= 0) wid_set_erase_colour(background);
    for (int i = 0; i < 3; ++i)
        if (widget* t = make(first_text_item + i, WID_TEXT)) {
            wid_set_transparent_text(t, 1);
            ui.texts[static_cast<size_t>(i)].set(t);
        }
    // The third preview mode, item 22, is offered only by the installer.
    const int modes = g_profile.installer ? 3 : 2;
    for (int m = 0; m < modes; ++m) tog_add(mode_group, m, win, -1, mode_items[m], -1, on_mode);
    tog_link_group(mode_group);
    tog_add(live_group, live_value, win, live_label_item, live_button_item, -1, on_live);
    ui.focal = wid_make_slider_group(win, focal_item, focal_item + 1, focal_item + 2, nullptr, 0, 90, 0, on_focal);
    ui.add.set(make_button(add_item, on_add));
    ui.del.set(make_button(delete_item, on_delete));
    ui.reset_up.set(make_button(reset_up_item, on_reset_up));
    ui.eye_text.set(make(eye_text_item, WID_TEXT));
    ui.target_text.set(make(target_text_item, WID_TEXT));
    ui.eye.set(make_coordinates(eye_item, on_eye_line));
    ui.target.set(make_coordinates(target_item, on_target_line));
    if (widget* t = make(plan_item, WID_TOGGLE)) {
        wid_set_latching(t, 1);
        wid_set_transparent_text(t, 1);
        t->callbacks.action = on_plan_toggle;
        ui.plan_toggle.set(t);
    }
    if (compass_create(win, compass_pad_item, compass_text_item, on_compass)) compass_enable(1);
    if (widget* l = make_list(list_item)) {
        l->callbacks.action = on_list;
        l->callbacks.double_click = on_list_double_click;
        ui.list.set(l);
    }
    if (widget* m = make_list(mark_item)) {
        m->callbacks.click = on_mark;
        ui.marks.set(m);
    }
    if (!ui.scroll.get())
        if (widget* b = wid_create_list_bar(win, scroll_item, on_scroll)) ui.scroll.set(b);
    // Set once the controls exist, because vp_list_select fills them only when this is 1.
    ui.built = 1;
    vp_list_fill();
    // The plan comes back through its toggle, so that the button and the plan agree.
    if (ed.plan_was_open) wid_press_if_released(ui.plan_toggle.get());
    cur_panel = panel_camera;
    render_suspended = 1;
    return true;
}

void on_plan_window_close(window_rec*) { vp_plan_close(); }

void on_plan_select(plan_view*, int id, int) {
    if (!ui.list.get()) return;
    for (int i = 0; i < viewpoint_table.count; ++i)
        if (plan_id(i) == id) {
            select_quietly(ui.list.get(), i);
            // refresh selects the item in the plan, which may report back here. The test on the
            // current row stops that from going round in a circle.
            if (i != ed.current_index) vp_list_select(i);
            return;
        }
}

void on_plan_move(plan_view*, int id, const vec3& point, int part) {
    viewpoint* v = current();
    // Only the current camera can be dragged; a move of another item is ignored.
    if (!v || plan_id(ed.current_index) != id) return;
    (part == 0 ? v->eye : v->target) = point;
    // Eye or target has moved, so the direction has to be worked out again before the preview uses
    // it. The plan needs no update, since the move came from there.
    vp_direction(v);
    coord_lines_show(part == 0 ? ui.eye : ui.target, point);
    redraw_after_drag();
    ui_scene_modified = 1;
}

} // namespace

// ---- The lists

void vp_list_fill() {
    // Names and marks are two lists with one row per viewpoint, built by the same loop so that
    // their rows correspond.
    widget* names = ui.list.get();
    widget* marks = ui.marks.get();
    for (widget* w : {names, marks}) {
        if (!w) continue;
        const int item = w == names ? list_item : mark_item;
        wid_free_lines(w);
        w->scroll_px = 0;
        font_metrics* font = nullptr;
        itf_item_font(ed.window_number, item, &font);
        int alignment = 0;
        itf_item_alignment(ed.window_number, item, &alignment);
        int c[6] = {};
        itf_item_colours(ed.window_number, item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
        // Falls back to 16 pixels when the item has no font or its line height is not positive,
        // since rows are placed at i * h.
        const int h = font && font->line_height > 0 ? font->line_height : 16;
        for (int i = 0; i < viewpoint_table.count; ++i) {
            const viewpoint& v = viewpoint_table.slots[static_cast<size_t>(i)];
            const char* text = w == names ? v.name.data() : (v.flags & VP_LISTED) ? "x" : " ";
            wid_add_line(w, text, 0, i * h, w->w, h, font, w == names ? name_chars : 2, alignment, 1, 0, 0, c[0],
                         c[1], c[2], c[3], c[4], c[5]);
        }
        wid_paint(w);
    }
    int count = 0;
    // on_scroll works with this number of visible rows, so it has to be renewed whenever the list
    // is filled.
    wid_list_counts(names, &count, &ui.visible_rows);
    if (widget* bar = ui.scroll.get()) {
        // The lists were scrolled to the top above, and 1 is the bar's top position. The bar is
        // enabled only when some rows do not fit.
        wid_set_values(bar, 1, 1, 1, 3);
        wid_enable(bar, ui.visible_rows < viewpoint_table.count);
    }
}

// A row outside the table becomes row 0. Without a window only the selection changes.
void vp_list_select(int row) {
    if (row < 0 || row >= viewpoint_table.count) row = 0;
    vp_select(row);
    if (ui.built) refresh(row);
}

// ---- Edits

int vp_editor_set_coordinate(int which, int r, const char* text) {
    viewpoint* v = current();
    if (!v || r < 0 || r > 2) return 0;
    double value = 0;
    if (!coord_lines_parse(text, &value)) return 0;
    *coord_line_value(which ? v->target : v->eye, r) = value;
    vp_direction(v);
    // Each accepted value starts the wait of 20 tenths, two seconds, anew, so several coordinates
    // typed in a row cause a single redraw.
    remove_timer();
    ed.pending_timer = wid_timer_add(vp_editor_delayed_redraw, redraw_delay_tenths, 1);
    ui_scene_modified = 1;
    if (ed.camera_plan) plan_move_item(ed.camera_plan, plan_id(ed.current_index), &v->eye, &v->target);
    ui_cancel_beep();
    return 1;
}

void vp_editor_set_focal(double f) {
    viewpoint* v = current();
    if (!v) return;
    set_focal_text(f);
    // The camera takes no focal angle below 1: 0 would make the focal factor infinite.
    v->focal = f < 1 ? 1 : f;
    // The plan gets the stored angle, after the lower limit, so its cone matches the camera.
    if (ed.camera_plan) plan_set_item_cone(ed.camera_plan, plan_id(ed.current_index), v->focal);
    preview_update_focal();
    redraw_after_drag();
    ui_scene_modified = 1;
}

void vp_editor_set_pitch(int a) {
    viewpoint* v = current();
    if (!v) return;
    // Degrees to radians: 90 becomes about 1.5708.
    v->pitch = a * 0.017453293;
    redraw_after_drag();
}

// Serves both the timer and the hover callback. It removes both, so whichever comes first does the
// redraw and the other does not repeat it.
void vp_editor_delayed_redraw() {
    wid_set_hover_callback(nullptr);
    nav_redraw_preview();
    remove_timer();
}

// ---- Opening and closing

void vp_editor_open() {
    // Chosen before anything is built, because the controls are created in ed.window_number and
    // closing uses the same number.
    ed.window_number = vp_editor_alt_layout ? vp_editor_alt_window : vp_editor_window;
    if (cur_panel != panel_camera || !ui.built) {
        if (cur_panel != panel_none) panel_close();
        if (!build_window()) return;
    }
    // From here on the steps also run when the window is already open, so opening it again starts
    // the navigation afresh and refills the controls. The block on painting lasts until
    // vp_editor_close.
    view_paint_blocked = 1;
    nav_start();
    // With refreshes suspended on_mode returns at once, so the buffers for the mode are allocated
    // here directly.
    ui_refresh_suspended = 1;
    tog_select(mode_group, preview_mode, 1, 0);
    nav_alloc_mode_buffers(preview_mode);
    ui_refresh_suspended = 0;
    if (g_profile.installer) vp_add_from_camera();
    select_current_or_first();
}

void vp_editor_reopen(int) { vp_editor_open(); }

void vp_editor_close(window_rec*) {
    if (!ui.built) {
        if (cur_panel == panel_camera) cur_panel = panel_none;
        return;
    }
    // The timer and hover callback go first, since either would draw a preview into buffers that
    // are freed below.
    remove_timer();
    wid_set_hover_callback(nullptr);
    // Has to be noted before vp_plan_close clears camera_plan; build_window reads it at the next
    // opening.
    ed.plan_was_open = ed.camera_plan != nullptr;
    // The whole window is about to go, so its widgets are not erased one by one.
    wid_erase_enabled = 0;
    // The plan is closed while its toggle still exists, because the toggle is passed along.
    vp_plan_close();
    for (wid_ref* r : {&ui.list, &ui.marks, &ui.scroll, &ui.add, &ui.del, &ui.reset_up, &ui.eye_text,
                       &ui.target_text, &ui.eye, &ui.target, &ui.plan_toggle})
        destroy(*r);
    for (wid_ref& r : ui.texts) destroy(r);
    tog_remove(mode_group, -1);
    tog_remove(live_group, live_value);
    wid_free_slider_group(&ui.focal);
    compass_destroy();
    wid_erase_enabled = 1;
    // Cleared before the window closes: this function is the window's close callback too, and a
    // nested call then takes the short way out at the top.
    ui.built = 0;
    itf_close_window(ed.window_number);
    lib_browser_resume();
    nav_free_buffers();
    render_suspended = 0;
    cur_panel = panel_none;
    if (const viewpoint* v = current()) {
        // The edited viewpoint becomes the camera. This comes before the visibility pass, which
        // has to see the final view.
        vp_apply(*v);
        view_update_direction();
    }
    render_win_set_key(nullptr);
    zoom_reset();
    rt_redo_visibility(0);
    view_paint_blocked = 0;
}

// The undo copy replaces the whole viewpoint, and an open plan is brought into line. Without the
// window the work ends there; otherwise the row is selected again to refill the controls.
void vp_editor_revert() {
    viewpoint* v = current();
    if (!v) return;
    *v = viewpoint_table.undo;
    if (ed.camera_plan) {
        plan_move_item(ed.camera_plan, plan_id(ed.current_index), &v->eye, &v->target);
        plan_set_item_cone(ed.camera_plan, plan_id(ed.current_index), v->focal);
    }
    ui_scene_modified = 1;
    if (!ui.built) return;
    nav_redraw_preview();
    select_current_or_first();
}

void vp_editor_show_current() {
    if (cur_panel != panel_camera) {
        ui_set_mode(36);
        return;
    }
    // The old buffers are freed before navigation starts again, and the plan is fitted anew before
    // the row is selected in it.
    nav_free_buffers();
    nav_start();
    if (ed.camera_plan) plan_refit(ed.camera_plan);
    select_current_or_first();
}

// ---- The camera plan view

int vp_plan_is_open() { return ed.camera_plan != nullptr; }

// Does nothing when the plan is already open, and leaves camera_plan null when the view cannot be
// created.
void vp_plan_open() {
    if (ed.camera_plan) return;
    plan_view* v = plan_open(vp_camera_plan_window, on_plan_window_close);
    if (!v) return;
    ed.camera_plan = v;
    plan_set_key_callback(v);
    for (int i = 0; i < viewpoint_table.count; ++i) {
        const viewpoint& p = viewpoint_table.slots[static_cast<size_t>(i)];
        const int id = plan_add_aimed_item(v, PLAN_CAMERA, p.eye, p.target, 1, 1, 1);
        plan_set_item_cone(v, id, p.focal);
        // The plan's id is stored under the viewpoint's row, which lets plan_id go from row to
        // item and on_plan_select from item to row.
        viewpoint_table.plan_ids[static_cast<size_t>(i)] = id;
    }
    plan_finish_open(v, on_plan_select, on_plan_move, ui.plan_toggle.get(), command_camera_plan);
    if (current()) plan_select_item(v, plan_id(ed.current_index));
}

void vp_plan_close() {
    if (!ed.camera_plan) return;
    plan_view* v = ed.camera_plan;
    // Cleared before the view is closed, so a call that comes back through on_plan_window_close
    // returns at once instead of closing it twice.
    ed.camera_plan = nullptr;
    plan_close_for_panel(v, ui.plan_toggle.get(), command_camera_plan);
}
