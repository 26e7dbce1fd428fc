#include "materials/panels.h"

#include "materials/selection.h"
#include "render/render_window.h"
#include "materials/shader_panel.h"
#include "scene/scene_model.h"
#include "shading/graph_controls.h"
#include "ui/menus.h"
#include "ui/status_line.h"
#include "ui/widget_text.h"

std::function<void(int code)> panel_open_observer;

namespace {

bool has_panel(int code) {
    switch (code) {
    case panel_material:
    case panel_material_graph:
    case panel_mapping:
    case panel_background:
    case panel_lights:
    case panel_faces:
    case panel_atmosphere:
    case panel_mode9:
    case panel_preferences:
    case panel_output:
    case panel_dxf_options:
    case panel_camera:
    case panel_shader_controls: return true;
    default: return false;
    }
}

} // namespace

void panel_open(int code) {
    if (!has_panel(code)) return;
    if (code == panel_material_graph) code = panel_material;
    if (code == panel_shader_controls) {
        if (!cur_material || !cur_material->graph) return;
        if (cur_panel == panel_shader_controls && ctl_panel_graph == cur_material->graph) return;
        // Another material's graph is another panel.
        panel_close();
    }
    if (cur_panel != code) panel_close();
    cur_panel = code;
    if (code == panel_shader_controls) {
        ctl_panel_graph = cur_material->graph;
        graph_refresh_controls(ctl_panel_graph);
    }
    if (panel_open_observer) panel_open_observer(code);
}

void panel_close() {
    cur_panel = panel_none;
    ctl_panel_graph = nullptr;
}

int panel_code_for_node(char kind) {
    switch (kind) {
    case 'c': return panel_split;
    case 'e': return panel_material;
    case 'm': return panel_mapping;
    case 't': return panel_transform;
    default: return 0;
    }
}

// The property tree comes with its panel; until then nothing is shown.
void ptree_close() {}

void panel_init_screen() {
    wid_text_style(0, 0xFFFFFF, 0x000000, 0x000000, 500);
    wid_text_editing_on();
    menu_build_and_draw();
    render_win_open();
    status_open_if_saved();
    if (status_is_open()) status_show_default();
}
