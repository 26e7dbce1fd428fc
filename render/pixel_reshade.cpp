#include "render/pixel_reshade.h"

int view_raytracing = 0;
int view_shadows = 0;
int view_transparency = 0;

struct reshade_state reshade_state{};
