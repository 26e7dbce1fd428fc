// The current selection of the material editor: the material, its tree, the node being edited and the
// records derived from that node, with the accessors through which every panel reads and writes them.
//
// Every setter keeps one contract: without a current record it does nothing and gives 0; a value equal to
// the stored one (every channel, every component, exact doubles) gives 0 and does nothing else; a change
// is stored, marks the selection for re-shading (ui_mark_selection_dirty), keeps the record's flag bits in
// step and gives 1. Changes that alter ray geometry or transparency also ask for a recast or a remask of the
// current material's pixels. A colour is present when any channel is above 1.
#pragma once

#include <cstdint>

struct material;
struct tree_node;
struct tree_checker;
struct tree_map;
struct shading;
struct texture;
struct vec3;
struct rgb_triple;

extern int cur_panel;
extern int32_t cur_material_index; // none when not below the material count
extern material* cur_material;
extern tree_node* cur_tree;
extern tree_node* cur_node;
extern shading* cur_colour;
extern tree_node* cur_map_node;
extern texture* cur_texture;

// Makes the material current, with the node the property tree shows; the node's records are not derived.
void sel_set_material(int32_t index);
void sel_refresh_material_pointers();
void sel_derive_node_pointers();
// 1 when the tree root (the current node) is there and of that kind letter.
int sel_root_kind_is(char kind);
int sel_node_kind_is(char kind);
void sel_node_half_extents(tree_checker* node);
void sel_map_rotate_axes(tree_map* node);
// The angle (radians) as the current material's smoothing threshold: 0 from pi/2 up, 1 below 0.0001, else
// its cosine. A new threshold marks and recasts the material and empties the smooth-normal cache; with
// apply the faces' smooth flags follow it.
void sel_set_smoothing_angle(double angle, int apply);

// ---- The shading record of the current node (cur_colour)

shading* sel_shading();
// Colours take their three channels by address; a null address gives 0.
int sel_set_diffuse(const rgb_triple* c);
rgb_triple* sel_get_specular();
int sel_set_specular(const rgb_triple* c);
double sel_get_shininess();
int sel_set_shininess(double x);
// A transmission or reflection colour that turns present or black asks for a remask; while present the
// material's flag bit 1 (transmission) or 8 (reflection) is set, and never cleared here.
rgb_triple* sel_get_transmission();
int sel_set_transmission(const rgb_triple* c);
rgb_triple* sel_get_reflection();
int sel_set_reflection(const rgb_triple* c);
// n at or below 0, at or above 2 (or not a number) is taken as 1 before the comparison; the inverse is kept
// with it, and a change asks for a remask and a recast.
double sel_get_refraction();
int sel_set_refraction(double n);
rgb_triple* sel_get_glow();
int sel_set_glow(const rgb_triple* c);
double sel_get_glow_exponent();
int sel_set_glow_exponent(double x);

// ---- The current map node (cur_map_node)
// "Recast when bumped": a change recasts the material's pixels when the map's bump is not zero. Getters of
// two values copy them into the pointers given, skipping a null one.

int sel_map_has_flag(int32_t bits);
// ORs the bits in when none of them is set, and marks.
void sel_map_set_flag(int32_t bits);
// Clears the bits when any of them is set, and marks.
void sel_map_clear_flag(int32_t bits);
// The reference sizes and gaps are stored without comparison and mark nothing.
void sel_map_get_base_size(double* u, double* v);
void sel_map_set_base_size(double u, double v);
void sel_map_get_base_gap(double* u, double* v);
void sel_map_set_base_gap(double u, double v);
// Each given component (a null one is left alone) is compared and stored separately.
void sel_map_get_size(double* u, double* v);
int sel_map_set_size(const double* u, const double* v);
void sel_map_get_offset(double* u, double* v);
int sel_map_set_offset(const double* u, const double* v);
void sel_map_get_gap(double* u, double* v);
int sel_map_set_gap(const double* u, const double* v);
// The origin, or null; a null point gives 0.
vec3* sel_map_get_position();
int sel_map_set_position(const vec3* p);
vec3* sel_map_normal();
// Whole degrees; a new angle turns the axes again. A null address gives 0.
int sel_map_get_angle();
int sel_map_set_angle(const int32_t* a);
// Copies u_axis and v_axis, the axes before the turn.
void sel_map_get_axes(vec3* u, vec3* v);
// A new bump always recasts.
double sel_map_get_bump();
int sel_map_set_bump(double x);
int sel_map_get_kind();
int sel_map_set_kind(int32_t k);
// Each given colour is stored when it differs; only a changed colour whose key is active (MAP_KEY1,
// MAP_KEY2) marks, yet any change gives 1.
void sel_map_get_key_colours(rgb_triple* c1, rgb_triple* c2);
int sel_map_set_key_colours(const rgb_triple* c1, const rgb_triple* c2);
