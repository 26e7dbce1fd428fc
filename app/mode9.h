// Tool mode 9 (command 35, panel code 9): no window of its own, an undo copy of the current material while
// only the Edit commands and printing are enabled. The installer has no such mode.
#pragma once

struct window_rec;

// Closes the open panel unless it is this one, keeps a copy of the current material and its tree, and
// leaves only the Edit commands enabled.
void app_mode9_open();
// Drops the copy, releases the mode's button and gives the menus back (another panel is opening).
void app_mode9_close(window_rec* window);
// Puts the current material back from its copy; a smoothing threshold that changed recasts its pixels and
// is applied to its faces again.
void app_mode9_revert();
