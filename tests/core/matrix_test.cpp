/*
 * Checks the matrix, rotation and camera routines against results worked out a second way with the
 * small vector helpers below. Matrices hold sixteen entries row by row, entry 4 * i + j being row
 * i and column j, and points stand on the right, so entries 3, 7 and 11 carry the translation. The
 * camera table feeds both the direct comparison and the inverse test, while views along the up
 * vector and degenerate cameras have tests of their own. Tolerances follow the arithmetic: 0 where
 * an exact result is expected, wider where normalisation takes part.
 */
#include "core/matrix.h"

#include <cmath>

#include "quilvar_test.h"

using matrix_test = quilvar_test;

namespace {

double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The vector must have a length: there is no guard here, and 0 / 0 would give NaN.
vec3 unit_exact(vec3 v) {
    const double n = std::sqrt(dot(v, v));
    return {v.x / n, v.y / n, v.z / n};
}

vec3 cross(const vec3& a, const vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

double max_diff(const mat4& a, const mat4& b) {
    double d = 0;
    for (int i = 0; i < 16; ++i) d = std::max(d, std::fabs(a.e[i] - b.e[i]));
    return d;
}

mat4 identity() {
    mat4 m;
    mat4_identity(m);
    return m;
}

bool all_finite(const mat4& m) {
    for (double v : m.e)
        if (!std::isfinite(v)) return false;
    return true;
}

// A tolerance of 0 asks for equal values, with -0 and 0 counting as equal. A NaN component fails
// at whatever tolerance.
void expect_vec(const vec3& v, const vec3& w, double tol) {
    EXPECT_NEAR(v.x, w.x, tol);
    EXPECT_NEAR(v.y, w.y, tol);
    EXPECT_NEAR(v.z, w.z, tol);
}

// The rows r, u, f of the rotation part of a view matrix built with roll 0, aspect 1 and depth 1.
struct basis {
    vec3 r, u, f;
};
// Entries 3, 7 and 11 are left out because they are the translation. Another roll, aspect or depth
// would turn or scale the rows, and they would no longer be the plain frame.
basis rows_of(const mat4& m) {
    return {{m.e[0], m.e[1], m.e[2]}, {m.e[4], m.e[5], m.e[6]}, {m.e[8], m.e[9], m.e[10]}};
}

// The arguments of mat4_view in its own order, with the roll in radians.
struct camera {
    vec3 eye, target, up;
    double roll, aspect, depth;
};

// The first four have an up vector well off the view and are compared with the direct computation.
// The last four, with up parallel or zero, are skipped there and covered by the inverse test.
const camera cameras[] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, 1, 1},
    {{1, 2, 3}, {-4, 5, 0.5}, {0, 0, 1}, 0.3, 1.6, 2.5},
    {{-100, 40, 7}, {12, -3, 9}, {0, 1, 0}, -1.2, 0.75, 0.4},
    {{5, 5, 5}, {5, 5, -20}, {0.2, 1, 0}, 3.0, 1, 1.7},
    {{1e3, -2e3, 50}, {1e3 + 1, -2e3 + 1, 51}, {1, 1, 1}, 0.01, 2, 3},   // up parallel, oblique
    {{0, 0, 0}, {0, -10, 0}, {0, 1, 0}, 0, 1, 1},                       // looking straight down
    {{0, 0, 0}, {0, 0, 4}, {0, 0, 2}, 0.5, 1.3, 1},                     // up parallel along +z
    {{2, 3, 4}, {8, 3, 4}, {0, 0, 0}, 0, 0.5, 1},                       // zero up
};

} // namespace

TEST_F(matrix_test, cross_product_and_normalisation) {
    vec3 c;
    vec3_cross({1, 0, 0}, {0, 1, 0}, c);
    expect_vec(c, {0, 0, 1}, 0);
    vec3 a{1, 2, 3};
    // The result goes over the first input, so the expected value is built from literals. By hand
    // it is (8 - 1.5, -6 - 4, 0.5 + 4) = (6.5, -10, 4.5), exact in binary.
    vec3_cross(a, {-2, 0.5, 4}, a);
    expect_vec(a, cross({1, 2, 3}, {-2, 0.5, 4}), 0);

    vec3 v{3, 4, 0};
    vec3_normalize(v);
    expect_vec(v, {0.6, 0.8, 0}, 2e-8);
    vec3 zero{0, 0, 0};
    // A zero vector has no direction and must come back unchanged instead of as NaN.
    vec3_normalize(zero);
    expect_vec(zero, {0, 0, 0}, 0);
    // Lengths whose square leaves the normal float range are still made unit.
    for (vec3 w : {vec3{1e-30, 0, -1e-30}, vec3{3e-20, 4e-20, 0}, vec3{1e30, 1e30, 0}, vec3{-2e200, 0, 0}}) {
        const vec3 expected = unit_exact(w);
        vec3_normalize(w);
        expect_vec(w, expected, 1e-15);
    }
}

TEST_F(matrix_test, rotation_about_an_axis_turns_by_minus_the_angle) {
    mat4 m;
    mat4_rotation_axis(0, 0, 1, M_PI / 2, m);
    vec3 p;
    mat4_transform_point(p, m, {1, 0, 0});
    expect_vec(p, {0, -1, 0}, 1e-15);
    // Against the direct formula of the right-handed turn by -angle about k.
    const vec3 k = unit_exact({1, -2, 0.5});
    const double angle = 0.8;
    mat4_rotation_axis(k.x, k.y, k.z, angle, m);
    for (const vec3& v : {vec3{1, 0, 0}, vec3{0.3, -4, 2}, vec3{-1, 1, 1}}) {
        // The formula turns right-handed, so it is fed the negated angle to match the sense of the
        // matrix.
        const double c = std::cos(-angle), s = std::sin(-angle), kv = dot(k, v);
        const vec3 kxv = cross(k, v);
        // Rodrigues' formula, v cos + (k x v) sin + k (k . v)(1 - cos), which holds for a unit
        // axis; k is normalised above for that reason.
        const vec3 expected{v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
                            v.z * c + kxv.z * s + k.z * kv * (1 - c)};
        mat4_transform_dir(p, m, v);
        expect_vec(p, expected, 1e-14);
    }
    EXPECT_EQ(m.e[3], 0);
    EXPECT_EQ(m.e[12], 0);
    EXPECT_EQ(m.e[15], 1);
}

TEST_F(matrix_test, products_apply_on_the_left_and_may_write_over_their_inputs) {
    mat4 a, b, out;
    // Both matrices hold multiples of 0.5, so the products and their sums are exact multiples of
    // 0.25. That is why the entries can be compared with EXPECT_EQ whatever the order of
    // summation.
    for (int i = 0; i < 16; ++i) a.e[i] = i * 0.5 - 3, b.e[i] = (i % 5) - 1.5 * (i / 4);
    mat4_multiply(a, b, out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.e[4 * i + k] * b.e[4 * k + j];
            EXPECT_EQ(out.e[4 * i + j], sum);
        }
    mat4 in_place = a;
    // The output is also the left factor, so entries still needed for a row must not be lost while
    // that row is written.
    mat4_multiply(in_place, b, in_place);
    EXPECT_EQ(in_place.e, out.e);

    // Scale, then rotate: the rotation is applied last, to the scaled point.
    mat4 m;
    mat4_translation(1, 2, 3, m);
    mat4_scale(2, 3, 4, m);
    // Traced for the point (1, 1, 1): translation gives (2, 3, 4), scaling (4, 9, 16), and the
    // turn takes (x, y) to (y, -x), giving (9, -4, 16). A direction skips the translation: (2, 3,
    // 4), then (3, -2, 4).
    mat4_rotate(0, 0, 1, M_PI / 2, m);
    vec3 p{1, 1, 1};
    mat4_transform_point(p, m, p);
    expect_vec(p, {9, -4, 16}, 1e-14);
    mat4_transform_dir(p, m, {1, 1, 1});
    expect_vec(p, {3, -2, 4}, 1e-14);
    mat4 copy;
    mat4_copy(m, copy);
    EXPECT_EQ(copy.e, m.e);
    // Replaces what m held instead of adding to it: the diagonal is 2, 3, 4 and 1, which sums to
    // 10.
    mat4_scaling(2, 3, 4, m);
    EXPECT_EQ(m.e[0] + m.e[5] + m.e[10] + m.e[15], 10);
}

TEST_F(matrix_test, the_view_down_the_z_axis_is_the_identity) {
    mat4 m;
    mat4_view({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, 1, 1, m);
    EXPECT_LT(max_diff(m, identity()), 1e-9);
    vec3 p;
    mat4_transform_point(p, m, {0, 0, 1});
    expect_vec(p, {0, 0, 1}, 1e-9);
}

TEST_F(matrix_test, the_view_matches_a_direct_computation_of_the_camera_frame) {
    for (const camera& c : cameras) {
        const vec3 f = unit_exact({c.target.x - c.eye.x, c.target.y - c.eye.y, c.target.z - c.eye.z});
        const vec3 side = cross(c.up, f);
        // The side vector is as long as up times the sine of the angle between them, so this skips
        // angles below about 1e-8. With a zero up both sides are 0, and the <= skips that camera
        // too.
        if (dot(side, side) <= 1e-16 * dot(c.up, c.up)) continue; // up along the view: tested below
        const vec3 r = unit_exact(side);
        // Needs no normalising, since f and r are unit vectors at right angles.
        const vec3 u = cross(f, r);
        mat4 m;
        mat4_view(c.eye, c.target, c.up, c.roll, c.aspect, c.depth, m);
        // A point beside the target, in view coordinates: frame, roll, then the scale of the shorter side.
        const vec3 p{c.target.x + 0.7, c.target.y - 1.1, c.target.z + 0.4};
        const vec3 d{p.x - c.eye.x, p.y - c.eye.y, p.z - c.eye.z};
        const double x = dot(d, r), y = dot(d, u);
        const double xr = std::cos(c.roll) * x + std::sin(c.roll) * y;
        const double yr = -std::sin(c.roll) * x + std::cos(c.roll) * y;
        // An aspect of 0.75 divides x by 0.75 and leaves y; an aspect of 1.6 leaves x and
        // multiplies y by 1.6.
        const vec3 expected{c.aspect < 1 ? xr / c.aspect : xr, c.aspect < 1 ? yr : yr * c.aspect,
                            dot(d, f) / c.depth};
        vec3 got;
        mat4_transform_point(got, m, p);
        // The allowed error grows with what magnifies it: the distance from the eye, the aspect
        // stretch, and a depth below 1, which divides. A depth of 0.4 widens it 2.5 times.
        expect_vec(got, expected, 1e-7 * std::sqrt(dot(d, d)) * std::max(c.aspect, 1 / c.aspect) / std::min(c.depth, 1.0));
    }
}

TEST_F(matrix_test, the_inverse_view_undoes_the_view_for_every_camera) {
    // Normalisation seeds from a float, so the frame is orthonormal to about 3e-8 only; over 200000 random
    // cameras the worst entry was off by 1.23e-7, and the translation by 7.4e-8 of the eye's size.
    for (const camera& c : cameras) {
        mat4 v, inv, product;
        mat4_view(c.eye, c.target, c.up, c.roll, c.aspect, c.depth, v);
        mat4_view_inverse(c.eye, c.target, c.up, c.roll, c.aspect, c.depth, inv);
        mat4_multiply(inv, v, product);
        for (int i = 0; i < 16; ++i) {
            // The last column holds the translation, whose error grows with the eye's coordinates.
            // For the eye (1e3, -2e3, 50) the scale is 3051, so about 9e-4 is allowed there.
            const double scale = (i % 4 == 3) ? 1 + std::fabs(c.eye.x) + std::fabs(c.eye.y) + std::fabs(c.eye.z) : 1;
            EXPECT_NEAR(product.e[i], identity().e[i], 3e-7 * scale) << i;
        }
    }
}

TEST_F(matrix_test, an_up_vector_along_the_view_gives_a_proper_unmirrored_frame) {
    struct row {
        vec3 dir, up, r, u;
    };
    const row rows[] = {
        // Along the axes the side vector is the one the camera has always used there.
        {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{0, 0, -1}, {0, 0, 3}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const row& w : rows) {
        mat4 m;
        mat4_view({1, 1, 1}, {1 + w.dir.x, 1 + w.dir.y, 1 + w.dir.z}, w.up, 0, 1, 1, m);
        const basis b = rows_of(m);
        expect_vec(b.r, w.r, 1e-9);
        expect_vec(b.u, w.u, 1e-9);
        expect_vec(b.f, w.dir, 1e-9);
    }
    // Oblique views: orthonormal and right-handed, like every ordinary view.
    for (const vec3& dir : {vec3{1, 1, 1}, vec3{-0.3, 2, 0.1}, vec3{0.5, -0.5, -3}}) {
        mat4 m;
        // Up is twice the view direction, so its cross product with the view vanishes and gives no
        // side vector to start from.
        mat4_view({0, 0, 0}, dir, {dir.x * 2, dir.y * 2, dir.z * 2}, 0, 1, 1, m);
        const basis b = rows_of(m);
        EXPECT_NEAR(dot(b.r, b.f), 0, 1e-7);
        EXPECT_NEAR(dot(b.u, b.f), 0, 1e-7);
        EXPECT_NEAR(dot(b.r, b.u), 0, 1e-7);
        EXPECT_NEAR(dot(b.r, b.r), 1, 1e-7);
        EXPECT_NEAR(dot(b.u, b.u), 1, 1e-7);
        // A mirrored frame would pass the five checks above and give -1 here.
        EXPECT_NEAR(dot(cross(b.r, b.u), b.f), 1, 1e-7);
    }
}

TEST_F(matrix_test, degenerate_cameras_give_finite_matrices) {
    // The eye on the target: every point maps to the view origin.
    mat4 m, inv;
    mat4_view({1, 2, 3}, {1, 2, 3}, {0, 1, 0}, 0.4, 1.5, 2, m);
    mat4_view_inverse({1, 2, 3}, {1, 2, 3}, {0, 1, 0}, 0.4, 1.5, 2, inv);
    EXPECT_TRUE(all_finite(m));
    EXPECT_TRUE(all_finite(inv));
    vec3 p;
    mat4_transform_point(p, m, {7, -8, 9});
    // Holds for a far point too, so the rotation part and the translation must both have collapsed
    // to 0. The inverse likewise sends the point to the eye itself.
    expect_vec(p, {0, 0, 0}, 0);
    mat4_transform_point(p, inv, {7, -8, 9});
    expect_vec(p, {1, 2, 3}, 0);
    // A zero aspect or depth counts as 1.
    mat4 ones;
    mat4_view({1, 2, 3}, {4, 5, 7}, {0, 0, 1}, 0, 1, 1, ones);
    mat4_view({1, 2, 3}, {4, 5, 7}, {0, 0, 1}, 0, 0, 0, m);
    // Equality to the last bit: the zeros must be replaced by 1 before they enter the arithmetic.
    EXPECT_EQ(m.e, ones.e);
    mat4_view_inverse({1, 2, 3}, {4, 5, 7}, {0, 0, 1}, 0, 0, 0, inv);
    EXPECT_TRUE(all_finite(inv));
}

TEST_F(matrix_test, the_aspect_scales_the_shorter_side_of_the_image) {
    mat4 wide, tall;
    mat4_view({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, 2, 4, wide);
    mat4_view({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, 0.5, 4, tall);
    vec3 p;
    mat4_transform_point(p, wide, {1, 1, 8});
    // Aspect 2 doubles y and depth 4 makes 8 into 2. In the tall view x is divided by 0.5 instead,
    // and y stays 1.
    expect_vec(p, {1, 2, 2}, 1e-9);
    mat4_transform_point(p, tall, {1, 1, 8});
    expect_vec(p, {2, 1, 2}, 1e-9);
}
