// The lights panel (panel code 6, interface window 3): the scene's lights in a list with their on marks,
// the current light's kind, colour, position and target, shadows, distance window, cone and soft edge,
// the scene's ambient level, adding, deleting and renaming lights, placing a light by picking a surface in
// the render view, and the lights plan view (window 4). Rendering goes on while it is open: every edit
// marks the pixels the lights shade.
#pragma once

#include <array>

#include "scene/scene_model.h"
#include "ui/widget.h"

struct plan_view;
struct slider_group;
struct window_rec;

constexpr int light_window = 3;
constexpr int light_plan_window = 4;

// Window 3's items.
constexpr int light_swatch_item = 0;
constexpr int light_list_item = 10;
constexpr int light_scroll_item = 11;
constexpr int light_mark_item = 12;
constexpr int light_kind_items[3] = {20, 21, 22};
constexpr int light_density_item = 30;  // 31 label, 32 value
constexpr int light_shadow_label_item = 33;
constexpr int light_shadow_button_item = 34;
constexpr int light_near_item = 40;
constexpr int light_far_item = 50;
constexpr int light_cone_item = 60;
constexpr int light_soft_item = 70;
constexpr int light_add_item = 80;
constexpr int light_delete_item = 81;
constexpr int light_ambient_item = 90;
constexpr int light_position_item = 200;  // lines 201 to 203
constexpr int light_position_text_item = 204;
constexpr int light_target_item = 300;    // lines 301 to 303
constexpr int light_target_text_item = 304;
constexpr int light_first_text_item = 400;  // 400 to 402
constexpr int light_plan_item = 500;

// The toggle groups: the kinds (values 0 point, 1 directional, 2 spot) and the shadow toggle.
constexpr int light_kind_group = 3000;
constexpr int light_shadow_group = 9000;
constexpr int light_shadow_value = 99;

// The most lights the panel adds to (the table holds one more).
constexpr int light_add_limit = 127;

struct light_panel_state_rec {
    int current_index = -1; // the light being edited, -1 none
    light undo{};           // the copy the undo puts back
    wid_ref light_list, mark_list, scroll_bar;
    int visible_rows = 0;
    slider_group* density = nullptr;
    slider_group* near_group = nullptr;
    slider_group* far_group = nullptr;
    slider_group* cone = nullptr;
    slider_group* soft = nullptr;
    slider_group* ambient = nullptr;
    wid_ref add_button, delete_button;
    wid_ref position_text, target_text;  // items 204 and 304
    wid_ref position_list, target_list;
    std::array<wid_ref, 3> texts;        // items 400 to 402
    wid_ref plan_toggle;
    std::array<int, light_table_size> plan_ids{};
    plan_view* plan = nullptr;  // window 4 while open
    int plan_was_open = 0;      // at the last closing; the next opening opens it again
    double distance_max = 1;    // the upper end of the near and far sliders
    int built = 0;              // window 3 and its controls exist
};
extern light_panel_state_rec light_panel_state;

// The kind a toggle value stands for (0 point, 1 directional, 2 spot), and the toggle value of a kind:
// the record counts 0 directional, 1 point, 2 spot. Any other number gives the point light's.
int light_kind_of_toggle(int value);
int light_toggle_of_kind(int kind);

// The current light, or null.
light* light_current();

// The panel's open (panel code 6): builds window 3 unless the panel is open, makes the render view's drag
// place the light, and selects the current light (or the first).
void light_panel_open();
// Window 3's re-open action, after a new interface file or language.
void light_panel_reopen(int number);
// The panel's close and window 3's unload action: lights that are on and black go off, every control
// and window 3 go, the render window gets its own keys back; cur_panel := 0.
void light_panel_close(window_rec* window);
// The undo copy of the current light, and its putting back with its pixels shaded again; both do nothing
// without a current light.
void light_panel_snapshot();
void light_panel_revert();
// No current light (the scene reset).
void light_panel_forget();

// dir := the unit vector from the target to the position; a spot whose h_falloff is not 10 keeps the
// squared distance in h_dist.
void light_update_direction(light* l);

// Makes light i current (nothing when it is already): the lists show it, the undo copy is taken and its
// kind toggle is pressed, which shows its values.
void light_select(int i);
// Buttons 80 and 81.
void light_add();
void light_delete();
// Rebuilds the name list and the mark list.
void light_list_fill();
// Window 3's keys: the default keys, then Escape, and down and up through the lights, wrapping.
void light_panel_key(window_rec* window, int key);
// The render view's drag while the panel is open: with Ctrl the light goes out from the surface under
// the pointer (Shift keeps its aim), with Alt the far distance (Shift: the near one) becomes the
// distance to that surface.
void light_pick_place(widget* w, int x, int y, int line);
// The blinking mark at the current light's place in the render view; stopped when it is outside.
void light_mark_update();

// The edits as the controls make them; each marks the pixels the lights shade.
void light_set_density(double v);
void light_set_shadows(int on);
void light_set_near(double d);
void light_set_far(double d);
void light_set_cone(double v);
void light_set_soft(double v);
void light_set_ambient(double v);
void light_set_colour(const rgb_triple& c);
// Line r (0 x, 1 z, 2 y) of the position (target set: of the target); 0 when the text is no length (a
// beep is then due and nothing changes).
int light_set_coordinate(int target, int r, const char* text);
// Flips light j's on flag.
void light_toggle_on(int j);
// Asks for a new name for the current light.
void light_ask_name();
// The coordinate lists show the current light's position (which 0), target (1) or both (2).
void light_show_coordinates(int which);

// The lights plan view (window 4, command 73).
int light_plan_is_open();
void light_plan_open();
void light_plan_close();
// Light i's item in the open plan view, made anew with its id kept; -1 without a view.
int light_plan_add_item(int i);
// The range circles a light's item shows: its distance window while it is in force.
void light_plan_range(const light& l, double* near, double* far);
