// The glue between the panels and the renderer's re-shading.
#pragma once

extern int ui_refresh_suspended; // while set, nothing is marked (panels filling their controls)
extern int ui_scene_modified;

// Marks for re-shading what the open panel edits.
void ui_mark_selection_dirty();
