// The camera of the interactive view (only what the scene reader needs so far).
#pragma once

#include "core/matrix.h"

extern vec3 cam_target; // the point looked at
