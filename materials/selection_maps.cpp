// The accessors of the current map node.
#include "core/colour_models.h"
#include "materials/selection.h"
#include "render/reshade.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"

namespace {

// The kind is checked before the cast, which checks nothing itself. Null here is what makes the
// accessors below do nothing without a map node.
tree_map* current_map() {
    return cur_map_node && cur_map_node->kind == 'm' ? static_cast<tree_map*>(cur_map_node) : nullptr;
}

void recast_when_bumped(const tree_map* m) {
    if (m->bump != 0) render_recast_current_material();
}

// The common end of a setter that changed something.
int map_changed(const tree_map* m) {
    ui_mark_selection_dirty();
    recast_when_bumped(m);
    return 1;
}

bool same(const rgb_triple& a, const rgb_triple& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Both components are stored before the common end, so a change of the pair marks and recasts
// once. With (2, 3) stored, giving 2 and 5 writes v alone and returns 1.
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

// Without a map node the targets stay untouched, so the caller should give them a value
// beforehand.
void get_pair(double tree_map::*field_u, double tree_map::*field_v, double* u, double* v) {
    const tree_map* m = current_map();
    if (!m) return;
    if (u) *u = m->*field_u;
    if (v) *v = m->*field_v;
}

void store_pair(double tree_map::*field_u, double tree_map::*field_v, double u, double v) {
    if (tree_map* m = current_map()) {
        m->*field_u = u;
        m->*field_v = v;
    }
}

} // namespace

// One matching bit is enough: asking for 6 when the flags hold 2 gives 1.
int sel_map_has_flag(int32_t bits) {
    const tree_map* m = current_map();
    return m && (m->map_flags & bits) ? 1 : 0;
}

void sel_map_set_flag(int32_t bits) {
    tree_map* m = current_map();
    // One bit already set stops the whole call: with flags 1, bits 3 leave 1. Pass single bits
    // when each must end up set.
    if (!m || (m->map_flags & bits)) return;
    m->map_flags |= bits;
    ui_mark_selection_dirty();
}

void sel_map_clear_flag(int32_t bits) {
    tree_map* m = current_map();
    if (!m || !(m->map_flags & bits)) return;
    // Clears the whole set once one bit matches: with flags 1, bits 3 leave 0.
    m->map_flags &= ~bits;
    ui_mark_selection_dirty();
}

void sel_map_get_base_size(double* u, double* v) { get_pair(&tree_map::ref_size_u, &tree_map::ref_size_v, u, v); }
void sel_map_set_base_size(double u, double v) { store_pair(&tree_map::ref_size_u, &tree_map::ref_size_v, u, v); }
void sel_map_get_base_gap(double* u, double* v) { get_pair(&tree_map::ref_gap_u, &tree_map::ref_gap_v, u, v); }
void sel_map_set_base_gap(double u, double v) { store_pair(&tree_map::ref_gap_u, &tree_map::ref_gap_v, u, v); }

void sel_map_get_size(double* u, double* v) { get_pair(&tree_map::size_u, &tree_map::size_v, u, v); }
int sel_map_set_size(const double* u, const double* v) {
    return set_pair(&tree_map::size_u, &tree_map::size_v, u, v);
}
void sel_map_get_offset(double* u, double* v) { get_pair(&tree_map::offset_u, &tree_map::offset_v, u, v); }
int sel_map_set_offset(const double* u, const double* v) {
    return set_pair(&tree_map::offset_u, &tree_map::offset_v, u, v);
}
void sel_map_get_gap(double* u, double* v) { get_pair(&tree_map::gap_u, &tree_map::gap_v, u, v); }
int sel_map_set_gap(const double* u, const double* v) { return set_pair(&tree_map::gap_u, &tree_map::gap_v, u, v); }

// The address leads into the node itself. Writing through it marks nothing, and passing the same
// address to sel_map_set_position then finds no difference.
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

// Writing through this address neither marks the selection nor turns the axes. As the normal is
// the axis of that turn, a writer has to call sel_map_rotate_axes as well.
vec3* sel_map_normal() {
    tree_map* m = current_map();
    return m ? &m->normal : nullptr;
}

int sel_map_get_angle() {
    const tree_map* m = current_map();
    // 0 is also a valid angle, so it does not tell whether a map node is current.
    return m ? m->angle : 0;
}

int sel_map_set_angle(const int32_t* a) {
    tree_map* m = current_map();
    if (!m || !a || m->angle == *a) return 0;
    m->angle = *a;
    // Done before map_changed, so that a recast finds the axes already turned.
    sel_map_rotate_axes(m);
    return map_changed(m);
}

void sel_map_get_axes(vec3* u, vec3* v) {
    const tree_map* m = current_map();
    if (!m) return;
    if (u) *u = m->u_axis;
    if (v) *v = m->v_axis;
}

double sel_map_get_bump() {
    const tree_map* m = current_map();
    return m ? m->bump : 0.0;
}

int sel_map_set_bump(double x) {
    tree_map* m = current_map();
    if (!m || m->bump == x) return 0;
    m->bump = x;
    // Does not go through map_changed, which tests the bump just stored: going from 0.4 to 0 would
    // skip the recast although the surface changes.
    render_recast_current_material();
    ui_mark_selection_dirty();
    return 1;
}

int sel_map_get_kind() {
    const tree_map* m = current_map();
    return m ? m->projection : 0;
}

int sel_map_set_kind(int32_t k) {
    tree_map* m = current_map();
    if (!m || m->projection == k) return 0;
    m->projection = k;
    return map_changed(m);
}

void sel_map_get_key_colours(rgb_triple* c1, rgb_triple* c2) {
    const tree_map* m = current_map();
    if (!m) return;
    if (c1) *c1 = m->key1;
    if (c2) *c2 = m->key2;
}

int sel_map_set_key_colours(const rgb_triple* c1, const rgb_triple* c2) {
    tree_map* m = current_map();
    if (!m) return 0;
    bool changed = false, shown = false;
    if (c1 && !same(m->key1, *c1)) {
        m->key1 = *c1;
        changed = true;
        // The flag is read as it stands now. A colour stored while its flag is off comes into view
        // later through sel_map_set_flag, which does the marking then.
        shown = shown || (m->map_flags & MAP_KEY1);
    }
    if (c2 && !same(m->key2, *c2)) {
        m->key2 = *c2;
        changed = true;
        shown = shown || (m->map_flags & MAP_KEY2);
    }
    // An inactive key colour is kept for later but changes no pixel.
    if (shown) map_changed(m);
    // Reports what was stored, not what was marked: a new key1 with MAP_KEY1 off gives 1 and
    // leaves the selection unmarked.
    return changed ? 1 : 0;
}
