// Trees of every node kind, and a field-by-field description of a tree (pointers and marks left out), so
// that two trees compare equal exactly when their contents are.
#pragma once

#include <cstdio>
#include <string>

#include "core/memory.h"
#include "materials/selection.h"
#include "quilvar_test.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"

// The %a conversion prints a double's exact bits in hexadecimal, so two values that differ only in
// the last place give different text, and so do 0 and -0. One number takes at most 24 characters,
// which leaves room in the 160 bytes for three of them and a short name.
inline void describe_vec(std::string& s, const char* name, const vec3& v) {
    char b[160];
    std::snprintf(b, sizeof b, " %s(%a,%a,%a)", name, v.x, v.y, v.z);
    s += b;
}

inline void describe_rgb(std::string& s, const char* name, const rgb_triple& c) {
    s += " " + std::string(name) + "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

// Integers such as flags and counts come through here too; a 32-bit value converts to double
// without loss, so the text still tells any two apart.
inline void describe_num(std::string& s, const char* name, double v) {
    char b[80];
    std::snprintf(b, sizeof b, " %s=%a", name, v);
    s += b;
}

// A null table prints as empty brackets whatever n says. Otherwise n must not exceed the number of
// floats behind v.
inline void describe_floats(std::string& s, const float* v, int32_t n) {
    s += " [";
    for (int32_t i = 0; v && i < n; ++i) describe_num(s, "", v[i]);
    s += "]";
}

// A field of shading that is not printed here cannot make two trees differ, so a field added to
// the struct needs a line here as well.
inline void describe_shading(std::string& s, const shading& h) {
    describe_rgb(s, "dif", h.diffuse);
    describe_rgb(s, "tra", h.transmission);
    describe_rgb(s, "spe", h.specular);
    describe_rgb(s, "ref", h.reflection);
    describe_num(s, "exp", h.spec_exponent);
    describe_num(s, "idx", h.refr_index);
    describe_num(s, "inv", h.refr_inverse);
    describe_num(s, "fl", h.flags);
    describe_rgb(s, "glo", h.glow);
    describe_num(s, "gexp", h.glow_exponent);
}

// Recursive: the kind letter comes first, then the node's fields, then its children in braces. A
// missing child prints as "-", so the shape of the tree shows in the text as well as the values.
// The kind letter picks the cast, so it must match the struct that was really allocated.
inline std::string describe(const tree_node* n) {
    if (!n) return "-";
    std::string s(1, n->kind);
    switch (n->kind) {
    case 'c': {
        auto* c = static_cast<const tree_checker*>(n);
        describe_vec(s, "o", c->origin);
        describe_vec(s, "u", c->axis_u);
        describe_vec(s, "v", c->axis_v);
        describe_vec(s, "w", c->axis_w);
        describe_vec(s, "cell", c->cell);
        describe_vec(s, "inv", c->cell_inv);
        describe_vec(s, "thr", c->threshold);
        describe_vec(s, "half", c->half_span);
        describe_num(s, "rule", c->rule);
        describe_shading(s, c->blend);
        for (const region_table& t : c->table) {
            describe_num(s, "n", t.count);
            describe_num(s, "dims", t.dims);
            describe_floats(s, t.values, t.count);
        }
        describe_num(s, "sm", c->smoothed);
        describe_num(s, "reg", c->region);
        return s + " {" + describe(c->child) + "} {" + describe(c->child2) + "}";
    }
    case 'e': describe_shading(s, static_cast<const tree_leaf*>(n)->shade); return s;
    case 't': {
        auto* t = static_cast<const tree_turbulent*>(n);
        describe_vec(s, "off", t->offset);
        describe_vec(s, "sc", t->scale);
        describe_vec(s, "dis", t->displace);
        describe_num(s, "amp", t->amplitude);
        describe_num(s, "n", t->table_count);
        describe_num(s, "dims", t->table_dims);
        describe_floats(s, t->table, t->table_count);
        return s + " {" + describe(t->child) + "}";
    }
    case 'm': {
        auto* m = static_cast<const tree_map*>(n);
        describe_vec(s, "n", m->normal);
        describe_vec(s, "o", m->origin);
        describe_vec(s, "ru", m->rot_u);
        describe_vec(s, "rv", m->rot_v);
        describe_vec(s, "u", m->u_axis);
        describe_vec(s, "v", m->v_axis);
        describe_num(s, "ang", m->angle);
        // These numbers carry no names and are told apart by position alone.
        for (double d : {m->size_u, m->size_v, m->ref_size_u, m->ref_size_v, m->gap_u, m->gap_v, m->ref_gap_u,
                         m->ref_gap_v, m->offset_u, m->offset_v, m->user_value, m->bump})
            describe_num(s, "", d);
        describe_num(s, "fl", m->map_flags);
        describe_num(s, "proj", m->projection);
        // Both the index and the name are printed, so equal names under different indices still
        // differ. When there is no record for the index, the number stands alone.
        const texture* t = tex_record(m->texture);
        s += " tex=" + std::to_string(m->texture) + (t ? t->name : "");
        // The kept fields are read only when the flag is set, so leftovers in them do not make two
        // trees differ.
        if (m->picture_kept)
            s += " kept=" + std::string(m->kept_name) + "|" + m->kept_folder_path + "|" +
                 std::to_string(m->kept_folder_number);
        describe_rgb(s, "k1", m->key1);
        describe_rgb(s, "k2", m->key2);
        describe_rgb(s, "uc", m->user_colour);
        describe_shading(s, m->shade);
        describe_shading(s, m->result);
        return s + " {" + describe(m->child) + "}";
    }
    default: return s + "?";
    }
}

// The steps of 0.25 are exact in binary: three values from -1 are -1, -0.75 and -0.5.
inline float* float_table(int32_t n, float first) {
    auto* v = static_cast<float*>(mem_alloc(sizeof(float) * static_cast<size_t>(n)));
    for (int32_t i = 0; i < n; ++i) v[i] = first + 0.25f * static_cast<float>(i);
    return v;
}

// The mark is set to a nonzero value that describe does not print, so a copy may carry another
// mark and still compare equal.
inline tree_leaf* leaf(rgb_triple diffuse) {
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    e->shade.diffuse = diffuse;
    e->shade.flags = SHADE_DIFFUSE;
    e->mark = 3;
    return e;
}

// The node keeps the index that tex_add returns, and with one such node in existence refs_of gives
// 1 for the image. The sizes along u and v differ (2 and 3), so a copy that swaps them gets
// another description.
inline tree_map* map_node(const char* image, int32_t flags, tree_node* child) {
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    m->texture = tex_add(image, 2, "/textures");
    m->map_flags = flags;
    m->child = child;
    m->normal = {0, 0, 1};
    m->u_axis = {1, 0, 0};
    m->v_axis = {0, 1, 0};
    m->origin = {1, 1, 1};
    m->size_u = 2;
    m->size_v = 3;
    m->ref_size_u = 2;
    m->ref_size_v = 3;
    m->gap_u = 0.5;
    m->ref_gap_v = 0.25;
    m->angle = 30;
    m->key1 = {1, 2, 3};
    m->mark = 5;
    return m;
}

// user map "wood.tga" > shader map "brick.tga" (bumped) > turbulence (table) > split (tables) > two leaves
inline tree_node* every_kind_tree() {
    // The tree is built from the leaves upwards, since map_node takes a finished child; the last
    // map made is the root.
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->origin = {1, 2, 3};
    c->cell = {4, 0, 8};
    // Each component is the reciprocal of the one in cell, with 0 kept as 0: 4 gives 0.25 and 8
    // gives 0.125.
    c->cell_inv = {0.25, 0, 0.125};
    c->half_span = {1.5, -1, 2.5};
    c->rule = SPLIT_BOX;
    c->smoothed = 1;
    c->region = 2;
    // The tables start at 0, 1 and 2 and end 24 steps of 0.25 later, at 6, 7 and 8, so tables that
    // change places show up in the description.
    for (int i = 0; i < 3; ++i) {
        c->table[i].count = 25;
        c->table[i].values = float_table(25, static_cast<float>(i));
    }
    c->child = leaf({200, 10, 10});
    c->child2 = leaf({10, 200, 10});
    c->mark = 7;
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    t->offset = {0.5, 0.5, 0.5};
    t->scale = {2, 4, 8};
    t->amplitude = 0.75;
    // The count must agree with the allocation on the next line, because describe reads that many
    // floats.
    t->table_count = 3;
    t->table = float_table(3, -1);
    t->child = c;
    tree_map* shader = map_node("brick.tga", MAP_SHADER, t);
    shader->bump = 0.5;
    return map_node("wood.tga", 0, shader);
}

// An image with no record and one with a count of zero both give 0.
inline int32_t refs_of(const char* image) {
    const texture* t = tex_find(image);
    return t ? t->refs : 0;
}

// Puts a tree in material 0 and makes it current.
inline material& current_material_with(tree_node* tree) {
    material_count = 0;
    db_new_materials(1);
    material_count = 1;
    material& m = material_table[0];
    // The tree goes in before the material is selected, so that the selection finds it already in
    // the record.
    m.tree = tree;
    sel_set_material(0);
    return m;
}
