// The property tree: which shading leaf and which of its own image maps the panels of the current material
// edit. Both are positions in lists rebuilt by one walk of the material's tree (the material keeps them in
// ptree_button_sel and map_list_sel), and the leaves show as a row of colour buttons in the colour panel,
// each in its leaf's diffuse colour. An index beyond its list selects nothing.
#pragma once

#include <array>
#include <vector>

#include "core/messages.h"

struct tree_node;
struct widget;

constexpr int ptree_area_item = 8000;   // where the buttons go
constexpr int ptree_button_item = 8001; // the buttons' widget style
constexpr int ptree_max_buttons = 10;

struct ptree_state_rec {
    // In walk order: a split gives its first child's subtree, then its second child's.
    std::vector<tree_node*> leaves;
    std::vector<tree_node*> maps; // the material's own maps: with a texture and not the shader's
    int host_window = -1;
    int built = 0;
    std::array<widget_slot, ptree_max_buttons> buttons{};
    int button_count = 0;
};
extern ptree_state_rec ptree_state;

// Both lists from cur_tree; each out-parameter may be null. The arrays live until the next walk.
void ptree_collect(int* leaf_count, tree_node* const** leaves, int* map_count, tree_node* const** maps);
// The walk of one subtree, appending to the lists.
void ptree_collect_branch(tree_node* node);
void ptree_add_leaf(tree_node* leaf);
void ptree_add_map(tree_node* map);
// Null without a current material or tree; with the mapping panel open and own maps, the map at the
// material's map index; else the leaf at its leaf index; else null.
tree_node* ptree_current_node();
// The leaf buttons in the window's area (item 8000) in the style of item 8001, the selected one pressed.
void ptree_build(int window_no);
// The buttons gone and the lists emptied.
void ptree_close();
// The selected leaf's button takes the colour (0xRRGGBB).
void ptree_recolour_leaf(int colour);
// The buttons' action: the button's leaf becomes the selected one and its panel opens again.
void ptree_on_button(widget* w, int x, int y, int line);
