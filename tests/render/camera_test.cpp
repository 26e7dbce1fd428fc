/*
 * Checks the mapping between grid pixels and view directions, in both senses, together with the
 * sub-window, the cached row directions and the depth bound. The camera is global state, so a test
 * writes the globals and then has the derived values built from them before it asks for directions
 * or projections. Many checks are round trips: a pixel's direction is followed to a point ahead of
 * the eye, projected back, and must land on that pixel's centre. Where a result must come from the
 * very same calculation, it is compared bit for bit instead.
 */
#include "render/camera.h"

#include <cmath>
#include <cstring>

#include "core/program.h"
#include "quilvar_test.h"
#include "render/final_render.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"

namespace {

class camera_test : public quilvar_test {
protected:
    // The view is built last, since it derives from the state reset above it; a resizing flag
    // still set would hold back the sub-window factors.
    void SetUp() override {
        quilvar_test::SetUp();
        view_reset();
        view_resizing = 0;
        final_render_running = 0;
        final_output_bottom_up = 0;
        use_view(64, 8);
    }
    // Clears the final-render flags so that a test that ends in the final grid does not pass it on
    // to the next.
    void TearDown() override {
        final_render_running = 0;
        final_output_bottom_up = 0;
        quilvar_test::TearDown();
    }

    // The render view of that size made current.
    static void use_view(int w, int h) {
        // The size comes first: the two calls take no arguments and work from the globals.
        view_width = w;
        view_height = h;
        view_set_window_aspect();
        view_build_matrix();
    }

    // The pixel centre, in the grid's coordinates, that a direction from the eye projects onto.
    static void projected(const vec3& d, double& u, double& v) {
        // The distance 50 cancels in the division by z, so any positive length gives the same u
        // and v. The direction must point ahead of the eye.
        vec3 p{cam_eye.x + 50 * d.x, cam_eye.y + 50 * d.y, cam_eye.z + 50 * d.z}, out;
        view_transform_point(out, p);
        u = out.x / out.z;
        v = out.y / out.z;
    }
    // The grid spans -1 to 1, so each of n pixels is 2 / n wide: for n = 4 the centres are -0.75,
    // -0.25, 0.25 and 0.75.
    static double centre(int i, int n) { return (2.0 * i + 1) / n - 1; }
    static double length(const vec3& d) { return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z); }
    // Stricter than ==, as 0 and -0 differ; but two NaNs with the same bits count as equal.
    static bool same_bits(const vec3& a, const vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

// Pixel (i, r) of a w x h view from the default camera looks along (u t a_x, v t a_y, 1), with t the
// tangent of half the 50-degree angle, which spans the longer side.
struct default_view_case {
    const char* name;
    // Rows count upwards: r = 8 of 9 has its centre at 8/9, which gives a positive y.
    int w, h, i, r;
};

class default_view : public camera_test, public ::testing::WithParamInterface<default_view_case> {};

TEST_P(default_view, pixel_directions_follow_the_angle_across_the_longer_side) {
    const default_view_case& c = GetParam();
    use_view(c.w, c.h);
    const double t = std::tan(25 * 3.14159265358979323846 / 180);
    const double aspect = static_cast<double>(c.w) / c.h;
    // The shorter side gets the smaller share of t. For 16 x 9, pixel (15, 8) has x = 15/16 t and
    // y = 8/9 * 9/16 t = t / 2; for 9 x 16 the factor 9/16 moves to x.
    vec3 want{centre(c.i, c.w) * t * (aspect < 1 ? aspect : 1), centre(c.r, c.h) * t / (aspect < 1 ? 1 : aspect),
              1};
    const double k = 1 / length(want);
    vec3 d;
    view_pixel_dir(c.i, c.r, d);
    EXPECT_NEAR(d.x, want.x * k, 1e-7);
    EXPECT_NEAR(d.y, want.y * k, 1e-7);
    EXPECT_NEAR(d.z, want.z * k, 1e-7);
    EXPECT_NEAR(length(d), 1, 1e-7);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(cases, default_view,
                         ::testing::Values(default_view_case{"centre_along_z", 9, 9, 4, 4},
                                           default_view_case{"right_edge_to_x", 9, 9, 8, 4},
                                           default_view_case{"top_to_y", 9, 9, 4, 8},
                                           default_view_case{"bottom_left", 9, 9, 0, 0},
                                           default_view_case{"wide", 16, 9, 15, 8},
                                           default_view_case{"tall", 9, 16, 0, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(camera_test, the_reset_camera_and_its_derived_direction) {
    // Values unlike the defaults, so that the checks below can only pass if the reset writes them.
    cam_eye = {1, 2, 3};
    cam_focal_angle = 20;
    view_subwindow = {10, 10, 1, 1};
    view_subwindow_on = 1;
    view_reset();
    EXPECT_EQ(cam_eye.z, -200);
    EXPECT_EQ(cam_focal_angle, 50);
    EXPECT_EQ(view_subwindow_on, 0);
    EXPECT_EQ(view_subwindow.width, 0);
    EXPECT_EQ(cam_dir.y, 1) << "a copy of the up vector until derived";
    view_update_direction();
    EXPECT_NEAR(cam_dir.z, 1, 1e-8);
    EXPECT_EQ(cam_dir.x, 0);

    use_installer();
    cam_eye = {1, 2, 3};
    cam_target = {4, 5, 6};
    view_reset();
    EXPECT_EQ(cam_eye.z, -200);
    EXPECT_EQ(cam_target.x, 4) << "the installer resets only the eye";
}

TEST_F(camera_test, a_point_on_the_edge_of_a_90_degree_view_projects_to_one) {
    // Half of 90 degrees has tangent 1, so on a square grid the quotient is simply the offset
    // aside over the depth.
    cam_focal_angle = 90;
    use_view(32, 32);
    vec3 out;
    view_transform_point(out, {10, 0, 0}); // 200 ahead of the eye and 10 aside: x / z = 0.05
    EXPECT_NEAR(out.x / out.z, 0.05, 1e-9);
    // The eye is at z = -200, so z = 10 is 210 deep, and 210 aside is exactly on the edge.
    view_transform_point(out, {210, 0, 10});
    EXPECT_NEAR(out.x / out.z, 1, 1e-9);
    view_transform_point(out, {0, -210, 10});
    EXPECT_NEAR(out.y / out.z, -1, 1e-9);
}

TEST_F(camera_test, a_sub_window_stretches_its_rectangle_over_the_image) {
    view_subwindow = {100, 100, 0, 0};
    view_subwindow_on = 1;
    use_view(500, 400);
    // The scales are 500 / 100 and 400 / 100. The offsets keep the top-left corner in place: the
    // rectangle's x range -1 to -0.6 becomes 5 * -1 + 4 = -1 to 5 * -0.6 + 4 = 1, and its y range
    // 0.5 to 1 becomes 4 * 0.5 - 3 = -1 to 4 * 1 - 3 = 1.
    EXPECT_EQ(view_sub_factors.scale_x, 5);
    EXPECT_EQ(view_sub_factors.scale_y, 4);
    EXPECT_EQ(view_sub_factors.offset_x, 4);
    EXPECT_EQ(view_sub_factors.offset_y, -3);
    for (auto [i, r] : {std::pair{0, 399}, std::pair{250, 200}, std::pair{499, 0}, std::pair{17, 301}}) {
        vec3 d;
        view_pixel_dir(i, r, d);
        double u, v;
        projected(d, u, v);
        EXPECT_NEAR(u, centre(i, 500), 1e-6) << i << "," << r;
        EXPECT_NEAR(v, centre(r, 400), 1e-6) << i << "," << r;
    }
    // The image's top-left pixel looks into the full view's top-left corner, its bottom-right pixel into
    // the rectangle's corner, a fifth of the width in and a quarter of the height down: each image pixel
    // is a fifth of a full-view pixel wide and a quarter high.
    vec3 d, full;
    view_pixel_dir(0, 399, d);
    // With the flag off the projection gives full-view coordinates, without a rebuild; the
    // direction was taken while it was on. Half an image pixel, 1/500, shrinks by 5 to 1/2500, and
    // 1/400 by 4 to 1/1600.
    view_subwindow_on = 0;
    double u, v;
    projected(d, u, v);
    EXPECT_NEAR(u, -1 + 1.0 / 2500, 1e-6);
    EXPECT_NEAR(v, 1 - 1.0 / 1600, 1e-6);
    // Needed again before the second direction, or it would be that of the full view's
    // bottom-right pixel.
    view_subwindow_on = 1;
    view_pixel_dir(499, 0, full);
    view_subwindow_on = 0;
    projected(full, u, v);
    EXPECT_NEAR(u, -0.6 - 1.0 / 2500, 1e-6);
    EXPECT_NEAR(v, 0.5 + 1.0 / 1600, 1e-6);
}

TEST_F(camera_test, a_sub_window_without_area_is_the_full_view) {
    use_view(64, 8);
    vec3 full[3];
    // The reference is taken while the sub-window is still off, as the reset left it.
    for (int k = 0; k < 3; ++k) view_pixel_dir(k * 20, k, full[k]);
    // No width, no height and a negative width: dividing the view size by these would give
    // infinite or negative scales.
    for (view_rect empty : {view_rect{0, 100, 0, 0}, view_rect{100, 0, 5, 5}, view_rect{-4, 10, 0, 0}}) {
        view_subwindow = empty;
        view_subwindow_on = 1;
        use_view(64, 8);
        EXPECT_EQ(view_sub_factors.scale_x, 1);
        EXPECT_EQ(view_sub_factors.offset_y, 0);
        for (int k = 0; k < 3; ++k) {
            vec3 d;
            view_pixel_dir(k * 20, k, d);
            EXPECT_TRUE(same_bits(d, full[k]));
            // The bit comparison alone would pass if both directions held the same NaN.
            EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
        }
    }
}

TEST_F(camera_test, the_factors_wait_while_the_view_is_resized) {
    view_subwindow = {100, 100, 0, 0};
    view_subwindow_on = 1;
    use_view(500, 400);
    view_resizing = 1;
    // The new width would make the scale 1000 / 100 = 10, but the old 5 stays until the view is
    // set again with the flag off.
    use_view(1000, 400);
    EXPECT_EQ(view_sub_factors.scale_x, 5);
    view_resizing = 0;
    use_view(1000, 400);
    EXPECT_EQ(view_sub_factors.scale_x, 10);
}

TEST_F(camera_test, primary_directions_are_exact_every_ten_columns_and_linear_between) {
    use_view(320, 240);
    const int row = 3;
    vec3 got[10];
    // Asked for in column order from 0, so the first call opens a window from column 0 to column
    // 10 and the other nine fall inside it.
    for (int i = 0; i < 10; ++i) view_primary_dir(i, row, got[i]);
    // A copy, because later requests overwrite the global record.
    const primary_ray_cache_rec c = primary_ray_cache;
    EXPECT_EQ(c.row, row);
    EXPECT_EQ(c.x0, 0);
    EXPECT_EQ(c.x1, 10);
    vec3 exact0, exact10;
    view_pixel_dir(0, row, exact0);
    view_pixel_dir(10, row, exact10);
    EXPECT_TRUE(same_bits(c.d0, exact0));
    EXPECT_TRUE(same_bits(c.d1, exact10));
    EXPECT_TRUE(same_bits(got[0], exact0));
    for (int i = 1; i < 10; ++i) {
        // The step is multiplied by the column's distance from x0. Adding it up column by column
        // would round differently and fail the bit comparison.
        const vec3 want{c.d0.x + i * c.step.x, c.d0.y + i * c.step.y, c.d0.z + i * c.step.z};
        EXPECT_TRUE(same_bits(got[i], want)) << i;
        // Points between the ends of a chord of the unit sphere lie inside it.
        EXPECT_LT(length(got[i]), 1) << "not normalised again: " << i;
        vec3 exact;
        view_pixel_dir(i, row, exact);
        EXPECT_NEAR(got[i].x, exact.x, 1e-4) << i;
    }

    vec3 d;
    view_primary_dir(10, row, d); // the window slides on
    EXPECT_TRUE(same_bits(d, exact10));
    EXPECT_EQ(primary_ray_cache.x0, 10);
    EXPECT_EQ(primary_ray_cache.x1, 20);
    vec3 exact20;
    view_pixel_dir(20, row, exact20);
    EXPECT_TRUE(same_bits(primary_ray_cache.d1, exact20));

    // Column 15 is still within 10 to 20 and leaves the window alone. The restart then begins at
    // the column asked for, not at a multiple of ten.
    view_primary_dir(15, row, d);
    view_primary_dir(5, row, d); // before the window: it starts again there
    EXPECT_EQ(primary_ray_cache.x0, 5);
    EXPECT_EQ(primary_ray_cache.x1, 15);
    vec3 exact5;
    view_pixel_dir(5, row, exact5);
    EXPECT_TRUE(same_bits(d, exact5));

    view_primary_dir(70, row, d); // beyond the right edge, computed like any column
    EXPECT_EQ(primary_ray_cache.x1, 80);
    EXPECT_TRUE(std::isfinite(primary_ray_cache.d1.x));
}

// After a change of view or of grid, the first direction asked for is the new one's, exact and of unit
// length, though the request continues a row of the old.
TEST_F(camera_test, the_first_direction_after_a_change_belongs_to_the_new_view) {
    struct change {
        const char* name;
        // A plain function pointer, so the lambdas may capture nothing and work on the globals.
        void (*apply)();
        int w, h; // the grid after it
    };
    const change changes[] = {
        {"eye moved",
         [] {
             cam_eye.x += 50;
             view_build_matrix();
         },
         64, 8},
        {"angle changed",
         [] {
             cam_focal_angle = 30;
             view_build_matrix();
         },
         64, 8},
        {"final grid",
         [] {
             // This change and the two after it build no new matrix: the new grid size must be
             // noticed by the direction calls themselves.
             final_grid_width = 40;
             final_grid_height = 12;
             final_render_running = 1;
         },
         40, 12},
        {"back to the view", [] { final_render_running = 0; }, 64, 8},
        {"new view size", [] { view_width = 96; }, 96, 8},
    };
    // The order matters, as each change acts on the state the previous one left: the last entry
    // expects the view grid that the one before it switched back to.
    for (const change& ch : changes) {
        vec3 d;
        // Fills the row cache with a window that covers column 4, so a stale cache would answer
        // the next request by interpolation in the old view.
        for (int i = 0; i < 4; ++i) view_primary_dir(i, 2, d);
        ch.apply();
        view_primary_dir(4, 2, d);
        double u, v;
        projected(d, u, v);
        EXPECT_NEAR(u, centre(4, ch.w), 1e-9) << ch.name;
        EXPECT_NEAR(v, centre(2, ch.h), 1e-9) << ch.name;
        EXPECT_NEAR(length(d), 1, 1e-7) << ch.name;
        vec3 e;
        view_pixel_dir(30, 2, e); // same row: the row terms are the new grid's too
        projected(e, u, v);
        EXPECT_NEAR(v, centre(2, ch.h), 1e-9) << ch.name;
    }
}

TEST_F(camera_test, a_bottom_up_output_starts_at_the_bottom_of_the_picture) {
    cur_render_settings.width = 8;
    cur_render_settings.height = 6;
    final_grid_width = 8;
    final_grid_height = 6;
    final_render_running = 1;
    view_set_render_aspect();
    view_set_render_subwindow();
    view_build_matrix();
    vec3 top_down, bottom_up;
    // Row 5 of 6 has its centre at 5/6, near the top of the picture while the output is top-down.
    view_pixel_dir(3, 5, top_down);
    EXPECT_GT(top_down.y, 0);

    final_output_bottom_up = 1;
    view_build_matrix();
    view_pixel_dir(3, 5, bottom_up); // the first row the final renderer computes
    EXPECT_LT(bottom_up.y, 0);
    EXPECT_NEAR(bottom_up.y, -top_down.y, 1e-12);
    EXPECT_NEAR(bottom_up.x, top_down.x, 1e-12);
    double u, v;
    projected(bottom_up, u, v);
    EXPECT_NEAR(v, centre(5, 6), 1e-9) << "projection and directions mirror together";
    vec3 out;
    view_transform_point(out, {0, 50, 0});
    EXPECT_LT(out.y, 0);

    // The bottom-up flag stays set, which shows that it has no effect outside a final render.
    final_render_running = 0; // the render view is never mirrored
    view_build_matrix();
    view_transform_point(out, {0, 50, 0});
    EXPECT_GT(out.y, 0);
}

TEST_F(camera_test, the_depth_bound_of_the_scene_box) {
    scene_face_count = 0;
    scene_bbox = {-1, -1, -1, 1, 1, 1};
    // Without faces the box is not used, although it is a valid one here.
    EXPECT_EQ(view_depth_bound(), -1000000);
    scene_face_count = 12;
    use_view(32, 32);
    const double t = std::tan(25 * 3.14159265358979323846 / 180);
    // The far side of the box, z = 1, is 201 from the eye; scaled by the tangent and a margin of
    // 1% this is about 94.66.
    EXPECT_NEAR(view_depth_bound(), 201 * t * 1.01, 1e-6);
    // Depths run from -200 to -100, so the largest is -100 and the bound turns negative instead of
    // being held at zero.
    scene_bbox = {-5, -5, -400, 5, 5, -300}; // wholly behind the eye: the largest depth all the same
    EXPECT_NEAR(view_depth_bound(), -100 * t * 1.01, 1e-6);
}

TEST_F(camera_test, rejecting_a_vector_removes_its_component_along_a_unit_normal) {
    vec3 v{3, 4, 5};
    // The component along the normal is 3 * 0 + 4 * 0 + 5 * 1 = 5, and 5 times the normal is taken
    // off.
    view_vec_reject(v, {0, 0, 1});
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(v.y, 4);
    EXPECT_EQ(v.z, 0);
    // The dot product is 2s, so 2s * s = 1 comes off x and y. As s is rounded, the result is only
    // near 0, while z meets a zero in the normal and stays exact.
    const double s = std::sqrt(0.5);
    v = {1, 1, 7};
    view_vec_reject(v, {s, s, 0});
    EXPECT_NEAR(v.x, 0, 1e-15);
    EXPECT_NEAR(v.y, 0, 1e-15);
    EXPECT_EQ(v.z, 7);
}

} // namespace
