#include "materials/shader_panel.h"

// The panel comes with the shader controls; until then no graph is ever shown.
void ctl_panel_close_for(graph*) {}
