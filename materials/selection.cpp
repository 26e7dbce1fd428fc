/*
 * Holds the editor's selection as a chain of globals: the index gives the material, the material
 * its tree, the property tree the node, and the node's kind its colour, map and texture.
 * sel_set_material stops at the node, so sel_derive_node_pointers has to follow before the record
 * accessors find anything. The pointers lead into the material table and the tree nodes and own
 * nothing.
 */
#include "materials/selection.h"

#include <cmath>

#include "materials/property_tree.h"
#include "render/ray.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"

int cur_panel = 0;
int32_t cur_material_index = material_table_size;
material* cur_material = nullptr;
tree_node* cur_tree = nullptr;
tree_node* cur_node = nullptr;
shading* cur_colour = nullptr;
tree_node* cur_map_node = nullptr;
texture* cur_texture = nullptr;

void sel_set_material(int32_t index) {
    cur_node = nullptr;
    cur_colour = nullptr;
    cur_map_node = nullptr;
    cur_texture = nullptr;
    cur_material_index = index;
    sel_refresh_material_pointers();
    // Comes after the refresh, because the property tree answers from cur_tree.
    cur_node = ptree_current_node();
}

void sel_refresh_material_pointers() {
    if (cur_material_index >= 0 && cur_material_index < material_count) {
        cur_material = &material_table[cur_material_index];
        cur_tree = cur_material->tree;
    } else {
        cur_material = nullptr;
        cur_tree = nullptr;
    }
}

// A leaf gives a colour alone and a map node gives all three records. Other kinds leave them null,
// which turns the record setters into no-ops.
void sel_derive_node_pointers() {
    cur_colour = nullptr;
    cur_map_node = nullptr;
    cur_texture = nullptr;
    if (!cur_node) return;
    if (cur_node->kind == 'e') {
        cur_colour = &static_cast<tree_leaf*>(cur_node)->shade;
    } else if (cur_node->kind == 'm') {
        auto* m = static_cast<tree_map*>(cur_node);
        cur_map_node = m;
        cur_colour = &m->shade;
        cur_texture = tex_record(m->texture);
    }
}

int sel_root_kind_is(char kind) { return cur_tree && cur_tree->kind == kind ? 1 : 0; }

int sel_node_kind_is(char kind) { return cur_node && cur_node->kind == kind ? 1 : 0; }

// Half the way from origin to cell: 4 and 10 give 3. It has to run again whenever either changes.
void sel_node_half_extents(tree_checker* node) {
    node->half_span = {(node->cell.x - node->origin.x) * 0.5, (node->cell.y - node->origin.y) * 0.5,
                       (node->cell.z - node->origin.z) * 0.5};
}

// Turns the unrotated axes afresh, so angles do not add up: 90 and then 45 gives 45.
void sel_map_rotate_axes(tree_map* node) {
    mat4 r;
    mat4_rotation_axis(node->normal.x, node->normal.y, node->normal.z, node->angle * 0.017453293, r);
    mat4_transform_dir(node->rot_u, r, node->u_axis);
    mat4_transform_dir(node->rot_v, r, node->v_axis);
}

void sel_set_smoothing_angle(double angle, int apply) {
    if (!cur_material) return;
    const double threshold = angle >= 1.5707963267948966 ? 0.0 : angle < 0.0001 ? 1.0 : std::cos(angle);
    // Compared after the mapping, so going from 1.6 to 2.0 radians is no change: both give 0.
    if (threshold == cur_material->smooth_threshold) return;
    cur_material->smooth_threshold = threshold;
    if (apply) ui_apply_material_smoothing();
    ui_mark_selection_dirty();
    render_recast_current_material();
    rt_clear_normal_cache();
}
