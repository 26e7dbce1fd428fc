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
