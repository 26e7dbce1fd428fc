#include "materials/material_panel.h"

#include "materials/panels.h"

void mat_panel_open(int for_graph) { panel_claim(for_graph == 1 ? panel_material_graph : panel_material); }

void mat_panel_close(window_rec*) {}
