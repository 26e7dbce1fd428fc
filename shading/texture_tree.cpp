// Texture-tree nodes: making, copying and freeing them, the structural edits and the read-only walks.
#include "shading/texture_tree.h"

#include <cstring>
#include <new>

#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "materials/selection.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "ui/interface_glue.h"

// Builds, copies, searches, edits and frees trees in which a node owns its children and its float
// tables, and a map also holds one reference on its texture unless MAP_NO_TEXREF is set. Copying
// and freeing mirror each other: what tree_copy duplicates or registers, tree_free gives back. The
// searches and tree_unlink_node reach a first child through first_child_link, so a new kind of
// node has to be added there as well as in the switches. tree_replace_current swaps the tree of
// the current material, then hands over to tree_refresh_current, which renews the selection
// pointers before anything is drawn again.
int tree_from_shader_file = 0;

namespace {

// T{} starts the node with null pointers and zero counts and flags, so tree_new_node sets only the
// defaults that differ. The node lives in mem_alloc memory, which is why tree_free ends in
// mem_free and not delete.
template <class T>
T* alloc_node() {
    return new (mem_alloc(sizeof(T))) T{};
}

void default_shading(shading& s) {
    s.spec_exponent = 6.0;
    s.refr_index = 1.0;
    s.refr_inverse = 1.0;
}

// count is in floats, not bytes. An empty table gives null, and the callers then zero their own
// count, so that a count above 0 always comes with values.
float* copy_floats(const float* src, int32_t count) {
    if (!src || count <= 0) return nullptr;
    auto* dst = static_cast<float*>(mem_alloc(sizeof(float) * static_cast<size_t>(count)));
    std::memcpy(dst, src, sizeof(float) * static_cast<size_t>(count));
    return dst;
}

// The link that holds a node's first child; null for a leaf or an unknown kind.
tree_node** first_child_link(tree_node* node) {
    switch (node->kind) {
    case 'c': return &static_cast<tree_checker*>(node)->child;
    case 'm': return &static_cast<tree_map*>(node)->child;
    case 't': return &static_cast<tree_turbulent*>(node)->child;
    default: return nullptr;
    }
}

const tree_node* first_child(const tree_node* node) {
    tree_node** link = first_child_link(const_cast<tree_node*>(node));
    return link ? *link : nullptr;
}

const tree_node* second_child(const tree_node* node) {
    return node->kind == 'c' ? static_cast<const tree_checker*>(node)->child2 : nullptr;
}

// A copied map holds a reference of its own on its texture. An index that names no texture holds none.
void register_copied_map(tree_map* m) {
    // Such a map keeps its index but holds no reference; tree_free tests the same flag, so the two
    // stay balanced.
    if (m->map_flags & MAP_NO_TEXREF) return;
    const texture* t = tex_record(m->texture);
    if (!t) {
        m->texture = -1;
        return;
    }
    m->texture = tex_add(t->name, t->folder_number, t->folder_path);
    // Shading reads only loaded images, so the load happens here. Its result is ignored: a map
    // whose picture fails still keeps its index and its reference.
    tex_load(m->texture);
}

} // namespace

tree_node* tree_new_node(char kind) {
    switch (kind) {
    case 'c': {
        auto* c = alloc_node<tree_checker>();
        c->axis_u = {1, 0, 0};
        c->axis_v = {0, 1, 0};
        c->axis_w = {0, 0, 1};
        c->threshold = {0.5, 0.5, 0.5};
        default_shading(c->blend);
        c->kind = 'c';
        return c;
    }
    case 'e': {
        auto* e = alloc_node<tree_leaf>();
        default_shading(e->shade);
        e->kind = 'e';
        return e;
    }
    case 'm': {
        auto* m = alloc_node<tree_map>();
        m->offset_u = m->offset_v = 0.5;
        // Index 0 is a valid slot of the texture table, so "no texture" must be -1.
        m->texture = -1;
        default_shading(m->shade);
        m->shade.diffuse = {127, 127, 127};
        m->kind = 'm';
        return m;
    }
    case 't': {
        auto* t = alloc_node<tree_turbulent>();
        t->displace = {1, 1, 1};
        t->kind = 't';
        return t;
    }
    default: return nullptr;
    }
}

// With all_maps 0, user map -> shader map -> leaf is copied as shader map -> leaf, and a chain of
// user maps with nothing below gives null. The skip runs again at each level, so user maps deeper
// in the tree drop out too.
tree_node* tree_copy(const tree_node* node, int all_maps) {
    // User maps drop out: the copy goes on with their children.
    while (node && node->kind == 'm' && !all_maps && !(static_cast<const tree_map*>(node)->map_flags & MAP_SHADER))
        node = static_cast<const tree_map*>(node)->child;
    if (!node) return nullptr;
    switch (node->kind) {
    case 'c': {
        auto* c = alloc_node<tree_checker>();
        *c = *static_cast<const tree_checker*>(node);
        c->mark = 0;
        // The struct assignment left these pointers on the source's tables; each needs its own
        // block, or freeing one tree would free the other's values.
        for (region_table& t : c->table) {
            t.values = copy_floats(t.values, t.count);
            if (!t.values) t.count = 0;
        }
        // Both links still point at the source's children here, and the recursion replaces them
        // with copies.
        c->child = tree_copy(c->child, all_maps);
        c->child2 = tree_copy(c->child2, all_maps);
        return c;
    }
    case 'e': {
        auto* e = alloc_node<tree_leaf>();
        *e = *static_cast<const tree_leaf*>(node);
        e->mark = 0;
        return e;
    }
    case 'm': {
        auto* m = alloc_node<tree_map>();
        *m = *static_cast<const tree_map*>(node);
        m->mark = 0;
        register_copied_map(m);
        m->child = tree_copy(m->child, all_maps);
        return m;
    }
    case 't': {
        auto* t = alloc_node<tree_turbulent>();
        *t = *static_cast<const tree_turbulent*>(node);
        t->mark = 0;
        t->table = copy_floats(t->table, t->table_count);
        if (!t->table) t->table_count = 0;
        t->child = tree_copy(t->child, all_maps);
        return t;
    }
    default: return nullptr;
    }
}

void tree_free(tree_node* node) {
    if (!node) return;
    switch (node->kind) {
    case 'c': {
        auto* c = static_cast<tree_checker*>(node);
        for (region_table& t : c->table) {
            mem_free(t.values);
            t.values = nullptr;
            t.count = 0;
        }
        tree_free(c->child);
        tree_free(c->child2);
        break;
    }
    case 'e': break;
    case 'm': {
        auto* m = static_cast<tree_map*>(node);
        // Freeing takes the whole subtree along, so a child that is to survive must be detached
        // from its parent first.
        tree_free(m->child);
        if (!(m->map_flags & MAP_NO_TEXREF)) tex_release(m->texture);
        break;
    }
    case 't': {
        auto* t = static_cast<tree_turbulent*>(node);
        mem_free(t->table);
        tree_free(t->child);
        break;
    }
    default: return; // not a node of ours: left alone
    }
    mem_free(node);
}

// Only the node itself is looked for in the materials' trees, by address; its descendants are not
// checked. With the installer flag set the search is skipped.
void Safe_kill_node(tree_node* node) {
    if (!node) return;
    if (!g_profile.installer) {
        for (int32_t i = 0; i < material_count; ++i)
            if (tree_contains(material_table[i].tree, node)) {
                err_fatal("Safe_kill_node anormal!");
                return;
            }
    }
    tree_free(node);
}

tree_node* tree_first_child(tree_node* node) {
    tree_node** link = node ? first_child_link(node) : nullptr;
    return link ? *link : nullptr;
}

int tree_contains(const tree_node* subtree, const tree_node* node) {
    if (!subtree) return 0;
    if (subtree == node) return 1;
    if (subtree->kind != 'c' && subtree->kind != 'm' && subtree->kind != 't') return 0;
    return tree_contains(first_child(subtree), node) || tree_contains(second_child(subtree), node);
}

// side becomes 1 for a first child and 2 for the second child of a split, and stays untouched when
// nothing is found. The root has no parent here, so asking for it gives null.
tree_node* tree_find_parent(tree_node* root, const tree_node* node, int* side) {
    if (!root || !node) return nullptr;
    tree_node** link = first_child_link(root);
    if (!link) return nullptr;
    if (*link == node) {
        if (side) *side = 1;
        return root;
    }
    if (root->kind == 'c' && static_cast<tree_checker*>(root)->child2 == node) {
        if (side) *side = 2;
        return root;
    }
    if (tree_node* p = tree_find_parent(*link, node, side)) return p;
    if (root->kind == 'c') return tree_find_parent(static_cast<tree_checker*>(root)->child2, node, side);
    return nullptr;
}

// The node's first child moves up into its place; for a split, child2 leaves the tree with the
// node. The node keeps its own child link, so freeing it before that link is cleared would also
// free the subtree that moved up. A leaf or the root is refused with 0.
int tree_unlink_node(tree_node* root, tree_node* node) {
    if (!node || node == root) return 0;
    tree_node** own = first_child_link(node);
    if (!own) return 0;
    int side = 0;
    tree_node* parent = tree_find_parent(root, node, &side);
    if (!parent) return 0;
    if (side == 2)
        static_cast<tree_checker*>(parent)->child2 = *own;
    else
        *first_child_link(parent) = *own;
    return 1;
}

void tree_replace_current(tree_node* tree, int replace_all) {
    if (!cur_material) return;
    material& m = *cur_material;
    int changed = 0;
    // The old tree must be examined before it is freed. The flag is only ever raised, so after the
    // second call it tells whether the old or the new tree has bumps.
    tree_has_bump_maps(m.tree, &changed, replace_all);
    // The user's maps stay on top unless everything is replaced.
    tree_node** link = &m.tree;
    if (!replace_all)
        while (*link && (*link)->kind == 'm' && !(static_cast<tree_map*>(*link)->map_flags & MAP_SHADER))
            link = &static_cast<tree_map*>(*link)->child;
    // The link now points below the leading user maps: with user A -> user B -> split, B's child
    // is freed and replaced. The material owns the new tree from here on.
    tree_free(*link);
    *link = tree;
    tree_has_bump_maps(m.tree, &changed, replace_all);

    tree_refresh_current(changed);
}

void tree_refresh_current(int bumps_changed) {
    if (cur_material) cur_material->ptree_sel = cur_material->ptree_button_sel = cur_material->map_list_sel = 0;
    sel_refresh_material_pointers();
    // cur_tree is read only after the refresh, since pointers from before may lead into the freed
    // tree.
    cur_node = cur_tree;
    sel_derive_node_pointers();
    render_remask_current_material();
    // Bumps bend normals, so the secondary rays must be cast again.
    if (bumps_changed) render_recast_current_material();
    ui_mark_selection_dirty();
}

// One larger channel is enough to take the leaf's whole colour: {100, 100, 100} against a leaf of
// {10, 10, 120} becomes {10, 10, 120}. The result thus depends on the order of the leaves, and rgb
// must hold a starting colour.
void tree_leaf_colour_max(const tree_node* root, rgb_triple* rgb) {
    if (!root || !rgb) return;
    switch (root->kind) {
    case 'e': {
        const rgb_triple& d = static_cast<const tree_leaf*>(root)->shade.diffuse;
        if (rgb->red < d.red || rgb->green < d.green || rgb->blue < d.blue) *rgb = d;
        return;
    }
    case 'c':
    case 'm':
    case 't':
        tree_leaf_colour_max(first_child(root), rgb);
        tree_leaf_colour_max(second_child(root), rgb);
        return;
    default: return;
    }
}

// Follows first children only, without turning back to a second child when the path ends in null.
// The result points into the tree and dies with its leaf.
shading* tree_first_leaf(tree_node* root) {
    while (root) {
        if (root->kind == 'e') return &static_cast<tree_leaf*>(root)->shade;
        tree_node** link = first_child_link(root);
        if (!link) return nullptr;
        root = *link;
    }
    return nullptr;
}

// The flag is never cleared, so the caller must zero it first.
void tree_has_shader_map(const tree_node* root, int* flag) {
    if (!root || !flag) return;
    if (root->kind == 'm' && (static_cast<const tree_map*>(root)->map_flags & MAP_SHADER)) *flag = 1;
    if (root->kind != 'c' && root->kind != 'm' && root->kind != 't') return;
    tree_has_shader_map(first_child(root), flag);
    tree_has_shader_map(second_child(root), flag);
}

void tree_has_bump_maps(const tree_node* root, int* flag, int all_maps) {
    if (!root || !flag) return;
    if (root->kind == 'm') {
        auto* m = static_cast<const tree_map*>(root);
        // A negative bump counts as well; without all_maps only shader maps are considered, though
        // the walk still passes through user maps.
        if (m->bump != 0 && (all_maps || (m->map_flags & MAP_SHADER))) *flag = 1;
    }
    if (root->kind != 'c' && root->kind != 'm' && root->kind != 't') return;
    tree_has_bump_maps(first_child(root), flag, all_maps);
    tree_has_bump_maps(second_child(root), flag, all_maps);
}
