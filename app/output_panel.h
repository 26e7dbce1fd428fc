// The output settings window (panel code 20). (Only its working copy of the render settings and its undo
// so far; the window comes with it.)
#pragma once

#include "render/render_settings.h"

extern render_settings output_panel_copy; // what the window edits
extern render_settings output_panel_undo;

void output_panel_snapshot();
// Swaps the copy and the undo copy.
void output_panel_revert();

// Counts the entries of the window's output lists at start-up. (Least form: the lists come with the window.)
void output_count_lists();
