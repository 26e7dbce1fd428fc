// The texture mapping panel (panel code 4): the current map node's placement. (Only its undo copy and the
// placement at a pick so far; the window and its widgets come with the panel.)
#pragma once

#include "shading/texture_tree.h"

struct hit_record;
struct window_rec;

// The copy of the whole current map node that the revert puts back, and the node it was taken of.
extern tree_map map_undo_copy;
extern const tree_node* map_undo_node;

// Takes panel code 4, closing another panel first (the window comes with the panel).
void map_panel_open();
void map_panel_close(window_rec* window);
void map_panel_refresh();
void map_snapshot();
// Puts the copy back into the node it was taken of, while that node is current, and marks its pixels.
void map_revert();
// With a current map node: its axes from the hit's face and its origin at the hit point, as if picked at
// view pixel (x, y).
void map_place_at_hit(const hit_record* hit, int x, int y);
