// Which shading record applies at a hit: the walk of a material's texture tree from its root, choosing a
// child at every region split, laying image maps and displacing the point at turbulent nodes, until a
// leaf or a map gives a record.
//
// The records returned live in the nodes (a split's blend, a map's result) or the leaves: a caller copies
// what it needs before it evaluates the same tree again. Image maps may bend ray.normal for the rest of
// the hit's shading; turbulent nodes move ray.hit only while their subtree is evaluated.
#pragma once

#include <cstdint>

#include "shading/texture_tree.h"

struct ray;

// Set by the renderers while they shade the occluder of a shadow ray: transmitting maps then let the
// image's colour through as well.
extern int in_shadow_test;

// None only for a null node or an unknown kind letter. Runs as a loop along single children, recursing
// only for turbulent nodes, blends and transmitting maps; allocates nothing.
shading* tree_eval(ray* r, tree_node* node);
// None where the map gives nothing here (its child shades the point instead).
shading* tree_eval_map(ray* r, tree_map* m);
// The two children mixed by f (f exactly 0 or 1 evaluates one child only).
shading* tree_blend_children(double f, ray* r, tree_checker* node);

shading* tree_eval_sphere(ray* r, tree_checker* node);
shading* tree_eval_tube(ray* r, tree_checker* node);
shading* tree_eval_smoothed(ray* r, tree_checker* node);

// Image coordinates before sizes and repeats; false: the map gives nothing here.
struct map_uv {
    double u, v;
};
bool map_project_sphere(const ray* r, const tree_map* m, map_uv* out);
bool map_project_cyl_u(const ray* r, const tree_map* m, map_uv* out);
bool map_project_spread(const ray* r, const tree_map* m, map_uv* out);

// Turns n about the unit axis k by whole degrees (clamped to -90..90), without renormalising.
void tree_tilt_normal(vec3& n, const vec3& k, int32_t degrees);
// dst := min(255, add + (base x factor >> 8)) per channel, a null add counting as 0; 1 when a channel of
// the result exceeds 1.
int shade_mix(rgb_triple* dst, const rgb_triple* add, const rgb_triple& base, const rgb_triple& factor);
