/*
 * Points drawing at the main window until the overlay ends, then reloads the device, pen and
 * colours from the current port's record.
 */
#include "ui/platform/overlay.h"

#include "ui/platform/draw_port.h"
#include "ui/platform/window.h"

void win_overlay_begin() {
    draw_port.overlay = 1;
    draw_port.device = draw_port.main_window;
}

// Selects the current port again as win_set_port does, without saving.
void win_overlay_end() {
    draw_port.overlay = 0;
    window_rec* port = draw_port.port;
    // With no current port, the device becomes 0 and the other drawing values stay.
    if (!port) {
        draw_port.device = 0;
        return;
    }
    gfx_select_device(port->hwnd, port->fore_colour);
    draw_port.x = port->pen_x;
    draw_port.y = port->pen_y;
    draw_port.pen_mode = port->pen_mode;
    draw_port.fore_colour = port->fore_colour;
    draw_port.back_colour = port->back_colour;
}
