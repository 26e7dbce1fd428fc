/*
 * Repaints shader panel controls from their graph node's state, with styles and colours looked up
 * in template window 199. The swatch and the diode are drawn through the node's first control
 * widget, while the curve is plotted directly in its widget's window. A control that is no longer
 * live is left alone.
 */
#include "materials/control_paint.h"

#include <algorithm>
#include <cmath>

#include "shading/graph.h"
#include "ui/itf_windows.h"
#include "ui/platform/draw_port.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"

namespace {

constexpr int template_window = 199;
constexpr int item_swatch = 3, item_diode = 5, item_curve = 8;

int item_style(int item) {
    int style = -1;
    return itf_item_widget_style(template_window, item, &style) ? style : -1;
}

// The range is tested before the cast because converting a double that does not fit an int is
// undefined. In range the fraction is dropped, so 7.9 gives 7.
int clamp_to_int(double v, int lo, int hi) {
    if (!(v >= lo)) return lo; // NaN too
    if (v > hi) return hi;
    return static_cast<int>(v);
}

} // namespace

void ctl_paint_swatch(graph_node* node) {
    if (!node || !wid_live(node->control[0])) return;
    const auto& c = node->data.channels;
    // The first channel goes into the highest byte: 255, 128, 0 gives 0xFF8000.
    const int32_t colour = (c[0] & 0xff) << 16 | (c[1] & 0xff) << 8 | (c[2] & 0xff);
    const int style = item_style(item_swatch);
    const int32_t from = style >= 0 ? itf_widget_style_swap_colour(style, 2) : -1;
    // A swatch without pictures shows its colour as its fill; one paint shows both.
    wid_set_fill_colour(node->control[0], colour);
    wid_set_picture_swap(node->control[0], from, colour, 2, 3);
    wid_set_picture_swap(node->control[0], from, colour, 1, 3);
    wid_paint(node->control[0]);
}

void ctl_paint_diode(graph_node* node) {
    if (!node || !wid_live(node->control[0])) return;
    const int style = item_style(item_diode);
    pixel32* px = nullptr;
    int w = 0, h = 0;
    const int slot = node->value >= node->data.limit ? 1 : 2;
    if (style >= 0 && itf_widget_style_pixels(style, slot, &px, &w, &h) && px)
        wid_set_picture(node->control[0], reinterpret_cast<const uint32_t*>(px), w, h, 2);
    wid_paint(node->control[0]);
}

void ctl_plot_table(widget* w, const graph_node* table, int32_t first, int32_t end, int draw) {
    if (!wid_live(w) || !table || !table->table || !w->window) return;
    const int32_t count = table->data.count;
    first = std::max(first, 0);
    end = std::min(end, count);
    if (first >= end || w->w < 1 || w->h < 1) return;
    int text = 0, back = 0, sel = 0, sel_back = 0, dis = 0, dis_back = 0;
    itf_item_colours(template_window, item_curve, &text, &back, &sel, &sel_back, &dis, &dis_back);
    const double lo = table->data.minimum, span = std::fabs(table->data.maximum - table->data.minimum);
    win_set_port(w->window);
    // Erasing retraces the same points in the background colour, so it has to run before the
    // table's entries change.
    gfx_set_colour(draw ? text : back);
    for (int32_t i = first; i < end; ++i) {
        // A single entry sits at the left, and a table without range on the bottom row.
        const double fx = count > 1 ? double(i) * w->w / (count - 1) : 0.0;
        // The maximum lies on the top row: with a range of 0 to 10 and a height of 101, the value
        // 7.5 lands 25 rows below the top.
        const double fy = span > 0 ? (1 - (table->table[i] - lo) / span) * (w->h - 1) : w->h - 1;
        const int x = w->x + clamp_to_int(fx, 0, w->w - 1), y = w->y + clamp_to_int(fy, 0, w->h - 1);
        if (i == first)
            gfx_move_to(x, y);
        else
            gfx_line_to(x, y);
    }
}
