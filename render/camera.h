// The camera and the part of the full view that is rendered (only what the settings files need so far).
#pragma once

#include <cstdint>

#include "core/matrix.h"

extern vec3 cam_eye;
extern vec3 cam_target;
extern vec3 cam_up;
extern double cam_pitch;       // radians: the roll about the view axis
extern double cam_focal_angle; // degrees, across the longer side of the image

// In full-view pixels; x counts from the left edge, y from the top edge.
struct view_rect {
    int32_t height;
    int32_t width;
    int32_t x;
    int32_t y;
};
extern view_rect view_subwindow;
extern int view_subwindow_on;
