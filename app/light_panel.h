// The lights panel (only what the scene reader needs so far).
#pragma once

struct light;

// dir := the unit vector from the target to the position; a spot whose h_falloff is not 10 keeps the
// squared distance in h_dist.
void light_update_direction(light* l);
