// Re-shade requests: what the edits mark for the main loop to shade again.
#pragma once

extern int view_dirty; // the sets gained pixels: the loop has work

void render_redo_all();
void render_redo_current_material();
void render_recast_current_material();
void render_remask_current_material();
