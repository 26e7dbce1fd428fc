// The render view window.
#pragma once

struct window_rec;

// Null before the window exists.
extern window_rec* render_window;
// The title the render window shows, kept while the window does not exist.
constexpr int render_win_title_size = 256;
extern char render_win_title[render_win_title_size];

// Remembers name (null: empty) as the title and shows it when the window exists; gives the caption's
// result, 0 without a window.
int render_win_set_title(const char* name);
