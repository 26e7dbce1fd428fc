// Texture trees: region splits, turbulent transforms and image maps over shading leaves. A node begins
// with its kind letter; the four kinds extend that head, and every walk switches on the letter.
#pragma once

#include <cstdint>

#include "core/matrix.h"
#include "core/colour_models.h"

constexpr int32_t SHADE_DIFFUSE = 1;
constexpr int32_t SHADE_TRANSMIT = 2;
constexpr int32_t SHADE_SPECULAR = 4;
constexpr int32_t SHADE_REFLECT = 8;
constexpr int32_t SHADE_GLOW = 0x20;
constexpr int32_t SHADE_REFRACT = 0x100;

struct shading {
    rgb_triple diffuse;
    rgb_triple transmission;
    rgb_triple specular;
    rgb_triple reflection;
    double spec_exponent;
    double refr_index;
    double refr_inverse;
    int32_t flags; // SHADE_*
    rgb_triple glow;
    double glow_exponent;
};

struct tree_node {
    char kind;    // 'c', 'e', 'm' or 't'
    int32_t mark; // the colour panel's last parameter row for this node
};

struct region_table {
    int32_t count;
    float* values; // owned
    int32_t dims;
};

constexpr int32_t SPLIT_BOX = 1; // rule: box instead of checker

// 'c': splits space into the regions of its two children.
struct tree_checker : tree_node {
    tree_node* child;
    tree_node* child2;
    vec3 origin;
    vec3 axis_u, axis_v, axis_w;
    vec3 cell;
    vec3 cell_inv; // zero where cell is zero
    vec3 threshold;
    vec3 half_span; // (cell - origin) / 2, derived
    int32_t rule;
    shading blend;
    region_table table[3];
    int32_t smoothed;
    uint8_t region; // 0 cells, 1 a sphere, 2 a cylinder in each cell
};

// 'e'
struct tree_leaf : tree_node {
    shading shade;
};

// 't': evaluates its child at a displaced point.
struct tree_turbulent : tree_node {
    tree_node* child;
    vec3 offset;
    vec3 scale;
    vec3 displace;
    double amplitude; // 0 switches the node off
    int32_t table_count;
    float* table; // owned; none: the turbulence function
    int32_t table_dims;
};

constexpr int32_t MAP_REPEAT_U = 1;
constexpr int32_t MAP_REPEAT_V = 2;
constexpr int32_t MAP_KEEP_U = 4;
constexpr int32_t MAP_MIRROR_V = 8;
constexpr int32_t MAP_FREE_ASPECT = 0x10;
constexpr int32_t MAP_FRONT_ONLY = 0x20;
constexpr int32_t MAP_NO_TEXREF = 0x40;
constexpr int32_t MAP_BUMP_ONLY = 0x80;
constexpr int32_t MAP_SHADER = 0x100;
constexpr int32_t MAP_KEY1 = 0x200;
constexpr int32_t MAP_KEY2 = 0x400;
constexpr int32_t MAP_KEY_RANGE = 0x800;

constexpr int32_t map_picture_text_size = 256;

// 'm': lays an image over the surface; its child serves where the map yields nothing.
struct tree_map : tree_node {
    tree_node* child;
    vec3 normal;
    vec3 origin;
    vec3 rot_u, rot_v; // u_axis, v_axis turned about normal by angle, derived
    vec3 u_axis, v_axis;
    int32_t angle; // whole degrees, 0..360
    double size_u, size_v;
    double ref_size_u, ref_size_v;
    double gap_u, gap_v;
    double ref_gap_u, ref_gap_v;
    double offset_u, offset_v;
    int32_t map_flags; // MAP_*
    int32_t projection;
    int32_t texture; // index into texture_table, -1 none
    rgb_triple key1, key2;
    rgb_triple user_colour;
    double user_value;
    double bump;
    shading shade;
    shading result;
    // A map without a texture that is still written, so that a save loses no map: the picture its line
    // named that could not be registered (no plain file name, or one too long for a texture record), or,
    // compiled from an older shader, none yet (an empty name, which reads back as no picture).
    int32_t picture_kept;
    char kept_name[map_picture_text_size];
    char kept_folder_path[map_picture_text_size];
    int32_t kept_folder_number;
};

// While set, every image map read belongs to the shader being read.
extern int tree_from_shader_file;

// A node of that kind with its defaults; null for any other letter.
tree_node* tree_new_node(char kind);
// A deep copy; user maps drop out unless all maps are asked for.
tree_node* tree_copy(const tree_node* node, int all_maps);
void tree_free(tree_node* node);
// tree_free, unless the node still lies in a material's tree: that is a fatal internal error.
void Safe_kill_node(tree_node* node);

// The first child of a split, map or turbulence; null for a leaf, a null node or an unknown kind.
tree_node* tree_first_child(tree_node* node);
int tree_contains(const tree_node* subtree, const tree_node* node);
tree_node* tree_find_parent(tree_node* root, const tree_node* node, int* side);
int tree_unlink_node(tree_node* root, tree_node* node);
void tree_replace_current(tree_node* tree, int replace_all);
// After the current material's tree was replaced: selection words cleared, pointers and node derived
// again, its pixels re-masked (and recast when bump maps came or went) and marked.
void tree_refresh_current(int bumps_changed);

void tree_rotate(tree_node* node, const mat4& m, int* changed);
void tree_translate(tree_node* node, double dx, double dy, double dz, int* changed);
void tree_scale(tree_node* node, double f, int include_maps, int* changed);
// Map angles turn by 15 degrees, backwards while Ctrl is held.
void tree_exchange_axes(tree_node* node, int include_maps, int ctrl_down, int* changed);
void tree_rotate_current(const mat4& m);
void tree_translate_current(double dx, double dy, double dz);
void tree_scale_current(double f, int include_maps);
void tree_exchange_axes_current(int include_maps);

void tree_leaf_colour_max(const tree_node* root, rgb_triple* rgb);
shading* tree_first_leaf(tree_node* root);
void tree_has_shader_map(const tree_node* root, int* flag);
void tree_has_bump_maps(const tree_node* root, int* flag, int all_maps);
