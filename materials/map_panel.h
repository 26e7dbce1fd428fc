// The texture mapping panel (window 10, panel code 4): the material's own image maps and the placement of
// the selected one. While it is open the material is in mapping mode: a Ctrl+click on the render view
// places the map, a blinking cross marks its origin, and the thumbnail gives key colours and the offset.
#pragma once

#include <array>
#include <cstdint>

#include "shading/texture_tree.h"
#include "ui/widget.h"

struct hit_record;
struct window_rec;
struct slider_group;

constexpr int map_window = 10;
constexpr int map_toggle_group = 2000;

struct map_panel_state_rec {
    int built = 0;
    int param_row = 0; // the parameter-list row, kept across a close and a re-open
    // The thumbnail: the pad's size, the scaled picture's size and place in it, texels per pad pixel.
    int req_width = 0, req_height = 0;
    int thumb_width = 0, thumb_height = 0;
    int thumb_x = 0, thumb_y = 0;
    double x_step = 0, y_step = 0;
    int thumb_loaded = 0; // the pad shows the map's picture
    int picking = 0;      // set while a thumbnail pick stores key colours
    int cross = 0;        // the pad shows the offset cross-hair
    int ctrl_was = 0;
    wid_ref new_button, delete_button, reflect, bump_reset, kind_button, pad;
    std::array<wid_ref, 2> labels;
    slider_group* tint = nullptr;
    slider_group* gloss = nullptr;
    slider_group* shine = nullptr;
    slider_group* transp = nullptr;
    slider_group* size = nullptr;
    slider_group* bump = nullptr;
    slider_group* gap = nullptr;
};
extern map_panel_state_rec map_panel_state;

// The revert copy: the value fields of the map node it was taken of. The node's links, kind and texture
// never come back from it.
extern tree_map map_undo_copy;
extern const tree_node* map_undo_node;

// Closes another panel, builds window 10, lists the maps, installs the pick hooks, checks
// command 50 and sets the material's mapping mode.
void map_panel_open();
int map_panel_build();
// Frees the controls and closes window 10; the mapping mode stays (the window's unload callback).
void map_panel_close(window_rec* window);
// Closes and leaves the mapping mode for the default editing mode (close box, Escape).
void map_panel_leave(window_rec* window);
void map_panel_reopen(int number);
// Puts the current map node into the controls; without one they are disabled.
void map_panel_refresh();
void map_snapshot();
// Puts the copied values back while the node they came from is the current map node.
void map_revert();
// Drops the revert copy when it was taken of that node (the node is going).
void map_forget_snapshot(const tree_node* node);
// With a current map node: the origin marker at view pixel (x, y), the axes from the hit's face and the
// origin at the hit point.
void map_place_at_hit(const hit_record* hit, int x, int y);

// The controls' callbacks.
void map_flag_toggled(int value, int on);
void map_tint_on_slider(widget* w, int x, int y, int line);
void map_gloss_on_slider(widget* w, int x, int y, int line);
void map_shininess_on_slider(widget* w, int x, int y, int line);
void map_transparency_on_slider(widget* w, int x, int y, int line);
void map_size_on_slider(widget* w, int x, int y, int line);
void map_gap_on_slider(widget* w, int x, int y, int line);
void map_bump_on_slider(widget* w, int x, int y, int line);
void map_bump_reset(widget* w, int x, int y, int line);
void map_angle_on_compass(int angle);
void map_kind_on_action(widget* w, int x, int y, int line);
// Applies projection choice 0..5 as the pop-up does.
void map_kind_choose(int choice);
// The choice that shows the current map's projection, 0 when none matches.
int map_kind_choice();
void map_thumb_on_action(widget* w, int x, int y, int line);
// The thumbnail pick at (x, y) of the scaled picture, x from the left and y from the top.
void map_thumb_pick(int x, int y, int ctrl, int shift, int alt);
void map_panel_on_colour(int row, rgb_triple* colour);
void map_panel_on_row(int row);
void map_render_idle(window_rec* window);
void map_panel_idle(window_rec* window);
void map_panel_key(window_rec* window, int key);

// Shared by the panel, the dialog and the list: a kept widget destroyed and forgotten.
void map_destroy_ref(wid_ref& r);

// The map bit of a toggle value 1..7; 0 for any other.
int32_t map_toggle_bit(int value);
