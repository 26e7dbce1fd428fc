// Value noise, turbulence and the table noise of turbulent nodes.
#include "shading/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The lattice value at a corner, by the rule: the XOR runs over the full integer cells.
int32_t corner(int32_t a, int32_t b, int32_t k) {
    auto T = [](int32_t i) { return noise_table[static_cast<uint32_t>(i) & 255u]; };
    const int32_t hy = T(b ^ (T(a) >> 7)) >> 3;
    return T(k ^ hy) ^ k ^ b ^ a;
}

// The noise inside a given cell at given fractions.
double in_cell(int32_t ix, double fx, int32_t iy, double fy, int32_t iz, double fz) {
    auto s = [](double f) { return f * f * (3 - 2 * f); };
    double w[2];
    for (int i = 0; i < 2; ++i) {
        double v[2];
        for (int j = 0; j < 2; ++j) {
            const double v0 = corner(ix + i, iy + j, iz), v1 = corner(ix + i, iy + j, iz + 1);
            v[j] = v0 + s(fz) * (v1 - v0);
        }
        w[i] = v[0] + s(fy) * (v[1] - v[0]);
    }
    return w[0] + s(fx) * (w[1] - w[0]);
}

} // namespace

TEST(noise_test, the_table_is_the_classic_generator_seeded_with_27) {
    noise_table.fill(0);
    noise_init();
    const int32_t head[] = {126, 3014, 12050, 29554, 25204, 19515, 26865, 18785};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(noise_table[static_cast<size_t>(i)], head[i]) << i;
    EXPECT_EQ(noise_table[255], 7287);
    for (int32_t v : noise_table) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
}

TEST(noise_test, lattice_points_take_their_corner_values_beyond_the_table_range) {
    EXPECT_EQ(noise_value(0, 0, 0), corner(0, 0, 0));
    EXPECT_EQ(noise_value(3, 7, 11), corner(3, 7, 11));
    // Whole negative coordinates lie in the cell below, at fraction 1.
    EXPECT_EQ(noise_value(-5, -6, -7), in_cell(-6, 1, -7, 1, -8, 1));
    EXPECT_LT(corner(-5, -6, -7), 0); // the XOR with negative cells leaves 0..32767
    EXPECT_EQ(noise_value(-2.0, 0.25, 0.5), in_cell(-3, 1.0, 0, 0.25, 0, 0.5));
    EXPECT_EQ(noise_value(-0.0, 0.25, 0.5), in_cell(-1, 1.0, 0, 0.25, 0, 0.5));
    EXPECT_EQ(noise_value(-2.75, 1.5, -0.5), in_cell(-3, 0.25, 1, 0.5, -1, 0.5));
}

TEST(noise_test, the_noise_is_continuous_across_cell_borders) {
    const double eps = 1e-9;
    for (double b : {0.0, -2.0, 1.0, -7.0, 5.0}) {
        for (int axis = 0; axis < 3; ++axis) {
            auto at = [&](double x) {
                double p[3] = {0.375, -1.625, 2.25};
                p[axis] = x;
                return noise_value(p[0], p[1], p[2]);
            };
            // The steepest slope of a weight is 1.5 per unit; corner values differ by less than 2^17.
            EXPECT_NEAR(at(b - eps), at(b), 1e-3) << b << " axis " << axis;
            EXPECT_NEAR(at(b + eps), at(b), 1e-3) << b << " axis " << axis;
        }
    }
}

TEST(noise_test, turbulence_sums_five_octaves_of_the_shifted_point) {
    const double x = 0.3, y = -1.7, z = 12.25, s = 0.7071067811865476;
    double sum = 0;
    for (double k : {1.0, 2.0, 4.0, 8.0, 16.0}) sum += std::fabs(2 * noise_value(k * (x + s), k * (y + s), k * (z + s)) - 1) / k;
    EXPECT_EQ(noise_turbulence(x, y, z), sum * 0.00003051850947599719);
}

TEST(noise_test, the_table_noise_is_a_periodic_cubic_even_in_x) {
    const float values[] = {0, 1, 2, 3};
    turb_table_period = 0;
    EXPECT_EQ(tree_turbulence_noise(1.5, values), 0);
    turb_table_period = 4;
    // H(1/2) = 1.875 and H(1/8) = 1.330078125 by hand; H(f) + f (H(f/4) - H(f)).
    EXPECT_EQ(tree_turbulence_noise(1.5, values), 1.6025390625);
    EXPECT_EQ(tree_turbulence_noise(-1.5, values), 1.6025390625);
    EXPECT_EQ(tree_turbulence_noise(5.5, values), 1.6025390625);
    EXPECT_EQ(tree_turbulence_noise(-2.5, values), tree_turbulence_noise(2.5, values));
    EXPECT_EQ(tree_turbulence_noise(2.0, values), 2.0);  // whole: the value itself
    EXPECT_EQ(tree_turbulence_noise(6.0, values), 2.0);
    // The neighbours of the last value wrap: y1 = 0, g0 = 1, g1 = 2 give H(1/2) = 1.375, H(1/8) = 2.939453125.
    EXPECT_EQ(tree_turbulence_noise(3.5, values), 2.1572265625);
}

TEST(noise_test, huge_and_non_finite_coordinates_give_defined_results) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    EXPECT_TRUE(std::isfinite(noise_value(1e15, -1e15, 3e300)));
    EXPECT_TRUE(std::isfinite(noise_turbulence(1e15, 2e15, -1e15)));
    for (double v : {inf, -inf, nan}) {
        (void)noise_value(v, 0.5, 0.5);
        (void)noise_value(0.5, v, -v);
        (void)noise_turbulence(v, v, v);
        turb_table_period = 4;
        const float values[] = {0, 1, 2, 3};
        (void)tree_turbulence_noise(v, values);
    }
}
