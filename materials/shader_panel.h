// The shader control panel (panel code 60): a window, with the shader's picture as its background when it
// has one, holding one widget per control node of the graph at the place the graph gives, from the
// template items of window 199, plus the colour picker.
#pragma once

struct graph;
struct graph_node;
struct window_rec;

// The graph whose controls the panel shows; null while it is closed.
extern graph* ctl_panel_graph;
// The panel's window: 199 for a graph without type (9999), else 100 + its type.
extern int ctl_panel_window;
// The open panel window.
extern window_rec* ctl_panel_wrec;
// The first colour swatch built, pressed once the panel is complete.
extern graph_node* ctl_first_swatch;

// 1 when the panel is open on the graph; 0 for a null graph or a window that cannot be opened.
int ctl_panel_open(graph* g);
// Destroys the widgets, the picker and the window; cur_panel becomes 0 (also the close box's callback).
void ctl_panel_close(window_rec* window);
// Closes the panel when it shows that graph; called before a graph is freed.
void ctl_panel_close_for(graph* g);
// Opens the panel again on its graph, when the window system re-creates the window.
void ctl_panel_reopen(int number);

// One widget per control node that fits inside the window, and the picker where the graph places it.
void ctl_build_controls();
void ctl_build_slider(graph_node* n);
void ctl_build_table(graph_node* n);
void ctl_build_check(graph_node* n);
void ctl_build_comment(graph_node* n);

// The compass's paint hook: the angle as text and the needle at a + 90 degrees.
struct widget;
void ctl_compass_paint(widget* pad);
// A button node's value goes back to 0 when released, without propagating.
void ctl_on_button_release(widget* w, int x, int y, int line);
// The frame's size, within which the window of a graph without type is kept.
extern int ctl_frame_width, ctl_frame_height;
