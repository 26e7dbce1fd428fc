// Interim: the few core helpers the scene model and the texture trees need before the core branches with
// the math and colour helpers land. Each keeps its final name and signature; this file goes when they do.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/vec3.h"

struct rgb_triple {
    int32_t r, g, b;
};

// Row-major: entry (row i, column j) is m[i][j]; points are column vectors.
struct mat4 {
    double m[4][4];
};

inline const std::array<uint8_t, 128>& math_rsqrt_table() {
    static const std::array<uint8_t, 128> table = [] {
        std::array<uint8_t, 128> t{};
        for (uint32_t i = 0; i < 128; ++i) {
            float f = std::bit_cast<float>((i | 0x1f80u) << 17);
            float r = 1.0f / std::sqrt(f);
            t[i] = static_cast<uint8_t>(((std::bit_cast<uint32_t>(r) + 0x2000u) >> 15) & 0xffu);
        }
        t[64] = 255;
        return t;
    }();
    return table;
}

// 1/sqrt(x) from a one-byte seed and two Newton steps; 1.0 for a zero.
inline double math_rsqrt(float x) {
    uint32_t a = std::bit_cast<uint32_t>(x);
    if ((a & 0x7fffffffu) == 0) return 1.0;
    uint32_t seed = ((0x5f000000u - ((a & 0x7f800000u) >> 1)) & 0xff800000u) |
                    (static_cast<uint32_t>(math_rsqrt_table()[(a >> 17) & 0x7fu]) << 15);
    double b = std::bit_cast<float>(seed);
    double v = x;
    b = b * (3.0 - b * b * v) * 0.5;
    b = b * (3.0 - b * b * v) * 0.5;
    return b;
}

inline void mat4_identity(mat4& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = i == j ? 1.0 : 0.0;
}

// Turns a column vector about the unit axis by -angle (the transpose of the usual right-handed rotation).
inline void mat4_rotation_axis(double ax, double ay, double az, double angle, mat4& out) {
    double s = std::sin(angle), w = std::cos(angle), k = 1 - w;
    mat4_identity(out);
    out.m[0][0] = ax * ax + (1 - ax * ax) * w;
    out.m[0][1] = k * ax * ay + az * s;
    out.m[0][2] = k * ax * az - ay * s;
    out.m[1][0] = k * ax * ay - az * s;
    out.m[1][1] = ay * ay + (1 - ay * ay) * w;
    out.m[1][2] = k * ay * az + ax * s;
    out.m[2][0] = k * ax * az + ay * s;
    out.m[2][1] = k * ay * az - ax * s;
    out.m[2][2] = az * az + (1 - az * az) * w;
}

inline vec3& mat4_transform_dir(vec3& out, const mat4& m, const vec3& d) {
    vec3 r{m.m[0][0] * d.x + m.m[0][1] * d.y + m.m[0][2] * d.z,
           m.m[1][0] * d.x + m.m[1][1] * d.y + m.m[1][2] * d.z,
           m.m[2][0] * d.x + m.m[2][1] * d.y + m.m[2][2] * d.z};
    out = r;
    return out;
}
