/*
 * Keeps one snapshot of the current material and copies it back on request. undo_valid tells
 * whether the other variables hold a usable snapshot; taking a new one frees the old tree first.
 */
#include "shading/tree_undo.h"

#include "materials/selection.h"
#include "scene/shader_attach.h"
#include "shading/texture_tree.h"

int undo_valid = 0;
material undo_material{};
tree_node* undo_tree = nullptr;
int32_t undo_material_index = -1;

tree_node* tree_undo_take() {
    if (!cur_material || !cur_material->tree) return nullptr;
    if (undo_valid) Safe_kill_node(undo_tree);
    undo_material = *cur_material;
    undo_material_index = cur_material_index;
    undo_tree = tree_copy(cur_material->tree, 1);
    undo_valid = 1;
    return undo_tree;
}

void tree_undo_drop() {
    if (!undo_valid) return;
    Safe_kill_node(undo_tree);
    undo_tree = nullptr;
    undo_valid = 0;
}

void tree_undo_restore() {
    // The snapshot belongs to one material: never write it over another that became current since.
    if (!undo_valid || !cur_material || cur_material_index != undo_material_index) return;
    material& m = *cur_material;
    struct graph* kept = m.graph;
    // The material gets a copy, so the snapshot keeps its own tree and can be restored again.
    tree_node* t = tree_copy(undo_tree, 1);
    int changed = 0;
    tree_has_bump_maps(m.tree, &changed, 1);
    tree_free(m.tree);
    m.tree = t;
    tree_has_bump_maps(m.tree, &changed, 1);

    tree_refresh_current(changed);

    // This assignment also brings in the snapshot's graph and tree pointers, so the live ones are
    // put back right after.
    m = undo_material;
    m.graph = kept;
    m.tree = t;
    traite_block_map(&m, 0);
}
