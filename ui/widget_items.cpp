/*
 * Builds widgets from interface items by looking up an item's place and styles and passing them to
 * the general widget calls. create_at is the shared path for both creators: it makes the widget,
 * adds its text, then applies the pictures and the frame. Sliders take a path of their own without
 * text, and list bars and slider groups are built on top of it. Lookups may fail at each stage; a
 * missing place ends the creation, while a missing style leaves that part of the widget as it was.
 */
#include "ui/widget_items.h"

#include <cstdint>

#include "core/memory.h"
#include "core/messages.h"
#include "images/pixel.h"
#include "ui/itf_windows.h"
#include "ui/platform/text.h"
#include "ui/widget_lines.h"

namespace {

// The style starts at -1; the style functions below take an index under 0 as no style.
struct item_place {
    int x = 0, y = 0, w = 0, h = 0;
    int style = -1;
};

// The item's place and widget style; false when the item is missing or has no size.
bool place_of(int window_no, int item, item_place& out) {
    // The lookups stop at the first failure, so `out` may be half filled when this returns false;
    // callers use it only after true.
    if (!itf_item_position(window_no, item, &out.x, &out.y) || !itf_item_size(window_no, item, &out.w, &out.h) ||
        !itf_item_widget_style(window_no, item, &out.style))
        return false;
    return out.w > 0 && out.h > 0;
}

// The named image's rows as the widget draws them: pixel32 holds 0x00RRGGBB in memory order.
const uint32_t* as_values(const pixel32* p) { return reinterpret_cast<const uint32_t*>(p); }

// The item is looked up in window_no while the widget is made in `window`, which may be another
// one. Returns null before anything is made when the window or the item's place is missing.
widget* create_at(window_rec* window, int window_no, int item, int forced, int fx, int fy, int32_t kind,
                  const char* text) {
    if (!window) return nullptr;
    item_place at;
    if (!place_of(window_no, item, at)) return nullptr;
    // Each axis is replaced on its own: fx 40 with fy at wid_keep_coordinate moves the widget to x
    // 40 and leaves the item's y.
    if (forced) {
        if (fx != wid_keep_coordinate) at.x = fx;
        if (fy != wid_keep_coordinate) at.y = fy;
    }
    widget* w = wid_create(kind, window, at.x, at.y, at.w, at.h);
    if (!w) return nullptr;
    wid_enable(w, 1);
    int inset = 0;
    itf_widget_style_inset(at.style, &inset);
    // The sign of the inset picks its effect. On an item 200 wide, an inset of 10 starts the text
    // at 10 with width 200, and one of -10 starts it at 0 with width 190.
    const int offset = inset > 0 ? inset : 0;
    const int width = inset > 0 ? at.w : int(int64_t(at.w) + inset);
    int message = -1;
    // The caller's text wins, even an empty one; the item's message is looked up only for null.
    if (!text && itf_item_message(window_no, item, &message)) text = msg_text(message);
    int colours[6] = {};
    font_metrics* font = nullptr;
    int alignment = 0;
    // The text is added only when colours, font and alignment are all found; otherwise the widget
    // is still returned, without a line.
    if (text && itf_item_colours(window_no, item, &colours[0], &colours[1], &colours[2], &colours[3], &colours[4],
                                 &colours[5]) &&
        itf_item_font(window_no, item, &font) && itf_item_alignment(window_no, item, &alignment))
        wid_add_text(w, text, offset, 0, width, at.h, font, alignment, colours[0], colours[1], colours[2], colours[3],
                     colours[4], colours[5]);
    wid_apply_widget_style(window_no, item, w);
    wid_apply_frame_style(window_no, item, w);
    return w;
}

} // namespace

widget* wid_create_for_item(int window_no, int item, int32_t kind, const char* text) {
    return create_at(itf_window_of(window_no), window_no, item, 0, 0, 0, kind, text);
}

widget* wid_create_for_item_at(int target_no, int window_no, int forced, int x, int y, int item, int32_t kind,
                               const char* text) {
    return create_at(itf_window_of(target_no), window_no, item, forced, x, y, kind, text);
}

void wid_apply_widget_style(int window_no, int item, widget* w) {
    int style = -1;
    if (!wid_live(w) || !itf_item_widget_style(window_no, item, &style) || style < 0) return;
    wid_apply_style_pictures(style, itf_background(window_no), w);
}

void wid_apply_style_pictures(int style, int background, widget* w) {
    if (!wid_live(w) || style < 0) return;
    for (int slot : {2, 1, 3}) {
        pixel32* pixels = nullptr;
        int width = 0, height = 0;
        // A slot for which the style has no pixels is skipped and keeps what the widget had there.
        if (!itf_widget_style_pixels(style, slot, &pixels, &width, &height)) continue;
        // The rows run on below the cut: only the height shrinks.
        if (slot == 2 && w->kind == WID_VSLIDER && height > w->h) height = w->h;
        wid_set_picture(w, as_values(pixels), width, height, slot);
        wid_set_picture_fade(w, background, slot);
        wid_set_picture_swap(w, itf_widget_style_swap_colour(style, slot), -1, slot, 3);
        if (slot == 3) wid_set_picture_transparent(w, itf_widget_style_transparent(style, slot), slot);
    }
}

void wid_apply_frame_style(int window_no, int item, widget* w) {
    int index = -1;
    if (!wid_live(w) || !itf_item_frame_style(window_no, item, &index)) return;
    const frame_style* f = itf_frame_style_at(index);
    // Without a frame style the widget's frame and fill stay unchanged.
    if (!f) return;
    wid_set_frame(w, f->colours[0], f->colours[1], f->colours[2], f->colours[3], f->colours[4], f->colours[5]);
    wid_set_fill_colour(w, f->fill);
}

// The result tells whether the item has colours, not whether line n exists: wid_set_line_colours
// ignores a missing line and this still returns 1.
int wid_apply_text_style(int window_no, int item, widget* w, int n) {
    int c[6] = {};
    if (!itf_item_colours(window_no, item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5])) return 0;
    wid_set_line_colours(w, n, c[0], c[1], c[2], c[3], c[4], c[5]);
    return 1;
}

// Unlike create_at, this adds the line even when parts of the text style are missing; the colours
// and alignment then keep their start value 0 and the font stays null.
int wid_add_text_line(int window_no, widget* w, int item, const char* text, int max_length, int enabled, int numeric,
                      int editable) {
    int x = 0, y = 0, lw = 0, lh = 0;
    if (!wid_live(w) || !itf_item_position(window_no, item, &x, &y) || !itf_item_size(window_no, item, &lw, &lh))
        return 0;
    int message = -1;
    if (!text && itf_item_message(window_no, item, &message)) text = msg_text(message);
    int c[6] = {};
    itf_item_colours(window_no, item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    font_metrics* font = nullptr;
    itf_item_font(window_no, item, &font);
    int alignment = 0;
    itf_item_alignment(window_no, item, &alignment);
    // Item places and widget places share one origin, while a line's place counts from its widget:
    // an item at x 120 in a widget at x 100 gives 20. The 64-bit difference is cut to the 32-bit
    // range instead of overflowing.
    const auto relative = [](int v, int origin) {
        const int64_t d = int64_t(v) - origin;
        return int32_t(d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : d);
    };
    wid_add_line(w, text ? text : "", relative(x, w->x), relative(y, w->y), lw, lh, font, max_length, alignment,
                 enabled, numeric, editable, c[0], c[1], c[2], c[3], c[4], c[5]);
    return 1;
}

widget* wid_create_slider_for_item(int window_no, int item) {
    window_rec* window = itf_window_of(window_no);
    item_place at;
    if (!window || !place_of(window_no, item, at)) return nullptr;
    // A square item gives a vertical slider, since the height has to be less than the width for a
    // horizontal one.
    widget* w = wid_create(at.h < at.w ? WID_HSLIDER : WID_VSLIDER, window, at.x, at.y, at.w, at.h);
    if (!w) return nullptr;
    wid_enable(w, 1);
    wid_apply_widget_style(window_no, item, w);
    wid_apply_frame_style(window_no, item, w);
    // An inset of 0 or below sizes texts; only a positive one keeps the ends of the track free.
    int inset = 0;
    // wid_track_axis takes the margin off both ends, so an inset of 4 shortens the usable track by
    // 8.
    if (itf_widget_style_inset(at.style, &inset) && inset > 0) wid_set_track_margin(w, inset);
    wid_set_step_count(w, 8);
    wid_set_stepped_drag(w, 1);
    return w;
}

// Starts from the plain slider and undoes its stepping, so that the thumb follows the pointer
// smoothly. A value of 1 stands for the top of the list, as in wid_list_scroll_to.
widget* wid_create_list_bar(int window_no, int item, wid_callback action) {
    widget* b = wid_create_slider_for_item(window_no, item);
    if (!b) return nullptr;
    wid_set_step_count(b, -1);
    wid_set_stepped_drag(b, 0);
    // Both ranges are set because the item's shape decides which one a drag uses: x for a
    // horizontal bar, y for a vertical one.
    wid_set_x_range_value(b, 0, 1, 1, 3);
    wid_set_y_range_value(b, 0, 1, 1, 3);
    wid_show_thumb(b, 1);
    // Set after the ranges, so that giving the bar its start value cannot call `action`.
    b->callbacks.action = action;
    wid_show(b, 1);
    return b;
}

widget* wid_create_button_for_item(int window_no, int item, const wid_button_options& options) {
    widget* b = wid_create_for_item(window_no, item, WID_BUTTON, options.text);
    if (!b) return nullptr;
    wid_set_transparent_text(b, options.transparent_text);
    b->callbacks.press = options.press;
    b->callbacks.release = options.release;
    b->callbacks.action = options.action;
    // The creator has already enabled the button; this lets the options turn it off again before
    // it is shown.
    wid_enable(b, options.enabled);
    wid_show(b, 1);
    return b;
}

// The caller owns the group and gives it back through wid_free_slider_group. A member stays null
// when its item number is below 0 or its widget could not be made.
slider_group* wid_make_slider_group(int window_no, int slider_item, int label_item, int value_item,
                                    const char* label_text, double min, double max, double value,
                                    wid_callback callback) {
    auto* g = static_cast<slider_group*>(mem_alloc(sizeof(slider_group)));
    *g = slider_group{nullptr, nullptr, nullptr};
    if (slider_item >= 0 && (g->slider = wid_create_slider_for_item(window_no, slider_item))) {
        // The slider may be horizontal or vertical, so both ranges get the same limits and value.
        // The callback is attached afterwards and does not hear of the start value.
        wid_set_x_range_value(g->slider, min, max, value, 3);
        wid_set_y_range_value(g->slider, min, max, value, 3);
        wid_show_thumb(g->slider, 1);
        g->slider->callbacks.action = callback;
        wid_show(g->slider, 1);
    }
    const auto text_widget = [&](int item, const char* text) -> widget* {
        if (item < 0) return nullptr;
        widget* w = wid_create_for_item(window_no, item, WID_TEXT, text);
        wid_enable_line(w, 0, 1);
        wid_show(w, 1);
        return w;
    };
    g->label = text_widget(label_item, label_text);
    g->value_text = text_widget(value_item, "");
    return g;
}

void wid_free_slider_group(slider_group** g) {
    if (!g || !*g) return;
    // The widgets go first, because wid_destroy is given the addresses of pointers that lie inside
    // the group's own memory.
    wid_destroy(&(*g)->slider);
    wid_destroy(&(*g)->label);
    wid_destroy(&(*g)->value_text);
    mem_free(*g);
    *g = nullptr;
}

void wid_enable_slider_group(slider_group* g, int on) {
    if (!g) return;
    for (widget* w : {g->slider, g->label, g->value_text}) wid_enable(w, on);
    // A line has an enabled flag of its own beside the widget's, and pointer selection looks at
    // it, so both are switched together.
    wid_enable_line(g->label, 0, on);
    wid_enable_line(g->value_text, 0, on);
}

void wid_set_slider_group_text(slider_group* g, const char* text) {
    // Mode 3 keeps text_changed from being called. A null text leaves the line as it is.
    if (g) wid_set_line_text(g->value_text, 0, text, 3);
}

void wid_set_slider_group_value(slider_group* g, double value, int notify) {
    // The value goes in for both axes, so the slider's direction does not matter here.
    if (g) wid_set_values(g->slider, value, value, 1, notify);
}

void wid_set_slider_group(slider_group* g, double min, double max, double value, int notify) {
    if (!g) return;
    wid_set_x_range_value(g->slider, min, max, value, notify);
    wid_set_y_range_value(g->slider, min, max, value, notify);
}

void wid_set_slider_group_range(slider_group* g, double min, double max, int notify) {
    if (!g) return;
    wid_set_x_range(g->slider, min, max, notify);
    wid_set_y_range(g->slider, min, max, notify);
}
