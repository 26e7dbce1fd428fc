// The shared table of texture images that image-map nodes refer to by index, with reference counts, and
// the placement of a map on a picked face. Loading reads the image's size through the image registry; the
// pixels, tiles and texels are still to come.
#pragma once

#include <cstdint>

struct rgb_triple;
struct hit_record;
struct tree_map;

constexpr int32_t TEX_LOADED = 1;
constexpr int32_t TEX_FAILED = 2;
constexpr int32_t TEX_FREE = 4;

constexpr int32_t texture_name_size = 32;
constexpr int32_t texture_path_size = 256;
constexpr int32_t texture_table_step = 20;

struct texture {
    char name[texture_name_size]; // the lookup key, compared without regard to case
    int32_t refs;
    int32_t width, height;
    int32_t flags; // TEX_*; 0 registered, not yet loaded
    int32_t folder_number;
    char folder_path[texture_path_size];
};

// A pointer to a record lives only until the next registration, which may move the table.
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
// 1 when the image is available. The first call reads it (in the record's folder, as a plain file name)
// and shows alert 14 (no such file) or 9 (no readable picture) on the status line; a record that failed
// once gives 0 at once.
int tex_load(int32_t index);
void tex_release(int32_t index);
// Frees every record in use, whatever its references.
void tex_free_all();
// Sets the map's normal and both axis pairs from the face of the hit, seen from the camera's side.
void tex_map_axes_from_face(const hit_record* hit, tree_map* node);
// out = x . in + (1 - x) . 127 per channel, truncated; gives out's blue, or 0 (nothing written) for a null
// colour.
int32_t tex_colour_blend_grey(const rgb_triple* in, double x, rgb_triple* out);
