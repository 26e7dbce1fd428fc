#include "render/camera.h"

// The values of a reset view.
vec3 cam_eye{0, 0, -200};
vec3 cam_target{0, 0, 0};
vec3 cam_up{0, 1, 0};
double cam_pitch = 0;
double cam_focal_angle = 50;

view_rect view_subwindow{0, 0, 0, 0};
int view_subwindow_on = 0;
