// Vectors, matrices and numeric helpers.
#pragma once

struct vec3 {
    double x, y, z;
};
