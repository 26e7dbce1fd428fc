// The splash window (window 25), shown above every window while the program starts, until the main loop's
// first pass or the user closes it.
#pragma once

#include "app/about.h"

struct window_rec;

constexpr int splash_window = 25;

extern int splash_is_open;

// Opens the splash and raises it above every window; the renderer then waits 3 s on the calendar clock,
// the installer not at all (its own start-up waits). Nothing when it is open or not defined.
void app_splash_open();
// Closes it; nothing when it is closed. Also its close box.
void app_splash_close();
// Enter and Escape close it; other keys are the default keys.
void app_splash_key(window_rec* window, int key);
