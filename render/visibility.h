// The visible-surface pass: every face scan-converted into a z-buffer over the view, so that each pixel
// learns the first face it sees and gets its root hit record; secondary rays add child records to the
// same tree. Only the records, the tables and masks the pass fills and the size of the view so far; the pass
// comes with the renderer.
#pragma once

#include <array>
#include <cstdint>

#include "scene/scene_model.h"

struct paged_array;

// The size of the render view in pixels: the width a multiple of 32, the height a multiple of 8, each
// at most 1024.
extern int view_width;
extern int view_height;

constexpr uint8_t HIT_SMOOTH = 1;          // the normal is interpolated
constexpr uint8_t HIT_TRANS_NONE = 4;      // the transmitted ray was cast and hit nothing
constexpr uint8_t HIT_REFL_NONE = 8;       // the reflected ray was cast and hit nothing
constexpr uint8_t HIT_RECAST_REFL = 0x10;  // cast that ray again at the next re-shade
constexpr uint8_t HIT_RECAST_TRANS = 0x20;

struct hit_record {
    uint8_t flags;        // HIT_*
    uint8_t material;     // of the face hit
    uint16_t shadow_bits; // bit i: light i (0..7) shadows the hit; bit 8 + i: that is known
    int32_t face;
    int32_t trans_child;  // index in pixel_hits of the transmitted ray's hit; -1 not cast
    int32_t refl_child;   // the same for the reflected ray
    std::array<float, 3> hit;
    std::array<float, 3> normal; // the shading normal
    std::array<float, 3> dir;    // of the ray that made the hit
};

// The hit records of the last pass (hit_record elements); null before the first pass.
extern paged_array* pixel_hits;
// Per view pixel (row x view_width + column, row 0 at the bottom): the index in pixel_hits of the pixel's
// root record, -1 where no face is seen; null before the first pass.
extern int32_t* pixel_first_hit;

// Pixel masks: one bit per view pixel, pixel (x, y) in bit x & 31 of word y x view_row_words + x / 32.
// A material's mask is null while the material is not seen; the background mask holds the pixels where no
// material is.
extern std::array<uint32_t*, material_table_size> material_masks;
extern uint32_t* background_mask;

// Set while the pass runs: the dispatcher then only changes the render switches.
extern int prepass_running;

// Runs the pass again after a change of scene or view; with keep_panel the editing mode comes back after
// it (only the call so far).
void rt_redo_visibility(int keep_panel);
