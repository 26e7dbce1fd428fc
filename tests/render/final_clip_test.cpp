// The polygon clipper of the scan converters: triangles in view space against the four side planes and
// the near plane, with their clipped polygons and result codes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "quilvar_test.h"
#include "render/final_render.h"
#include "scene/open_queue.h"

namespace {

struct clip_case {
    const char* name;
    std::array<vec3, 3> triangle;
    int result;
    std::vector<vec3> expected; // empty: only the planes are checked
};

constexpr double eps = 2e-9; // the near depth of a scene 2 wide

// Points at the eye are cut by the near plane: at depth eps, x from the edges' slope of 1/2.
const clip_case cases[] = {
    {"inside", {{{0, 0, 10}, {1, 0, 10}, {0, 1, 10}}}, 1, {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}}},
    {"across_left", {{{-20, 0, 10}, {5, 0, 10}, {5, 5, 10}}}, 2,
     {{-10, 0, 10}, {5, 0, 10}, {5, 5, 10}, {-10, 2, 10}}},
    {"across_right", {{{20, 0, 10}, {-5, 0, 10}, {-5, 5, 10}}}, 2,
     {{10, 0, 10}, {-5, 0, 10}, {-5, 5, 10}, {10, 2, 10}}},
    {"across_bottom", {{{0, -20, 10}, {0, 5, 10}, {5, 5, 10}}}, 2,
     {{0, -10, 10}, {0, 5, 10}, {5, 5, 10}, {2, -10, 10}}},
    {"across_top", {{{0, 20, 10}, {0, -5, 10}, {5, -5, 10}}}, 2,
     {{0, 10, 10}, {0, -5, 10}, {5, -5, 10}, {2, 10, 10}}},
    {"behind_the_eye", {{{0, 0, -10}, {1, 0, -10}, {0, 1, -10}}}, 0, {}},
    {"behind_and_aside", {{{-30, 0, -10}, {-20, 0, 5}, {-25, 3, 1}}}, 0, {}},
    {"vertex_at_the_eye", {{{0, 0, 0}, {5, 0, 10}, {-5, 0, 10}}}, 2,
     {{eps / 2, 0, eps}, {5, 0, 10}, {-5, 0, 10}, {-eps / 2, 0, eps}}},
    // A camera standing on a floor: the face contains the eye and lies in a plane through it.
    {"floor_under_the_camera", {{{-100, 0, -100}, {100, 0, -100}, {0, 0, 300}}}, 2, {}},
    {"tilted_plane_through_the_eye", {{{-10, -10, -10}, {10, -10, -10}, {0, 20, 20}}}, 2, {}},
    {"wall_beside_the_eye", {{{0, -10, -20}, {0, 10, -20}, {0, 0, 30}}}, 2, {}},
};

class final_clip : public quilvar_test, public ::testing::WithParamInterface<clip_case> {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        scene_bbox = {-1, -1, -1, 1, 1, 1};
    }
};

TEST_P(final_clip, keeps_what_lies_in_front_inside_the_view) {
    const clip_case& c = GetParam();
    final_polygon p;
    for (size_t k = 0; k < 3; ++k) p[k] = c.triangle[k];
    double size = 0;
    for (const vec3& v : c.triangle) size = std::max({size, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    int32_t n = 3;
    ASSERT_EQ(final_clip_polygon(p, n), c.result);
    if (c.result == 0) {
        EXPECT_EQ(n, 0);
        return;
    }
    ASSERT_GE(n, 3);
    ASSERT_LE(n, final_clip_max_points);
    for (int32_t k = 0; k < n; ++k) {
        const vec3& v = p[static_cast<size_t>(k)];
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << k;
        EXPECT_GE(v.z, eps) << k;
        // A cut near the eye from a far point keeps the far point's rounding: 1e-13 of the input's size.
        EXPECT_LE(std::abs(v.x), v.z * (1 + 1e-12) + 1e-13 * size) << k;
        EXPECT_LE(std::abs(v.y), v.z * (1 + 1e-12) + 1e-13 * size) << k;
        // 1 / z and the grid positions are defined.
        EXPECT_TRUE(std::isfinite(v.x / v.z) && std::isfinite(v.y / v.z)) << k;
    }
    if (c.expected.empty()) return;
    ASSERT_EQ(n, static_cast<int32_t>(c.expected.size()));
    for (int32_t k = 0; k < n; ++k) {
        const vec3& v = p[static_cast<size_t>(k)];
        const vec3& e = c.expected[static_cast<size_t>(k)];
        const double tol = 1e-12 * (1 + std::abs(e.z));
        EXPECT_NEAR(v.x, e.x, tol) << k;
        EXPECT_NEAR(v.y, e.y, tol) << k;
        EXPECT_NEAR(v.z, e.z, tol) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(triangles, final_clip, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

class final_clip_plane : public quilvar_test {};

TEST_F(final_clip_plane, points_cut_by_a_side_plane_lie_exactly_on_it) {
    scene_bbox = {-1, -1, -1, 1, 1, 1};
    final_polygon p{};
    p[0] = {-20.3, 0.1, 10.7};
    p[1] = {5.9, 0.3, 10.1};
    p[2] = {5.2, 5.5, 12.9};
    int32_t n = 3;
    ASSERT_EQ(final_clip_polygon(p, n), 2);
    int on_plane = 0;
    for (int32_t k = 0; k < n; ++k) on_plane += p[static_cast<size_t>(k)].x == -p[static_cast<size_t>(k)].z;
    EXPECT_EQ(on_plane, 2);
}

TEST_F(final_clip_plane, the_near_depth_follows_the_scene_size) {
    scene_bbox = {-1, -1, -1, 1, 1, 1};
    EXPECT_DOUBLE_EQ(final_near_depth(), 2e-9);
    scene_bbox = {0, -250, 0, 10, 250, 20};
    EXPECT_DOUBLE_EQ(final_near_depth(), 5e-7);
    scene_bbox = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30}; // no scene
    EXPECT_DOUBLE_EQ(final_near_depth(), 1e-9);
    scene_bbox = {3, 3, 3, 3, 3, 3}; // a scene of one point
    EXPECT_DOUBLE_EQ(final_near_depth(), 1e-9);
}

TEST_F(final_clip_plane, what_is_no_triangle_is_refused) {
    final_polygon p{};
    p[0] = {0, 0, 10};
    p[1] = {std::nan(""), 0, 10};
    p[2] = {0, 1, 10};
    int32_t n = 3;
    EXPECT_EQ(final_clip_polygon(p, n), 0);
    EXPECT_EQ(n, 0);
    n = 2;
    EXPECT_EQ(final_clip_polygon(p, n), 0);
    n = final_clip_max_points + 1;
    EXPECT_EQ(final_clip_polygon(p, n), 0);
}

} // namespace
