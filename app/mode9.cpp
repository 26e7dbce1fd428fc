/*
 * Brackets an edit of the current material: opening takes the undo copy and narrows the menus,
 * reverting restores from that copy, and closing drops it.
 */
#include "app/mode9.h"

#include "app/commands.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "shading/tree_undo.h"
#include "ui/interface_glue.h"
#include "ui/toggles.h"

void app_mode9_open() {
    // Comes first, as a panel that closes here may restore the full menus, which would undo the
    // narrowing below.
    panel_claim(panel_mode9);
    tree_undo_take();
    cmd_menus_edit_only();
}

void app_mode9_close(window_rec*) {
    tree_undo_drop();
    tog_remove(9000, 100);
    cmd_menus_update();
}

void app_mode9_revert() {
    // Read before the restore, which may change it; ui_no_threshold stands in when there is no
    // material and rules out the recast.
    const double kept = cur_material ? cur_material->smooth_threshold : ui_no_threshold;
    tree_undo_restore();
    if (cur_material && kept != ui_no_threshold && kept != cur_material->smooth_threshold) {
        render_recast_current_material();
        ui_apply_material_smoothing();
    }
}
