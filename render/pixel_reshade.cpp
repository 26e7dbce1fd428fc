#include "render/pixel_reshade.h"

#include "render/ray.h"

int view_raytracing = 0;
int view_shadows = 0;
int view_transparency = 0;

struct reshade_state reshade_state{};

int32_t pixel_stamp = 1;

void shade_reshade_hit(ray* r, hit_record*) { r->colour = {128, 128, 128}; }

void shade_update_material_masks(int32_t, int32_t) { reshade_state.remask = 0; }
