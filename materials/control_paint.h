// Painters of the shader control panel's controls whose look follows their node.
#pragma once

#include <cstdint>

struct graph_node;
struct widget;

// The swatch shows item 3's replace colour as the node's colour, in its normal and its pressed picture.
void ctl_paint_swatch(graph_node* node);
// The diode shows item 5's picture 1 when its value reaches its limit, else picture 2.
void ctl_paint_diode(graph_node* node);
// Draws (draw 1, the curve colour) or erases (draw 0, the background colour) the polyline of the table
// node's entries first .. end - 1 inside the widget.
void ctl_plot_table(widget* w, const graph_node* table, int32_t first, int32_t end, int draw);
