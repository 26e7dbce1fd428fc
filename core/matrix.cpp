#include "core/matrix.h"

void vec3_cross(const vec3& a, const vec3& b, vec3& out) {
    const vec3 r{a.y * b.z - b.y * a.z, b.x * a.z - a.x * b.z, a.x * b.y - b.x * a.y};
    out = r;
}

void mat4_identity(mat4& m) {
    m.e = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void mat4_copy(const mat4& src, mat4& dst) { dst = src; }

void mat4_translation(double tx, double ty, double tz, mat4& out) {
    out.e = {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1};
}

void mat4_scaling(double sx, double sy, double sz, mat4& out) {
    out.e = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1};
}

void mat4_rotation_axis(double ax, double ay, double az, double angle, mat4& out) {
    const double s = std::sin(angle);
    const double w = std::cos(angle);
    const double k = 1 - w;
    out.e = {ax * ax + (1 - ax * ax) * w, k * ax * ay + az * s,        k * ax * az - ay * s,        0,
             k * ax * ay - az * s,        ay * ay + (1 - ay * ay) * w, k * ay * az + ax * s,        0,
             k * ax * az + ay * s,        k * ay * az - ax * s,        az * az + (1 - az * az) * w, 0,
             0,                           0,                           0,                           1};
}

void mat4_multiply(const mat4& a, const mat4& b, mat4& out) {
    mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.e[4 * i + j] = a.e[4 * i] * b.e[j] + a.e[4 * i + 1] * b.e[4 + j] + a.e[4 * i + 2] * b.e[8 + j] +
                             a.e[4 * i + 3] * b.e[12 + j];
    out = r;
}

void mat4_rotate(double ax, double ay, double az, double angle, mat4& m) {
    mat4 r;
    mat4_rotation_axis(ax, ay, az, angle, r);
    mat4_multiply(r, m, m);
}

void mat4_scale(double sx, double sy, double sz, mat4& m) {
    mat4 s;
    mat4_scaling(sx, sy, sz, s);
    mat4_multiply(s, m, m);
}

namespace {

struct view_basis {
    vec3 r, u, f;
};

view_basis view_axes(const vec3& eye, const vec3& target, const vec3& up) {
    view_basis b;
    b.f = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    vec3_normalize(b.f);
    vec3_cross(up, b.f, b.r);
    // Below a sine of 1e-8 between up and f the cross product is mostly rounding, and no longer
    // perpendicular to f to the precision of the rest of the frame: up counts as parallel to the view.
    const double side2 = b.r.x * b.r.x + b.r.y * b.r.y + b.r.z * b.r.z;
    const double up2 = up.x * up.x + up.y * up.y + up.z * up.z;
    const double f2 = b.f.x * b.f.x + b.f.y * b.f.y + b.f.z * b.f.z;
    if (up2 == 0 || side2 / up2 <= 1e-16 * f2) {
        // The side vector comes from the axis after f's largest component: never parallel to f, and for a
        // view along an axis the side the camera has always taken there. The upward vector then follows
        // from f and r as in the ordinary case, so the view is never mirrored.
        const double ax = std::fabs(b.f.x), ay = std::fabs(b.f.y), az = std::fabs(b.f.z);
        const int k = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
        const vec3 e = k == 0 ? vec3{0, 1, 0} : k == 1 ? vec3{0, 0, 1} : vec3{1, 0, 0};
        vec3_cross(e, b.f, b.r);
        vec3_normalize(b.r);
        vec3_cross(b.f, b.r, b.u);
        vec3_normalize(b.u);
    } else {
        vec3_normalize(b.r);
        vec3_cross(b.f, b.r, b.u);
    }
    return b;
}

void roll_matrix(double roll, mat4& out) {
    const double c = std::cos(roll), s = std::sin(roll);
    out.e = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

} // namespace

void mat4_view(const vec3& eye, const vec3& target, const vec3& up, double roll, double aspect, double depth,
               mat4& out) {
    if (aspect == 0) aspect = 1;
    if (depth == 0) depth = 1;
    const view_basis b = view_axes(eye, target, up);
    mat4 m, step;
    mat4_translation(-eye.x, -eye.y, -eye.z, m);
    step.e = {b.r.x, b.r.y, b.r.z, 0, b.u.x, b.u.y, b.u.z, 0, b.f.x, b.f.y, b.f.z, 0, 0, 0, 0, 1};
    mat4_multiply(step, m, m);
    if (roll != 0) {
        roll_matrix(roll, step);
        mat4_multiply(step, m, m);
    }
    if (aspect < 1)
        mat4_scale(1 / aspect, 1, 1 / depth, m);
    else
        mat4_scale(1, aspect, 1 / depth, m);
    out = m;
}

void mat4_view_inverse(const vec3& eye, const vec3& target, const vec3& up, double roll, double aspect,
                       double depth, mat4& out) {
    if (aspect == 0) aspect = 1;
    if (depth == 0) depth = 1;
    const view_basis b = view_axes(eye, target, up);
    mat4 m, step;
    if (aspect < 1)
        mat4_scaling(aspect, 1, depth, m);
    else
        mat4_scaling(1, 1 / aspect, depth, m);
    if (roll != 0) {
        roll_matrix(-roll, step);
        mat4_multiply(step, m, m);
    }
    step.e = {b.r.x, b.u.x, b.f.x, 0, b.r.y, b.u.y, b.f.y, 0, b.r.z, b.u.z, b.f.z, 0, 0, 0, 0, 1};
    mat4_multiply(step, m, m);
    mat4_translation(eye.x, eye.y, eye.z, step);
    mat4_multiply(step, m, m);
    out = m;
}
