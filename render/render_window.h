// The render view window: one image widget the size of the shown image, the view pixel for pixel or
// enlarged twice. (Only its records and its title so far; the window comes with the renderer.)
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
// The title the render window shows, kept while the window does not exist.
constexpr int render_win_title_size = 256;
extern char render_win_title[render_win_title_size];

// Remembers name (null: empty) as the title and shows it when the window exists; gives the caption's
// result, 0 without a window.
int render_win_set_title(const char* name);

// Makes the window anew at the shown size with the kept title (a stand-in until the window is built:
// no image widget, no callbacks).
void render_win_open();
