// Three doubles: points, directions and sizes of the y-up scene.
#pragma once

struct vec3 {
    double x, y, z;
};
