// The glue between the panels and the renderer's re-shading, and the editing modes (only the mode itself
// so far: the panels, menus and pick hooks that a mode brings come with the panels).
#pragma once

extern int ui_refresh_suspended; // while set, nothing is marked (panels filling their controls)
extern int ui_scene_modified;

// Marks for re-shading what the open panel edits.
void ui_mark_selection_dirty();

extern int ui_mode;            // the editing mode: a mode command (30 to 36, 14, 80); 0 at start
extern int ui_mode_switching;  // set while a switch runs

// 1 when the mode is in force, 0 when a switch is running already.
int ui_set_mode(int mode);
int ui_current_mode();
// After a scene load: no current material; with materials mode 30 and the first one current, else mode 31.
void ui_reset_mode();

// Cursor nesting levels, paired by every caller: the outermost level remembers the cursor shape and puts
// it back when it is left. Only the nesting so far: the busy and arrow variants come with the rest of the
// glue.
int cursor_push();
void cursor_pop();
