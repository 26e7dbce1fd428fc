/*
 * Checks the table-based sine and cosine of whole degrees, the approximate power and inverse
 * square root, and the thin wrappers round the standard library. Approximate results are held to
 * error limits that follow from the method, while exact comparisons are used where a result must
 * be the very same table entry or library value. Tables must work without an init call, and
 * repeating one must change nothing.
 */
#include "core/math.h"

#include <climits>
#include <cmath>

#include "quilvar_test.h"

using math_test = quilvar_test;

namespace {

constexpr double pi = 3.14159265358979323846;

} // namespace

TEST_F(math_test, whole_degrees_fold_into_the_first_quadrant_with_the_right_signs) {
    struct row {
        int degrees;
        double sine, cosine;
    };
    const row rows[] = {
        {-30, -0.5, 0.8660254037844386}, {210, -0.5, -0.8660254037844386}, {135, 0.7071067811865476, -0.7071067811865476},
        {180, 0, -1},                    {270, -1, 0},                      {-90, -1, 0},
        {360, 0, 1},                     {-400, -0.6427876096865394, 0.766044443118978},
    };
    for (const row& r : rows) {
        double s = 9, c = 9;
        math_sincos_deg(r.degrees, &s, &c);
        // The table is built with 0.017453293 rad per degree, 4.8e-10 above pi / 180.
        EXPECT_NEAR(s, r.sine, 5e-8) << r.degrees;
        EXPECT_NEAR(c, r.cosine, 5e-8) << r.degrees;
    }
    double s, c;
    math_sincos_deg(720, &s, &c);
    EXPECT_EQ(s, 0.0);
    // Zero and minus zero compare equal, so the sign of this result needs its own check.
    EXPECT_TRUE(std::signbit(s));
    EXPECT_EQ(c, 1.0);
    double s1, c1;
    math_sincos_deg(361, &s, &c);
    math_sincos_deg(1, &s1, &c1);
    // Exact, because 361 must fold to the same table entry as 1.
    EXPECT_EQ(s, s1);
    EXPECT_EQ(c, c1);
}

TEST_F(math_test, whole_degrees_agree_with_the_full_functions_over_many_turns) {
    double worst = 0;
    for (int d = -1500; d <= 1500; ++d) {
        double s, c;
        math_sincos_deg(d, &s, &c);
        worst = std::max({worst, std::fabs(s - std::sin(d * pi / 180)), std::fabs(c - std::cos(d * pi / 180))});
    }
    // Folding keeps the table angle at 90 degrees or less, so the step error of 4.8e-10 adds up to
    // about 4.3e-8. Without folding, 1500 degrees would be off by some 7e-7.
    EXPECT_LT(worst, 5e-8);
    // The extreme ints fold like any other angle, and null outputs are allowed.
    double s, c, s2, c2;
    math_sincos_deg(INT_MIN, &s, &c);
    // The remainder is taken in 64 bits because INT_MIN has no positive int counterpart:
    // 2147483647 % 360 is 127, so the equivalent angle is -128.
    math_sincos_deg(-((2147483648LL - 1) % 360 + 1), &s2, &c2);
    EXPECT_EQ(s, s2);
    EXPECT_EQ(c, c2);
    math_sincos_deg(30, nullptr, nullptr);
    math_sincos_deg(30, &s, nullptr);
    EXPECT_EQ(s, std::sin(30 * 0.017453293));
}

TEST_F(math_test, the_tables_are_ready_before_any_init_call_and_a_second_init_changes_nothing) {
    double s;
    math_sincos_deg(30, &s, nullptr);
    EXPECT_EQ(s, std::sin(30 * 0.017453293));
    EXPECT_NEAR(math_rsqrt(4.0f), 0.5, 1e-10);
    const auto table = math_rsqrt_table;
    math_init_tables();
    math_init_rsqrt();
    math_sincos_deg(30, &s, nullptr);
    EXPECT_EQ(s, std::sin(30 * 0.017453293));
    EXPECT_EQ(math_rsqrt_table, table);
}

TEST_F(math_test, power_takes_whole_exponents_by_products_and_the_fraction_linearly) {
    struct row {
        double x, y, expected;
    };
    const row rows[] = {
        {2, 3, 8},          {2, 0.5, 1.5},     {2, 2.5, 6},     {0.5, 12, 0.000244140625},
        {3, 13, 1594323},   {2, 12.5, 6144},   {-2, 13, -8192}, {-2, 15, -32768},
        {10, 1, 10},        {7, 0.25, 2.5},    {0, 0.5, 0.5},   {1.5, 11, 86.49755859375},
        {2, 0, 1},          {NAN, 0, 1},       {0, 0, 1},       {-3, 0, 1},
    };
    // The fraction f of the exponent multiplies by 1 + f * (x - 1) instead of a true root: 2^2.5
    // gives 4 * 1.5 = 6 and 7^0.25 gives 1 + 0.25 * 6 = 2.5. An exponent of 0 gives 1 even for
    // NaN.
    for (const row& r : rows) EXPECT_EQ(math_pow(r.x, r.y), r.expected) << r.x << "^" << r.y;
    // The fourth-power steps from 12 up stay close to the library power.
    for (int n = 12; n <= 40; ++n)
        for (double x : {0.9, 1.1, 1.7, -1.3}) EXPECT_NEAR(math_pow(x, n) / std::pow(x, n), 1.0, 1e-14);
}

TEST_F(math_test, power_beyond_its_domain_gives_defined_results_at_once) {
    // Negative exponents give the reciprocal power.
    EXPECT_EQ(math_pow(2, -2), 0.25);
    // The reciprocal of the linear value 1.5, not of the square root of 2.
    EXPECT_EQ(math_pow(2, -0.5), 1 / 1.5);
    EXPECT_EQ(math_pow(0, -1), INFINITY);
    EXPECT_EQ(math_pow(2, NAN), 1.0);
    // Huge exponents end as soon as the product can change no more.
    EXPECT_EQ(math_pow(0.5, 1e300), 0.0);
    EXPECT_EQ(math_pow(2, 1e300), INFINITY);
    EXPECT_EQ(math_pow(1, 1e300), 1.0);
    // Just the magnitude is checked, so the sign for so large an exponent is left open.
    EXPECT_EQ(std::fabs(math_pow(-1, 1e12)), 1.0);
    EXPECT_EQ(math_pow(3, INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(math_pow(NAN, 1e9)));
}

TEST_F(math_test, inverse_square_root_is_within_its_measured_error_for_every_float_of_a_period) {
    EXPECT_EQ(math_rsqrt(0.0f), 1.0);
    EXPECT_EQ(math_rsqrt(-0.0f), 1.0);
    EXPECT_NEAR(math_rsqrt(4.0f), 0.5, 1e-10);
    EXPECT_NEAR(math_rsqrt(1.0f), 1.0, 1e-10);
    EXPECT_NEAR(math_rsqrt(0.25f), 2.0, 1e-9);
    // The seed depends on the exponent's parity and the mantissa only, so [1, 4) holds every case: its
    // worst relative error, 1.31e-8, lies just above 2.125.
    double worst = 0;
    // Counting through the bit patterns from 1.0 up to just below 4.0 visits each of the 16777216
    // floats between them.
    for (uint32_t a = 0x3f800000u; a < 0x40800000u; ++a) {
        const float x = std::bit_cast<float>(a);
        worst = std::max(worst, std::fabs(math_rsqrt(x) * std::sqrt(double(x)) - 1));
    }
    EXPECT_LT(worst, 1.32e-8);
    // The lower bound pins the error from the other side, so a change to the seed or the
    // refinement is noticed even if it improves the result.
    EXPECT_GT(worst, 1.30e-8);
    // These values run from the smallest normal float to near the largest, checking the exponent
    // handling that the loop over [1, 4) does not reach.
    for (float x : {1.17549435e-38f, 3.0e-20f, 7.5e10f, 3.4e38f})
        EXPECT_NEAR(math_rsqrt(x) * std::sqrt(double(x)), 1.0, 1.32e-8) << x;
}

TEST_F(math_test, full_precision_helpers_are_the_library_functions) {
    double s, c;
    math_sincos(1.25, &s, &c);
    EXPECT_EQ(s, std::sin(1.25));
    EXPECT_EQ(c, std::cos(1.25));
    EXPECT_EQ(math_sin(0.3), std::sin(0.3));
    EXPECT_EQ(math_cos(0.3), std::cos(0.3));
    EXPECT_EQ(math_pow10(3), 1000.0);
    EXPECT_EQ(math_pow10(-2), std::pow(10.0, -2.0));
}
