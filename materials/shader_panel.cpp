#include "materials/shader_panel.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "materials/panels.h"
#include "materials/selection.h"
#include "shading/graph.h"

graph* ctl_panel_graph = nullptr;
int ctl_panel_window = 0;
int ctl_panel_open_result = 1;

int ctl_panel_open(graph* g) {
    if (!g) return 0;
    // The type comes from a shader file: a number near the int limit saturates.
    ctl_panel_window = g->shader_type == 9999 ? 199 : static_cast<int>(std::min<int64_t>(100 + int64_t{g->shader_type}, INT_MAX));
    if (!ctl_panel_open_result) return 0;
    ctl_panel_graph = g;
    return 1;
}

void ctl_panel_close(window_rec*) { ctl_panel_graph = nullptr; }

void ctl_panel_close_for(graph* g) {
    if (g && cur_panel == panel_shader_controls && ctl_panel_graph == g) panel_close();
}
