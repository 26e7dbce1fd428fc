// The lights panel (only what the scene reader and the panels' undo need so far).
#pragma once

#include "scene/scene_model.h"

struct window_rec;

struct light_panel_state_rec {
    int current_index = -1; // the light being edited, -1 none
    light undo{};           // the copy the undo puts back
};
extern light_panel_state_rec light_panel_state;

// The undo copy of the current light, and its putting back with its pixels shaded again; both do nothing
// without a current light.
void light_panel_snapshot();
void light_panel_revert();

// dir := the unit vector from the target to the position; a spot whose h_falloff is not 10 keeps the
// squared distance in h_dist.
void light_update_direction(light* l);

// Stand-ins until the lights panel is built: the open takes panel code 6, closing another panel
// first; the close has nothing to free.
void light_panel_open();
void light_panel_close(window_rec* window);

// The lights plan view (window 4), shown beside the lights panel. (Stand-ins until the plan is built: it
// is never open, and the calls are only recorded.)
int light_plan_is_open();
void light_plan_close();
void light_plan_open();
