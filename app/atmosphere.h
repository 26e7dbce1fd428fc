// The distance fog (only what the settings files need so far).
#pragma once

#include "core/colour_models.h"

struct window_rec;

extern int atm_enabled;
extern rgb_triple atm_colour;
// The squares of the distances at which the fog starts and is complete; a negative far counts as off.
extern double atm_near;
extern double atm_far;

// The fog applies: on, with a far distance that is not negative ("atm_density" leaves a negative one, which
// the atmosphere window also reads as off).
inline bool atm_active() { return atm_enabled && atm_far >= 0; }

// The atmosphere window's undo copy of the four settings, and its putting back, which shades every pixel
// again.
struct atm_settings {
    int enabled;
    rgb_triple colour;
    double near_distance, far_distance;
};
extern atm_settings atm_snapshot;
void atm_panel_snapshot();
void atm_panel_revert();

// Stand-ins until the atmosphere window is built: the open takes panel code 8, closing another panel
// first; the close has nothing to free.
void atm_panel_open();
void atm_panel_close(window_rec* window);
