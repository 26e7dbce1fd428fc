// The shader control panel: the controls of the current material's shader graph (only what the shader
// attachment needs so far).
#pragma once

struct graph;

// Closes the panel when it shows that graph; called before a graph is freed.
void ctl_panel_close_for(graph* g);
