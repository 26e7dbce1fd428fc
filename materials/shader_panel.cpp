/*
 * Shows a shader graph as a window of controls and takes that window down again. ctl_panel_open
 * chooses the window, fits the template window to the graph when that is used, opens it and lets
 * ctl_build_controls make the widgets for each node by its type. Every widget keeps its node in
 * client_data and the node keeps its widgets in control, so callbacks find the node and
 * destroy_widgets finds the widgets. The builders read the panel's graph, window number and window
 * record from globals, which must therefore be set first.
 */
#include "materials/shader_panel.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/thumb_cache.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "images/named_images.h"
#include "installer/pick_page.h"
#include "materials/control_paint.h"
#include "materials/map_button.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "render/render_keys.h"
#include "shading/graph.h"
#include "shading/texture.h"
#include "ui/colour_picker.h"
#include "ui/compass.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_items.h"
#include "ui/widget_text.h"

graph* ctl_panel_graph = nullptr;
int ctl_panel_window = 0;
window_rec* ctl_panel_wrec = nullptr;
graph_node* ctl_first_swatch = nullptr;
int ctl_frame_width = 0, ctl_frame_height = 0;

namespace {

constexpr int template_window = 199;
constexpr int item_vslider = 1, item_hslider = 2, item_swatch = 3, item_text = 4, item_diode = 5, item_button = 6,
              item_compass = 7, item_curve = 8, item_check = 9, item_angle = 10;
constexpr int label_message = 200;

// Type 7 gives window 107. The sum is made in 64 bits, so it cannot overflow before it is limited.
int window_for(const graph* g) {
    // The type comes from a shader file: a number near the int limit saturates.
    return g->shader_type == 9999 ? template_window : static_cast<int>(std::min<int64_t>(100 + int64_t{g->shader_type}, INT_MAX));
}

// The graph's picture last added to the template window's background.
simage* shown_background = nullptr;

// Each dimension is settled by itself: the frame size when it is set, else the screen's, and 1024
// or 768 when neither is positive.
void frame_size(int& w, int& h) {
    w = ctl_frame_width > 0 ? ctl_frame_width : draw_port.screen_width;
    h = ctl_frame_height > 0 ? ctl_frame_height : draw_port.screen_height;
    if (w < 1) w = 1024;
    if (h < 1) h = 768;
}

void destroy_widgets(graph* g) {
    if (!g) return;
    for (graph_node* n = g->nodes; n; n = n->next)
        for (widget*& c : n->control) {
            // A widget may be gone already, so only live ones are destroyed. The pointer is
            // cleared either way, which makes a second call on the same graph harmless.
            if (wid_live(c)) wid_destroy(&c);
            c = nullptr;
        }
}

// The window of a graph without type takes the graph's rectangle, kept within the frame: every window has
// a pixel buffer, and the rectangle comes from a file.
void place_template_window(graph* g) {
    int fw = 0, fh = 0;
    frame_size(fw, fh);
    const auto& r = g->window_rect;
    // The mapping button's strip goes below the rectangle, within the frame too.
    const int w = std::clamp(r[2], 1, fw), h = std::clamp(r[3], 1, std::max(1, fh - map_button_strip_height()));
    // The position is limited after the size, so fw - w cannot be negative. In a frame 1024 wide,
    // a rectangle at x 900 with width 300 moves to 724.
    const int x = std::clamp(r[0], 0, fw - w), y = std::clamp(r[1], 0, std::max(0, fh - h - map_button_strip_height()));
    itf_set_window_position(template_window, x, y);
    itf_set_window_size(template_window, w, h);
    itf_set_file_size(template_window, w, h);
    // The definition outlives the panel: the picture of the graph shown before must not stay behind
    // the next one, nor count in its size.
    if (window_def* d = itf_find_def(template_window); d && shown_background) {
        // The pictures that stay are moved down over the removed one in their old order, and the
        // count is cut to match.
        int kept = 0;
        for (int i = 0; i < d->picture_count; ++i)
            if (d->pictures[size_t(i)].picture != shown_background) d->pictures[size_t(kept++)] = d->pictures[size_t(i)];
        d->picture_count = kept;
    }
    // Set even when the graph has no picture, so the next opening does not look for one removed
    // before.
    shown_background = g->picture;
    if (g->picture) itf_window_add_picture(template_window, g->picture->name, 1);
}

bool fits(const graph_node* n, int ww, int wh) {
    const auto& r = n->rect;
    // A node at x 600 with width 100 does not fit a window 640 wide and gets no widget. The sums
    // are 64-bit because the numbers come from a file. A width or height of zero passes here.
    return r[0] >= 0 && r[1] >= 0 && r[2] >= 0 && r[3] >= 0 && int64_t{r[0]} + r[2] <= ww && int64_t{r[1]} + r[3] <= wh;
}

// A widget of the template item at the node's place, in the panel window; the item's size.
widget* from_item(graph_node* n, int item, int32_t kind, int x, int y) {
    widget* w = wid_create_for_item_at(ctl_panel_window, template_window, 1, x, y, item, kind, nullptr);
    if (w) w->client_data = n;
    return w;
}

bool style_picture_size(int item, int slot, int& w, int& h) {
    int style = -1;
    pixel32* px = nullptr;
    // The size counts only when the item has a style and the slot holds pixels with a positive
    // width and height.
    return itf_item_widget_style(template_window, item, &style) && style >= 0 &&
           itf_widget_style_pixels(style, slot, &px, &w, &h) && px && w > 0 && h > 0;
}

// A picture of the shader, "%s%d.tga" from the file name's stem in the shaders folder, registered once
// under that name; null when there is none or no format reads it.
simage* shader_picture(const graph* g, int number) {
    if (number < 0) return nullptr;
    // The folder and the last four characters are dropped: "shaders/wood.ext" with number 2 gives
    // "wood2.tga". A name of four characters or fewer has no stem and so no picture.
    std::string stem = g->file_name;
    const size_t slash = stem.find_last_of("/\\");
    if (slash != std::string::npos) stem = stem.substr(slash + 1);
    if (stem.size() <= 4) return nullptr;
    stem.resize(stem.size() - 4);
    char name[64];
    std::snprintf(name, sizeof name, "%s%d.tga", stem.c_str(), number);
    // The stem comes from file data, so the finished name is checked before it is registered or
    // opened.
    if (!file_is_plain_name(name)) return nullptr;
    // Registered once: a second registration under a name is fatal.
    simage* im = imgreg_find(name);
    if (!im) im = imgreg_add(name, name, 0, 0, 1);
    if (!im) return nullptr;
    // Named images open plain names in the current folder (exactly, then case-blind).
    if (!im->loaded && !im->failure) {
        // The load needs the shaders folder as the current one, and the resource folder is entered
        // again afterwards. An image marked with a failure is not tried again.
        if (!folder_enter_shaders()) return nullptr;
        imgreg_load(im);
        folder_enter_resource();
    }
    return im->loaded ? im : nullptr;
}

struct picture_px {
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
};

picture_px image_pixels(simage* im) {
    picture_px p;
    // No image gives a null pixel pointer, so ctl_build_check can test pixels without asking which
    // step failed.
    pixel32* px = im ? imgreg_pixels(im, &p.w, &p.h) : nullptr;
    p.pixels = reinterpret_cast<const uint32_t*>(px);
    return p;
}

picture_px style_pixels(int item, int slot) {
    picture_px p;
    int style = -1;
    pixel32* px = nullptr;
    if (itf_item_widget_style(template_window, item, &style) && itf_widget_style_pixels(style, slot, &px, &p.w, &p.h))
        p.pixels = reinterpret_cast<const uint32_t*>(px);
    return p;
}

void show(widget* w, int enabled) {
    wid_enable(w, enabled);
    wid_show(w, 1);
}

void build_swatch(graph_node* n) {
    widget* w = from_item(n, item_swatch, WID_TOGGLE, n->rect[0], n->rect[1]);
    if (!w) return;
    n->control[0] = w;
    // The swatch stays down to mark the one being edited; ctl_on_swatch releases the one before
    // it.
    wid_set_latching(w, 1);
    show(w, 1);
    ctl_paint_swatch(n);
    w->callbacks.action = ctl_on_swatch;
    // The first swatch in node order is kept, and ctl_panel_open presses it once all controls
    // exist.
    if (!ctl_first_swatch) ctl_first_swatch = n;
}

void build_diode(graph_node* n) {
    widget* w = from_item(n, item_diode, WID_BUTTON, n->rect[0], n->rect[1]);
    if (!w) return;
    n->control[0] = w;
    // Shown but not enabled: a diode only displays its node's state.
    show(w, 0);
    ctl_paint_diode(n);
}

void build_button(graph_node* n) {
    if (n->namekind != 8) return;
    widget* w = from_item(n, item_button, WID_BUTTON, n->rect[0], n->rect[1]);
    if (!w) return;
    n->control[0] = w;
    wid_set_latching(w, 1);
    // Press and release have separate callbacks here: ctl_on_toggle sends the pressed state
    // through the graph, while ctl_on_button_release only resets the node.
    w->callbacks.press = ctl_on_toggle;
    w->callbacks.release = ctl_on_button_release;
    show(w, 1);
}

void build_picture(graph_node* n) {
    if (!n->data.picture[0]) return;
    texture* t = tex_find(n->data.picture);
    // fits lets empty rectangles through, so the size is checked again before a thumbnail of it is
    // requested. A texture that is not loaded gets no widget.
    if (!t || !(t->flags & TEX_LOADED) || n->rect[2] < 1 || n->rect[3] < 1) return;
    const int e = app_thumb_cache_get(t, n->rect[2], n->rect[3]);
    if (e < 0) return;
    widget* w = wid_create(WID_PAD, ctl_panel_wrec, n->rect[0], n->rect[1], n->rect[2], n->rect[3]);
    if (!w) return;
    w->client_data = n;
    n->control[0] = w;
    wid_set_picture(w, thumb_cache[size_t(e)].pixels, n->rect[2], n->rect[3], 2);
    show(w, 0);
}

void build_compass(graph_node* n) {
    widget* w = from_item(n, item_compass, WID_DISC, n->rect[0], n->rect[1]);
    if (!w) return;
    n->control[0] = w;
    compass_set_needle_colours(template_window, item_compass);
    compass_set_text_style(template_window, item_angle);
    // Both axes run from -1 to 1 with the value at 0, which puts the origin at the middle of the
    // disc.
    wid_set_ranges(w, -1, 1, -1, 1, 0);
    wid_set_values(w, 0, 0, 0, 0);
    w->callbacks.action = ctl_on_compass;
    // The needle is not part of the widget's own picture, so it is drawn after it, from the angle
    // held in the node.
    w->callbacks.after_draw = ctl_compass_paint;
    show(w, 1);
}

void table_paint(widget* w) {
    auto* n = static_cast<graph_node*>(w->client_data);
    if (n) ctl_plot_table(w, n, 0, n->data.count, 1);
}

} // namespace

void ctl_build_slider(graph_node* n) {
    // The shape decides the direction: wider than high is horizontal, and a square is vertical.
    const bool horizontal = n->rect[3] < n->rect[2];
    const int item = horizontal ? item_hslider : item_vslider;
    int pw = 0, ph = 0;
    if (!style_picture_size(item, 2, pw, ph)) return;
    // The slider takes the width of its style picture and is centred in the node's width: x 100,
    // width 60 and a picture of 20 give x 120. The result is written back to the node, and as the
    // width then equals the picture's, building again does not shift it further.
    n->rect[0] += (n->rect[2] - pw) / 2;
    n->rect[2] = pw;
    widget* w = wid_create(horizontal ? WID_HSLIDER : WID_VSLIDER, ctl_panel_wrec, n->rect[0], n->rect[1], pw, ph);
    if (!w) return;
    w->client_data = n;
    n->control[0] = w;
    wid_apply_widget_style(template_window, item, w);
    int style = -1, inset = 0;
    if (itf_item_widget_style(template_window, item, &style) && itf_widget_style_inset(style, &inset) && inset > 0)
        wid_set_track_margin(w, inset);
    wid_set_step_count(w, 8);
    wid_set_stepped_drag(w, 1);
    // Both axes get the same range and value, so one setup serves horizontal and vertical sliders.
    wid_set_x_range_value(w, n->data.minimum, n->data.maximum, n->value, 0);
    wid_set_y_range_value(w, n->data.minimum, n->data.maximum, n->value, 0);
    wid_show_thumb(w, 1);
    const double lo = n->data.minimum, hi = n->data.maximum;
    // The snap distance is a ninetieth of the range: from -45 to 45 it is 1.
    n->data.snap_distance = (hi - lo) * 0.011111111111111112;
    n->data.snap = 0;
    // A range across zero snaps to 0. One such as 0.5 to 1.5, with its ends strictly between 0 and
    // 1 and between 1 and 2, snaps to 1. A range of 0 to 1 or 0 to 2 has no snap point.
    if (lo < 0 && hi > 0) {
        n->data.snap = 1;
        n->data.snap_value = 0.0;
    } else if (0 < lo && lo < 1 && 1 < hi && hi < 2) {
        n->data.snap = 1;
        n->data.snap_value = 1.0;
    }
    // Installed after the range and value are set, so the setup cannot reach ctl_on_slider and
    // count as a change.
    w->callbacks.action = ctl_on_slider;
    show(w, 1);
}

void ctl_build_table(graph_node* n) {
    int pw = 0, ph = 0;
    const bool pictured = style_picture_size(item_curve, 2, pw, ph);
    // With a style picture the template item supplies the pad's size; without one the node's own
    // rectangle does.
    widget* w = pictured ? from_item(n, item_curve, WID_PAD, n->rect[0], n->rect[1])
                         : wid_create(WID_PAD, ctl_panel_wrec, n->rect[0], n->rect[1], n->rect[2], n->rect[3]);
    if (!w) return;
    w->client_data = n;
    n->control[0] = w;
    wid_apply_frame_style(template_window, item_curve, w);
    // ctl_curve_drag relies on 0 to 1 on both axes: it scales x to an entry index and y to the
    // node's value range.
    wid_set_ranges(w, 0, 1, 0, 1, 0);
    wid_set_values(w, 0, 0, 0, 0);
    w->callbacks.action = ctl_curve_drag;
    w->callbacks.after_draw = table_paint;
    show(w, 1);
}

void ctl_build_check(graph_node* n) {
    picture_px normal, pressed;
    if (std::strlen(ctl_panel_graph->file_name) > 4) {
        // The node's second picture is the released look and its first the pressed one. They go to
        // widget slots 2 and 1.
        normal = image_pixels(shader_picture(ctl_panel_graph, n->pictures[1]));
        pressed = image_pixels(shader_picture(ctl_panel_graph, n->pictures[0]));
    }
    // Each look falls back to the template's style by itself, so a shader may supply just one of
    // them. With no pixels for either, no widget is made.
    if (!normal.pixels) normal = style_pixels(item_check, 2);
    if (!pressed.pixels) pressed = style_pixels(item_check, 1);
    if (!normal.pixels && !pressed.pixels) return;
    // The widget is as large as the largest of the node's rectangle and the two pictures, so
    // neither is wider or higher than it.
    const int pw = std::max({n->rect[2], normal.w, pressed.w}), ph = std::max({n->rect[3], normal.h, pressed.h});
    widget* w = wid_create(WID_TOGGLE, ctl_panel_wrec, n->rect[0], n->rect[1], pw, ph);
    if (!w) return;
    w->client_data = n;
    if (normal.pixels) wid_set_picture(w, normal.pixels, normal.w, normal.h, 2);
    if (pressed.pixels) wid_set_picture(w, pressed.pixels, pressed.w, pressed.h, 1);
    n->control[0] = w;
    w->callbacks.action = ctl_on_toggle;
    show(w, 1);
    const char* label = msg_text(label_message);
    if (n->namekind == 9 && label && *label) {
        widget* t = wid_create_for_item_at(ctl_panel_window, template_window, 1, n->rect[0] + pw + 5, n->rect[1], item_text,
                                           WID_LABEL, label);
        if (t) {
            t->client_data = n;
            // The label, 5 pixels to the right of the box, goes into the second control slot so
            // that destroy_widgets removes it with the box.
            n->control[1] = t;
            show(t, 1);
        }
    }
}

void ctl_build_comment(graph_node* n) {
    widget* w = wid_create(WID_LABEL, ctl_panel_wrec, n->rect[0], n->rect[1], n->rect[2], n->rect[3]);
    if (!w) return;
    w->client_data = n;
    n->control[0] = w;
    wid_apply_text_style(template_window, item_text, w, 0);
    // The text shown is the node's name, with graph_name_size passed as its size.
    wid_add_text_line(template_window, w, item_text, n->name, graph_name_size, 1, 0, 0);
    show(w, 1);
}

void ctl_build_controls() {
    graph* g = ctl_panel_graph;
    if (!g || !ctl_panel_wrec) return;
    int ww = 0, wh = 0;
    itf_window_size(ctl_panel_window, &ww, &wh);
    const auto& p = g->picker_rect;
    int px = 0, py = 0;
    // The picker is used only when its corner lies within the graph's window rectangle and the
    // window has item 9000, the reference point for the move.
    if (p[0] >= 0 && p[1] >= 0 && p[0] < g->window_rect[2] && p[1] < g->window_rect[3] &&
        itf_item_position(ctl_panel_window, 9000, &px, &py)) {
        // All picker items shift by the same amount, which puts item 9000 on the corner. With 9000
        // at (10, 20) and the corner at (200, 50), an item at (15, 40) goes to (205, 70). px and
        // py were read beforehand because item 9000 itself moves first.
        for (int item = 9000; item < 9050; ++item) {
            int ix = 0, iy = 0;
            if (itf_item_position(ctl_panel_window, item, &ix, &iy))
                itf_set_item_position(ctl_panel_window, item, ix + p[0] - px, iy + p[1] - py);
        }
        picker_open();
        // No swatch is current yet, so ctl_on_picker_colour ignores colours until one is pressed.
        picker_set_callback(ctl_on_picker_colour);
    }
    for (graph_node* n = g->nodes; n; n = n->next) {
        // A node that does not fit is passed over alone; the others still get their controls.
        if (!fits(n, ww, wh)) continue;
        switch (n->type) {
        case 1: build_swatch(n); break;
        case 4: ctl_build_slider(n); break;
        case 5: build_diode(n); break;
        case 6: build_button(n); break;
        case 7: build_picture(n); break;
        case 9: build_compass(n); break;
        case 10: ctl_build_table(n); break;
        case 14:
        case 16: ctl_build_check(n); break;
        case 15: ctl_build_comment(n); break;
        default: break;
        }
    }
}

int ctl_panel_open(graph* g) {
    if (!g) return 0;
    ctl_panel_window = window_for(g);
    if (itf_window_of(ctl_panel_window)) {
        // The old widgets go while ctl_panel_graph still names their graph and before their window
        // closes. This also serves a reopening with the same graph.
        destroy_widgets(ctl_panel_graph);
        picker_close();
        map_button_remove();
        itf_close_window(ctl_panel_window);
        ctl_panel_wrec = nullptr;
        cur_panel = panel_none;
    }
    ctl_panel_graph = g;
    if (ctl_panel_window == template_window) place_template_window(g);
    // Must come before the builders and the first press, or ctl_on_swatch could take a swatch of
    // the previous graph for the current one and release its widget.
    ctl_clear_swatch();
    map_button_reserve(ctl_panel_window);
    if (!itf_open_window(ctl_panel_window, 1, itf_on_paint, nullptr, ctl_panel_close, nullptr, nullptr, itf_on_move,
                         ctl_panel_reopen)) {
        // With the graph forgotten, a later ctl_panel_reopen passes null and returns at once.
        ctl_panel_graph = nullptr;
        return 0;
    }
    // The record exists only once the window is open, and the builders that call wid_create need
    // it.
    ctl_panel_wrec = itf_window_of(ctl_panel_window);
    itf_set_key_callback(ctl_panel_window, render_win_key_cb);
    picker_set_window(ctl_panel_window);
    // The installer's picker offers the grid of the material's shader, when it has one.
    if (g_profile.installer) cpk_set_current(cpk_grid_for_panel(g));
    // Cleared before building, so that the swatch pressed below belongs to this graph.
    ctl_first_swatch = nullptr;
    ctl_build_controls();
    // Pressed only after all nodes are built. Through ctl_on_swatch the press makes the swatch
    // current and gives its colour to the picker.
    if (ctl_first_swatch && wid_live(ctl_first_swatch->control[0])) wid_press_if_released(ctl_first_swatch->control[0]);
    map_button_create(ctl_panel_window);
    map_button_restyle();
    return 1;
}

void ctl_panel_close(window_rec*) {
    // The argument is unused and the globals say what to close, which is why ctl_panel_close_for
    // can pass null. Without a window record only the widget pointers and the globals are cleared.
    destroy_widgets(ctl_panel_graph);
    if (ctl_panel_wrec) {
        picker_close();
        map_button_remove();
        itf_close_window(ctl_panel_window);
    }
    ctl_panel_graph = nullptr;
    ctl_panel_wrec = nullptr;
    ctl_first_swatch = nullptr;
    cur_panel = panel_none;
}

void ctl_panel_close_for(graph* g) {
    // This has to happen before a shown graph is freed, since ctl_panel_graph and the widgets'
    // client_data point into it. Any other graph leaves the panel alone.
    if (g && ctl_panel_graph == g) ctl_panel_close(nullptr);
}

void ctl_panel_reopen(int) { ctl_panel_open(ctl_panel_graph); }

void ctl_compass_paint(widget* pad) {
    auto* n = pad ? static_cast<graph_node*>(pad->client_data) : nullptr;
    if (!n) return;
    // The remainder keeps the sign in C++, so 360 is added before the second one: -30 becomes 330,
    // and 725 becomes 5.
    const int a = ((n->data.angle[0] % 360) + 360) % 360;
    compass_draw_angle(pad, a);
    // The needle stands 90 degrees ahead of the value, wrapped past 360: 300 draws at 30, while
    // 270 draws at 360.
    compass_draw_needle(pad, a + 90 > 360 ? a - 270 : a + 90, a);
}

void ctl_on_button_release(widget* w, int, int, int) {
    auto* n = w ? static_cast<graph_node*>(w->client_data) : nullptr;
    // The reset takes no stamp and is not propagated, so followers keep what the press sent. It
    // also lets the next press differ from the stored value, which ctl_on_toggle needs to act.
    if (n) n->value = 0.0;
}
