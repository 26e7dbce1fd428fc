// Pixel re-shading (only what the settings files and the background need so far).
#pragma once

// The switches of the interactive render.
extern int view_raytracing;
extern int view_shadows;
extern int view_transparency;

// The re-shading of one pixel (only its ray counters so far): the transmitted and reflected rays on the
// current path and the recursion level, all 0 outside the re-shading.
extern struct reshade_state {
    int trans_depth;
    int refl_depth;
    int level;
} reshade_state;
