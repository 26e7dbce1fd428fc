// Widgets made from the items of interface windows: a panel names a window number and an item number, and
// the widget takes the item's place and size, the text, colours, font and alignment of its text style, the
// three pictures of its widget style and the bevel and fill of its frame style. Slider groups (a slider with
// its label and value text) are built on the same items. Widgets are made enabled and hidden; a missing
// window or item, or an item of no size, gives no widget.
#pragma once

#include <cstdint>

#include "ui/widget.h"

// The window of window_no must be open.
widget* wid_create_for_item(int window_no, int item, int32_t kind, const char* text);
// The item of window_no, made in the open window target_no; with forced set, x and y replace the item's
// position, each unless it is wid_keep_coordinate.
widget* wid_create_for_item_at(int target_no, int window_no, int forced, int x, int y, int item, int32_t kind,
                               const char* text);
constexpr int wid_keep_coordinate = -9999;

// The pictures of the item's widget style, fading towards the window's background while disabled.
void wid_apply_widget_style(int window_no, int item, widget* w);
// The same by the style's index, fading towards `background`.
void wid_apply_style_pictures(int style, int background, widget* w);
// The frame colours and fill of the item's frame style, when it has one.
void wid_apply_frame_style(int window_no, int item, widget* w);
// The six colours of the item's text style for line n; 0 when the item has no text style.
int wid_apply_text_style(int window_no, int item, widget* w, int n);
// A line at the item's place (relative to w) in its size and text style, with text or else the item's
// message (an empty line when there is neither); 0 when the item is missing.
int wid_add_text_line(int window_no, widget* w, int item, const char* text, int max_length, int enabled, int numeric,
                      int editable);
// Horizontal when the item is less tall than wide; 8 steps, stepped drags, a positive inset as track margin.
widget* wid_create_slider_for_item(int window_no, int item);
// A list's scroll bar at the item: a slider dragged smoothly over 0..1 (value 1, one third shown) with its
// thumb, calling `action`, shown.
widget* wid_create_list_bar(int window_no, int item, wid_callback action);

// How a push button is made on its item.
struct wid_button_options {
    const char* text = nullptr;  // null takes the item's message
    wid_callback press = nullptr;
    wid_callback release = nullptr;
    wid_callback action = nullptr;
    int transparent_text = 1;  // the text drawn over the pictures, not on its own background
    int enabled = 1;
};
// A push button at the item, with press feedback, shown.
widget* wid_create_button_for_item(int window_no, int item, const wid_button_options& options);

struct slider_group {
    widget* slider;
    widget* label;       // a WID_TEXT
    widget* value_text;  // a WID_TEXT
};

// Items below 0 are left out; label_text null takes the item's message. The slider calls callback when moved.
slider_group* wid_make_slider_group(int window_no, int slider_item, int label_item, int value_item,
                                    const char* label_text, double min, double max, double value,
                                    wid_callback callback);
void wid_free_slider_group(slider_group** g);
void wid_enable_slider_group(slider_group* g, int on);
void wid_set_slider_group_text(slider_group* g, const char* text);
void wid_set_slider_group_value(slider_group* g, double value, int notify);
void wid_set_slider_group(slider_group* g, double min, double max, double value, int notify);
void wid_set_slider_group_range(slider_group* g, double min, double max, int notify);
