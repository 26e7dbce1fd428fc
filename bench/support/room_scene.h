// A generated room of about 100000 faces for the benchmarks and the tests: floor, walls and ceiling, about
// sixty objects of mixed sizes (boxes small enough to stay plain face lists, tables and spheres that merge
// into clusters, objects large enough for deep octrees), three smooth objects of about 20000 faces, a
// mirror, a glass sphere, point lights and a spot. It is made through the scene model's own operations,
// so every derived field is what loading a database would give, and the same on every run.
//
// With peer_subset the scene keeps to what another renderer models the same way: Lambert and mirror
// materials only (the glass becomes Lambert), flat faces, a parallel light in place of the spot, full
// shadows, and lights that add up to less than full light.
#pragma once

#include "core/matrix.h"

struct room_options {
    bool peer_subset = false;
};

// The view the room was laid out for.
struct room_view {
    vec3 eye, target;
    double focal_angle; // degrees, across the wider side
};

// Into the empty scene, as after start-up (the paged memory, the scene arrays and the angle table exist);
// ends as a load does: the scene's box, unset smoothing thresholds taken as none, one scene file.
room_view room_scene_build(const room_options& options);
