// Ray shading (only what the settings files need so far).
#pragma once

#include "core/colour_models.h"

// Offsets added to the diffuse light sums, each at least -255.
extern rgb_triple ambient;
