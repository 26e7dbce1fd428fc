// Boxes of coloured fog (only their making and their list so far).
#pragma once

#include <array>
#include <cstdint>

#include "core/matrix.h"

struct fog_box {
    vec3 min; // the first corner given (the corners are not sorted)
    vec3 max;
    double density;
    double falloff; // the thickness at which the box becomes opaque
    std::array<int32_t, 3> colour;
    double entry;   // where the current ray enters the box; -1 when it does not
    double factor;
    fog_box* next;
};

// Newest first.
extern fog_box* fog_boxes;

// Never null. A new box has density 0.5 and colour 0.
fog_box* shade_fog_box_new(const vec3* a, const vec3* b);
// A null box is ignored in both.
void shade_fog_box_set_density(fog_box* box, double d);
void shade_fog_box_set_colour(fog_box* box, const int32_t colour[3]);
void shade_fog_boxes_free();
