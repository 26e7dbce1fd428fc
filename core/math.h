// Sine and cosine (also of whole degrees from a table), a fast power with a linear fractional part and a
// table-seeded inverse square root. The shading and camera code depend on these results bit for bit.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<float>::is_iec559, "the inverse square root works on IEEE float bits");

// Both tables are also built before main, so nothing reads them empty; the calls stay for the start-up order.
void math_init_tables();
void math_init_rsqrt();

double math_sin(double angle);
double math_cos(double angle);
void math_sincos(double angle, double* sine, double* cosine);
// Whole degrees, from the table; either pointer may be null.
void math_sincos_deg(int degrees, double* sine, double* cosine);
double math_pow10(double x);

extern std::array<uint8_t, 128> math_rsqrt_table;

// 1 / sqrt(x) within 1.31e-8 relative (measured over every float) for positive normal floats; 1.0 for +0 and -0, so that a zero vector
// scaled by it stays zero. Meaningless (but defined) for negative, subnormal, infinite or NaN input.
inline double math_rsqrt(float x) {
    const uint32_t a = std::bit_cast<uint32_t>(x);
    if ((a & 0x7fffffffu) == 0) return 1.0;
    const uint32_t i = (a >> 17) & 0x7fu;
    const uint32_t head = (0x5f000000u - ((a & 0x7f800000u) >> 1)) & 0xff800000u;
    double b = std::bit_cast<float>(head | (uint32_t(math_rsqrt_table[i]) << 15));
    const double v = x;
    b = b * (3.0 - b * b * v) * 0.5;
    b = b * (3.0 - b * b * v) * 0.5;
    return b;
}

// x to the power y: the whole part of y by repeated products, the fraction taken linearly. Whole parts
// above the int range count as the largest int; a negative y gives the reciprocal of the power of -y
// (+inf for a zero power); a NaN y gives 1.
namespace math_detail {
double pow_outside_small(double x, double y);
}

inline double math_pow(double x, double y) {
    if (!(y > 0) || y >= 12) return math_detail::pow_outside_small(x, y);
    const int n = static_cast<int>(y);
    double r = 1.0;
    if (n > 0) {
        r = x;
        for (int k = 1; k < n; ++k) r *= x;
    }
    const double f = y - n;
    return f != 0 ? (f * (x - 1) + 1) * r : r;
}
