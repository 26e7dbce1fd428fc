// The widget operations that the interface windows call, until the widget toolkit provides them.
#pragma once

struct window_rec;

// Repaints every widget of the window, newest first.
void wid_redraw_window(window_rec* window);

// A bevel whose bottom-left corner is (x, y): light (unless -1) draws the left edge upwards by h and then
// the top edge by w; dark (unless -1) the bottom edge from x + 1 by w - 1 and then the right edge upwards.
void wid_draw_bevel(int x, int y, int w, int h, int light, int dark);
