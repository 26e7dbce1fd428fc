// The system's input becomes messages: the pointer goes to the window under it (client coordinates over a
// client area, screen coordinates over a frame, a caption or the menu bar), keys and typed text to the
// window with the keyboard focus, drops to the window under the drop when it accepts files. A press on a
// caption moves the window until the release; a click on a close box is the system command "close".
#pragma once

#include "ui/platform/backend.h"

struct input_state {
    int drag_window = 0;         // the window being moved by its caption
    int drag_dx = 0, drag_dy = 0;  // the grab point from its client origin
    int close_pressed = 0;       // the window whose close box is pressed
    int pointer_x = 0, pointer_y = 0;  // the last pointer position, frame coordinates
};
extern input_state input;

// Turns every raw event that waits into messages.
void input_fetch();
void input_route(const raw_event& e);
void input_reset();
