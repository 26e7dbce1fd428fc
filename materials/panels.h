// The inspector panels: at most one is open, its code in cur_panel (materials/selection.h), opened and
// closed only through these calls. (Only the switch and the codes so far: each panel's window comes with
// its panel.)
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
constexpr int panel_mode9 = 9;
constexpr int panel_preferences = 10;
constexpr int panel_output = 20;
constexpr int panel_dxf_options = 32;
constexpr int panel_camera = 35;
constexpr int panel_shader_controls = 60;

// Opens the panel of that code, closing another one first; codes 1 and 31 both open the colour panel
// (code 1). Code 60 opens the control panel of the current material's shader graph, when it has one. Any
// other code does nothing.
void panel_open(int code);
// Closes the open panel; cur_panel becomes 0.
void panel_close();
// The panel of a tree node kind: 'c' 2, 'e' 1, 'm' 4, 't' 3, any other 0.
int panel_code_for_node(char kind);
// Closes the property tree's buttons or diagram.
void ptree_close();
// The screen at start-up: text fields editable in the program's colours, the menu bar built and drawn,
// the render window opened, the status line opened when the saved placements say so, with its default line.
void panel_init_screen();

// Test seam: runs once a panel is open, where its own opening steps would run.
extern std::function<void(int code)> panel_open_observer;
