// Painters of the shader control panel's controls whose look follows their node. Stand-ins until the
// panel builder comes: each repaints its widget, the swatch filled with its node's colour.
#pragma once

#include <cstdint>

struct graph_node;
struct widget;

void ctl_paint_swatch(graph_node* node);
void ctl_paint_diode(graph_node* node);
// Draws (draw 1) or erases (draw 0) the curve of the table node's entries first .. end - 1.
void ctl_plot_table(widget* w, const graph_node* table, int32_t first, int32_t end, int draw);
