// The transform palette of the material colour window. (Only the Ctrl-drag placement on the render view so
// far; the palette comes with its window.)
#pragma once

struct hit_record;

// The current material's texture lands on the picked point: the first split or turbulence of its tree is
// moved there with everything below it, and the maps that belong to its shader face the hit's face from
// that point.
void xform_move_maps_to_point(const hit_record* hit);

// Switches the two-point orientation off when it is on (a stand-in until the palette is built: the call is
// only recorded).
void xform_cancel_orient();
