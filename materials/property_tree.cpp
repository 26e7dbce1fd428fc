/*
 * Hands out cur_tree as it stands, so callers must expect null.
 */
#include "materials/property_tree.h"

#include "materials/selection.h"

tree_node* ptree_current_node() { return cur_tree; }
