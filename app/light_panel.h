// The lights panel (only what the scene reader and the panels' undo need so far).
#pragma once

#include "scene/scene_model.h"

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
