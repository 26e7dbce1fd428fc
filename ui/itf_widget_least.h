// The widget drawing operation that the interface windows call, until widget drawing provides it.
#pragma once

// A bevel whose bottom-left corner is (x, y): light (unless -1) draws the left edge upwards by h and then
// the top edge by w; dark (unless -1) the bottom edge from x + 1 by w - 1 and then the right edge upwards.
void wid_draw_bevel(int x, int y, int w, int h, int light, int dark);
