// The distance fog (only what the settings files need so far).
#pragma once

#include "core/colour_models.h"

extern int atm_enabled;
extern rgb_triple atm_colour;
// The squares of the distances at which the fog starts and is complete; a negative far counts as off.
extern double atm_near;
extern double atm_far;
