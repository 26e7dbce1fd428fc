// The render view window: one image widget the size of the shown image, the view pixel for pixel or
// enlarged twice. It stands at the right of the main window and is kept on screen; its position and title
// survive each re-creation (a new view size, a zoom toggle), so a caller re-opens it without knowing them.
#pragma once

#include "render/visibility.h"

struct widget;
struct window_rec;

// Null before the window exists.
extern window_rec* render_window;
// The widget that shows the render image; the render view's pick hooks and tools are its callbacks. Null
// while the window does not exist.
extern widget* render_view_widget;

extern int view_zoom; // screen pixels per view pixel in each direction, 1 or 2
// Where the window stands (screen coordinates of its client area), kept across re-creations.
extern int render_win_x;
extern int render_win_y;
// The title the render window shows, kept while the window does not exist.
constexpr int render_win_title_size = 256;
extern char render_win_title[render_win_title_size];

// Remembers name (null: empty) as the title and shows it when the window exists; gives the caption's
// result, 0 without a window.
int render_win_set_title(const char* name);

// Computes render_win_x and render_win_y for the shown size: at the right of the main window (an existing
// window keeps its right edge), never beyond its right or bottom edge less 20, else never left of or above 30.
void render_win_place();
// Destroys the window and its widget when they exist and makes them anew at render_win_x, render_win_y with
// the shown size and the kept title; the window becomes the drawing port.
void render_win_open();
// Installs a key callback on the render window while a tool owns the keyboard; null gives back the
// window's own keys.
void render_win_set_key(void (*callback)(window_rec* window, int key));
// Paint callback: the navigation preview, else the zoom tool's picture, else the rendered image.
void render_win_paint(window_rec* window);
// Zoom-box callback: zoom 1 <-> 2, the window re-made with its right edge in place and the widget's
// press, action and release callbacks kept.
void render_win_toggle_zoom(window_rec* window);
// Move callback.
void render_win_moved(window_rec* window, int x, int y);
// Opens the library browser; registered with the window, never called on this platform.
void render_win_extra_cb();
