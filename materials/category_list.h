// The category list (window 5) beside the library browser: the library's categories by their labels in
// the interface language. Choosing a row shows that category in the browser; the list adds, deletes,
// renames and reorders categories, and takes browser entries dropped on a row. Every call is harmless
// while the window is closed.
#pragma once

#include <cstdint>

#include "core/messages.h"

struct widget;
struct window_rec;

constexpr int lib_cat_window = 5;

// Items of window 5.
constexpr int lib_cat_item_list = 10;      // its text style is a plain row's
constexpr int lib_cat_item_highlight = 11; // the text style of the row under a drag
constexpr int lib_cat_item_bar = 12;
constexpr int lib_cat_item_down = 13;
constexpr int lib_cat_item_up = 14;
constexpr int lib_cat_item_add = 80;
constexpr int lib_cat_item_delete = 81;

// Messages.
constexpr int lib_cat_label_new = 90;        // a new category's label
constexpr int lib_cat_label_unlisted = 97;   // the same, filled with the folder's unlisted shaders
constexpr int lib_cat_help_rename = 21;
constexpr int lib_cat_question_rename = 113;
constexpr int lib_cat_warning_not_empty = 16;

// Paces and sizes.
constexpr uint32_t lib_cat_key_step_ms = 251;   // the arrows step categories no faster
constexpr uint32_t lib_cat_button_step_ms = 126;
constexpr int lib_cat_min_height = 97;
constexpr int lib_cat_max_height = 500;
constexpr int lib_cat_label_length = 32;

struct lib_cat_state_rec {
    widget_slot list, bar, down, up, add, remove;
    int visible_rows = 0;
    int row_height = 16;
    uint32_t last_scroll_ms = 0;
    int scrolled = 0;           // a scroll step has happened (its time counts)
    uint32_t last_key_ms = 0;
    int stepped = 0;            // a keyboard step has happened
    int64_t chosen_second = -1; // the calendar second at which the current row was last chosen by a press
    int dragging = 0;
    int frame_x = -1, frame_y = -1; // the XOR frame's centre in main-window coordinates; -1 none
    int frame_drawn = 0;
    int overlays_pushed = 0;
    int renaming = 0;           // the rename box is open
};
extern lib_cat_state_rec lib_cat_state;

// 1 when window 5 is open with its items, 0 when it could not be opened.
int lib_cat_open();
// Opens the window when it is closed, refreshes it and selects and reveals the current row.
void lib_cat_show();
// Destroys the items, closes window 5 and releases the browser's toggle; the window's close box does the
// same.
void lib_cat_close();
void lib_cat_on_close(window_rec* window);
int lib_cat_is_open();
// One enabled row per category, blank disabled rows below; the scroll bar and buttons only when the
// categories do not fit.
void lib_cat_refresh();
// Makes the category current and shows its entries from the first; an index outside the categories leaves
// none current and an empty browser.
void lib_cat_select(int index);
// The category after (before) the current one, round the ends; no faster than one step per 251 ms.
void lib_cat_next();
void lib_cat_prev();
void lib_cat_draw_row(int index, int highlighted);
// While something is dragged over the list, with the pointer's y in main-window coordinates.
void lib_cat_autoscroll(int y);
// The list widget, null while window 5 is closed.
widget* lib_cat_list_widget();
// The category row under a main-window point, whatever window is active (a drag from the browser keeps
// the browser active); -1 when the point is over no category.
int lib_cat_row_at(int x, int y);

// The list's press and action callback, and the release hook that ends a press.
void lib_cat_on_drag(widget* w, int x, int y, int line);
void lib_cat_drop(widget* w, int x, int y, int line);
void lib_cat_overlay_erase();
void lib_cat_overlay_redraw();
// Items 80 and 81.
void lib_cat_add(widget* w, int x, int y, int line);
void lib_cat_delete(widget* w, int x, int y, int line);
// Double-click on a row: the text box with the current category's label; the answer's callback.
void lib_cat_rename(widget* w, int x, int y, int line);
void lib_cat_rename_answer(int button, const char* text);
// The scroll bar and its buttons.
void lib_cat_on_scroll(widget* w, int x, int y, int line);
void lib_cat_scroll_down(widget* w, int x, int y, int line);
void lib_cat_scroll_up(widget* w, int x, int y, int line);
// The grow corner: only the height follows the pointer (97 to 500); the window is built again at release.
void lib_cat_grow(window_rec* window);
void lib_cat_reopen(int number);
