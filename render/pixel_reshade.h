// Pixel re-shading: a pixel is shaded by walking its tree of hit records. Each hit is lit again, and the
// hits of its transmitted and reflected rays are shaded in turn; those rays are cast only where a record
// is missing or a recast is forced, and the shadow answers of lights 0 to 7 are kept in each record, so an
// edit of a material re-shades its pixels without casting anything.
//
// While a pixel is shaded every material whose tree is evaluated for it (and the background, when a ray
// leaves the scene) is stamped; shade_update_material_masks then puts the pixel in the masks of exactly
// those materials, so that a material seen in a mirror has the mirror's pixels too.
//
// The record that tree_eval gives is copied at once: shadow rays and children evaluate trees again.
#pragma once

#include <array>
#include <cstdint>

struct ray;
struct hit_record;

// The switches of the interactive render.
extern int view_raytracing;
extern int view_shadows;
extern int view_transparency;

// The re-shading of one pixel. The main loop sets the pixel's part before each pixel; the depths and the
// level count the rays on the current path and are 0 outside the re-shading.
extern struct reshade_state {
    int trans_depth;
    int refl_depth;
    int level;       // the recursion level, shared with the final renderer
    int remask = 0;      // the pixel's mask membership is recorded again after it is shaded
    int force_refl = 0;  // every reflected ray of the pixel's tree is cast again
    int force_trans = 0; // every transmitted ray likewise
    int refl_cast = 0;   // a ray of that kind was cast during this pixel
    int trans_cast = 0;
} reshade_state;

// The stamp of the last pixel whose shading used material i; [255] stands for the background.
constexpr int32_t material_stamp_background = 255;
extern std::array<int32_t, 256> material_stamps;
// Raised by the main loop before each pixel; only grows.
extern int32_t pixel_stamp;

// Shades one node of a pixel's tree into ray.colour; the ray comes from rt_hit_load of that record, which
// the caller holds locked.
void shade_reshade_hit(ray* r, hit_record* rec);
// After a pixel is shaded: its bit (word, bit 0..31) set in the masks of the stamped materials, a mask
// made where a stamped material had none, and cleared elsewhere; the background's bit likewise.
void shade_update_material_masks(int32_t word, int32_t bit);
// With every new set of dirty masks.
void shade_reset_material_stamps();
