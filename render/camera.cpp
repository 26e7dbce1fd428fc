#include "render/camera.h"

vec3 cam_target{0, 0, 0};
