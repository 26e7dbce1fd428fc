// The shader control panel's controls shown from the graph they are bound to, as the rest of the network
// implies them (shading/graph_eval.h): when the panel opens, and after Undo restored the material.
#pragma once

struct graph;

// The control changed last first, so that when two controls feed one slot the other one follows it; then
// every other node bound to a control. The result is the caller's to pass on.
int graph_refresh_controls(graph* g);
