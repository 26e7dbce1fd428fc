#include "render/ray_shading.h"

rgb_triple ambient{0, 0, 0};
