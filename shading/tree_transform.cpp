// Geometric transforms of a whole texture tree. Leaves end a branch; maps and turbulent nodes pass on to
// their child.
#include <algorithm>
#include <cstdint>

#include "materials/selection.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/platform/pump.h"

namespace {

// A cyclic shift, (1, 2, 3) to (2, 3, 1); three of them restore the vector.
vec3 turned(const vec3& v) { return {v.y, v.z, v.x}; }

vec3 scaled(const vec3& v, double f) { return {v.x * f, v.y * f, v.z * f}; }

} // namespace

// The loop follows first children and recursion takes the second child of each split, so both
// branches are reached. The flag is only ever raised here, never cleared: the caller starts it at
// 0.
void tree_rotate(tree_node* node, const mat4& m, int* changed) {
    for (; node; node = tree_first_child(node)) {
        if (node->kind == 'c') {
            auto* c = static_cast<tree_checker*>(node);
            vec3 v;
            c->origin = mat4_transform_dir(v, m, c->origin);
            c->axis_u = mat4_transform_dir(v, m, c->axis_u);
            c->axis_v = mat4_transform_dir(v, m, c->axis_v);
            c->axis_w = mat4_transform_dir(v, m, c->axis_w);
            // Called once the new frame is in place. Scaling and axis exchange adjust half_span
            // directly instead.
            sel_node_half_extents(c);
            *changed = 1;
            tree_rotate(c->child2, m, changed);
        } else if (node->kind != 'm' && node->kind != 't') {
            return;
        }
    }
}

void tree_translate(tree_node* node, double dx, double dy, double dz, int* changed) {
    for (; node; node = tree_first_child(node)) {
        if (node->kind == 'c') {
            auto* c = static_cast<tree_checker*>(node);
            c->origin = {c->origin.x + dx, c->origin.y + dy, c->origin.z + dz};
            sel_node_half_extents(c);
            *changed = 1;
            tree_translate(c->child2, dx, dy, dz, changed);
        } else if (node->kind == 't') {
            // Evaluation subtracts this offset from the hit before sampling the noise, so moving
            // it along keeps the noise attached to the moved pattern.
            auto* t = static_cast<tree_turbulent*>(node);
            t->offset = {t->offset.x + dx, t->offset.y + dy, t->offset.z + dz};
            *changed = 1;
        } else if (node->kind != 'm') {
            return;
        }
    }
}

void tree_scale(tree_node* node, double f, int include_maps, int* changed) {
    if (f == 0) return; // nothing scales to nothing, and the reciprocals would be infinite
    for (; node; node = tree_first_child(node)) {
        if (node->kind == 'c') {
            auto* c = static_cast<tree_checker*>(node);
            c->origin = scaled(c->origin, f);
            c->cell = scaled(c->cell, f);
            c->half_span = scaled(c->half_span, f);
            // Divided where the cell is multiplied, which keeps the two reciprocal: a cell of 10
            // with 0.1, scaled by 2, becomes 20 with 0.05.
            c->cell_inv = {c->cell_inv.x / f, c->cell_inv.y / f, c->cell_inv.z / f};
            *changed = 1;
            tree_scale(c->child2, f, include_maps, changed);
        } else if (node->kind == 't') {
            auto* t = static_cast<tree_turbulent*>(node);
            t->offset = scaled(t->offset, f);
            // Points are multiplied by this scale after the offset is taken off, so dividing it
            // gives an enlarged point the same noise sample as before. The amplitude grows with f
            // instead, and displace stays, as the two are multiplied together.
            t->scale = {t->scale.x / f, t->scale.y / f, t->scale.z / f};
            t->amplitude *= f;
            *changed = 1;
        } else if (node->kind == 'm') {
            // continue still runs the loop's step, so the map is left alone but its child is
            // scaled.
            if (!include_maps) continue;
            auto* m = static_cast<tree_map*>(node);
            m->origin = scaled(m->origin, f);
            // The ref sizes and gaps take the same factor as the working ones, which keeps their
            // proportions.
            m->size_u *= f;
            m->size_v *= f;
            m->ref_size_u *= f;
            m->ref_size_v *= f;
            m->gap_u *= f;
            m->gap_v *= f;
            m->ref_gap_u *= f;
            m->ref_gap_v *= f;
            *changed = 1;
        } else {
            return;
        }
    }
}

void tree_exchange_axes(tree_node* node, int include_maps, int ctrl_down, int* changed) {
    for (; node; node = tree_first_child(node)) {
        if (node->kind == 'c') {
            auto* c = static_cast<tree_checker*>(node);
            c->origin = turned(c->origin);
            // All three axes are read before one is written. The axes change places as well as
            // components, so each one still matches its cell size, threshold and reciprocal, which
            // shift the same way.
            vec3 u = turned(c->axis_u), v = turned(c->axis_v), w = turned(c->axis_w);
            c->axis_u = v;
            c->axis_v = w;
            c->axis_w = u;
            c->cell_inv = turned(c->cell_inv);
            c->cell = turned(c->cell);
            c->threshold = turned(c->threshold);
            c->half_span = turned(c->half_span);
            *changed = 1;
            tree_exchange_axes(c->child2, include_maps, ctrl_down, changed);
        } else if (node->kind == 't') {
            auto* t = static_cast<tree_turbulent*>(node);
            t->offset = turned(t->offset);
            t->scale = turned(t->scale);
            t->displace = turned(t->displace);
            *changed = 1;
        } else if (node->kind == 'm') {
            if (!include_maps) continue;
            auto* m = static_cast<tree_map*>(node);
            // Wide, so that an angle read from a file far outside 0..360 cannot overflow.
            int64_t a = static_cast<int64_t>(m->angle) + (ctrl_down ? -15 : 15);
            // One wrap is enough for angles within 0 to 360: 350 + 15 becomes 5, and 5 - 15
            // becomes 350. Exactly 360 is kept.
            if (a < 0) a += 360;
            if (a > 360) a -= 360;
            m->angle = static_cast<int32_t>(std::clamp<int64_t>(a, INT32_MIN, INT32_MAX));
            // Has to follow the new angle.
            sel_map_rotate_axes(m);
            *changed = 1;
        } else {
            return;
        }
    }
}

void tree_rotate_current(const mat4& m) {
    int changed = 0;
    tree_rotate(cur_tree, m, &changed);
    // A tree without a node this transform touches, such as a single leaf, leaves the selection
    // unmarked.
    if (changed) ui_mark_selection_dirty();
}

void tree_translate_current(double dx, double dy, double dz) {
    int changed = 0;
    tree_translate(cur_tree, dx, dy, dz, &changed);
    if (changed) ui_mark_selection_dirty();
}

void tree_scale_current(double f, int include_maps) {
    // Leaves before the walk, which would raise the changed flag even for a factor of 1.
    if (f == 1 || f == 0) return;
    int changed = 0;
    tree_scale(cur_tree, f, include_maps, &changed);
    if (changed) ui_mark_selection_dirty();
}

void tree_exchange_axes_current(int include_maps) {
    int changed = 0;
    tree_exchange_axes(cur_tree, include_maps, win_ctrl_down(), &changed);
    if (changed) ui_mark_selection_dirty();
}
