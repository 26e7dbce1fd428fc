// The marker over a render view of 64 x 48 on the headless screen, with a second window that other code
// draws into, and the stack of the render view's indicator pairs.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/paged_array.h"
#include "platform/platform_fixture.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "ui/marker.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

namespace {

// Drives a marker that inverts the pixels of a render view, and checks each effect by reading
// window pixels back. The fixture fills the image with one flat colour and blits it to the window,
// so a pixel under the marker reads as the exact inverse and a second drawing restores it. Tests
// start the marker, set points and move a virtual clock to make it blink, while a second window
// stands for other drawing code whose port and pen must survive. The marker also takes over the
// global pair of indicator hooks, and the last tests exercise the stack that keeps the displaced
// pairs.
constexpr uint32_t view_back = 0x204060;
// Inverting 0x204060 gives 0xDFBF9F, so one comparison tells a marked pixel from a plain one.
constexpr uint32_t marked_back = view_back ^ 0xFFFFFF;

int spy_erases = 0, spy_draws = 0;
void spy_erase() { ++spy_erases; }
void spy_draw() { ++spy_draws; }

class marker_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        wid_init();
        vm_init([](int) {});
        view_width = 64;
        view_height = 48;
        view_zoom = 1;
        app_size_preview_buffers();
        view_shown_width = 64;
        view_shown_height = 48;
        render_window = win_create(20, 30, 64, 48, 0, "view", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(render_window, nullptr);
        other = open(40, 30, 0, 150, 60);
        ASSERT_NE(other, nullptr);
        // The fill reaches only the image; the blit after it brings the colour to the window.
        fill_image(view_back);
        render_win_blit_all();
        // The marker and the hooks are globals, so each test begins by resetting them.
        marker = marker_state{};
        indicator_erase = indicator_draw = nullptr;
        spy_erases = spy_draws = 0;
    }
    void TearDown() override {
        marker_stop();
        // Must follow marker_stop, which puts back the pair saved at the start; cleared earlier, a
        // test's spies could return and stay installed.
        indicator_erase = indicator_draw = nullptr;
        render_window = nullptr;
        app_free_preview_buffers();
        run_to_end([] { vm_shutdown(); });
        main_swap = image_swap = hit_swap = nullptr;
        platform_test::TearDown();
    }

    static void fill_image(uint32_t colour) {
        // vm_last is the index of the last row, not a count, hence the inclusive bound.
        for (int row = 0; row <= vm_last(render_image); ++row) {
            auto* p = reinterpret_cast<uint32_t*>(vm_at(render_image, row));
            for (int x = 0; x < view_width; ++x) p[x] = colour;
        }
    }
    static bool marked(int x, int y) { return pixel(render_window, x, y) == marked_back; }
    // Counts over the whole window, so two drawings can be compared by size without knowing the
    // marker's shape.
    static int marked_count() {
        int n = 0;
        for (uint32_t p : pixels(render_window)) n += p == marked_back;
        return n;
    }
    static bool view_is_plain(uint32_t colour) {
        for (uint32_t p : pixels(render_window))
            if (p != colour) return false;
        return true;
    }
    // Half a second of the virtual clock and the timers.
    static void blink() {
        test_advance_ms(500);
        wid_run_timers();
    }

    window_rec* other = nullptr;
};

// The limits are inclusive, 0 to 64 across and 0 to 48 down, so a point may lie one past the last
// pixel: (70, -3) becomes (64, 0).
struct clamp_case {
    const char* name;
    int x, y;
    int expect_x, expect_y;
};

class marker_clamps : public marker_test, public testing::WithParamInterface<clamp_case> {};

TEST_P(marker_clamps, a_point_is_held_inside_the_shown_image_with_both_far_edges) {
    const clamp_case& c = GetParam();
    marker_start(1);
    EXPECT_EQ(marker_set_point(c.x, c.y), 1);
    EXPECT_EQ(marker.point1.x, c.expect_x);
    EXPECT_EQ(marker.point1.y, c.expect_y);
    const std::vector<uint32_t> drawn = pixels(render_window);
    // The comparison is made after clamping, so the raw outside point and its clamped form both
    // count as unchanged. Since drawing inverts, one extra drawing would wipe the marker out.
    EXPECT_EQ(marker_set_point(c.x, c.y), 0);
    EXPECT_EQ(marker_set_point(c.expect_x, c.expect_y), 0);
    EXPECT_EQ(pixels(render_window), drawn) << "the same point draws nothing";
}

INSTANTIATE_TEST_SUITE_P(points, marker_clamps,
                         testing::Values(clamp_case{"far_below_left", -5, 10000, 0, 48},
                                         clamp_case{"above_right", 70, -3, 64, 0},
                                         clamp_case{"far_corner", 64, 48, 64, 48},
                                         clamp_case{"inside", 10, 20, 10, 20}),
                         [](const testing::TestParamInfo<clamp_case>& i) { return std::string(i.param.name); });

// Pixels expected inverted and untouched for a marker at (30, 20). At zoom 1 the arms cover x 25
// to 34 and y 15 to 24, so 35 is already clear; at zoom 2 the left arm begins at 20 and 19 is
// clear.
struct shape_case {
    const char* name;
    int mode, zoom;
    std::vector<std::pair<int, int>> marked, clear;
};

class marker_shapes : public marker_test, public testing::WithParamInterface<shape_case> {};

TEST_P(marker_shapes, an_upright_cross_of_five_pixels_a_zoom_step_and_in_mode_2_a_diagonal_one) {
    const shape_case& c = GetParam();
    view_zoom = c.zoom;
    marker_start(c.mode);
    ASSERT_EQ(marker_set_point(30, 20), 1);
    for (const auto& [x, y] : c.marked) EXPECT_TRUE(marked(x, y)) << x << ", " << y;
    for (const auto& [x, y] : c.clear) EXPECT_EQ(pixel(render_window, x, y), view_back) << x << ", " << y;
    marker_refresh(0);
    EXPECT_TRUE(view_is_plain(view_back));
    view_zoom = 1;
}

INSTANTIATE_TEST_SUITE_P(
    modes, marker_shapes,
    testing::Values(shape_case{"one_cross", 1, 1, {{25, 20}, {34, 20}, {30, 15}, {30, 24}}, {{35, 20}, {27, 17}, {28, 22}}},
                    shape_case{"with_diagonal", 2, 1, {{25, 20}, {30, 24}, {27, 17}, {28, 22}, {34, 24}}, {{26, 26}}},
                    shape_case{"zoomed", 1, 2, {{20, 20}, {30, 11}}, {{19, 20}, {27, 17}}}),
    [](const testing::TestParamInfo<shape_case>& i) { return std::string(i.param.name); });

TEST_F(marker_test, a_second_point_adds_its_cross_and_the_line_from_the_first) {
    marker_start(1);
    marker_set_point(10, 10);
    // Directs the next marker_set_point to the second point; the first stays at (10, 10).
    marker.point_selector = 2;
    EXPECT_EQ(marker_set_point(50, 40), 1);
    EXPECT_EQ(marker.point1.x, 10);
    EXPECT_TRUE(marked(53, 40));
    // The line rises 30 over 40 columns, so at x = 30 it passes y = 10 + 20 * 3 / 4 = 25.
    EXPECT_TRUE(marked(30, 25)) << "on the line";
    EXPECT_TRUE(marked(13, 10));
    EXPECT_EQ(marker.point2_drawn, 1);
    marker_refresh(0);
    EXPECT_TRUE(view_is_plain(view_back));
    EXPECT_EQ(marker.drawn, 0);
    marker_refresh(1);
    EXPECT_TRUE(marked(53, 40));
}

TEST_F(marker_test, a_second_start_keeps_the_first_and_a_stop_while_inactive_gives_0) {
    EXPECT_EQ(marker_stop(), 0);
    indicator_erase = spy_erase;
    indicator_draw = spy_draw;
    marker_start(1);
    ASSERT_EQ(marker_set_point(10, 10), 1);
    const int timer = marker.timer;
    ASSERT_GE(timer, 0);
    // Starting while active changes nothing: mode, point and timer stay, and no second timer is
    // added.
    marker_start(2);
    EXPECT_EQ(marker.mode, 1);
    EXPECT_EQ(marker.point1.x, 10);
    EXPECT_EQ(marker.drawn, 1);
    EXPECT_EQ(marker.timer, timer);
    EXPECT_EQ(wid_timer_count, 1);
    EXPECT_EQ(marker_stop(), 1);
    EXPECT_EQ(indicator_erase, spy_erase);
    EXPECT_EQ(indicator_draw, spy_draw);
    EXPECT_EQ(marker_stop(), 0);
    // One pair was pushed: the whole depth is free again.
    for (int i = 0; i < render_indiq_depth; ++i) EXPECT_EQ(render_indiq_push(), 1);
    for (int i = 0; i < render_indiq_depth; ++i) EXPECT_EQ(render_indiq_pop(), 1);
}

TEST_F(marker_test, a_blink_while_another_window_is_the_port_draws_into_the_view_and_leaves_that_port_drawing) {
    marker_start(1);
    ASSERT_EQ(marker_set_point(30, 20), 1);
    const std::vector<uint32_t> shown = pixels(render_window);
    // Other code is drawing into the other window when the timer comes.
    win_set_port(other);
    gfx_set_colour(0x123456);
    gfx_set_pen_mode(0);
    gfx_move_to(3, 4);
    const std::vector<uint32_t> other_before = pixels(other);

    blink();
    EXPECT_TRUE(view_is_plain(view_back)) << "the blink took the marker off the view";
    EXPECT_EQ(pixels(other), other_before);
    EXPECT_EQ(draw_port.port, other);
    // The line is relative to the pen, so it covers x 3 to 7 on row 4 only if the blink kept
    // position, colour and pen mode.
    gfx_line(5, 0);
    for (int x = 3; x < 8; ++x) EXPECT_EQ(pixel(other, x, 4), 0x123456u) << x;

    blink();
    EXPECT_EQ(pixels(render_window), shown) << "two blinks leave the view as it was";
    EXPECT_EQ(draw_port.port, other);
    EXPECT_EQ(draw_port.fore_colour, 0x123456);
}

// The view is both the marker's target and a window with its own pen. The first line moves that
// pen from x = 1 to 5, and it must still be there after a blink made while the other window was
// the port.
TEST_F(marker_test, the_blink_keeps_the_render_views_own_pen_for_its_next_drawing) {
    win_set_port(render_window);
    gfx_set_colour(0x00FF00);
    gfx_move_to(1, 1);
    marker_start(1);
    marker_set_point(30, 20);
    EXPECT_EQ(draw_port.port, render_window);
    gfx_line(4, 0);
    for (int x = 1; x < 5; ++x) EXPECT_EQ(pixel(render_window, x, 1), 0x00FF00u) << x;
    win_set_port(other);
    blink();
    win_set_port(render_window);
    EXPECT_EQ(draw_port.x, 5);
    EXPECT_EQ(draw_port.fore_colour, 0x00FF00);
    EXPECT_EQ(draw_port.pen_mode, 0);
}

TEST_F(marker_test, a_repaint_of_the_view_takes_the_marker_off_first_and_puts_it_back_after) {
    marker_start(1);
    EXPECT_EQ(indicator_erase, marker_before_repaint);
    EXPECT_EQ(indicator_draw, marker_after_repaint);
    ASSERT_EQ(marker_set_point(30, 20), 1);
    const int shown = marked_count();
    ASSERT_GT(shown, 0);

    constexpr uint32_t new_back = 0x405060;
    // Only the image changes here; the window still shows the old colour with the marker until the
    // blit.
    fill_image(new_back);
    render_win_blit_all();
    int on_new = 0;
    for (uint32_t p : pixels(render_window)) on_new += p == (new_back ^ 0xFFFFFF);
    // The same number of pixels, now inverted against the new colour, shows that the marker was
    // redrawn over the fresh image.
    EXPECT_EQ(on_new, shown);
    EXPECT_EQ(marker.drawn, 1);
    marker_refresh(0);
    EXPECT_TRUE(view_is_plain(new_back)) << "what was drawn after the repaint is what comes off";

    // A repaint while the blink has it off puts it on.
    render_win_blit_all();
    EXPECT_EQ(marker.drawn, 1);
    blink();
    EXPECT_TRUE(view_is_plain(new_back));
}

TEST_F(marker_test, stopping_takes_the_marker_off_and_gives_back_the_pair_and_the_timer) {
    indicator_erase = spy_erase;
    indicator_draw = spy_draw;
    marker_start(2);
    marker_set_point(30, 20);
    const int timer = marker.timer;
    ASSERT_GE(timer, 0);
    EXPECT_EQ(marker_stop(), 1);
    EXPECT_EQ(indicator_erase, spy_erase);
    EXPECT_EQ(indicator_draw, spy_draw);
    EXPECT_TRUE(view_is_plain(view_back));
    // The timer number indexes wid_timers; an empty callback means the slot was given back, so the
    // later blink draws nothing.
    EXPECT_EQ(wid_timers[size_t(timer)].callback, nullptr);
    EXPECT_EQ(marker.active, 0);
    blink();
    EXPECT_TRUE(view_is_plain(view_back));
    // The saved pair is put back without being called.
    EXPECT_EQ(spy_erases + spy_draws, 0);
}

// ---- The stack of indicator pairs

TEST_F(marker_test, indicator_pairs_come_back_in_the_order_they_were_saved) {
    indicator_erase = spy_erase;
    indicator_draw = nullptr;
    EXPECT_EQ(render_indiq_push(), 1);
    indicator_erase = nullptr;
    indicator_draw = spy_draw;
    EXPECT_EQ(render_indiq_push(), 1);
    indicator_erase = marker_before_repaint;
    indicator_draw = marker_after_repaint;
    EXPECT_EQ(render_indiq_pop(), 1);
    EXPECT_EQ(indicator_erase, nullptr);
    EXPECT_EQ(indicator_draw, spy_draw);
    EXPECT_EQ(render_indiq_pop(), 1);
    EXPECT_EQ(indicator_erase, spy_erase);
    EXPECT_EQ(indicator_draw, nullptr);
}

TEST_F(marker_test, a_push_beyond_ten_ends_the_program_with_its_message) {
    for (int i = 0; i < render_indiq_depth; ++i) ASSERT_EQ(render_indiq_push(), 1);
    // Exactly render_indiq_depth pairs fit; one more push ends the program with -1 and writes its
    // message to the error file.
    EXPECT_PROGRAM_END(-1, render_indiq_push());
    EXPECT_NE(read_file(path("-ERRORS.QVL")).find("indiq push overflow"), std::string::npos);
    // The stack is not reset by the fixture, so the test empties it itself.
    for (int i = 0; i < render_indiq_depth; ++i) render_indiq_pop();
}

TEST_F(marker_test, a_pop_of_an_empty_stack_ends_the_program_with_its_message) {
    EXPECT_PROGRAM_END(-1, render_indiq_pop());
    EXPECT_NE(read_file(path("-ERRORS.QVL")).find("indiq pop overflow"), std::string::npos);
}

} // namespace
