/*
 * Adds a strip below a window's own items and keeps a single button in it, borrowing looks, text
 * and position from a template window. The order matters: the reserve step must run before the
 * window opens, and the create step refuses to work without the strip_added flag that it leaves or
 * without an open window. One widget reference is shared by create, restyle, remove and the
 * getter, so a second create does nothing until the first button is gone.
 */
#include "materials/map_button.h"

#include <algorithm>

#include "materials/map_panel.h"
#include "materials/map_place.h"
#include "materials/property_tree.h"
#include "materials/selection.h"
#include "ui/itf_windows.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_items.h"

namespace {

constexpr int template_window = 199;
constexpr int item_button = 7500, item_button_maps = 7501, item_text = 7502, item_frame = 7503;
constexpr unsigned strip_added = 1;

wid_ref button;
int strip_height = -1;

// A negative height from the item means that it has none of its own, so the widget style's size is
// used. A missing item counts as 0.
int item_height(int item) {
    int w = 0, h = 0;
    if (!itf_item_size(template_window, item, &w, &h)) return 0;
    if (h < 0) {
        int style = -1;
        if (itf_item_widget_style(template_window, item, &style) && style >= 0) itf_widget_style_size(style, &w, &h);
    }
    return std::max(h, 0);
}

} // namespace

int map_button_strip_height() {
    // Measured on the first call and kept; the result is at least 8, so -1 can mark "not measured
    // yet".
    if (strip_height < 0) strip_height = std::max(item_height(item_button), item_height(item_text)) + 8;
    return strip_height;
}

void map_button_reserve(int window) {
    int fw = 0, fh = 0;
    if (!itf_file_size(window, &fw, &fh)) return;
    const int strip = map_button_strip_height();
    itf_set_window_size(window, fw, fh + strip);
    if (itf_window_has_flags(window, strip_added)) return;
    int style = -1;
    if (itf_item_frame_style(template_window, item_frame, &style) && style >= 0)
        itf_window_add_frame(window, style, 2, fh + 2, fw - 4, strip - 4);
    int message = -1, text_style = -1;
    if (itf_item_message(template_window, item_text, &message) && message >= 0 &&
        itf_item_text_style(template_window, item_text, &text_style)) {
        int x = 0, y = 0, w = 0, h = 0;
        itf_item_position(template_window, item_text, &x, &y);
        itf_item_size(template_window, item_text, &w, &h);
        // The text is centred in the strip: with fh 300, strip 30 and h 20 it starts at 305.
        itf_window_add_text(window, message, x, fh + (strip - h) / 2, w, h, text_style);
    }
    itf_set_window_flags(window, strip_added, 1);
}

void map_button_create(int window) {
    if (button.get() || !itf_window_has_flags(window, strip_added) || !itf_window_of(window)) return;
    int fw = 0, fh = 0, x = 0, y = 0;
    if (!itf_file_size(window, &fw, &fh) || !itf_item_position(template_window, item_button, &x, &y)) return;
    widget* b = wid_create_for_item_at(window, template_window, 1, x, fh + 4, item_button, WID_BUTTON, nullptr);
    if (!b) return;
    wid_set_transparent_text(b, 1);
    wid_set_press_feedback(b, 1);
    b->callbacks.release = map_button_on_release;
    wid_show(b, 1);
    button.set(b);
}

void map_button_restyle() {
    widget* b = button.get();
    if (!b) return;
    int maps = 0;
    if (cur_material && cur_tree) ptree_collect(nullptr, nullptr, &maps, nullptr);
    wid_apply_widget_style(template_window, maps > 0 ? item_button_maps : item_button, b);
    wid_paint(b);
}

void map_button_remove() { map_destroy_ref(button); }

void map_button_on_release(widget* w, int, int, int) {
    if (!w || map_place.open) return;
    map_panel_open();
}

widget* map_button_widget() { return button.get(); }
