/*
 * Routes a panel code to the open and close functions of one panel, with cur_panel as the shared
 * record of what is open. panel_open does not store the code: a panel's own open does that through
 * panel_claim, which closes the old panel through panel_close. The shader controls go another way:
 * ctl_panel_open_current closes the old panel and stores the code itself.
 */
#include "materials/panels.h"

#include "app/atmosphere.h"
#include "app/background_window.h"
#include "app/commands.h"
#include "app/dxf_dialog.h"
#include "app/light_panel.h"
#include "app/mode9.h"
#include "app/output_panel.h"
#include "app/preferences.h"
#include "app/viewpoints.h"
#include "core/program.h"
#include "materials/face_select.h"
#include "materials/map_panel.h"
#include "materials/material_panel.h"
#include "materials/selection.h"
#include "materials/shader_panel.h"
#include "scene/scene_model.h"
#include "shading/graph.h"
#include "shading/graph_controls.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"

std::function<void(int code)> panel_open_observer;

namespace {

constexpr int shader_type_colour_panel = 98;

// A material without a graph also matches while ctl_panel_graph is null.
bool graph_already_shown() { return cur_material && cur_material->graph == ctl_panel_graph; }

} // namespace

// The observer runs after a break and is skipped by a return. It also hears code 60 when
// ctl_panel_open_current finds no current material and opens nothing.
void panel_open(int code) {
    switch (code) {
    case panel_material:
    case panel_material_graph: mat_panel_open(0); break;
    case panel_mapping: map_panel_open(); break;
    case panel_background: bgwin_open(); break;
    case panel_lights: light_panel_open(); break;
    case panel_faces: facesel_open(); break;
    case panel_atmosphere: atm_panel_open(); break;
    case panel_mode9:
        if (g_profile.installer) return;
        app_mode9_open();
        break;
    case panel_preferences: pref_panel_open(); break;
    case panel_output: output_panel_open(0); break;
    case panel_dxf_options: dxfdlg_open(0); break;
    case panel_camera: vp_editor_open(); break;
    case panel_shader_controls:
        // Tested here as well as in ctl_panel_open_current, so that the observer is not told of a
        // panel already shown.
        if (graph_already_shown()) return;
        ctl_panel_open_current();
        break;
    default: return;
    }
    if (panel_open_observer) panel_open_observer(code);
}

void panel_close() {
    switch (cur_panel) {
    case panel_material:
    case panel_material_graph: mat_panel_close(nullptr); break;
    case panel_mapping: map_panel_close(nullptr); break;
    case panel_background: bgwin_close(nullptr); break;
    case panel_lights: light_panel_close(nullptr); break;
    case panel_faces: facesel_close(nullptr); break;
    case panel_atmosphere: atm_panel_close(nullptr); break;
    case panel_mode9:
        if (!g_profile.installer) app_mode9_close(nullptr);
        break;
    case panel_preferences: pref_panel_close(nullptr); break;
    case panel_output: output_panel_close(nullptr); break;
    case panel_dxf_options: dxfdlg_close(nullptr); break;
    case panel_camera: vp_editor_close(nullptr); break;
    case panel_shader_controls: ctl_panel_close(nullptr); break;
    default: break;
    }
    // Cleared last, because the switch above picks the close function by cur_panel.
    cur_panel = panel_none;
}

int panel_claim(int code) {
    if (cur_panel == code) return 1;
    // The old panel must go before the new code is stored, or panel_close would close the wrong
    // one. With 4 open, a claim of 5 closes the mapping panel and gives 0; a second claim of 5
    // gives 1.
    if (cur_panel != panel_none) panel_close();
    cur_panel = code;
    return 0;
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

void panel_refresh_background() {
    if (cur_panel == panel_background) bgwin_refresh();
}

void ctl_panel_open_current() {
    if (!cur_material || !cur_material->graph || graph_already_shown()) return;
    graph* g = cur_material->graph;
    panel_close();
    if (g->shader_type == shader_type_colour_panel) {
        mat_panel_open(1);
        return;
    }
    // On failure cur_panel is already panel_none from the close above, so nothing has to be
    // undone.
    if (!ctl_panel_open(g)) return;
    ui_set_material_title(itf_window_of(ctl_panel_window));
    cur_panel = panel_shader_controls;
    cmd_menus_update();
    graph_refresh_controls(g);
}

// The property tree comes with its panel; until then nothing is shown.
void ptree_close() {}
