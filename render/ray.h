// The ray record that every cast and shading step of both renderers passes around, and the geometry of a
// single face: the ray-triangle test of the searches, the hit on a face already known to lie under a
// pixel, and the shading normal with the smoothed vertex normals of smooth faces, cached for five faces.
//
// Faces and vertices live in paged arrays, where an element's address lasts only until other paged memory
// is touched: these calls copy what they need of a face before they fetch anything else.
#pragma once

#include <array>
#include <cstdint>

#include "core/colour_models.h"
#include "core/matrix.h"

struct scene_face;
struct tree_node;
struct shading;

// ray.flags in the renderer; the installer's build of the module uses 1 for a bent normal and 2 for an
// interpolated one (rt_flag_bent, rt_flag_smooth give the bits of the program running).
constexpr int32_t RAY_BENT = 2;
constexpr int32_t RAY_SMOOTH = 0x10;
constexpr int32_t RAY_BENT_INSTALLER = 1;
constexpr int32_t RAY_SMOOTH_INSTALLER = 2;
int32_t rt_flag_bent();
int32_t rt_flag_smooth();

struct ray {
    int32_t refl_depth;  // 0 for a primary ray; a child has its parent's plus 1
    int32_t trans_depth;
    int32_t px, py;      // the pixel, row 0 at the bottom; copied into every child
    vec3 dir;            // primary directions are not renormalised
    vec3 origin;
    double max_dist;     // a hit counts only at a distance not beyond it; 1e30 in a new ray
    scene_face* face;    // the face hit; null until fetched
    int32_t face_index;
    double dist;
    vec3 hit;
    vec3 normal;         // unit shading normal
    tree_node* tree;     // of the hit face's material
    struct shading* shading; // what the tree gave for this hit; null until evaluated
    int32_t flags;       // RAY_BENT, RAY_SMOOTH
    rgb_triple weight;   // share of the ray in its pixel, 0..255 (final renderer)
    rgb_triple colour;
    rgb_triple pass_colour;
};

// What the last successful rt_intersect_triangle found; rt_hit_normal consumes it.
struct rt_hit_scratch_rec {
    double e1, e2;
    double denom; // ray.dir . face normal
    vec3 hit;
    double dist;
};
extern rt_hit_scratch_rec rt_hit_scratch;

// 1 on a hit at a distance from 0.00001 up to ray.max_dist inclusive: lowers max_dist to it, stores the
// point in ray.hit and fills rt_hit_scratch; the ray's face, distance, normal and flags stay.
int rt_intersect_triangle(const scene_face* face, ray* r);
// After a successful test on the face now named by ray.face and ray.face_index: distance, point, normal
// and flags from the scratch.
void rt_hit_normal(ray* r);
// For a face known to lie under the ray: distance, point, normal and flags, with no range or inside test.
// A ray in the face's plane meets it at its origin.
void rt_hit_on_polygon(ray* r);

// Three un-normalised vertex normals, weighted by corner angle, in the face's vertex order; state '0' when
// some neighbour changed the face's own normal, '1' when the face shades flat.
struct smooth_normals {
    std::array<vec3, 3> n;
    char state;
};

constexpr int32_t rt_normal_cache_size = 5;

struct rt_normal_cache_rec {
    std::array<smooth_normals, rt_normal_cache_size> entry;
    std::array<int32_t, rt_normal_cache_size> face; // -1 empty
    int32_t pos;                                     // the ring position, 0..4
};
extern rt_normal_cache_rec rt_normal_cache;

// From the cache, or computed over the same-material neighbours within the material's smoothing cosine
// and stored at the next ring position. The record lasts until five other faces have been computed.
const smooth_normals* rt_smooth_normal(const scene_face* face, int32_t face_index);
// At start-up, after a scene reset and whenever a smoothing threshold changes.
void rt_clear_normal_cache();
