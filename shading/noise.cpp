/*
 * Computes repeatable noise from 256 integers generated at compile time. noise_value blends the
 * hashed corners of the lattice cell around a point, and noise_turbulence sums five octaves of it.
 * tree_turbulence_noise interpolates a caller's table instead, and its period must be in
 * turb_table_period before the call.
 */
#include "shading/noise.h"

#include <cmath>

#include "core/convert.h"

namespace {

constexpr std::array<int32_t, 256> generated_table() {
    std::array<int32_t, 256> t{};
    uint32_t state = 27;
    for (int32_t& v : t) {
        state = state * 214013u + 2531011u;
        // Fifteen bits are kept, so entries run from 0 to 32767; the shifts in noise_value rely on
        // that range.
        v = static_cast<int32_t>((state >> 16) & 0x7FFFu);
    }
    return t;
}

constexpr std::array<int32_t, 256> table_at_load = generated_table();

// Truncation toward zero, minus one when the sign bit is set (so -0.0 lies in cell -1 with fraction 1).
double cell_of(double v) {
    const double c = std::trunc(v);
    return std::signbit(v) ? c - 1.0 : c;
}

double weight(double f) { return f * f * (3 - 2 * f); }

// The cells' sums wrap in 32 bits instead of overflowing.
int32_t next_cell(int32_t c) { return static_cast<int32_t>(static_cast<uint32_t>(c) + 1u); }

// The unsigned cast lets negative cells wrap into the table: -1 reads entry 255.
int32_t at(int32_t i) { return noise_table[static_cast<uint32_t>(i) & 255u]; }

} // namespace

std::array<int32_t, 256> noise_table = table_at_load;
int32_t turb_table_period = 0;

void noise_init() { noise_table = table_at_load; }

double noise_value(double x, double y, double z) {
    const double cx = cell_of(x), cy = cell_of(y), cz = cell_of(z);
    const double fx = x - cx, fy = y - cy, fz = z - cz;
    const int32_t ix = double_to_i32(cx), iy = double_to_i32(cy), iz = double_to_i32(cz);
    const int32_t a[2] = {ix, next_cell(ix)};
    const int32_t b[2] = {iy, next_cell(iy)};
    const int32_t k[2] = {iz, next_cell(iz)};

    const double sx = weight(fx), sy = weight(fy), sz = weight(fz);
    double w[2];
    for (int i = 0; i < 2; ++i) {
        const int32_t hx = at(a[i]) >> 7;
        double v[2];
        for (int j = 0; j < 2; ++j) {
            const int32_t hy = at(b[j] ^ hx) >> 3;
            const double v0 = at(k[0] ^ hy) ^ k[0] ^ b[j] ^ a[i];
            const double v1 = at(k[1] ^ hy) ^ k[1] ^ b[j] ^ a[i];
            v[j] = v0 + sz * (v1 - v0);
        }
        w[i] = v[0] + sy * (v[1] - v[0]);
    }
    return w[0] + sx * (w[1] - w[0]);
}

double noise_turbulence(double x, double y, double z) {
    x += 0.7071067811865476;
    y += 0.7071067811865476;
    z += 0.7071067811865476;
    double sum = 0;
    double k = 1;
    for (int octave = 0; octave < 5; ++octave, k *= 2) {
        const double n = noise_value(k * x, k * y, k * z);
        sum += std::fabs(2 * n - 1) / k;
    }
    return sum * 0.00003051850947599719;
}

double tree_turbulence_noise(double x, const float* values) {
    const int32_t P = turb_table_period;
    if (P <= 0 || !values) return 0;
    x = std::fabs(x);
    const int32_t i = double_to_i32(std::fmod(x, P));
    const double f = x - std::trunc(x);
    const double y0 = values[i];
    if (f <= 0) return y0;
    // Indices wrap at the period: with P 4 and i 3, the next three values are entries 0, 1 and 2.
    // The 64-bit index keeps i + 3 from overflowing.
    auto value = [&](int64_t j) { return static_cast<double>(values[j % P]); };
    const double y1 = value(int64_t{i} + 1);
    const double g0 = value(int64_t{i} + 2);
    const double g1 = value(int64_t{i} + 3);
    // A cubic Hermite curve from y0 to y1, with g0 and g1 as the slopes at its ends.
    auto H = [&](double t) {
        const double t2 = t * t, t3 = t2 * t;
        return y0 * (2 * t3 - 3 * t2 + 1) + y1 * (3 * t2 - 2 * t3) + g0 * (t3 - 2 * t2 + t) + g1 * (t3 - t2);
    };
    const double h = H(f);
    return h + f * (H(f / 4) - h);
}
