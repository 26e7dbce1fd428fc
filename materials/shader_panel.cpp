#include "materials/shader_panel.h"

#include "materials/panels.h"
#include "materials/selection.h"

graph* ctl_panel_graph = nullptr;

void ctl_panel_close_for(graph* g) {
    if (g && cur_panel == panel_shader_controls && ctl_panel_graph == g) panel_close();
}
