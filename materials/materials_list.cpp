#include "materials/materials_list.h"

#include <algorithm>
#include <cmath>

#include "materials/selection.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"

mat_list_state_rec mat_list_state = [] {
    mat_list_state_rec s;
    s.row_style.fill(-1);
    return s;
}();

int mat_list_open() {
    mat_list_state.open = 1;
    menu_check(command_materials_window, 1);
    return 1;
}

void mat_list_close() {
    mat_list_state.open = 0;
    menu_check(command_materials_window, 0);
}

int mat_list_is_open() { return mat_list_state.open; }

void mat_list_enable() {
    menu_enable(command_materials_window, 1);
    if (!mat_list_state.enabled && mat_list_state.was_open) mat_list_open();
    mat_list_state.enabled = 1;
}

void mat_list_disable() {
    if (mat_list_state.enabled) mat_list_state.was_open = mat_list_state.open;
    mat_list_state.enabled = 0;
    if (mat_list_state.open) mat_list_close();
    menu_enable(command_materials_window, 0);
}

int mat_list_select(int row, int force) {
    if (row < 0) return 0;
    if (row >= material_count) return material_count;
    if (row != cur_material_index || force) {
        mat_list_state.revealed = row;
        ui_select_material(row);
    }
    mat_list_redraw_row(row);
    return row;
}

void mat_list_draw_row(int row, int style) {
    if (!mat_list_state.open || row < 0 || row >= material_count) return;
    mat_list_state.row_style[static_cast<size_t>(row)] = static_cast<int8_t>(style);
    if (style == mat_row_hover) mat_list_state.revealed = row;
}

void mat_list_redraw_row(int row) {
    if (row < 0 || row >= material_count) return;
    const bool shown = material_table[static_cast<size_t>(row)].flags & MAT_ON_SCREEN;
    mat_list_draw_row(row, shown ? mat_row_shown : mat_row_normal);
}

void app_smooth_slider_refresh() {
    if (!cur_material || !mat_list_state.open) return;
    // A threshold outside the cosines (unset is -1) shows the nearest angle.
    const double c = std::clamp(cur_material->smooth_threshold, -1.0, 1.0);
    mat_list_state.slider_angle = std::acos(c) * 57.295779515;
}

// Stand-ins until the list's window is built: no row is ever under the pointer.
int mat_list_row_at(int, int) { return -1; }
void mat_list_autoscroll(int) {}
