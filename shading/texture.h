// The shared table of texture images that image-map nodes refer to by index, with reference counts; the
// pixels of a loaded image in tiles of about 16000 bytes of a paged array, so that only the tiles in use
// stay resident; texel and bump lookups; and the placement of a map on a picked face.
//
// Hold indices, never record pointers, across anything that may register an image: a registration may
// move the table. Nothing loads during shading: the evaluation only reads what is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "core/colour_models.h"
#include "core/paged_array.h"

struct hit_record;
struct tree_map;
struct image_file;
struct pixel32;

constexpr int32_t TEX_LOADED = 1;
constexpr int32_t TEX_FAILED = 2;
constexpr int32_t TEX_FREE = 4;

constexpr int32_t texture_name_size = 32;
constexpr int32_t texture_path_size = 256;
constexpr int32_t texture_table_step = 20;

// A rectangle of the image, inclusive; its element in the tile store holds `height` rows of `width` texels.
struct texture_tile {
    int32_t first_col, first_row;
    int32_t last_col, last_row;
    int32_t width, height;
    int32_t count;   // width x height
    int32_t element; // in tile_store, equal to the descriptor's own index
};

struct texture {
    char name[texture_name_size]; // the lookup key, compared without regard to case
    uint8_t* palette;             // 256 x R, G, B for a palette image, else null
    paged_array* tile_store;      // one element per tile: a byte per texel (palette) or R, G, B
    texture_tile* tile_table;     // tile_count descriptors, tile rows from the top, tiles from the left
    int32_t refs;
    int32_t width, height;
    int32_t bottom_up; // of the file; the texels are stored top row first all the same
    int32_t tile_count;
    int32_t tiles_across, tiles_down;
    int32_t tile_width, tile_height; // the last tile of a row and the last tile row may be smaller
    int32_t flags;                   // TEX_*; 0 registered, not yet loaded
    int32_t folder_number;
    char folder_path[texture_path_size];
    // tile_width and tile_height as reciprocals (tex_divisor_magic), so that a texel costs no division.
    uint64_t col_magic, row_magic;
};

struct texture_table_rec {
    texture* records;
    int32_t used;
    int32_t capacity;
};

extern texture_table_rec texture_table;

int32_t tex_add(const char* name, int32_t folder_number, const char* folder_path);
texture* tex_find(const char* name);
// The record of an index that holds one, else null.
texture* tex_record(int32_t index);
// 1 when the image is in memory. The first call reads it from the record's folder, as a plain file name,
// and shows alert 14 (no such file) or 9 (no readable picture) on the status line; a record that failed
// once gives 0 at once, as does a free slot. It ends in the resource folder, whatever folder it began in.
int tex_load(int32_t index);
void tex_release(int32_t index);
// Frees every record in use, whatever its references; the table keeps its slots.
void tex_free_all();

// The layout of the tiles for the record's width, height and palette, with a store of empty elements in
// main_swap; 0 when there is no store to put them in.
int tex_build_tiles(texture& t);
// Reads the file's rows into the tiles (the file's first row already in row, width pixels); 0 when the
// file came short, whose missing texels are then 0.
int tex_fill_tiles(texture& t, image_file* file, pixel32* row);

// x / d for the x and d of a picture, 0 <= x < 32768 and 1 <= d < 32768, by a multiply and a shift: with
// m = 2^32 / d + 1 the error of x m / 2^32 stays below 1 / d, so the quotient is exact.
constexpr uint64_t tex_divisor_magic(int32_t d) { return (uint64_t{1} << 32) / static_cast<uint64_t>(d) + 1; }
inline int32_t tex_divide(int32_t x, uint64_t magic) {
    return static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(x)) * magic) >> 32);
}

// R, G, B of texel (x, y), row 0 at the top; black for a record that is not loaded. x and y must lie
// inside the image.
inline rgb_triple tex_texel(const texture& t, int32_t x, int32_t y) {
    if (!(t.flags & TEX_LOADED) || !t.tile_table) return {0, 0, 0};
    const texture_tile& d = t.tile_table[tex_divide(y, t.row_magic) * t.tiles_across + tex_divide(x, t.col_magic)];
    const int32_t at = (y - d.first_row) * d.width + (x - d.first_col);
    const uint8_t* e = vm_at(t.tile_store, d.element);
    const uint8_t* c = t.palette ? t.palette + 3 * e[at] : e + 3 * at;
    return {c[0], c[1], c[2]};
}
// Differences of brightness (the largest channel) across texel (x, y): right minus left, below minus
// above, the neighbours beyond an edge taken from the opposite edge.
void tex_bump_gradient(int32_t index, int32_t x, int32_t y, int32_t* gx, int32_t* gy);

// out = x . in + (1 - x) . 127 per channel, truncated; gives out's blue, or 0 (nothing written) for a null
// colour.
int32_t tex_colour_blend_grey(const rgb_triple* in, double x, rgb_triple* out);

// Placing a map (shading/texture_placement.cpp).

// A picture to put on the face of a pick, as the placement dialog saved it.
struct saved_mapping {
    std::string name;
    int32_t folder_number;
    std::string folder_path;
    const hit_record* hit; // null: no target
    double size_u, size_v;
    double gap_u, gap_v; // 0 or less: the size on that axis
    int32_t keep_aspect;
    int32_t fit;
};

// Sets the map's normal and both axis pairs from the face of the hit, seen from the camera's side.
void tex_map_axes_from_face(const hit_record* hit, tree_map* node);
// Moves the current map's origin to the centre of the current material's box, within the map's plane.
void tex_map_center();
// Sizes the current map to the current material's box, the image's aspect kept unless the map is free.
void tex_map_fit();
// A new image map over the tree of the picked face's material; 1 when it was put, 0 without a hit or
// when its picture cannot be loaded (modal alert 14, nothing changed, nothing kept registered).
int tex_apply_saved_mapping(saved_mapping mapping);
