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
    int caption_pressed = 0;     // the window whose caption had the last press, and when (ticks)
    uint32_t caption_press_ms = 0;
    int caption_press_x = 0, caption_press_y = 0;
};

// Two presses on one caption within this many milliseconds and pixels of each other are a double click.
constexpr uint32_t caption_double_click_ms = 500;
constexpr int caption_double_click_slack = 2;
extern input_state input;

// Turns every raw event that waits into messages.
void input_fetch();
void input_route(const raw_event& e);
void input_reset();
