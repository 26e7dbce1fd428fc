// The shader control panel: the controls of the current material's shader graph. (Stand-ins until the
// panel is built: it only remembers the graph it shows and its window number.)
#pragma once

struct graph;
struct window_rec;

// The graph whose controls the panel shows; null while it is closed.
extern graph* ctl_panel_graph;
// The panel's window: 199 for a graph without type (9999), else 100 + its type.
extern int ctl_panel_window;
// What the stand-in's open gives: 1 opened, 0 the window could not be opened.
extern int ctl_panel_open_result;

// 1 when the panel shows the graph; 0 for a null graph or a window that cannot be opened.
int ctl_panel_open(graph* g);
// Forgets the graph shown.
void ctl_panel_close(window_rec* window);
// Closes the panel when it shows that graph; called before a graph is freed.
void ctl_panel_close_for(graph* g);
