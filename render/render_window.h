// The render view window.
#pragma once

struct window_rec;

// Null before the window exists.
extern window_rec* render_window;
