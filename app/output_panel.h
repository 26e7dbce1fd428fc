// The output settings window (panel code 20). (Only its working copy of the render settings and its undo
// so far; the window comes with it.)
#pragma once

#include "render/render_settings.h"

struct window_rec;

extern render_settings output_panel_copy; // what the window edits
extern render_settings output_panel_undo;

void output_panel_snapshot();
// Swaps the copy and the undo copy.
void output_panel_revert();

// Counts the entries of the window's output lists at start-up. (Least form: the lists come with the window.)
void output_count_lists();
// Stand-ins until the output settings window is built: the open takes panel code 20, closing another panel
// first; the close has nothing to free.
void output_panel_open(int argument);
void output_panel_close(window_rec* window);
