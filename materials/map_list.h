// The material's own image maps listed by picture name in the mapping panel (window 10, item 11), and
// everything that changes their chain: choosing the map to edit, reordering by dragging a row, a new map
// from a picture file through the placement dialog, applying the dialog, and deleting a map.
#pragma once

#include <cstdint>

#include "ui/widget.h"

struct material;
struct tree_map;

struct map_list_state_rec {
    wid_ref list, bar;
    int count = 0;   // listed maps
    int visible = 0; // rows that show
    int row_height = 0;
    int forcing = 0; // the next selection refreshes even when the row is unchanged
    // The drag: the row the pointer is on, the edge row being waited on and since when.
    int dragging = 0;
    int drag_row = -1;
    int edge_row = -1;
    uint32_t edge_since = 0;
    // The row outline under the pointer, drawn in XOR: its centre's y in the panel window.
    int outline_drawn = 0;
    int outline_y = 0;
};
extern map_list_state_rec map_list_state;

constexpr uint32_t map_list_edge_wait_ms = 500;

// Rebuilds the list from the current material's own maps and selects its selected-map row with the
// forcing flag; without own maps there is no list and the panel is refreshed.
void map_list_build();
void map_list_destroy();
void map_list_on_scrollbar(widget* w, int x, int y, int line);
void map_list_on_action(widget* w, int x, int y, int line);
void map_list_on_hover_after_press(widget* w, int x, int y, int line);
// Row `row` becomes the selected map and the node edited (also when unchanged, with force).
void map_list_select(int row, int force);
void map_new_on_release();
void map_list_on_double_click(widget* w, int x, int y, int line);
// Applies the placement dialog's values to a new map or to the current one.
void map_apply();
void map_delete_on_release();
void map_delete_answer(int button, const char* text);

// The chain operations. The own map `node` of the material moved so that it becomes listed map `row`
// (rows count listed maps only); 1 when it moved.
int map_chain_move(material& m, tree_map* node, int row);
// Takes the node out of the material's chain and frees it alone, releasing its texture once.
void map_chain_delete(material& m, tree_map* node);
// The hit index a new map goes on: the last pick on the material, else the pixel of its mask nearest to
// the mask's centre whose hit lies on it; -1 none.
int32_t map_target_hit(int32_t material_index);
