// The splash window shown while the program starts, and the about window of system command 666.
// (Least forms: neither window is built yet.)
#pragma once

void app_splash_open();
void app_about_open();
extern int app_about_open_calls;
