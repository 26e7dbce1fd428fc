#include "materials/selection.h"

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
    // The property tree's own choice of node comes with its panel; until then, the root.
    cur_node = cur_tree;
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

void sel_node_half_extents(tree_checker* node) {
    node->half_span = {(node->cell.x - node->origin.x) * 0.5, (node->cell.y - node->origin.y) * 0.5,
                       (node->cell.z - node->origin.z) * 0.5};
}

void sel_map_rotate_axes(tree_map* node) {
    mat4 r;
    mat4_rotation_axis(node->normal.x, node->normal.y, node->normal.z, node->angle * 0.017453293, r);
    mat4_transform_dir(node->rot_u, r, node->u_axis);
    mat4_transform_dir(node->rot_v, r, node->v_axis);
}

namespace {

tree_map* current_map() {
    return cur_map_node && cur_map_node->kind == 'm' ? static_cast<tree_map*>(cur_map_node) : nullptr;
}

// The common end of a setter that changed something.
int map_changed(const tree_map* m) {
    ui_mark_selection_dirty();
    if (m->bump != 0) render_recast_current_material();
    return 1;
}

int set_pair(double tree_map::*field_u, double tree_map::*field_v, const double* u, const double* v) {
    tree_map* m = current_map();
    if (!m) return 0;
    bool changed = false;
    if (u && m->*field_u != *u) {
        m->*field_u = *u;
        changed = true;
    }
    if (v && m->*field_v != *v) {
        m->*field_v = *v;
        changed = true;
    }
    return changed ? map_changed(m) : 0;
}

} // namespace

vec3* sel_map_get_position() {
    tree_map* m = current_map();
    return m ? &m->origin : nullptr;
}

int sel_map_set_position(const vec3* p) {
    tree_map* m = current_map();
    if (!m || !p) return 0;
    if (m->origin.x == p->x && m->origin.y == p->y && m->origin.z == p->z) return 0;
    m->origin = *p;
    return map_changed(m);
}

void sel_map_get_axes(vec3* u, vec3* v) {
    const tree_map* m = current_map();
    if (!m) return;
    if (u) *u = m->u_axis;
    if (v) *v = m->v_axis;
}

int sel_map_set_size(const double* u, const double* v) {
    return set_pair(&tree_map::size_u, &tree_map::size_v, u, v);
}

int sel_map_set_gap(const double* u, const double* v) { return set_pair(&tree_map::gap_u, &tree_map::gap_v, u, v); }

void sel_map_set_base_size(double u, double v) {
    if (tree_map* m = current_map()) {
        m->ref_size_u = u;
        m->ref_size_v = v;
    }
}

void sel_map_set_base_gap(double u, double v) {
    if (tree_map* m = current_map()) {
        m->ref_gap_u = u;
        m->ref_gap_v = v;
    }
}

void sel_map_set_flag(int32_t bits) {
    tree_map* m = current_map();
    if (!m || (m->map_flags & bits)) return;
    m->map_flags |= bits;
    ui_mark_selection_dirty();
}
