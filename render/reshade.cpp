#include "render/reshade.h"

#include "ui/interface_glue.h"

int view_dirty = 0;

// The pixel sets and the materials' masks come with the visible-surface pass; without a mask the
// requests for the current material have nothing to mark.
void render_redo_all() {
    view_dirty = 1;
    ui_scene_modified = 1;
}

void render_redo_current_material() {}
void render_recast_current_material() {}
void render_remask_current_material() {}
