// Tool mode 9 (panel code 9). (Only its undo so far; the tool comes with it.)
#pragma once

struct window_rec;

// Puts the current material back from its undo copy; a smoothing threshold that changed recasts its pixels
// and is applied to its faces again.
void app_mode9_revert();

// Stand-ins until the tool mode 9 is built: the open takes panel code 9, closing another panel
// first; the close has nothing to free.
void app_mode9_open();
void app_mode9_close(window_rec* window);
