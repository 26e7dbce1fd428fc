/*
 * Keeps a window with one row per material, in columns for name, visibility and shadow, plus a
 * slider for the current material's smoothing angle. mat_list_create opens the window and its
 * controls, then mat_list_fill builds the columns and can be run again on its own. In the name
 * column a press starts a pick, the action callback follows the pointer, and
 * mat_list_on_hover_after_press makes the final row current through ui_select_material. Widgets,
 * row styles and timers are shared in mat_list_state, and select_quietly keeps the columns in step
 * without starting another pick.
 */
#include "materials/materials_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/convert.h"
#include "core/strings.h"
#include "materials/selection.h"
#include "render/render_display.h"
#include "render/visibility.h"
#include "ui/interface_glue.h"
#include "ui/grow_height.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/overlay.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/popup_list.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

mat_list_state_rec mat_list_state = [] {
    mat_list_state_rec s;
    // A zeroed array would claim that the rows were drawn as mat_row_normal, which is 0.
    s.row_style.fill(-1);
    return s;
}();

namespace {

constexpr int rename_message = 114;
constexpr int rename_help = 19;
constexpr int warning_flat = 14;   // above 89 degrees
constexpr int warning_sharp = 15;  // at 1 degree or less

mat_list_state_rec& S = mat_list_state;

// Also the test for cur_material_index, which mat_list_rebuild sets to -1 for no current row.
bool valid_row(int row) { return row >= 0 && row < material_count; }

// Selects the row in the given columns without calling back.
void select_quietly(int row, std::initializer_list<widget*> columns) {
    // The earlier value is saved and restored, so callbacks that a caller has already turned off
    // stay off.
    const int before = wid_callbacks_enabled;
    wid_callbacks_enabled = 0;
    for (widget* w : columns) wid_list_select(w, row);
    wid_callbacks_enabled = before;
}

void select_in_columns(int row) { select_quietly(row, {S.names.live(), S.shown.live(), S.shadows.live()}); }

void reveal(int row) {
    widget* names = S.names.live();
    if (!names) return;
    S.revealed = row;
    wid_list_reveal(names, S.bar.live(), row);
}

// The three columns start at that row.
void set_tops(int row) {
    for (widget* w : {S.names.live(), S.shown.live(), S.shadows.live()}) wid_list_set_top(w, row);
}

int item_style_of(int style) {
    // The shown style borrows the name column's own item, the one mat_list_fill takes its first
    // colours from.
    if (style == mat_row_shown) return mat_item_names;
    if (style == mat_row_hover) return mat_item_hover_style;
    return mat_item_normal_style;
}

void colour_row(int row, int style) {
    int c[6] = {};
    // Without colours for the style the row keeps those it has, rather than turning to the zeros
    // in c.
    if (!itf_item_colours(mat_list_window, item_style_of(style), &c[0], &c[1], &c[2], &c[3], &c[4], &c[5])) return;
    for (widget* w : {S.names.live(), S.shown.live(), S.shadows.live()})
        wid_set_line_colours(w, row, c[0], c[1], c[2], c[3], c[4], c[5]);
}

// The flags passed here are negative ones, so a set bit blanks the mark: a hidden material shows
// nothing, a visible one an x.
const char* mark(uint32_t flags, uint32_t bit) { return (flags & bit) ? " " : "x"; }

void end_highlight() {
    // ui_highlighted is tested too, so a highlight that this list did not start is also ended.
    if (S.highlight_shown || ui_highlighted != -1) ui_clear_highlight();
    S.highlight_shown = 0;
}

// A column of text lines on its item, empty.
widget* make_column(int item) { return wid_create_for_item(mat_list_window, item, WID_TEXT, nullptr); }

void free_widgets() {
    // The slider group is not among these; app_smooth_slider_close frees it.
    for (widget_slot* slot : {&S.names, &S.shown, &S.shadows, &S.bar, &S.step_down, &S.step_up}) slot->free();
}

// Shared by the step buttons: at most one row per step period.
bool step_due() {
    const int64_t now = plat_run_ms();
    // A refused step leaves the time alone, so holding a button down does not keep pushing the
    // next step back. The time is shared, so a step up soon after a step down waits as well.
    if (now - S.last_step_ms < int64_t{mat_list_step_ms}) return false;
    S.last_step_ms = now;
    return true;
}

void step_to(int row) {
    widget* names = S.names.live();
    // The name column scrolls together with the bar; the other two are then set to the same top
    // row to stay level with it.
    wid_list_scroll_to(names, S.bar.live(), row, 3);
    for (widget* w : {S.shown.live(), S.shadows.live()}) wid_list_set_top(w, row);
}

// The column's row toggles the flag of its material.
void toggle(widget* w, int row, uint32_t bit) {
    win_clear_button();
    if (!valid_row(row)) return;
    material& m = material_table[static_cast<size_t>(row)];
    m.flags ^= bit;
    wid_set_line_text(w, row, mark(m.flags, bit), 3);
    // Puts this column's selection back on the current material, since toggling another row must
    // not look like picking it.
    if (valid_row(cur_material_index)) select_quietly(cur_material_index, {w});
}

} // namespace

// ---- Opening and closing

int mat_list_open() {
    if (!mat_list_is_open()) mat_list_create();
    // Asked again because creation can fail; the command then stays unchecked.
    if (!mat_list_is_open()) return 0;
    menu_check(command_materials_window, 1);
    return 1;
}

void mat_list_close() {
    app_smooth_slider_close();
    free_widgets();
    end_highlight();
    // S.open says that the window was opened, which can be so without a name column.
    // mat_list_create relies on this to clean up when filling fails.
    if (S.open) itf_close_window(mat_list_window);
    S.open = 0;
    S.font = nullptr;
    S.last_row = -1;
    S.row_style.fill(-1);
    menu_check(command_materials_window, 0);
}

void mat_list_on_close(window_rec*) { mat_list_close(); }

int mat_list_is_open() { return S.names.live() ? 1 : 0; }

void mat_list_enable() {
    menu_enable(command_materials_window, 1);
    // Only the step from disabled to enabled brings the list back, so a repeated call does not
    // reopen a list that was closed in between.
    if (!S.enabled && S.was_open) mat_list_open();
    S.enabled = 1;
}

void mat_list_disable() {
    // Recorded before the close below, and only while still enabled: a second call would find the
    // list closed and overwrite a remembered 1 with 0.
    if (S.enabled) S.was_open = mat_list_is_open();
    S.enabled = 0;
    if (mat_list_is_open()) mat_list_close();
    menu_enable(command_materials_window, 0);
}

void mat_list_create() {
    if (!itf_open_window(mat_list_window, 1, itf_on_paint, mat_list_on_close, mat_list_on_close, mat_list_on_grow,
                         nullptr, itf_on_move, mat_list_on_reopen))
        return;
    S.open = 1;
    widget* bar = wid_create_for_item(mat_list_window, mat_item_bar, WID_VSLIDER, nullptr);
    if (bar) {
        // The bar starts disabled with its thumb at the top; mat_list_fill enables it when the
        // rows do not fit.
        wid_set_ranges(bar, 0, 1, 0, 1, 3);
        wid_set_values(bar, 1, 1, 3, 3);
        wid_show_thumb(bar, 1);
        wid_enable(bar, 0);
        wid_show(bar, 1);
        bar->callbacks.action = mat_list_on_scrollbar;
    }
    S.bar.keep(bar);
    const auto button = [](int item, wid_callback action) {
        widget* b = wid_create_for_item(mat_list_window, item, WID_BUTTON, nullptr);
        if (b) {
            wid_enable(b, 0);
            wid_show(b, 1);
            b->callbacks.action = action;
        }
        return b;
    };
    S.step_down.keep(button(mat_item_step_down, mat_list_step_down));
    S.step_up.keep(button(mat_item_step_up, mat_list_step_up));
    // Must precede mat_list_fill, which takes the row height from this font.
    itf_item_font(mat_list_window, mat_item_names, &S.font);
    mat_list_fill();
    if (!mat_list_is_open()) {
        // A window without its name column is no list.
        mat_list_close();
        return;
    }
    app_smooth_slider_open();
    itf_set_window_flags(mat_list_window, 1, 1);
}

void mat_list_on_reopen(int) { mat_list_open(); }

void mat_list_fill() {
    if (!S.open) return;
    // The old columns go first, so a second fill replaces them; the window, the bar and the step
    // buttons stay.
    for (widget_slot* slot : {&S.names, &S.shown, &S.shadows}) slot->free();
    widget* names = make_column(mat_item_names);
    widget* shown = make_column(mat_item_shown);
    widget* shadows = make_column(mat_item_shadows);
    S.names.keep(names);
    S.shown.keep(shown);
    S.shadows.keep(shadows);
    // Three columns or none: a partial set is freed, and mat_list_is_open then answers 0.
    if (!names || !shown || !shadows) {
        for (widget_slot* slot : {&S.names, &S.shown, &S.shadows}) slot->free();
        return;
    }
    // 16 serves when there is no usable font height, which also keeps the next line from dividing
    // by zero.
    S.row_height = S.font && S.font->line_height > 0 ? S.font->line_height : 16;
    // Whole rows only: a column 200 high with rows of 16 counts 12.
    S.visible_rows = names->h / S.row_height;
    int c[6] = {};
    itf_item_colours(mat_list_window, mat_item_names, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    for (int32_t i = 0; i < material_count; ++i) {
        const material& m = material_table[static_cast<size_t>(i)];
        const int y = i * S.row_height;
        const auto add = [&](widget* w, int item, const char* text, int length) {
            int alignment = 2;
            itf_item_alignment(mat_list_window, item, &alignment);
            wid_add_line(w, text, 0, y, w->w, S.row_height, S.font, length, alignment, 1, 0, 0, c[0], c[1], c[2], c[3],
                         c[4], c[5]);
        };
        // A line keeps one character less than its length.
        add(names, mat_item_names, m.name, material_name_size);
        add(shown, mat_item_shown, mark(m.flags, MAT_HIDDEN), 2);
        add(shadows, mat_item_shadows, mark(m.flags, MAT_NO_SHADOW), 2);
        const int style = (m.flags & MAT_ON_SCREEN) ? mat_row_shown : mat_row_normal;
        colour_row(i, style);
        S.row_style[static_cast<size_t>(i)] = static_cast<int8_t>(style);
    }
    if (valid_row(cur_material_index)) select_in_columns(cur_material_index);
    for (widget* w : {names, shown, shadows}) wid_show(w, 1);
    names->callbacks.action = mat_list_on_action;
    names->callbacks.press = mat_list_on_press;
    names->callbacks.double_click = mat_list_rename;
    shown->callbacks.action = mat_list_toggle_shown;
    shadows->callbacks.action = mat_list_toggle_shadow;
    // With 12 visible rows, 12 materials need no scrolling and 13 do.
    const bool scrolls = S.visible_rows < material_count;
    for (widget* w : {S.bar.live(), S.step_down.live(), S.step_up.live()}) wid_enable(w, scrolls ? 1 : 0);
    if (scrolls) {
        if (valid_row(cur_material_index)) reveal(cur_material_index);
        for (widget* w : {names, shown, shadows}) wid_set_fill_colour(w, -1);
    } else {
        int fill = -1;
        itf_item_frame_fill(mat_list_window, mat_item_names, &fill);
        // A short list can leave blank space under its rows, which takes the frame's fill. If none
        // is found, fill stays at -1 as in a scrolling list.
        for (widget* w : {names, shown, shadows}) wid_set_fill_colour(w, fill);
    }
}

// ---- Rows

int mat_list_select(int row, int force) {
    if (row < 0) return 0;
    if (row >= material_count) return material_count;
    // A different row is selected whatever force says; force repeats the selection for the row
    // that is already current.
    if (row != cur_material_index || force) {
        reveal(row);
        ui_select_material(row);
        select_in_columns(row);
    }
    // Drawn even when the selection did not change, which takes a hover style off the row again.
    mat_list_redraw_row(row);
    return row;
}

void mat_list_draw_row(int row, int style) {
    if (!mat_list_is_open() || !valid_row(row)) return;
    // The drag indicator is taken off before the row is drawn and put back after, so the drawing
    // cannot damage it. Either hook may be null.
    if (drag_indicator_erase) drag_indicator_erase();
    if (style == mat_row_hover) reveal(row);
    colour_row(row, style);
    S.row_style[static_cast<size_t>(row)] = static_cast<int8_t>(style);
    if (drag_indicator_draw) drag_indicator_draw();
}

void mat_list_redraw_row(int row) {
    if (!valid_row(row)) return;
    const bool shown = material_table[static_cast<size_t>(row)].flags & MAT_ON_SCREEN;
    mat_list_draw_row(row, shown ? mat_row_shown : mat_row_normal);
}

int mat_list_row_at(int x, int y) {
    widget* names = S.names.live();
    if (!names || S.row_height <= 0) return -1;
    const window_rec* window = itf_window_of(mat_list_window);
    if (!window) return -1;
    // A drag from another window keeps that window active: the point is the main window's.
    const int64_t cx = int64_t(x) - window->x, cy = int64_t(y) - window->y;
    if (!(cx > names->x && cx < int64_t(names->x) + names->w && cy > names->y && cy < int64_t(names->y) + names->h))
        return -1;
    // With the window at y 100, the column at 20 and rows of 16, a point at y 160 gives (60 - 20)
    // / 16 = 2; if row 5 is at the top, the answer is 7.
    const int64_t row = (cy - names->y) / S.row_height + std::max(0, wid_list_top_index(names));
    // Over the blank part of a short list there is no material to drop on.
    return row < material_count ? static_cast<int>(row) : -1;
}

void mat_list_autoscroll(int y) {
    widget* names = S.names.live();
    const window_rec* window = itf_window_of(mat_list_window);
    if (!names || !window) return;
    // The difference is taken in 64 bits and held to the int range, so the cast below cannot turn
    // it into another value.
    const int64_t cy = std::clamp<int64_t>(int64_t(y) - window->y, INT32_MIN, INT32_MAX);
    wid_list_autoscroll(names, S.bar.live(), static_cast<int>(cy), S.visible_rows, material_count);
}

void mat_list_rebuild(int row) {
    if (!mat_list_is_open()) return;
    mat_list_fill();
    // Cleared after the fill, which still selects the old row. A following mat_list_select of a
    // valid row then differs from it and takes effect without force.
    cur_material_index = -1;
    if (widget* names = S.names.live()) wid_list_select(names, row);
}

// ---- Picking a row

void mat_list_on_press(widget*, int, int, int) {
    wid_capture = 1;
    // Makes the first action on a row count as a change, which starts the highlight wait.
    S.last_row = -1;
    wid_list_autoscroll_reset();
    // Nothing is made current yet: the choice waits for this callback, so the pointer can still
    // move to another row.
    wid_set_hover_callback(mat_list_on_hover_after_press);
}

void mat_list_on_action(widget*, int, int y, int line) {
    // Kept in 32 bits so that the difference below stays right when the counter wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint32_t now = plat_run_ms();
    if (line != S.last_row) {
        S.last_row = line;
        S.last_row_ms = now;
        select_quietly(line, {S.shown.live(), S.shadows.live()});
        // Moving to another row takes the pixels of the previous one off the image; the new row
        // has to be held for the full wait.
        end_highlight();
    } else if (!S.highlight_shown && static_cast<uint32_t>(now - S.last_row_ms) >= mat_list_highlight_ms) {
        if (valid_row(line)) {
            const uint32_t* mask = material_masks[static_cast<size_t>(line)];
            // Only a material seen in the image has pixels to show.
            if (mask) {
                ui_highlight_material(line, mask);
                S.highlight_shown = 1;
            }
        }
        wid_set_hover_callback(mat_list_on_hover_after_press);
    }
    if (widget* names = S.names.live()) wid_list_autoscroll(names, S.bar.live(), y, S.visible_rows, material_count);
}

void mat_list_on_hover_after_press(widget* w, int, int, int line) {
    // Removed before anything else, so one press leads to one choice.
    wid_set_hover_callback(nullptr);
    end_highlight();
    // Ending over another widget gives -1, so the pick is dropped and the current material stays.
    const int row = w && w == S.names.live() ? line : -1;
    if (valid_row(row) && row != cur_material_index) {
        reveal(row);
        ui_select_material(row);
        select_in_columns(row);
    }
    if (valid_row(row)) mat_list_redraw_row(row);
    S.last_row = -1;
    wid_set_current(nullptr);
    wid_list_autoscroll_reset();
}

// ---- Toggles and renaming

void mat_list_toggle_shown(widget* w, int, int, int line) { toggle(w, line, MAT_HIDDEN); }

void mat_list_toggle_shadow(widget* w, int, int, int line) { toggle(w, line, MAT_NO_SHADOW); }

void mat_list_rename(widget*, int, int, int) {
    // Works on the current material and ignores the row it is called with.
    if (!cur_material) return;
    status_show_message(rename_help);
    // Layout 0: Cancel answers 0, OK 1; Enter confirms, Escape and the close box refuse.
    box_ask(cur_material->name, rename_message, 0, 1, 0, mat_list_rename_answer, material_name_size, 0);
}

void mat_list_rename_answer(int button, const char* text) {
    // The answer comes through a callback, so cur_material is tested again; the name goes to
    // whichever material is current by then.
    if (button == 1 && cur_material && text) {
        text_copy(cur_material->name, text, material_name_size);
        ui_scene_modified = 1;
        if (widget* names = S.names.live(); names && valid_row(cur_material_index)) {
            // Replaces the one line in place, so the list need not be filled again for a new name.
            wid_set_line_text(names, cur_material_index, cur_material->name, 3);
            wid_paint(names);
        }
    }
    // Done for a refusal too, since the help text was put up before the question.
    status_show_default();
}

// ---- Scrolling and resizing

void mat_list_on_scrollbar(widget* w, int, int, int) {
    widget* names = S.names.live();
    int count = 0;
    wid_list_counts(names, &count, nullptr);
    if (!names || count < 2) return;
    const double x = wid_y_value(w);
    // One more than the highest first row, so that row gets a share of the bar as well. With 20
    // rows and 12 visible, x = 1 gives 0 and x = 0 gives 9, held to 8 below.
    const int64_t span = int64_t(count) - S.visible_rows + 1;
    int64_t first = double_to_i64((1.0 - x) * double(span));
    first = std::min<int64_t>(first, int64_t(count) - S.visible_rows);
    // Negative when there are fewer rows than fit, and then nothing moves.
    if (first >= 0) set_tops(static_cast<int>(first));
}

void mat_list_step_down(widget*, int, int, int) {
    widget* names = S.names.live();
    if (!names) return;
    const int top = wid_list_top_index(names);
    // The time is asked last, so a click at the end of the list does not use up the step period.
    // With 20 materials and 12 visible, 8 is the last top row.
    if (int64_t(top) + S.visible_rows >= material_count || !step_due()) return;
    step_to(top + 1);
}

void mat_list_step_up(widget*, int, int, int) {
    widget* names = S.names.live();
    if (!names) return;
    const int top = wid_list_top_index(names);
    if (top <= 0 || !step_due()) return;
    step_to(top - 1);
}

void mat_list_on_grow(window_rec* window) {
    if (!window) return;
    int width = 0, start = 0;
    win_get_size(window, &width, &start);
    const int height = win_grow_height(window, mat_list_min_height, mat_list_max_height);
    // A negative height or an unchanged one leaves the list as it is.
    if (height < 0 || height == start) return;
    itf_set_window_size(mat_list_window, width, height);
    // Built again rather than stretched, because the columns and the count of visible rows are
    // worked out from the item's height when the list is filled.
    mat_list_close();
    mat_list_open();
}

// ---- The smoothing slider

double mat_threshold_degrees(double threshold) {
    // A threshold from a file may lie outside the cosines (unset is -1): the nearest bound stands for it.
    const double c = std::isnan(threshold) ? 1.0 : std::clamp(threshold, -1.0, 1.0);
    // A threshold of 0.5 gives 60 degrees, the unset -1 gives 180, and NaN, taken as 1, gives 0.
    return std::acos(c) * mat_degrees_per_radian;
}

namespace {
void show_value(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    wid_set_slider_group_text(S.slider, text);
}
} // namespace

void app_smooth_slider_open() {
    // 60 degrees is shown while there is no current material.
    S.slider_angle = cur_material ? mat_threshold_degrees(cur_material->smooth_threshold) : 60.0;
    if (!S.slider && S.open) {
        S.slider = wid_make_slider_group(mat_list_window, mat_item_slider, mat_item_slider_label, mat_item_slider_value,
                                         nullptr, 0, 90, S.slider_angle, app_smooth_slider_changed);
        // An angle of 180 lies past the slider's 0 to 90, so the text is held to 90 while
        // slider_angle keeps 180.
        show_value(static_cast<int>(std::min(90.0, S.slider_angle)));
    }
}

void app_smooth_slider_close() { wid_free_slider_group(&S.slider); }

void app_smooth_slider_refresh() {
    if (!cur_material || !S.slider) return;
    S.slider_angle = mat_threshold_degrees(cur_material->smooth_threshold);
    wid_set_slider_group_value(S.slider, S.slider_angle, 3);
    show_value(static_cast<int>(std::min(90.0, S.slider_angle)));
}

void app_smooth_slider_changed(widget* w, int, int, int) {
    if (!cur_material || !w) return;
    int v = static_cast<int>(std::clamp<int64_t>(double_to_i64(std::floor(wid_value(w))), 0, 90));
    // With Ctrl the angle goes to the nearest multiple of 5: 47 becomes 45 and 48 becomes 50.
    if (win_ctrl_down()) v = static_cast<int>(std::floor((v + 2.5) / 5)) * 5;
    // Positions within the same degree stop here, so a drag changes the material once per degree.
    // A stored 180 differs from 90, so moving to 90 still counts as a change.
    if (v == S.slider_angle) return;
    S.slider_angle = v;
    show_value(v);
    // The angle is a whole number by now, so above 89 means 90.
    if (v > 89)
        status_show_message_timed(warning_flat);
    else if (v <= 1)
        status_show_message_timed(warning_sharp);
    // With Alt the threshold changes and the faces keep their smooth flags.
    sel_set_smoothing_angle(v * mat_radians_per_degree, win_alt_down() ? 0 : 1);
}
