// The inspector panels: at most one is open, its code in cur_panel (materials/selection.h). Every panel
// keeps one protocol: its open closes the panel of another code first (panel_claim) and stores its own
// code; opening the open one refreshes it in place; its close frees its widgets and window, after which
// panel_close clears cur_panel; it fills its controls with ui_refresh_suspended set; its undo copy is taken
// by ui_snapshot_panel once it shows a new subject and put back by ui_undo_panel (command 20).
#pragma once

#include <functional>

constexpr int panel_none = 0;
constexpr int panel_material = 1;       // also 31, the colour panel of a shader graph of its own type
constexpr int panel_material_graph = 31;
constexpr int panel_split = 2;           // a split node: no panel of its own
constexpr int panel_transform = 3;       // a turbulence node: no panel of its own
constexpr int panel_mapping = 4;
constexpr int panel_background = 5;
constexpr int panel_lights = 6;
constexpr int panel_faces = 7;
constexpr int panel_atmosphere = 8;
constexpr int panel_mode9 = 9;           // not in the installer
constexpr int panel_preferences = 10;
constexpr int panel_output = 20;
constexpr int panel_dxf_options = 32;
constexpr int panel_camera = 35;
constexpr int panel_shader_controls = 60;

// Opens the panel of that code. Codes 1 and 31 both open the colour panel as code 1; code 60 opens the
// control panel of the current material's shader graph. Any other code does nothing.
void panel_open(int code);
// Closes the open panel; cur_panel becomes 0.
void panel_close();
// The first step of every panel's open: closes the panel of another code, then cur_panel := code. 1 when
// that panel was open already (the caller refreshes it in place).
int panel_claim(int code);
// The panel of a tree node kind: 'c' 2, 'e' 1, 'm' 4, 't' 3, any other 0.
int panel_code_for_node(char kind);
// Refreshes the background window when it is the open panel.
void panel_refresh_background();
// With a current material whose graph the control panel does not show yet: closes the open panel and
// opens the graph's controls (code 60), or the colour panel (code 31) for a graph of type 98. A control
// panel that cannot open leaves no panel open.
void ctl_panel_open_current();
// The screen at start-up: the drawing styles, the menu bar, the render window and the status line when
// the saved placements say it was open.
void panel_init_screen();
// Closes the property tree's buttons or diagram.
void ptree_close();

// Test seam: runs once a panel's open operation ran (not for a control panel already shown).
extern std::function<void(int code)> panel_open_observer;
