// The application's main loop. It re-shades the pixels the edits marked, row by row from the top of the
// view, in 32-pixel blocks and slices of about 20 ms of the tick counter, and hands control to the event
// pumps between slices, so that the interface answers while the view is shaded. Each row is copied into
// the render window once, when it is finished; while nothing is marked it only pumps events and reads the
// command files that were queued.
#pragma once

#include <cstdint>

extern int render_suspended;  // the loop only pumps events (the camera editor is open)
extern int commands_pending;  // queued command files wait: the loop reads them when it is idle

constexpr uint32_t render_slice_ms = 20;

// Runs until quit_requested is set and gives its value.
int render_main_loop();
