#include "core/math.h"

#include <cstdlib>

std::array<uint8_t, 128> math_rsqrt_table{};

namespace {

// The module's state: the whole-degree tables and whether they are built (the inverse-square-root table is
// public for the inline seed).
struct degree_tables {
    std::array<double, 91> sine{};
    std::array<double, 91> cosine{};
    bool built = false;
};
degree_tables g_degrees;

// Built at load so that no caller, test or otherwise, can read an empty table.
[[maybe_unused]] const bool g_built_at_load = (math_init_tables(), math_init_rsqrt(), true);

} // namespace

void math_init_tables() {
    if (g_degrees.built) return;
    for (int d = 0; d <= 90; ++d) {
        const double a = d * 0.017453293;
        g_degrees.sine[d] = std::sin(a);
        g_degrees.cosine[d] = std::cos(a);
    }
    g_degrees.built = true;
}

void math_init_rsqrt() {
    for (uint32_t i = 0; i < 128; ++i) {
        const float f = std::bit_cast<float>((i | 0x1f80u) << 17);
        const float r = 1.0f / std::sqrt(f);
        math_rsqrt_table[i] = static_cast<uint8_t>(((std::bit_cast<uint32_t>(r) + 0x2000u) >> 15) & 0xffu);
    }
    // 1.0 itself would round up into the next binade and give a seed of 0 there.
    math_rsqrt_table[64] = 255;
}

double math_sin(double angle) { return std::sin(angle); }
double math_cos(double angle) { return std::cos(angle); }

void math_sincos(double angle, double* sine, double* cosine) {
    if (sine) *sine = std::sin(angle);
    if (cosine) *cosine = std::cos(angle);
}

void math_sincos_deg(int degrees, double* sine, double* cosine) {
    int64_t b = std::llabs(int64_t(degrees));
    if (b > 360) b = (b - 1) % 360 + 1;
    const int64_t h = b <= 180 ? b : b - 180;
    const int64_t d = h <= 90 ? h : 180 - h;
    if (sine) {
        const double s = g_degrees.sine[d];
        *sine = (degrees < 0) == (b <= 180) ? -s : s;
    }
    if (cosine) {
        const double c = g_degrees.cosine[d];
        *cosine = (b > 180) == (h <= 90) ? -c : c;
    }
}

double math_pow10(double x) { return std::pow(10.0, x); }

namespace math_detail {

double pow_outside_small(double x, double y) {
    if (y < 0) {
        const double p = math_pow(x, -y);
        return p == 0 ? std::numeric_limits<double>::infinity() : 1.0 / p;
    }
    if (!(y > 0)) return 1.0;
    const double whole = std::trunc(y);
    const int64_t n = whole >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(whole);
    double r = 1.0;
    if (n >= 12) {
        const double q = x * x * x * x;
        r = q;
        // Once r is 0, infinite or NaN, or q is 1, further products leave it as it is.
        for (int64_t k = 1; k < n / 4; ++k) {
            if (r == 0 || !std::isfinite(r) || q == 1.0) break;
            r *= q;
        }
        for (int64_t k = 0; k < n % 4; ++k) r *= x;
    } else if (n > 0) {
        r = x;
        for (int64_t k = 1; k < n; ++k) r *= x;
    }
    const double f = y == whole ? 0.0 : y - whole;
    return f != 0 ? (f * (x - 1) + 1) * r : r;
}

} // namespace math_detail
