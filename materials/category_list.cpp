/*
 * Shows the shader categories in a list window where they can be chosen, dragged, added, deleted
 * and renamed. Adding, moving or deleting changes lib_categories, sets lib_changed, has
 * lib_cat_refresh make the lines again and ends in lib_cat_select, which also shows the category
 * in the browser. A press and the drag after it both reach lib_cat_on_drag, and lib_cat_drop, set
 * as the hover callback, finishes them. The widgets, the drag's frame and the timers live in
 * lib_cat_state; widgets are fetched through live(), since the window may close or be rebuilt
 * between calls.
 */
#include "materials/category_list.h"

#include <algorithm>
#include <cstddef>

#include "core/convert.h"
#include "core/memory.h"
#include "core/strings.h"
#include "materials/lib_browser.h"
#include "materials/shader_library.h"
#include "render/render_display.h"
#include "ui/grow_height.h"
#include "ui/itf_windows.h"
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

lib_cat_state_rec lib_cat_state;

namespace {

lib_cat_state_rec& S = lib_cat_state;

bool valid(int index) { return index >= 0 && index < lib_category_count; }

// An index outside the table, a missing label and an empty one all give a single blank, so the
// caller always has text to show.
const char* label_of(int index) {
    const char* label = valid(index) ? lib_categories[size_t(index)].labels[lib_language] : nullptr;
    return label && *label ? label : " ";
}

void free_widgets() {
    for (widget_slot* slot : {&S.list, &S.bar, &S.down, &S.up, &S.add, &S.remove}) slot->free();
}

// The row selected and scrolled into view without calling back.
void select_row(int index) {
    widget* list = S.list.live();
    if (!list || !valid(index)) return;
    // The earlier value is put back instead of 1, so a caller that already had callbacks switched
    // off keeps them off.
    const int before = wid_callbacks_enabled;
    wid_callbacks_enabled = 0;
    wid_list_select(list, index);
    wid_list_reveal(list, S.bar.live(), index);
    wid_callbacks_enabled = before;
}

// The drag's frame: a white XOR rectangle in overlay mode, drawn twice to take it off.
void frame_flip() {
    widget* list = S.list.live();
    if (!list) return;
    win_overlay_begin();
    gfx_set_colour(0xFFFFFF);
    // The frame is centred on the pointer: with a list 200 wide and rows 16 high, the pointer at
    // 300, 100 gives the corner 200, 92.
    gfx_move_to(S.frame_x - list->w / 2, S.frame_y - S.row_height / 2);
    gfx_frame_rect(list->w, S.row_height);
    win_overlay_end();
}

// The flag keeps the flips in pairs. S.frame_x and S.frame_y must not change while the frame is
// drawn, or the second flip would miss the first.
void frame_erase() {
    if (!S.frame_drawn) return;
    frame_flip();
    S.frame_drawn = 0;
}

void frame_draw() {
    if (S.frame_drawn || S.frame_x < 0) return;
    frame_flip();
    S.frame_drawn = 1;
}

// The -1 keeps frame_draw, and with it an overlay redraw, from showing a frame until a drag gives
// a new place.
void frame_clear() {
    frame_erase();
    S.frame_x = S.frame_y = -1;
}

// Also called when no drag is running, so each part checks its own state before undoing anything.
void end_drag() {
    if (wid_hover_callback == lib_cat_drop) wid_set_hover_callback(nullptr);
    frame_clear();
    if (S.overlays_pushed) {
        render_indiq_drag_pop();
        S.overlays_pushed = 0;
    }
    S.dragging = 0;
}

bool over_list(int x, int y) {
    const widget* list = S.list.live();
    return list && x >= list->x && x < list->x + list->w && y >= list->y && y < list->y + list->h;
}

// A step at most every `pace` milliseconds; the first one is always due.
bool step_due(int& started, uint32_t& last_ms, uint32_t pace) {
    const uint32_t now = plat_run_ms();
    // The unsigned difference stays right when the millisecond count wraps: from 0xFFFFFFF0 to
    // 0x10 it is 32. A refused step leaves last_ms alone, so calls that come faster than the pace
    // still get their step in time.
    if (started && now - last_ms < pace) return false;
    started = 1;
    last_ms = now;
    return true;
}

// One pace for both scroll buttons.
bool scroll_due() { return step_due(S.scrolled, S.last_scroll_ms, lib_cat_button_step_ms); }
// Keys have a timer of their own, so a scroll button just used does not hold them back.
bool key_step_due() { return step_due(S.stepped, S.last_key_ms, lib_cat_key_step_ms); }

// The close is needed first: lib_cat_open returns at once while the window is open, and the row
// height and visible rows would not be worked out again.
void rebuild() {
    lib_cat_close();
    lib_cat_show();
}

void close_cb(window_rec*) { lib_cat_close(); }

// The list's lines from scratch: a row per category (with labels) and disabled blanks to fill the visible
// rows; the number of lines.
int fill_lines(widget* list, bool labels) {
    int c[6] = {};
    itf_item_colours(lib_cat_window, lib_cat_item_list, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    font_metrics* font = nullptr;
    itf_item_font(lib_cat_window, lib_cat_item_list, &font);
    int alignment = 2;
    itf_item_alignment(lib_cat_window, lib_cat_item_list, &alignment);
    wid_free_lines(list);
    // With labels, 3 categories and 10 visible rows make 10 lines, the last 7 blank and disabled,
    // while 25 categories make 25 lines. Without labels only the visible rows are made.
    const int rows = labels ? std::max(lib_category_count, S.visible_rows) : S.visible_rows;
    for (int i = 0; i < rows; ++i) {
        const bool row = labels && valid(i);
        wid_add_line(list, row ? label_of(i) : " ", 0, i * S.row_height, list->w, S.row_height, font,
                     lib_cat_label_length, alignment, row ? 1 : 0, 0, 0, c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    return rows;
}

widget* button(int item, wid_callback press, wid_callback action) {
    widget* b = wid_create_for_item(lib_cat_window, item, WID_BUTTON, nullptr);
    if (!b) return nullptr;
    b->callbacks.press = press;
    b->callbacks.action = action;
    wid_show(b, 1);
    return b;
}

} // namespace

// ---- Opening and closing

int lib_cat_open() {
    if (lib_cat_is_open()) return 1;
    if (!itf_open_window(lib_cat_window, 1, itf_on_paint, nullptr, close_cb, lib_cat_grow, nullptr, itf_on_move,
                         lib_cat_reopen))
        return 0;
    itf_set_key_callback(lib_cat_window, lib_browser_key);
    widget* list = wid_create_for_item(lib_cat_window, lib_cat_item_list, WID_TEXT, nullptr);
    // Without the list the window is closed again and the opening fails; a missing bar only leaves
    // out the bar's setup.
    if (!list) {
        itf_close_window(lib_cat_window);
        return 0;
    }
    S.list.keep(list);
    font_metrics* font = nullptr;
    itf_item_font(lib_cat_window, lib_cat_item_list, &font);
    // The fallback of 16 keeps the height above zero for the division that follows. A list 200
    // high with rows of 16 shows 12 whole rows.
    S.row_height = font && font->line_height > 0 ? font->line_height : 16;
    S.visible_rows = list->h / S.row_height;
    // The press and the drag share one handler, which tells them apart by S.dragging.
    list->callbacks.press = lib_cat_on_drag;
    list->callbacks.action = lib_cat_on_drag;
    list->callbacks.double_click = lib_cat_rename;
    widget* bar = wid_create_for_item(lib_cat_window, lib_cat_item_bar, WID_VSLIDER, nullptr);
    if (bar) {
        wid_set_ranges(bar, 0, 1, 0, 1, 3);
        wid_set_values(bar, 1, 1, 3, 3);
        wid_show_thumb(bar, 1);
        wid_show(bar, 1);
        bar->callbacks.action = lib_cat_on_scroll;
    }
    S.bar.keep(bar);
    S.down.keep(button(lib_cat_item_down, nullptr, lib_cat_scroll_down));
    S.up.keep(button(lib_cat_item_up, nullptr, lib_cat_scroll_up));
    S.add.keep(button(lib_cat_item_add, lib_cat_add, nullptr));
    S.remove.keep(button(lib_cat_item_delete, lib_cat_delete, nullptr));
    fill_lines(list, false);
    for (widget* w : {S.bar.live(), S.down.live(), S.up.live()}) wid_enable(w, 0);
    wid_show(list, 1);
    // Opened by the browser's toggle, the list shows its rows at once, not blanks until the next refresh.
    lib_cat_refresh();
    select_row(lib_current_category);
    lib_browser_sync_cat_toggle();
    wid_redraw_window(itf_window_of(lib_cat_window));
    return 1;
}

void lib_cat_show() {
    if (!lib_cat_is_open() && !lib_cat_open()) return;
    lib_cat_refresh();
    select_row(lib_current_category);
}

void lib_cat_close() {
    // When the window has already gone, only the widget slots are left to free.
    if (!itf_window_of(lib_cat_window)) {
        free_widgets();
        return;
    }
    // The drag ends before the widgets go, because frame_flip needs the list to take the frame off
    // the screen.
    end_drag();
    if (lib_highlight_kind == lib_target_category) lib_drag_highlight(lib_target_none, -1);
    free_widgets();
    itf_close_window(lib_cat_window);
    lib_browser_sync_cat_toggle();
}

void lib_cat_on_close(window_rec*) { lib_cat_close(); }

int lib_cat_is_open() { return itf_window_of(lib_cat_window) && S.list.live() ? 1 : 0; }

widget* lib_cat_list_widget() { return lib_cat_is_open() ? S.list.live() : nullptr; }

// Takes a position in the same coordinates as the window's own. With the list at y 20, rows of 16
// and top row 5, a point 55 below the window's top gives (55 - 20) / 16 + 5 = 7. Points off the
// list and blank rows under the last category give -1.
int lib_cat_row_at(int x, int y) {
    const widget* list = lib_cat_list_widget();
    const window_rec* window = itf_window_of(lib_cat_window);
    if (!list || !window || S.row_height <= 0) return -1;
    const int64_t lx = int64_t(x) - window->x, ly = int64_t(y) - window->y;
    if (lx < list->x || lx >= int64_t(list->x) + list->w || ly < list->y || ly >= int64_t(list->y) + list->h) return -1;
    const int64_t row = (ly - list->y) / S.row_height + std::max(0, wid_list_top_index(list));
    return row < lib_category_count ? static_cast<int>(row) : -1;
}

void lib_cat_refresh() {
    widget* list = S.list.live();
    if (!lib_cat_is_open() || !list) return;
    // The lines are made anew, so the top row is remembered and put back as far as it still fits:
    // top 8 with 10 visible rows becomes 7 when only 17 rows remain.
    const int top = std::max(0, wid_list_top_index(list));
    const int rows = fill_lines(list, true);
    wid_list_set_top(list, std::min(top, std::max(0, rows - S.visible_rows)));
    // The bar and the scroll buttons work only when there are more categories than visible rows.
    const bool scrolls = lib_category_count > S.visible_rows;
    for (widget* w : {S.bar.live(), S.down.live(), S.up.live()}) wid_enable(w, scrolls ? 1 : 0);
    wid_paint(list);
}

// ---- Choosing

void lib_cat_select(int index) {
    if (!valid(index)) {
        // No category to show: an empty browser rather than a slot outside the table.
        lib_current_category = -1;
        lib_browser_show(0, nullptr, 0);
        return;
    }
    lib_current_category = index;
    lib_category& c = lib_categories[size_t(index)];
    lib_browser_show(c.entry_count, c.entries, 0);
    select_row(index);
}

void lib_cat_next() {
    if (lib_category_count <= 0 || !key_step_due()) return;
    // With 5 categories, 4 is followed by 0. The -1 of no category also leads to 0.
    lib_cat_select(lib_current_category + 1 >= lib_category_count ? 0 : lib_current_category + 1);
}

void lib_cat_prev() {
    if (lib_category_count <= 0 || !key_step_due()) return;
    // Both 0 and the -1 of no category lead to the last one.
    lib_cat_select(lib_current_category <= 0 ? lib_category_count - 1 : lib_current_category - 1);
}

void lib_cat_draw_row(int index, int highlighted) {
    widget* list = lib_cat_list_widget();
    if (!list || !valid(index)) return;
    int c[6] = {};
    const int item = highlighted ? lib_cat_item_highlight : lib_cat_item_list;
    if (!itf_item_colours(lib_cat_window, item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5])) return;
    // The overlays come off before the list is painted and go back on afterwards: a frame painted
    // over in between could not be removed by drawing it a second time.
    render_erase_overlays();
    wid_set_line_colours(list, index, c[0], c[1], c[2], c[3], c[4], c[5]);
    wid_paint(list);
    render_draw_overlays();
}

void lib_cat_autoscroll(int y) {
    widget* list = lib_cat_list_widget();
    const window_rec* window = itf_window_of(lib_cat_window);
    if (!list || !window) return;
    // The list wants a height inside the window; the difference is made in 64 bits and clamped so
    // that it fits an int.
    const int64_t cy = std::clamp<int64_t>(int64_t(y) - window->y, INT32_MIN, INT32_MAX);
    wid_list_autoscroll(list, S.bar.live(), static_cast<int>(cy), S.visible_rows, lib_category_count);
}

// ---- Dragging rows

void lib_cat_on_drag(widget* w, int x, int y, int line) {
    // The first call on another row selects it; on the current row it starts a drag, and the calls
    // after that move the frame. Here x and y count from the window's corner, unlike those of
    // lib_cat_row_at.
    widget* list = S.list.live();
    window_rec* window = itf_window_of(lib_cat_window);
    if (!list || w != list || !window) return;
    wid_set_hover_callback(lib_cat_drop);
    if (S.dragging) {
        // Leaving the rows takes the frame and the highlight off but keeps the drag alive; on
        // return the frame is drawn again even at the same point, because S.frame_drawn is then 0.
        if (!valid(line) || !over_list(x, y)) {
            frame_erase();
            lib_drag_highlight(lib_target_none, -1);
            return;
        }
        const int mx = x + window->x, my = y + window->y;
        if (mx != S.frame_x || my != S.frame_y || !S.frame_drawn) {
            frame_erase();
            S.frame_x = mx;
            S.frame_y = my;
            frame_draw();
            // The current category is the one being dragged, so its own row is not shown as a
            // target.
            if (line == lib_current_category) lib_drag_highlight(lib_target_none, -1);
            else lib_drag_highlight(lib_target_category, line);
            wid_list_autoscroll(list, S.bar.live(), y, S.visible_rows, lib_category_count);
        }
        return;
    }
    wid_capture = 1;
    if (!valid(line)) return;
    // The clock counts whole seconds: a row chosen in second 50 can be dragged from second 51 on.
    if (line == lib_current_category) {
        // A row chosen by this very click is not yet a row to drag.
        if (util_calendar_seconds() <= S.chosen_second) return;
        S.dragging = 1;
        wid_list_autoscroll_reset();
        // The overlay handlers are set only after a successful push, which end_drag pops by the
        // flag.
        if (render_indiq_drag_push()) {
            S.overlays_pushed = 1;
            drag_indicator_erase = lib_cat_overlay_erase;
            drag_indicator_draw = lib_cat_overlay_redraw;
        }
        return;
    }
    lib_drag_highlight(lib_target_none, -1);
    frame_clear();
    lib_cat_select(line);
    // Read after the category has been shown, so a slow display does not use up the wait and turn
    // a held click into a drag.
    S.chosen_second = util_calendar_seconds();
}

// Ends a plain click as well as a drag. The click, a drop off the list and a drop on the row's own
// place only select the current row again.
void lib_cat_drop(widget*, int x, int y, int) {
    // Must be read before end_drag clears it.
    const bool dragged = S.dragging != 0;
    lib_drag_highlight(lib_target_none, -1);
    end_drag();
    widget* list = S.list.live();
    if (!list || lib_category_count <= 0) return;
    const window_rec* window = itf_window_of(lib_cat_window);
    // Below the last category the target is the last one.
    int target = window && over_list(x, y)
                     ? (y - list->y) / std::max(1, S.row_height) + std::max(0, wid_list_top_index(list))
                     : -1;
    // In a table of 7 categories a drop on row 9 gets target 6.
    if (target >= lib_category_count) target = lib_category_count - 1;
    const int from = lib_current_category;
    if (!dragged || !over_list(x, y) || target < 0 || !valid(from) || target == from) {
        select_row(from);
        return;
    }
    // The slots between shift by one; each array still has one slot.
    const lib_category moved = lib_categories[size_t(from)];
    // Moving 4 to 1 pushes 1, 2 and 3 up to 2, 3 and 4; moving 1 to 4 pulls 2, 3 and 4 down to 1,
    // 2 and 3. The loops run away from the vacated slot, so no category is overwritten before it
    // was copied.
    if (target < from)
        for (int i = from; i > target; --i) lib_categories[size_t(i)] = lib_categories[size_t(i - 1)];
    else
        for (int i = from; i < target; ++i) lib_categories[size_t(i)] = lib_categories[size_t(i + 1)];
    lib_categories[size_t(target)] = moved;
    lib_changed = 1;
    lib_cat_refresh();
    // Until this call lib_current_category still names the old slot; selecting the target makes it
    // follow the moved category.
    lib_cat_select(target);
}

void lib_cat_overlay_erase() { frame_erase(); }
void lib_cat_overlay_redraw() { frame_draw(); }

// ---- Adding, deleting and renaming

void lib_cat_add(widget*, int, int, int) {
    win_clear_button();
    if (lib_category_count >= lib_categories_max) return;
    // Read once, because the scan, the label and the rename below must agree even if the key is
    // let go meanwhile.
    const bool ctrl = win_ctrl_down() != 0;
    const int index = lib_category_count;
    lib_category& slot = lib_categories[size_t(index)];
    // The slot may hold what a deleted category left: the new one starts empty.
    mem_free(slot.entries);
    slot = lib_category{};
    if (ctrl) lib_scan_folder();
    // The label columns all share this one string; a rename later replaces only the pointer of the
    // interface's language.
    const char* label = lib_strdup(msg_text(ctrl ? lib_cat_label_unlisted : lib_cat_label_new));
    for (const char*& l : slot.labels) l = label;
    if (lib_column_count < 1) lib_column_count = 1;
    // Raised after the slot is filled, since valid() opens each index below the count to the other
    // methods.
    ++lib_category_count;
    lib_changed = 1;
    lib_cat_refresh();
    lib_cat_select(index);
    // Only a plain new category asks for its name at once; the one made with Ctrl keeps its given
    // label.
    if (!ctrl) lib_cat_rename(S.list.live(), 0, 0, index);
}

void lib_cat_delete(widget* w, int, int, int) {
    win_clear_button();
    const int index = lib_current_category;
    // A category that still has entries is not deleted; the user only gets a message.
    if (valid(index) && lib_categories[size_t(index)].entry_count > 0) {
        status_show_message_timed(lib_cat_warning_not_empty);
    } else if (valid(index)) {
        mem_free(lib_categories[size_t(index)].entries);
        // Deleting 2 of 5 moves 3 and 4 down to 2 and 3, which leaves slot 4 to be emptied.
        for (int i = index; i + 1 < lib_category_count; ++i) lib_categories[size_t(i)] = lib_categories[size_t(i + 1)];
        // The vacated last slot must not share the moved category's array.
        lib_categories[size_t(lib_category_count - 1)] = lib_category{};
        --lib_category_count;
        lib_changed = 1;
        lib_cat_refresh();
        // The same index now holds the next category; after deleting the last one the new last is
        // taken. When none is left this gives -1, which lib_cat_select treats as no category.
        lib_cat_select(index < lib_category_count ? index : lib_category_count - 1);
    }
    if (!wid_live(w)) return;
    const int before = wid_callbacks_enabled;
    wid_callbacks_enabled = 0;
    wid_release(w);
    wid_callbacks_enabled = before;
}

void lib_cat_rename(widget*, int, int, int) {
    // A box closed without an answer (the interface read again) leaves no rename pending.
    if (S.renaming && !box_state.open) lib_cat_rename_answer(0, nullptr);
    if (!valid(lib_current_category) || S.renaming) return;
    status_show_message(lib_cat_help_rename);
    const char* label = lib_categories[size_t(lib_current_category)].labels[lib_language];
    // Set before the box is asked for, as a box that does not open is answered like Cancel, and
    // that answer clears the flag and shows the browser again.
    S.renaming = 1;
    lib_browser.shown = 0;
    // Layout 0: Cancel answers 0 and OK 1; Enter confirms and Escape refuses.
    if (!box_ask(label ? label : "", lib_cat_question_rename, 0, 1, 0, lib_cat_rename_answer, lib_cat_label_length, 0))
        lib_cat_rename_answer(0, nullptr);
}

void lib_cat_rename_answer(int button, const char* text) {
    // Each way out of the rename comes here. Only button 1 with a text changes the label; the
    // status line and the windows are put back in either case.
    S.renaming = 0;
    if (button == 1 && text && valid(lib_current_category)) {
        // The former string must not be freed here, because the other columns of a category made
        // by lib_cat_add may still point to it.
        lib_categories[size_t(lib_current_category)].labels[lib_language] = lib_strdup(text);
        lib_changed = 1;
        lib_cat_refresh();
        select_row(lib_current_category);
    }
    status_show_default();
    // The browser may have closed meanwhile: only a window still there is shown again.
    if (itf_window_of(lib_browser_window)) lib_browser.shown = 1;
    if (window_rec* w = itf_window_of(lib_cat_window)) win_bring_to_top(w);
}

// ---- Scrolling and resizing

void lib_cat_on_scroll(widget* w, int, int, int) {
    widget* list = S.list.live();
    if (!list || !wid_live(w)) return;
    const double x = wid_y_value(w);
    // The bar's value is 1 at the top and 0 at the bottom. With 25 categories and 10 visible rows
    // the span is 16: value 1 gives row 0, 0.5 gives row 8, and 0 gives 16, limited to 15.
    const int64_t span = int64_t(lib_category_count) - S.visible_rows + 1;
    int64_t first = double_to_i64((1.0 - x) * double(span));
    first = std::min<int64_t>(first, int64_t(lib_category_count) - S.visible_rows);
    // With fewer categories than visible rows the result is negative and the list stays where it
    // is.
    if (first >= 0) wid_list_set_top(list, static_cast<int>(first));
}

void lib_cat_scroll_down(widget*, int, int, int) {
    widget* list = S.list.live();
    if (!list) return;
    const int top = std::max(0, wid_list_top_index(list));
    // The end of the list is tested before scroll_due, so a press that cannot scroll does not
    // restart the pace.
    if (top + S.visible_rows >= lib_category_count || !scroll_due()) return;
    wid_list_scroll_to(list, S.bar.live(), top + 1, 3);
}

void lib_cat_scroll_up(widget*, int, int, int) {
    widget* list = S.list.live();
    if (!list) return;
    const int top = wid_list_top_index(list);
    if (top <= 0 || !scroll_due()) return;
    wid_list_scroll_to(list, S.bar.live(), top - 1, 3);
}

void lib_cat_grow(window_rec* window) {
    if (!window || window != itf_window_of(lib_cat_window)) return;
    int width = 0, start = 0;
    win_get_size(window, &width, &start);
    const int height = win_grow_height(window, lib_cat_min_height, lib_cat_max_height);
    // A negative height or an unchanged one leaves the window as it is and spares the rebuild.
    if (height < 0 || height == start) return;
    // The size is set before the rebuild, and the width is passed on unchanged, so only the height
    // follows the user.
    itf_set_window_size(lib_cat_window, width, height);
    rebuild();
}

void lib_cat_reopen(int) { rebuild(); }
