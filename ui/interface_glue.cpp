#include "ui/interface_glue.h"

#include "materials/selection.h"
#include "render/reshade.h"

int ui_refresh_suspended = 0;
int ui_scene_modified = 0;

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
