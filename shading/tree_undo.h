// The one-level undo snapshot of the current material: its record and a copy of its texture tree.
#pragma once

#include <cstdint>

#include "scene/scene_model.h"

struct tree_node;

extern int undo_valid;
extern material undo_material;
extern tree_node* undo_tree;          // owned by the snapshot
extern int32_t undo_material_index;   // the material the snapshot was taken of

tree_node* tree_undo_take();
void tree_undo_drop();
void tree_undo_restore();
