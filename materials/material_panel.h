// The material colour panel: the colours of the current shading record. (Stand-ins until the panel is
// built: the open takes panel code 1, or 31 for a shader graph of its own type, closing another panel
// first; the close has nothing to free.)
#pragma once

struct window_rec;

// Argument 1: the colour panel of a shader graph of type 98 (code 31); else code 1.
void mat_panel_open(int for_graph);
void mat_panel_close(window_rec* window);
