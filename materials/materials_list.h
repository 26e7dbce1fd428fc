// The materials list (window 7): one row per material, and the smoothing slider of the current material.
// It follows the current material both ways. (Only its state so far: the window, its columns and the
// slider's widgets come with the list; drawing a row records the style it was drawn in.)
#pragma once

#include <array>
#include <cstdint>

#include "scene/scene_model.h"

constexpr int command_materials_window = 70;

// Row styles.
constexpr int mat_row_normal = 0;
constexpr int mat_row_shown = 1; // the material has pixels in the image
constexpr int mat_row_hover = 2; // under the pointer during a pick or a drag, scrolled into view

struct mat_list_state_rec {
    int open = 0;
    int enabled = 0;  // the editor is in a material mode
    int was_open = 0; // the list was open when it was last disabled
    std::array<int8_t, material_table_size> row_style{}; // as last drawn; -1 never drawn
    int revealed = -1;          // the row last scrolled into view
    double slider_angle = 60.0; // the smoothing slider, in degrees
};
extern mat_list_state_rec mat_list_state;

// Open, or already open: 1; checks command 70.
int mat_list_open();
// Unchecks command 70.
void mat_list_close();
int mat_list_is_open();
// Entering a material mode: command 70 enabled, and the list back when it was open when last disabled.
void mat_list_enable();
// Leaving them: the list closed and its command disabled, remembering whether it was open.
void mat_list_disable();
// Makes the row's material current (through ui_select_material) unless it is already or force is clear,
// then draws the row in its style. 0 for a negative row, the material count for one beyond the table,
// else the row.
int mat_list_select(int row, int force);
// Nothing while the list is closed; the hover style also scrolls the row into view.
void mat_list_draw_row(int row, int style);
// In the style the material's on-screen flag gives; nothing for a row outside the table.
void mat_list_redraw_row(int row);

// The row under a point of the main window, whatever window is active (a drag from another window), -1
// none or beyond the materials; and the scroll toward the pointer during such a drag.
int mat_list_row_at(int x, int y);
void mat_list_autoscroll(int y);

// The slider shows the current material's smoothing angle, without calling back.
void app_smooth_slider_refresh();
