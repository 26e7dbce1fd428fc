/*
 * Draws a box outline in two relative strokes; the dark one starts at x + 1, sparing the light
 * corner pixel.
 */
#include "ui/itf_widget_least.h"

#include "ui/platform/draw_port.h"

void wid_draw_bevel(int x, int y, int w, int h, int light, int dark) {
    if (light != -1) {
        gfx_set_colour(light);
        gfx_move_to(x, y);
        gfx_line(0, -h);
        gfx_line(w, 0);
    }
    if (dark != -1) {
        gfx_set_colour(dark);
        gfx_move_to(x + 1, y);
        gfx_line(w - 1, 0);
        gfx_line(0, -h);
    }
}
