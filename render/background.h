// The background: a colour, a gradient or an image, and the reflection map (only what the settings files
// need so far).
#pragma once

#include "core/colour_models.h"
#include "core/matrix.h"

extern rgb_triple bg_top;    // the gradient's top, and the one colour of a uniform background
extern rgb_triple bg_bottom;
extern double bg_pow;        // exactly 1 selects the linear gradient
extern double bg_level;
extern vec3 bg_up;
extern int bg_uniform;

// Heap texts (mem_alloc) or null; whoever replaces one frees the old one.
extern char* bgmap_name;
extern char* refmap_name;
