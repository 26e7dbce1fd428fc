// The shader control panel: the controls of the current material's shader graph (only the graph it shows
// so far; the controls come with the panel).
#pragma once

struct graph;

// The graph whose controls the panel shows; null while it is closed.
extern graph* ctl_panel_graph;

// Closes the panel when it shows that graph; called before a graph is freed.
void ctl_panel_close_for(graph* g);
