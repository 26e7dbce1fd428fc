// The background window (panel code 5). (Only its undo copy so far; the window comes with it.)
#pragma once

#include "core/colour_models.h"
#include "core/matrix.h"

struct window_rec;

// The gradient as the undo puts it back.
struct bg_settings {
    double pow;
    double level;
    vec3 up;
    rgb_triple top;
    rgb_triple bottom;
};
extern bg_settings bg_snapshot;

void bgwin_snapshot();
// The background's pixels are shaded again.
void bgwin_revert();

// Stand-ins until the background window is built: the open takes panel code 5, closing another panel
// first; the close has nothing to free.
void bgwin_open();
void bgwin_close(window_rec* window);
// Shows the background settings again (a stand-in: the call is only recorded).
void bgwin_refresh();
