// Stand-ins: the panel builder gives these their pictures and the plotted curve.
#include "materials/control_paint.h"

#include "shading/graph.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"

void ctl_paint_swatch(graph_node* node) {
    if (!node || !wid_live(node->control[0])) return;
    const auto& c = node->data.channels;
    wid_set_fill_colour(node->control[0], (c[0] & 0xff) << 16 | (c[1] & 0xff) << 8 | (c[2] & 0xff));
    wid_paint(node->control[0]);
}

void ctl_paint_diode(graph_node* node) {
    if (node && wid_live(node->control[0])) wid_paint(node->control[0]);
}

void ctl_plot_table(widget* w, const graph_node*, int32_t, int32_t, int) {
    if (wid_live(w)) wid_paint(w);
}
