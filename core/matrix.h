// 3-vectors and 4x4 matrices for cameras, previews, block transforms and shading.
//
// A mat4 is row-major (element (i, j) is e[4i + j]) and applies to column vectors, so a point p maps to M p,
// the translation sits in e[3], e[7] and e[11], and the fourth row of every matrix built here is 0 0 0 1.
// Outputs may be the same objects as inputs everywhere.
#pragma once

#include <array>
#include <cfloat>
#include <cmath>

#include "core/math.h"

struct vec3 {
    double x, y, z;
};

struct mat4 {
    std::array<double, 16> e;
};

void vec3_cross(const vec3& a, const vec3& b, vec3& out);

// v scaled by math_rsqrt of its squared length rounded to a float; a zero vector stays zero. A squared
// length outside the normal float range (a vector shorter than about 1e-19 or longer than about 1e19)
// is scaled by the exact 1 / sqrt instead, since the float seed cannot represent it.
inline void vec3_normalize(vec3& v) {
    const double s = v.x * v.x + v.y * v.y + v.z * v.z;
    double k;
    if (s == 0 || (s >= FLT_MIN && s <= FLT_MAX))
        k = math_rsqrt(static_cast<float>(s));
    else
        k = 1.0 / std::sqrt(s);
    v.x *= k;
    v.y *= k;
    v.z *= k;
}

void mat4_identity(mat4& m);
void mat4_copy(const mat4& src, mat4& dst);
void mat4_translation(double tx, double ty, double tz, mat4& out);
void mat4_scaling(double sx, double sy, double sz, mat4& out);
// The rotation about the unit axis a; applied to a column vector it turns it by -angle in the
// right-hand sense.
void mat4_rotation_axis(double ax, double ay, double az, double angle, mat4& out);
// out = a x b.
void mat4_multiply(const mat4& a, const mat4& b, mat4& out);
// m = rotation x m, m = scaling x m.
void mat4_rotate(double ax, double ay, double az, double angle, mat4& m);
void mat4_scale(double sx, double sy, double sz, mat4& m);

// The first three rows of m applied to (p, 1), without division by a fourth coordinate.
inline vec3& mat4_transform_point(vec3& out, const mat4& m, const vec3& p) {
    const auto& e = m.e;
    const vec3 r{e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3], e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
                 e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]};
    out = r;
    return out;
}

// The same with (d, 0): no translation.
inline vec3& mat4_transform_dir(vec3& out, const mat4& m, const vec3& d) {
    const auto& e = m.e;
    const vec3 r{e[0] * d.x + e[1] * d.y + e[2] * d.z, e[4] * d.x + e[5] * d.y + e[6] * d.z,
                 e[8] * d.x + e[9] * d.y + e[10] * d.z};
    out = r;
    return out;
}

// World to view: rows 0, 1 and 2 give the horizontal, the vertical (upward) and the depth coordinate, with
// x / z and y / z spanning -1..1 over the view. `depth` is the focal factor. An up vector parallel to the
// view direction (or a zero up vector) takes a side vector from the coordinate axis after the view
// direction's largest component. eye == target gives zero rows (every point maps to the view origin).
// A zero aspect or depth counts as 1.
void mat4_view(const vec3& eye, const vec3& target, const vec3& up, double roll, double aspect, double depth,
               mat4& out);
// View to world, the inverse of mat4_view for the same arguments (eye == target maps everything to eye).
void mat4_view_inverse(const vec3& eye, const vec3& target, const vec3& up, double roll, double aspect,
                       double depth, mat4& out);
