// The splash window of the start. (Only its closing so far, which counts its calls.)
#pragma once

// Closes the splash window; nothing when it is closed.
void app_splash_close();
extern int app_splash_close_calls;
