// Pixel re-shading (only what the settings files and the ray casts need so far).
#pragma once

#include <cstdint>

// The switches of the interactive render.
extern int view_raytracing;
extern int view_shadows;
extern int view_transparency;

// The re-shading of one pixel (only the counters the casts read so far): transmitted and reflected rays on
// the current path, and the recursion level, which the final renderer counts too. All 0 outside it.
struct reshade_state_rec {
    int32_t trans_depth;
    int32_t refl_depth;
    int32_t level;
};
inline reshade_state_rec reshade_state{};
