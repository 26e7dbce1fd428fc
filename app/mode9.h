// Tool mode 9 (panel code 9). (Only its undo so far; the tool comes with it.)
#pragma once

// Puts the current material back from its undo copy; a smoothing threshold that changed recasts its pixels
// and is applied to its faces again.
void app_mode9_revert();
