// The visible-surface pass: the interactive renderer casts no primary ray. Every face is scan-converted
// into a z-buffer over the view, so that each pixel learns the first face it sees; from that face and the
// pixel's primary direction the pass builds the pixel's root hit record and the masks of the pixels where
// each material is the first surface. Re-shading works from these records alone: secondary rays add child
// records to the same tree.
//
// Hit records live in a paged array: a record's address lasts only until other paged memory is touched,
// so whoever keeps one across work (the re-shading, which appends children) holds it locked.
//
// Every table over the view is sized by the figures below, which app_size_preview_buffers derives from
// view_width and view_height; the pass first brings the figures and buffers to the view's size, so that a
// size written after start-up (a command file's "taille") never indexes tables of the old size.
#pragma once

#include <array>
#include <cstdint>

#include "scene/scene_model.h"

struct paged_array;
struct ray;

// ---- the view's size and its figures

// The width a multiple of 32, the height a multiple of 8, each at most 1024.
extern int view_width;
extern int view_height;

// Derived by app_size_preview_buffers.
extern int view_pixels;      // view_width x view_height
extern int view_row_words;   // 32-bit words of one row of a pixel mask
extern int view_dirty_words; // words of a whole pixel mask
extern int view_mask_bytes;  // bytes of a whole pixel mask
extern int view_last_col;
extern int view_last_row;
extern int view_row_bytes;   // bytes of one row of render_image
extern int view_shown_width; // view_width x view_zoom: the render window's client size
extern int view_shown_height;

// ---- hit records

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

// The hit records of the last pass, only ever appended to; null before the first pass.
extern paged_array* pixel_hits;
// Per view pixel (row x view_width + column, row 0 at the bottom): the index in pixel_hits of the pixel's
// root record, -1 where no face is seen; null before the first pass.
extern int32_t* pixel_first_hit;

// ---- pixel masks

// One bit per view pixel, pixel (x, y) in bit x & 31 of word y x view_row_words + x / 32. A material's
// mask is null while the material is not seen; the background mask holds the pixels where no material is.
extern std::array<uint32_t*, material_table_size> material_masks;
extern uint32_t* background_mask;

inline int32_t mask_word(int32_t x, int32_t y) { return y * view_row_words + x / 32; }
inline uint32_t mask_bit(int32_t x) { return uint32_t{1} << (x & 31); }
inline bool mask_test(const uint32_t* m, int32_t x, int32_t y) { return m && (m[mask_word(x, y)] & mask_bit(x)); }
// A new mask of view_dirty_words words, every bit set or every bit clear.
uint32_t* pixel_mask_new(bool all_set);

// ---- the z-buffer, during the pass only

extern double* zbuf_depth;     // 1 / z of the nearest face so far; 0 nothing
extern int32_t* zbuf_face;     // -1 none
extern uint8_t* zbuf_material; // 255 none

// An edge of the polygon being scan-converted, at its current row.
struct zbuf_edge {
    double x, depth;            // depth is 1 / z
    double x_step, depth_step;  // per row downward
    int32_t top_row, bottom_row;
    zbuf_edge* next;            // in the list sorted by top row
    zbuf_edge* pool_link;
};
// A triangle clipped by the side planes and the near plane has at most 8 corners.
constexpr int zbuf_edge_pool_size = 10;

// Set for the whole of a pass: the command dispatcher then only changes render switches.
extern int prepass_running;

// Links the pool of edges, once.
void zbuf_init();
// Scan-converts face `index` (hidden materials skipped) into the z-buffer: a pixel takes the face only
// where it is strictly nearer, so of equal depths the earlier face keeps the pixel.
void zbuf_raster_face(const scene_face* face, int32_t index);
// The outline picture of the material regions from the z-buffer into render_image and the window: grey,
// black where materials (or a material and the background) meet.
void rt_outline_preview();
// The root records and the first-surface masks of every pixel with a face, row by row from the bottom;
// a cancel leaves the rows not reached without roots.
void rt_build_hit_roots();

// Appends an empty record (flags and shadow bits 0, no children); its address, unlocked, and its index.
hit_record* rt_hit_new(int32_t* index);
// The hit of a ray into a record: material, face, point, normal and direction, HIT_SMOOTH from
// RAY_SMOOTH; the other flags, the shadow bits and the children stay. The record must be locked: the face
// is read first.
void rt_hit_store(const ray* r, hit_record* rec);
// A ray rebuilt from a record, its origin the camera's eye for child records too; no face fetched.
void rt_hit_load(const hit_record* rec, ray* r);

// The pass itself (the run sequence calls it once at start-up).
void rt_visibility_pass();
// The pass wrapped for use while the user edits: with keep_panel the editing mode is remembered and comes
// back after it, else the open panel is closed.
void rt_redo_visibility(int keep_panel);
