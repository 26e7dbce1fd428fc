// Pixel re-shading (only what the settings files and the background need so far).
#pragma once

#include <cstdint>

// The switches of the interactive render.
extern int view_raytracing;
extern int view_shadows;
extern int view_transparency;

// The re-shading of one pixel (only what the main loop sets so far): the transmitted and reflected rays on
// the current path and the recursion level, all 0 outside the re-shading; the pixel's masks to record
// again; every secondary ray of its tree to cast again; a ray of each kind was cast.
extern struct reshade_state {
    int trans_depth;
    int refl_depth;
    int level;
    int remask = 0;
    int force_refl = 0;
    int force_trans = 0;
    int refl_cast = 0;
    int trans_cast = 0;
} reshade_state;

struct ray;
struct hit_record;
// The stamp of the pixel being re-shaded.
extern int32_t pixel_stamp;
// Shades one node of a pixel's tree into ray.colour (only a plain grey so far).
void shade_reshade_hit(ray* r, hit_record* h);
// Records the pixel (word of the masks, bit 0..31) in the masks of the materials its shading used (nothing
// so far but the end of the remask).
void shade_update_material_masks(int32_t word, int32_t bit);
