#include "app/transform_palette.h"

#include "app/standin_calls.h"
#include "materials/selection.h"
#include "render/visibility.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"

namespace {

// From the root through the maps: P minus the first split's origin or the first turbulence's offset;
// false when a leaf comes first.
bool texture_offset(tree_node* node, const vec3& p, vec3& out) {
    for (; node; node = tree_first_child(node)) {
        if (node->kind == 'c') {
            const vec3& o = static_cast<tree_checker*>(node)->origin;
            out = {p.x - o.x, p.y - o.y, p.z - o.z};
            return true;
        }
        if (node->kind == 't') {
            const vec3& o = static_cast<tree_turbulent*>(node)->offset;
            out = {p.x - o.x, p.y - o.y, p.z - o.z};
            return true;
        }
        if (node->kind != 'm') return false;
    }
    return false;
}

void update_maps(tree_node* node, const hit_record* hit, const vec3& p) {
    for (; node && node->kind != 'e'; node = tree_first_child(node)) {
        if (node->kind == 'c') update_maps(static_cast<tree_checker*>(node)->child2, hit, p);
        if (node->kind != 'm') continue;
        auto* m = static_cast<tree_map*>(node);
        if (!(m->map_flags & MAP_SHADER)) continue;
        tex_map_axes_from_face(hit, m);
        if (m->origin.x != p.x || m->origin.y != p.y || m->origin.z != p.z) {
            m->origin = p;
            ui_mark_selection_dirty();
        }
    }
}

} // namespace

void xform_move_maps_to_point(const hit_record* hit) {
    if (!hit || !cur_tree) return;
    const vec3 p{hit->hit[0], hit->hit[1], hit->hit[2]};
    vec3 d{};
    if (texture_offset(cur_tree, p, d) && (d.x != 0 || d.y != 0 || d.z != 0)) tree_translate_current(d.x, d.y, d.z);
    update_maps(cur_tree, hit, p);
}

void xform_cancel_orient() { standin_note("xform_cancel_orient"); }
