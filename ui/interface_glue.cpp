#include "ui/interface_glue.h"

#include "materials/selection.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "ui/platform/cursor.h"

int ui_refresh_suspended = 0;
int ui_scene_modified = 0;
int ui_mode = 0;
int ui_mode_switching = 0;

void ui_mark_selection_dirty() {
    if (ui_refresh_suspended) return;
    switch (cur_panel) {
    case 5:  // the background pixels
    case 6:  // lights, preferences and the camera: every material's pixels
    case 10:
    case 35:
        // Their masks come with the visible-surface pass.
        break;
    case 8:
        render_redo_all();
        break;
    default:
        render_redo_current_material();
        break;
    }
}

int ui_set_mode(int mode) {
    if (ui_mode_switching) return 0;
    ui_mode_switching = 1;
    ui_mode = mode;
    ui_mode_switching = 0;
    return 1;
}

int ui_current_mode() { return ui_mode; }

void ui_reset_mode() {
    sel_set_material(material_table_size);
    if (material_count > 0) {
        ui_set_mode(30);
        // The materials list selects it once the list exists.
        sel_set_material(0);
    } else {
        ui_set_mode(31);
    }
}

namespace {

int cursor_depth = 0;
int cursor_saved = 0;

} // namespace

int cursor_push() {
    if (cursor_depth == 0) cursor_saved = win_cursor_index;
    return ++cursor_depth;
}

void cursor_pop() {
    if (--cursor_depth > 0) return;
    cursor_depth = 0;
    cursor_set(cursor_saved);
}
