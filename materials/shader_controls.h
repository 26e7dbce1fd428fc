// Shader controls: what the widgets of the shader control panel do. A moved control writes its node's
// value, which runs forward along the output links: other controls follow, function nodes recompute and
// tree-type nodes write straight into the tree nodes they are bound to, marking the material's pixels for
// re-shading. Each change has its own stamp, kept in every link it passes, so a change reaches each link
// once and a cycle ends.
//
// Bindings and table lengths come from a shader file: a graph that does not fit its tree is bad input,
// not an internal error. Such a store is skipped with alert 83, shown once per panel opening. A callback
// on a widget of the wrong node type is the panel builder's own fault and stays fatal.
#pragma once

#include <cstdint>

struct graph_node;
struct graph_link;
struct widget;
struct rgb_triple;
struct vec3;

// 1..65536; a new value for every change made from a control and every refresh of one.
extern int32_t ctl_change_stamp;
extern graph_node* ctl_last_changed; // the control changed last
extern graph_node* ctl_cur_swatch;   // the swatch the colour picker edits; null for none

// Where the current curve drag began; `fresh` makes the next drag call record it again.
struct ctl_drag_state {
    int32_t index = 0;
    double value = 0.0;
    int fresh = 1;
};
extern ctl_drag_state ctl_drag_start;

// The next change stamp, (stamp mod 65536) + 1. When it starts again at 1, every stamp of the graph that
// holds `any` is cleared, so that a stamp 65536 changes old is not taken for the current one.
int32_t ctl_new_stamp(graph_node* any);
// A node being freed is no longer the current swatch or the last changed control.
void ctl_forget_node(const graph_node* node);
// Alert 83 for the shader shown, unless it was shown since the panel opened (ctl_clear_swatch).
void ctl_alert_mismatch();

// Widget callbacks; the widget's client data is its node.
void ctl_on_toggle(widget* w, int x, int y, int line);
void ctl_on_swatch(widget* w, int x, int y, int line);
void ctl_on_picker_colour(rgb_triple* rgb);
// Forgets the current swatch; the panel builder calls it before it builds the controls.
void ctl_clear_swatch();
void ctl_on_compass(widget* w, int x, int y, int line);
void ctl_on_slider(widget* w, int x, int y, int line);
void ctl_curve_drag(widget* w, int x, int y, int line);
void ctl_drag_end(widget* w, int x, int y, int line);

// Moves the slider node's widget to its value without running its callback.
void ctl_show_slider(graph_node* node);
// Runs the node's value along its output links; the change stamp.
int32_t ctl_propagate(graph_node* node);
// Recomputes the function node that owns the link; 0 for a code without an effect (alert 61).
int ctl_eval_function(graph_link* link);
// One input slot of a tree-type node written into its bound tree node.
void ctl_set_leaf_input(graph_link* link, double value);
void ctl_set_turbulence_input(graph_link* link, double value);
void ctl_set_checker_input(graph_link* link, double value);
void ctl_set_map_input(graph_link* link, double value);

// Tree stores: written only when the value differs (after clamping to [low, high] when asked), and then
// the selection is marked for re-shading; 1 when it changed. A NaN value is refused.
int ctl_store_double(double* field, double value, int clamp, double low, double high);
// The channel as value x 255, truncated and clamped to 0..255; 1 when the colour is present afterwards
// (a channel above 1), whether it changed or not.
int ctl_store_channel(rgb_triple* colour, double value, int channel);
int ctl_store_vec_component(vec3* v, double value, int component, int clamp, double low, double high);
