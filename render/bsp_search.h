// The secondary rays of both renderers, searched through the boxes and octrees of bsp_build: the closest
// hit of transmitted and reflected rays, and shadow rays that stop at the first opaque occluder and
// multiply the colours of transparent ones into shadow_filter.
//
// Every cast takes a new mailbox stamp (no face is tested twice) and first tries what the last cast of
// its kind and depth found. A cached face or leaf is only a first guess, tested like any other face
// (hidden materials, and for shadows no-shadow and transparent ones, are judged as they are now); the full
// search follows for closest hits, so a stale entry costs time, never correctness.
#pragma once

#include <array>
#include <cstdint>

#include "render/bsp_build.h"
#include "scene/scene_model.h"

struct ray;

extern int32_t bsp_closest_face; // of the running search, -1 none

struct bsp_hit_cache {
    bsp_leaf_block block; // a copy of the leaf
    int32_t leaf;         // its index, -1 none
    int32_t last_face;    // -1 none
    paged_array* blocks;  // of the cluster the leaf belongs to
};

// Indexed by reshade_state.trans_depth, reshade_state.refl_depth, and light then reshade_state.level. An
// index outside these (depths come from option files unclamped) uses no entry.
constexpr int32_t bsp_cache_depths = 10;
extern std::array<bsp_hit_cache, bsp_cache_depths> bsp_trans_cache;
extern std::array<bsp_hit_cache, bsp_cache_depths> bsp_refl_cache;
extern std::array<std::array<bsp_hit_cache, bsp_cache_depths>, light_table_size> bsp_shadow_cache;

// The product of the transmission colours that a shadow ray passed; the caller clears in_use before it
// casts toward a light.
struct shadow_filter_rec {
    int32_t r, g, b;
    int32_t in_use;
};
extern shadow_filter_rec shadow_filter;

// Octant bits: x 1 parallel, 2 positive, 4 negative; y 8, 0x10, 0x20; z 0x40, 0x80, 0x100. A component
// is positive from 0.00001, negative from -0.00001.
constexpr int32_t OCT_X_PAR = 1, OCT_X_POS = 2, OCT_X_NEG = 4;
constexpr int32_t OCT_Y_PAR = 8, OCT_Y_POS = 0x10, OCT_Y_NEG = 0x20;
constexpr int32_t OCT_Z_PAR = 0x40, OCT_Z_POS = 0x80, OCT_Z_NEG = 0x100;
int32_t bsp_ray_octant(const ray* r);

// The closest hit along ray.dir within ray.max_dist, never on origin_face: 1 with ray.face, face_index,
// tree, dist, hit, normal and flags filled, else 0.
int rt_cast_transmitted(ray* r, int32_t origin_face);
int rt_cast_reflected(ray* r, int32_t origin_face);
// Non-zero when an opaque occluder lies within ray.max_dist (the distance of the light).
int rt_shadow_ray(ray* r, int32_t light, int32_t origin_face);

// The steps of the searches, for the tests.
int bsp_closest_hit(ray* r);
int bsp_shadow_walk(ray* r);
int bsp_walk_cluster(int32_t code, ray* r);
int bsp_shadow_cell(int32_t code, ray* r);
// Tests the chain that `block` heads, its further blocks in `blocks`; whether a face was hit.
int bsp_test_leaf(ray* r, const bsp_leaf_block& block, paged_array* blocks);
// Whether the face stops the shadow ray; a transparent face lets it on through the filter.
int rt_shadow_polygon(ray* r, int32_t face);
// The slab test within `limit`: on success ray.max_dist becomes the exit and *entry the entry distance.
bool bsp_ray_box(ray* r, const bsp_node& box, double* entry, double limit, int32_t octant);

// Every entry without leaf or face (each build does it).
void bsp_reset_caches();
