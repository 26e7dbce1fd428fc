// The current selection of the material editor: the material, its tree, the node being edited and the
// records derived from that node. The panels and their accessors come with the material editor.
#pragma once

#include <cstdint>

struct material;
struct tree_node;
struct tree_checker;
struct tree_map;
struct shading;
struct texture;
struct vec3;

extern int cur_panel;
extern int32_t cur_material_index; // none when not below the material count
extern material* cur_material;
extern tree_node* cur_tree;
extern tree_node* cur_node;
extern shading* cur_colour;
extern tree_node* cur_map_node;
extern texture* cur_texture;

void sel_set_material(int32_t index);
void sel_refresh_material_pointers();
void sel_derive_node_pointers();
void sel_node_half_extents(tree_checker* node);
void sel_map_rotate_axes(tree_map* node);

// Accessors of the current map node (only those the map placement needs so far). Without a current map
// node the setters do nothing and give 0; a setter that changes something marks the selection for
// re-shading and gives 1; sizes, gaps and the position recast the material's pixels when the map bumps.

// The origin, or null.
vec3* sel_map_get_position();
// 0 for a null point.
int sel_map_set_position(const vec3* p);
// Copies u_axis and v_axis, the axes before the turn; a null pointer is skipped.
void sel_map_get_axes(vec3* u, vec3* v);
// Each given component (a null one is left alone) is compared and stored separately.
int sel_map_set_size(const double* u, const double* v);
int sel_map_set_gap(const double* u, const double* v);
// Stored without comparison; nothing is marked.
void sel_map_set_base_size(double u, double v);
void sel_map_set_base_gap(double u, double v);
// ORs the bits in when none of them is set, and marks.
void sel_map_set_flag(int32_t bits);
