// The materials list (window 7): one row per material in three columns (the name, "x" while the material
// is shown, "x" while it casts shadows), a scroll bar with two step buttons, and below them the smoothing
// slider of the current material. It follows the current material both ways: picking a row makes its
// material current, and every other change of the current material selects and reveals its row here.
// Every call is harmless while the list is closed.
#pragma once

#include <array>
#include <cstdint>

#include "core/messages.h"
#include "scene/scene_model.h"

struct font_metrics;
struct slider_group;
struct widget;
struct window_rec;

constexpr int command_materials_window = 70;
constexpr int mat_list_window = 7;

// Items of window 7.
constexpr int mat_item_names = 10;
constexpr int mat_item_hover_style = 11;  // the text style of the row under the pointer during a drag
constexpr int mat_item_normal_style = 12; // the text style of a row; item 10's is that of a row with pixels
constexpr int mat_item_bar = 14;
constexpr int mat_item_step_down = 15;
constexpr int mat_item_step_up = 16;
constexpr int mat_item_shown = 20;
constexpr int mat_item_shadows = 30;
constexpr int mat_item_slider = 40;
constexpr int mat_item_slider_label = 50;
constexpr int mat_item_slider_value = 60;

// Row styles, as mat_list_draw_row takes them.
constexpr int mat_row_normal = 0;
constexpr int mat_row_shown = 1; // the material has pixels in the image
constexpr int mat_row_hover = 2; // under the pointer during a pick or a drag, scrolled into view

// Timings and sizes.
constexpr uint32_t mat_list_highlight_ms = 1000; // a press resting on a row this long shows its pixels
constexpr uint32_t mat_list_step_ms = 126;       // the step buttons' pace
constexpr int mat_list_min_height = 117;
constexpr int mat_list_max_height = 500;
constexpr double mat_degrees_per_radian = 57.295779515;
constexpr double mat_radians_per_degree = 0.017453293;

struct mat_list_state_rec {
    int open = 0;     // window 7 is open with its widgets
    int enabled = 0;  // the editor is in a material mode
    int was_open = 0; // the list was open when it was last disabled
    widget_slot names, shown, shadows, bar, step_down, step_up;
    font_metrics* font = nullptr; // item 10's: its line height is the row height
    int row_height = 0;
    int visible_rows = 0;
    int last_row = -1;            // the row under a held press, -1 none
    uint32_t last_row_ms = 0;     // when the press reached it
    int highlight_shown = 0;      // the held press shows the row's pixels over the render view
    int64_t last_step_ms = -int64_t{1} << 40; // of the step buttons; the first step is always due
    slider_group* slider = nullptr;
    double slider_angle = 60.0;   // the slider's angle, in degrees
    std::array<int8_t, material_table_size> row_style{}; // as last drawn; -1 never drawn
    int revealed = -1;            // the row last scrolled into view
};
extern mat_list_state_rec mat_list_state;

// Open, or already open: 1 (and command 70 checked); 0 when window 7 cannot open.
int mat_list_open();
// The slider freed, the widgets destroyed, window 7 closed and command 70 unchecked.
void mat_list_close();
// Window 7's unload and close callback: the same.
void mat_list_on_close(window_rec* window);
// 1 while the name column exists.
int mat_list_is_open();
// Entering a material mode: command 70 enabled, and the list back when it was open when last disabled.
void mat_list_enable();
// Leaving them: the list closed and its command disabled, remembering whether it was open.
void mat_list_disable();
// Makes the row's material current (through ui_select_material), revealing and selecting its row, unless
// it is already and force is clear; then draws the row in its style. 0 for a negative row, the material
// count for one at or beyond it, else the row.
int mat_list_select(int row, int force);
// Style 0 draws the row normal, 1 as having pixels, 2 as under a drag (and reveals it); nothing while the
// list is closed or for a row outside the table.
void mat_list_draw_row(int row, int style);
// In the style the material's on-screen flag gives.
void mat_list_redraw_row(int row);
// The row under a point of the main window, whatever window is active (a drag comes from another
// window): -1 when the list is closed, the point is not strictly inside the name column, or no material
// is shown there.
int mat_list_row_at(int x, int y);
// Scrolls the list while something is dragged near its top or bottom edge (y in the main window).
void mat_list_autoscroll(int y);
// Refills the list after material slots came or went, with no material current, and selects the row in
// the name column as a click would; the caller then makes a material current.
void mat_list_rebuild(int row);

// Opens window 7 with its widgets; also its reopen callback.
void mat_list_create();
void mat_list_on_reopen(int number);
// The columns made again from the table.
void mat_list_fill();
// The grow callback: only the height follows the pointer, within 117..500.
void mat_list_on_grow(window_rec* window);

// The widgets' callbacks.
void mat_list_on_press(widget* w, int x, int y, int line);
void mat_list_on_action(widget* w, int x, int y, int line);
void mat_list_on_hover_after_press(widget* w, int x, int y, int line);
void mat_list_toggle_shown(widget* w, int x, int y, int line);
void mat_list_toggle_shadow(widget* w, int x, int y, int line);
void mat_list_rename(widget* w, int x, int y, int line);
void mat_list_rename_answer(int button, const char* text);
void mat_list_on_scrollbar(widget* w, int x, int y, int line);
void mat_list_step_down(widget* w, int x, int y, int line);
void mat_list_step_up(widget* w, int x, int y, int line);

// The smoothing slider of the current material (60 degrees without one).
void app_smooth_slider_open();
void app_smooth_slider_close();
// The slider shows the current material's smoothing angle, without calling back.
void app_smooth_slider_refresh();
// The slider's change callback: whole degrees (multiples of 5 with Ctrl) into the material's threshold,
// and into its faces' smooth flags unless Alt is held.
void app_smooth_slider_changed(widget* w, int x, int y, int line);
// The angle in degrees of a smoothing threshold; one outside -1..1 counts as the nearest bound.
double mat_threshold_degrees(double threshold);
