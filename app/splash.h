// The splash window shown while the program starts, and the about window of system command 666.
// (Least forms: neither window is built yet; the calls are counted.)
#pragma once

void app_splash_open();
// Closes the splash window; nothing when it is closed.
void app_splash_close();
void app_about_open();
extern int app_splash_close_calls;
extern int app_about_open_calls;
