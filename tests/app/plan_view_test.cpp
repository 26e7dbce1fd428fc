// Plan views: the fit and the projections, the keys, the buffer line and its clip, the pointer's pan, zoom
// box, click zoom and projection marks, the pointer shapes, the grow corner and the window's zoom box.
#include "plan_fixture.h"
#include "ui/status_line.h"

namespace {

// Edges of the scene are drawn in white on black. Yellow is the colour of the projection marks
// and, in XOR, of the zoom box.
constexpr uint32_t white = 0xFFFFFF, black = 0x000000, yellow = 0xFFFF00;

// A view record with a buffer and no window, for the line and the clip.
struct bare_view {
    // The view does not own its buffer: v.pixels points into the vector below. A copy of a
    // bare_view would therefore still draw into the first one's pixels, so the tests build each
    // one in place and pass &b.v.
    plan_view v;
    std::vector<uint32_t> pixels;
    bare_view(int w, int h) : pixels(static_cast<size_t>(w) * h, 0) {
        v.width = w;
        v.height = h;
        // With the origin on the last row, y counts upwards while rows count downwards. In a view
        // 100 high, y 10 lies on row 99 - 10 = 89, which is where the line tests look for it.
        v.origin_y = h - 1;
        v.pixels = pixels.data();
    }
    uint32_t at(int column, int row) const { return pixels[static_cast<size_t>(row) * v.width + column]; }
    // Counts the pixels that are not zero, so a line drawn in black would not be seen by it.
    int lit() const {
        int n = 0;
        for (uint32_t p : pixels) n += p != 0;
        return n;
    }
};

} // namespace

TEST_F(plan_test, a_top_view_of_a_square_fits_its_height_and_widens_x_to_the_window) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->projection, PLAN_TOP);
    EXPECT_EQ(v->projected, 1);
    // The height decides the scale: 12 units on 100 pixels give 100 / 12, about 8.33 pixels a
    // unit. At that scale the 200 columns hold 24 units, so x is widened about its centre 5 to -7
    // .. 17.
    EXPECT_DOUBLE_EQ(v->scale, 100.0 / 12.0);
    EXPECT_NEAR(extent(v, 0), 24, 1e-9);
    EXPECT_NEAR(extent(v, 2), 12, 1e-9);
    EXPECT_NEAR(v->bounds[0], -7, 1e-9);
    EXPECT_EQ(v->origin_x, 0);
    EXPECT_EQ(v->origin_y, 99);
    // The buffer is shown in the window: an edge of the square in the edge colour on the background.
    const auto [x, y] = shown_at(v, {10, 2, 5});
    EXPECT_EQ(buffer_at(v, x, y), white);
    EXPECT_EQ(at(v, x, y), white);
    // Column 150 stands for x = -7 + 150 x 0.12 = 11, one unit to the right of the edge at x = 10.
    EXPECT_EQ(at(v, 150, 50), black);
}

TEST_F(plan_test, the_cube_corners_lie_where_the_projection_puts_them_in_every_projection) {
    scene_box({-3, -2, -1}, {4, 5, 6});
    plan_view* v = open_sized(23, 160, 120);
    ASSERT_NE(v, nullptr);
    for (int projection : {PLAN_SIDE, PLAN_TOP, PLAN_FRONT}) {
        SCOPED_TRACE(projection);
        // The last argument 1 asks for a refit. The box has a different size on each axis, so
        // bounds left from the projection before would not fit the next one.
        plan_set_projection(v, projection, 1);
        ASSERT_EQ(v->projection, projection);
        for (double x : {-3.0, 4.0})
            for (double y : {-2.0, 5.0})
                for (double z : {-1.0, 6.0}) {
                    const auto [c, r] = shown_at(v, {x, y, z});
                    EXPECT_EQ(at(v, c, r), white) << x << " " << y << " " << z << " at " << c << ", " << r;
                }
        // Beside the box only the background.
        const auto [c0, r0] = shown_at(v, {-3, -2, -1});
        EXPECT_EQ(at(v, c0 - 3, r0 + 3), black);
    }
}

TEST_F(plan_test, plus_then_minus_gives_the_extents_back) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const std::array<double, 6> before = v->bounds;
    keys("+");
    // '+' halves the extent about its centre, 24 to 12, and so doubles the scale.
    EXPECT_NEAR(extent(v, 0), 12, 1e-9);
    EXPECT_DOUBLE_EQ(v->scale, 2 * 100.0 / 12.0);
    keys("-");
    // Compared with a tolerance because halving and doubling again goes through rounded
    // arithmetic. All six bounds are looked at, so the axis that the top view does not show must
    // come back too.
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(v->bounds[k], before[k], 1e-9) << k;
}

TEST_F(plan_test, number_keys_project_and_refit_and_equals_refits_the_projection_in_force) {
    scene_box({0, 0, 0}, {10, 4, 6});
    plan_view* v = open_sized(23, 200, 100);
    ASSERT_NE(v, nullptr);
    struct key_case {
        const char* key;
        int projection;
        double scale;  // the scene's box without growth, fitted to 200 x 100
    };
    // Side: z 6 by y 4; top: x 10 by z 6; front: x 10 by y 4.
    const key_case cases[] = {{"3", PLAN_SIDE, 25.0}, {"2", PLAN_FRONT, 20.0}, {"1", PLAN_TOP, 100.0 / 6.0}};
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.key);
        // The zoom first takes the view away from its fit, so a number key that changed the
        // projection without a refit would show in the scale.
        keys("+");
        keys(c.key);
        EXPECT_EQ(v->projection, c.projection);
        EXPECT_NEAR(v->scale, c.scale, 1e-9);
    }
    keys("+");
    keys("=");
    EXPECT_EQ(v->projection, PLAN_TOP);
    // Unlike the number keys, '=' fits the box with its growth of a tenth on each side: z 6
    // becomes 7.2, and 100 / 7.2 = 13.9 is less than 200 / 12 = 16.7 for x.
    EXPECT_NEAR(v->scale, 100.0 / 7.2, 1e-9);
}

TEST_F(plan_test, a_zoom_below_a_ten_thousandth_beeps_shows_its_warning_and_changes_nothing) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    // Each '+' halves the extent: 24 / 2^16 is below 0.0004, where a quarter of it is below 0.0001.
    for (int i = 0; i < 16; ++i) keys("+");
    // The state is saved after the sixteen keys, so the checks below judge the last '+' alone.
    const std::array<double, 6> before = v->bounds;
    const double scale = v->scale;
    const std::vector<uint32_t> shown = pixels(v->window);
    // The status line is opened before the key so that the warning has a place to be shown. The
    // beeps are compared as a difference, which leaves any earlier ones out of account.
    status_open();
    const int beeps_before = beeps();
    keys("+");
    EXPECT_EQ(beeps(), beeps_before + 1);
    EXPECT_STREQ(status_line.shown_text.data(), "Cannot zoom further");
    // Exact equality and no tolerance: a refused zoom must not shrink the bounds and then grow
    // them back, which could leave rounding in them.
    EXPECT_EQ(v->bounds, before);
    EXPECT_EQ(v->scale, scale);
    EXPECT_EQ(pixels(v->window), shown);
}

TEST(plan_lines, an_edge_drawn_twice_in_one_direction_keeps_its_first_colour_and_the_other_way_takes_the_second) {
    bare_view b(100, 100);
    plan_buffer_line(&b.v, {10, 10}, {60, 40}, 0x0000FF);
    // A line's key is (x + y of its start) x 1000 + x + y of its end. Both calls give 20 x 1000 +
    // 100 = 20100, so the second is skipped. Drawn from the other end the key is 100 x 1000 + 20 =
    // 100020, and the line is drawn.
    plan_buffer_line(&b.v, {10, 10}, {60, 40}, 0x00FF00);
    EXPECT_EQ(b.at(10, 89), 0x0000FFu);
    EXPECT_EQ(b.at(60, 59), 0x0000FFu);
    plan_buffer_line(&b.v, {60, 40}, {10, 10}, 0x00FF00);
    EXPECT_EQ(b.at(10, 89), 0x00FF00u);
    EXPECT_EQ(b.at(60, 59), 0x00FF00u);
}

TEST(plan_lines, horizontal_lines_of_three_pixels_or_less_row_zero_and_column_zero_are_left_out) {
    struct line_case {
        plan_point a, b;
        int lit;
    };
    // Apart from the lines left out, the count is the longer of the two distances plus one, as
    // both ends are drawn: 10 across and 5 up give 11 pixels, 3 across and 20 up give 21. Row 0 is
    // y = 99 here.
    const line_case cases[] = {
        {{20, 50}, {23, 50}, 0},   // 3 long
        {{20, 50}, {24, 50}, 5},   // 4 long: its 5 pixels
        {{24, 60}, {20, 60}, 5},   // the same from the right
        {{20, 99}, {40, 99}, 0},   // row 0
        {{0, 20}, {0, 40}, 0},     // column 0
        {{1, 20}, {1, 40}, 21},    // column 1
        {{30, 40}, {30, 35}, 6},   // upwards
        {{10, 10}, {20, 15}, 11},  // shallow: a pixel per column
        {{10, 10}, {13, 30}, 21},  // steep: a pixel per row
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y);
        // The recent keys are shared by all views, so a new buffer alone would not stop a case
        // from being skipped because of a line in an earlier one.
        plan_views.recent_lines.fill(0);
        bare_view b(100, 100);
        plan_buffer_line(&b.v, c.a, c.b, 0xFFFFFF);
        EXPECT_EQ(b.lit(), c.lit);
    }
}

TEST(plan_lines, the_clip_keeps_lines_to_the_drawing_area) {
    bare_view b(100, 100);
    struct clip_case {
        plan_point a, b;
        bool kept;
        // The clipped ends, which mean something only when kept is true.
        plan_point ca, cb;
    };
    // The drawing area runs from 0 to 99 on both axes, ends included. A line wholly beyond one
    // side is refused, while one that crosses the area is cut at both borders: (-10, -10) to (110,
    // 110) becomes (0, 0) to (99, 99).
    const clip_case cases[] = {
        {{-10, 5}, {10, 5}, true, {0, 5}, {10, 5}},
        {{10, 5}, {200, 5}, true, {10, 5}, {99, 5}},
        {{-10, 5}, {-1, 50}, false, {}, {}},
        {{5, -10}, {5, -2}, false, {}, {}},
        {{-10, -10}, {110, 110}, true, {0, 0}, {99, 99}},
        {{50, -50}, {50, 150}, true, {50, 0}, {50, 99}},
        {{10, 10}, {20, 30}, true, {10, 10}, {20, 30}},
        // Far beyond the int range: the 64-bit arithmetic brings the line back.
        {{-4000000000000, 50}, {4000000000000, 50}, true, {0, 50}, {99, 50}},
        {{-3000000000000, -3000000000000}, {3000000000000, 3000000000000}, true, {0, 0}, {99, 99}},
    };
    for (const clip_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y);
        // plan_clip moves the ends in place, so it is given copies and the table keeps its values
        // for the trace.
        plan_point a = c.a, e = c.b;
        ASSERT_EQ(plan_clip(&b.v, a, e), c.kept);
        if (!c.kept) continue;
        EXPECT_EQ(a.x, c.ca.x);
        EXPECT_EQ(a.y, c.ca.y);
        EXPECT_EQ(e.x, c.cb.x);
        EXPECT_EQ(e.y, c.cb.y);
    }
}

TEST(plan_lines, lines_whose_keys_collide_with_a_recent_one_are_skipped) {
    bare_view b(100, 100);
    plan_buffer_line(&b.v, {10, 20}, {30, 40}, 0xFFFFFF);
    // (20 + 10) x 1000 + 40 + 30: the key of the line before.
    plan_buffer_line(&b.v, {20, 10}, {40, 30}, 0x00FF00);
    // Looks at the start of the second line, (20, 10) on row 89, a pixel the first line does not
    // pass through.
    EXPECT_EQ(b.at(20, 99 - 10), 0u);
    // Six other lines push the key out of the cache.
    for (int i = 0; i < 6; ++i) plan_buffer_line(&b.v, {50, 50 + i}, {90, 50 + i}, 0x0000FF);
    plan_buffer_line(&b.v, {20, 10}, {40, 30}, 0x00FF00);
    EXPECT_EQ(b.at(20, 99 - 10), 0x00FF00u);
}

TEST_F(plan_test, after_slash_a_press_pans_and_the_release_clears_the_latch) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const std::array<double, 6> before = v->bounds;
    const double scale = v->scale;
    keys("/");
    // The latch only arms the pan. The press turns it into panning, the drags move the bounds, and
    // the release clears both, so one '/' is good for one pan.
    EXPECT_EQ(plan_views.pan_latch, 1);
    press_at(v, 100, 50);
    EXPECT_EQ(plan_views.panning, 1);
    drag_to(v, 120, 40);
    // A second step shows that the movement adds up from one pointer position to the next: 20 + 5
    // = 25 columns in all, with the 10 rows of the first step counted once.
    drag_to(v, 125, 40);
    release();
    EXPECT_EQ(plan_views.panning, 0);
    EXPECT_EQ(plan_views.pan_latch, 0);
    EXPECT_EQ(plan_views.pan_x, -1);
    // The bounds move against the pointer so that the drawing moves with it. 25 columns at 0.12
    // units each are 3 units, which takes the left bound from -7 to -10. Indices 0 to 2 are the
    // lower bounds of x, y and z, and 3 to 5 the upper ones.
    EXPECT_NEAR(v->bounds[0], before[0] - 25 / scale, 1e-9);
    EXPECT_NEAR(v->bounds[3], before[3] - 25 / scale, 1e-9);
    EXPECT_NEAR(v->bounds[2], before[2] - 10 / scale, 1e-9);
    EXPECT_NEAR(v->bounds[5], before[5] - 10 / scale, 1e-9);
    // The square moved with the pointer.
    const auto [x, y] = shown_at(v, {10, 2, 5});
    EXPECT_EQ(at(v, x, y), white);

    const std::array<double, 6> panned = v->bounds;
    // The latch is gone, so the same press and drag without a new '/' must leave the bounds
    // exactly as they were.
    press_at(v, 100, 50);
    EXPECT_EQ(plan_views.panning, 0);
    drag_to(v, 140, 60);
    release();
    EXPECT_EQ(v->bounds, panned);
}

TEST_F(plan_test, a_ctrl_click_zooms_in_twice_about_the_point) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const double scale = v->scale;
    // Taken before the click, since the zoom changes which point of the model lies under the pixel
    // (60, 30).
    const double h = plan_model_h(v, 60), u = plan_model_v(v, 30);
    user_key(key_ctrl, true);
    click(v, 60, 30);
    user_key(key_ctrl, false);
    EXPECT_DOUBLE_EQ(v->scale, 2 * scale);
    // The point clicked becomes the centre of the view; it does not stay under the pointer.
    EXPECT_NEAR((v->bounds[0] + v->bounds[3]) / 2, h, 1e-9);
    EXPECT_NEAR((v->bounds[2] + v->bounds[5]) / 2, u, 1e-9);
    // A Ctrl press starts a zoom box, as the next test shows, so a click without a drag must have
    // ended it again by now.
    EXPECT_EQ(plan_views.zoom_box_on, 0);
}

TEST_F(plan_test, a_ctrl_drag_sets_the_bounds_of_both_axes_to_the_box) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const double h0 = plan_model_h(v, 20), h1 = plan_model_h(v, 80);
    // Rows count downwards and the model upwards, so the lower row 60 gives the smaller value v0
    // and row 20 the larger v1.
    const double v0 = plan_model_v(v, 60), v1 = plan_model_v(v, 20);
    const std::vector<uint32_t> before = pixels(v->window);
    user_key(key_ctrl, true);
    press_at(v, 20, 20);
    EXPECT_EQ(plan_views.zoom_box_on, 1);
    drag_to(v, 50, 40);
    drag_to(v, 80, 60);
    // The box shows in XOR in the item colour.
    EXPECT_EQ(at(v, 50, 60), (before[static_cast<size_t>(60 * 200 + 50)] ^ yellow) & 0xFFFFFF);
    release();
    user_key(key_ctrl, false);
    // 60 x 40 pixels in a 200 x 100 view: the height fits, the width grows about its centre.
    EXPECT_NEAR(v->bounds[2], v0, 1e-9);
    EXPECT_NEAR(v->bounds[5], v1, 1e-9);
    EXPECT_NEAR((v->bounds[0] + v->bounds[3]) / 2, (h0 + h1) / 2, 1e-9);
    EXPECT_GT(extent(v, 0), h1 - h0);
    // The 40 rows of the box are 40 x 0.12 = 4.8 units, so the scale becomes 100 / 4.8, about
    // 20.8. The window then holds 9.6 units across, more than the box's 60 x 0.12 = 7.2.
    EXPECT_DOUBLE_EQ(v->scale, 100 / (v1 - v0));
}

TEST_F(plan_test, ctrl_alt_zooms_out_about_the_centre) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const double scale = v->scale, centre = (v->bounds[0] + v->bounds[3]) / 2;
    user_key(key_ctrl, true);
    user_key(key_alt, true);
    click(v, 30, 30);
    user_key(key_alt, false);
    user_key(key_ctrl, false);
    EXPECT_DOUBLE_EQ(v->scale, scale / 2);
    // Zooming out keeps the old centre and ignores where the click was, unlike the zoom in with
    // Ctrl alone.
    EXPECT_NEAR((v->bounds[0] + v->bounds[3]) / 2, centre, 1e-9);
}

TEST_F(plan_test, the_projection_marks_switch_between_the_views) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(at(v, 100, 10), yellow);  // the tip of the top mark
    EXPECT_EQ(at(v, 10, 50), yellow);   // the tip of the left mark
    struct mark_case {
        int x, y;
        int from, to;
    };
    // The cases form a chain from top back to top, each starting where the one before ended, so
    // they can't be reordered singly. The left mark leads to the side view and the top mark to the
    // top view; a mark whose own view is already shown leads to the front view.
    const mark_case cases[] = {{3, 52, PLAN_TOP, PLAN_SIDE},   {95, 4, PLAN_SIDE, PLAN_TOP},  {101, 3, PLAN_TOP, PLAN_FRONT},
                               {5, 45, PLAN_FRONT, PLAN_SIDE}, {4, 50, PLAN_SIDE, PLAN_FRONT}, {103, 2, PLAN_FRONT, PLAN_TOP}};
    for (const mark_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ASSERT_EQ(v->projection, c.from);
        click(v, c.x, c.y);
        EXPECT_EQ(v->projection, c.to);
    }
    // Beside the marks a click with nothing under it changes nothing.
    click(v, 60, 60);
    EXPECT_EQ(v->projection, PLAN_TOP);
}

TEST_F(plan_test, the_pointer_shape_follows_the_keys_and_the_latches) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    user_move(v->window, 50, 50);
    test_pump();
    EXPECT_EQ(win_cursor_index, 0);
    user_key(key_ctrl, true);
    // Held keys decide the shape: Ctrl alone gives 21, Ctrl with Alt 22, and Alt alone 12. Ctrl is
    // let go first so that Alt is also seen by itself.
    EXPECT_EQ(win_cursor_index, 21);
    user_key(key_alt, true);
    EXPECT_EQ(win_cursor_index, 22);
    user_key(key_ctrl, false);
    EXPECT_EQ(win_cursor_index, 12);
    user_key(key_alt, false);
    EXPECT_EQ(win_cursor_index, 0);
    keys("/");
    test_pump();
    // The latches borrow the shapes of the keys: '/' shows the one of Alt, and '*' below the one
    // of Ctrl.
    EXPECT_EQ(win_cursor_index, 12);
    keys("/*");
    test_pump();
    EXPECT_EQ(win_cursor_index, 21);
    // Another window taking the activation clears both latches.
    window_rec* other = win_create(300, 300, 50, 50, 0, "other", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // The '*' latch is still set at this point; if it outlived the change of window, the next
    // press in the view would act on a key from long before.
    win_activate(other);
    EXPECT_EQ(plan_views.zoom_latch, 0);
    EXPECT_EQ(plan_views.pan_latch, 0);
    win_destroy(other);
}

TEST_F(plan_test, the_grow_corner_gives_a_new_buffer_of_the_new_size_projected_again) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const std::array<double, 6> bounds = v->bounds;
    const uint32_t* old_pixels = v->pixels;
    const std::vector<uint32_t> main_before = main_pixels();
    // The press is 5 pixels inside the corner of the 200 x 100 window. The pointer then travels 40
    // right and 100 down, which makes 240 x 200; the stop halfway gives the outline an earlier
    // position to be erased from.
    test_move_to(v->window, 195, 95);
    test_press();
    test_move_to(v->window, 215, 145);
    test_move_to(v->window, 235, 195);
    test_release();
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(v->width, 240);
    EXPECT_EQ(v->height, 200);
    EXPECT_EQ(v->window->width, 240);
    EXPECT_EQ(v->window->height, 200);
    // Only the addresses are compared. The old buffer may be gone by now and must not be read.
    EXPECT_NE(v->pixels, old_pixels);
    widget* pad = v->pad.get();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->w, 239);
    EXPECT_EQ(pad->h, 199);
    // Projected again without a refit: the old bounds take the new aspect.
    EXPECT_DOUBLE_EQ(v->scale, 240 / 24.0);
    EXPECT_NEAR(v->bounds[0], bounds[0], 1e-9);
    const auto [x, y] = shown_at(v, {10, 2, 5});
    EXPECT_EQ(at(v, x, y), white);
    // The outline is gone from the main window.
    EXPECT_EQ(main_pixels(), main_before);
}

TEST_F(plan_test, the_grow_corner_keeps_each_side_at_least_a_hundred_pixels) {
    scene_box({0, 0, 0}, {10, 2, 10});
    plan_view* v = open_sized(23, 200, 150);
    ASSERT_NE(v, nullptr);
    test_move_to(v->window, 195, 145);
    test_press();
    // A movement of -175 and -135 would leave 25 x 15 pixels, so both sides are held at the limit.
    test_move_to(v->window, 20, 10);
    test_release();
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(v->width, 100);
    EXPECT_EQ(v->height, 100);
}

TEST_F(plan_test, the_zoom_box_swaps_the_placement_with_the_stored_one) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    const int x = v->window->x, y = v->window->y;
    test_system_command(v->window, 22);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(v->window->x, 40);
    EXPECT_EQ(v->window->y, 40);
    // The stored placement follows the size of the main window, so the expected size is worked out
    // from it and not written as a number.
    EXPECT_EQ(v->width, win_main_right() - 50);
    EXPECT_EQ(v->height, win_main_bottom() - 50);
    EXPECT_EQ(v->projected, 1);
    const auto [cx, cy] = shown_at(v, {10, 2, 5});
    EXPECT_EQ(at(v, cx, cy), white);
    // The first command stored the placement it replaced, so the same command again must bring
    // back the old position and size.
    test_system_command(v->window, 22);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(v->window->x, x);
    EXPECT_EQ(v->window->y, y);
    EXPECT_EQ(v->width, 200);
    EXPECT_EQ(v->height, 100);
}

TEST_F(plan_test, opening_a_view_on_its_own_window_again_closes_the_first) {
    scene_box({0, 0, 0}, {10, 2, 10});
    plan_view* first = open_sized(4, 200, 100);
    ASSERT_NE(first, nullptr);
    plan_view* second = plan_open(4, test_owner::on_close);
    ASSERT_NE(second, nullptr);
    // The owner must hold the view that is open now: first was closed by the second plan_open and
    // may no longer be used, not even to compare its fields.
    test_owner::view = second;
    EXPECT_EQ(plan_views.list, second);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(plan_view_of(itf_window_of(4)), second);
}

TEST_F(plan_test, the_close_box_runs_the_owners_close_which_closes_the_view) {
    plan_view* v = square_view();
    ASSERT_NE(v, nullptr);
    test_click_close_box(v->window);
    ASSERT_TRUE(test_pump_all());
    // v is gone once the close has run, so the checks ask only the owner, the list of views and
    // the window table.
    EXPECT_EQ(test_owner::view, nullptr);
    EXPECT_EQ(plan_views.list, nullptr);
    EXPECT_EQ(itf_window_of(23), nullptr);
}

TEST_F(plan_test, a_zoom_to_a_ten_thousandth_over_coordinates_of_ten_thousand_draws_the_lines_through_it) {
    scene_box({-1e4, -1e4, -1e4}, {1e4, 1e4, 1e4});
    plan_view* v = open_sized(23, 200, 100);
    ASSERT_NE(v, nullptr);
    // The bounds are set by hand, 0.0002 by 0.0001 units, and the 0 in the next call keeps a refit
    // from replacing them. Both ratios come to a million pixels a unit, which puts an edge at
    // 10000 units some 10^10 pixels away, beyond the 2.1 x 10^9 of an int.
    v->bounds = {-0.0001, -0.0001, -0.00005, 0.0001, 0.0001, 0.00005};
    plan_set_projection(v, PLAN_TOP, 0);
    EXPECT_GT(v->scale, 9e5);
    // Every edge is far beyond the int range; only the faces' diagonals through the centre are seen.
    int lit = 0;
    for (uint32_t p : buffer(v)) lit += p == white;
    // A diagonal through the centre of a view 100 pixels high lights about 100 pixels. The wide
    // limits allow for one or two diagonals, but not for an empty view or one filled with stray
    // lines.
    EXPECT_GT(lit, 50);
    EXPECT_LT(lit, 400);
    keys("+");
    keys("-");
}

// Runs each test twice, with the parameter true for the installer and false for the renderer.
class plan_profiles : public quilvar_test, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        if (GetParam()) use_installer();
        // These tests load no scene; the box alone, 10 by 4 by 6, is what the fit works from.
        scene_bbox = {0, 0, 0, 10, 4, 6};
        plan_views.recent_lines.fill(0);
    }
    void TearDown() override {
        // The empty box: each lower bound lies above its upper one, so the first point added to it
        // sets both.
        scene_bbox = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
        quilvar_test::TearDown();
    }
};

TEST_P(plan_profiles, the_installer_keeps_the_bounds_of_each_projection_apart) {
    const bool installer = GetParam();
    bare_view b(200, 100);
    plan_set_projection(&b.v, PLAN_TOP, 1);
    // Takes a quarter of the extent off each side. The fitted y runs from -0.4 to 4.4, 4.8 units,
    // so 1.2 come off at each end and leave 0.8 to 3.2.
    plan_grow_bounds(&b.v, -0.25);
    plan_project_scene(&b.v);
    const std::array<double, 6> zoomed = b.v.bounds;
    // y of the side view: fitted with the others (-0.4 to 4.4) in the installer, the top view's zoom here.
    plan_set_projection(&b.v, PLAN_SIDE, 0);
    EXPECT_NEAR(b.v.bounds[1], installer ? -0.4 : 0.8, 1e-9);
    EXPECT_NEAR(b.v.bounds[4], installer ? 4.4 : 3.2, 1e-9);
    plan_set_projection(&b.v, PLAN_TOP, 0);
    // Going back must find the zoomed bounds of the top view. The renderer has one set for all
    // projections, which the side view has worked on in between, so nothing is asked of it here.
    if (installer) {
        for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(b.v.bounds[k], zoomed[k], 1e-9) << k;
    }
}

TEST_P(plan_profiles, the_installer_draws_a_line_again_where_the_renderer_skips_it) {
    bare_view b(100, 100);
    plan_buffer_line(&b.v, {10, 10}, {60, 40}, 0x0000FF);
    plan_buffer_line(&b.v, {10, 10}, {60, 40}, 0x00FF00);
    EXPECT_EQ(b.at(10, 89), GetParam() ? 0x00FF00u : 0x0000FFu);
}

// The generator gives each test name a readable ending in place of an index.
INSTANTIATE_TEST_SUITE_P(profiles, plan_profiles, ::testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "installer" : "renderer"; });
