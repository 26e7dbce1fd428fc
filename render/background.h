// The background: a colour, a gradient or an image, and the reflection map (only the settings and the
// check of the two pictures so far).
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

// Load the picture of that name in the current folder as the reflection map or the background image; each
// reports its own alert (8 or 7 when it cannot be opened, 9 when it is no readable picture). The callers
// have made sure that the file exists. Only the check so far: the pixels come with the environment lookup.
void bg_load_refmap(const char* name);
void bg_load_bgmap(const char* name);
