// The background: what a ray that leaves the scene sees. A uniform colour, a two-colour gradient (linear
// or power) or a background image, and the reflection map that reflected rays read by direction.
//
// The two maps hold their rows in paged memory, bottom row first whatever the file's order. The
// background image may share the reflection map's rows when both name the same file: the row store is
// counted by its users, so reloading either map or freeing both never frees rows still in use. Every
// lookup clamps into the picture, so directions of any length (or NaN) read a pixel of it.
#pragma once

#include <cstdint>

#include "core/colour_models.h"
#include "core/matrix.h"

struct paged_array;
struct ray;

extern rgb_triple bg_top;    // the gradient's top, and the one colour of a uniform background
extern rgb_triple bg_bottom; // also the horizon colour of the power gradient
extern double bg_pow;        // exactly 1 selects the linear gradient
extern double bg_level;      // the power gradient's horizon along bg_up; bg_prepare_gradient resets it
extern vec3 bg_up;
extern int bg_uniform;       // bg_top equals bg_bottom
extern vec3 bg_side;         // unit, across the view, for the background window
extern int bg_horizon_angle; // degrees between bg_side and bg_up

// Heap texts (mem_alloc) or null; whoever replaces one frees the old one. They outlive bg_free_maps.
extern char* bgmap_name;
extern char* refmap_name;

// A row store and the number of maps that read it.
struct map_rows {
    paged_array* array; // one row is `chunks` elements of the array, from index row x chunks
    int32_t chunks;     // rows longer than a page of paged memory are cut into equal chunks
    int32_t chunk_bytes;
    int32_t users;
};

struct map_image {
    map_rows* rows;      // null while nothing is loaded; pixels R, G, B, row 0 at the bottom
    int32_t last_column; // width - 1
    int32_t row_figure;  // the reflection map: its last row; the background image: its row count
    int32_t bottom_up;   // the file stored its bottom row first
    int32_t row_bytes;   // width x 3
    uint8_t* row_buffer; // a copy of the row looked up last (mem_alloc)
    int32_t cached_row;  // -1 for none
};

extern map_image refmap_image;
extern map_image bgmap_image;
extern int refmap_loaded;
extern int bgmap_loaded;

// Load the picture of that plain file name (in the current folder, in any letter case) as the reflection
// map or the background image; each reports its own alert (8 or 7 when it cannot be opened, 9 when no
// format reads it, 32 without paged memory for its rows) and keeps the previous map then. The background
// image takes the reflection map's rows, reading nothing, when the names are equal byte for byte and the
// reflection map is loaded. Progress goes to bars 0 and 1 of the progress window.
void bg_load_refmap(const char* name);
void bg_load_bgmap(const char* name);
// Frees both row stores (a shared one once) and row buffers and clears the loaded flags; the names stay.
void bg_free_maps();

// The three bytes of row `row` of the map, copied into its row buffer when another row was cached. The
// row must lie in the picture.
const uint8_t* bg_map_row(map_image& map, int32_t row);

// The reflection map's colour in the ray's direction, into ray.colour.
void bg_refmap_colour(ray* r);
// The colour of a ray that hit nothing, into ray.colour: the background image (by direction for a
// reflected ray, else by picture position), else the atmosphere's colour when it is on, else the
// uniform colour or the gradient.
void bg_ray_colour(ray* r);
// Derives bg_uniform, bg_side and bg_horizon_angle from the settings and cam_dir; bg_level goes back to 0.
void bg_prepare_gradient();
