// The property tree of the current material (a stand-in until its window is built: it shows no tree and
// its current node is the tree's root).
#pragma once

struct tree_node;

// The node selected in the property tree: the current tree's root.
tree_node* ptree_current_node();
