// The background window on a rendered scene: the modes with the spare bottom colour and the kept exponent,
// the logarithmic slider, the compass turning the gradient about the view direction, colour edits, the undo
// and the re-shading of the background's pixels alone.
#include <cmath>
#include <limits>

#include "app/background_window.h"
#include "materials/panels.h"
#include "render/camera.h"
#include "sky_scene_fixture.h"
#include "ui/colour_value_list.h"
#include "ui/compass.h"
#include "ui/widget_items.h"

namespace {

class background_window : public sky_scene_test {
protected:
    void open() {
        ASSERT_EQ(cmd_dispatch(31), 1);
        ASSERT_EQ(cur_panel, panel_background);
        ASSERT_NE(itf_window_of(bgwin_window), nullptr);
    }
    static widget* slider() {
        // The only horizontal slider of window 14.
        wid_ring_walk walk(widget_ring);
        while (widget* w = walk.next())
            if (w->kind == WID_HSLIDER && wid_window(w) == itf_window_of(bgwin_window)) return w;
        return nullptr;
    }
    static void move_slider(double s) { wid_set_values(slider(), s, s, 1, 2); }
    static void choose_mode(int m) { click(toggle_button(bgwin_mode_group, m)); }
    static bool rows_show(const rgb_triple& top, const rgb_triple& bottom) {
        return plist_row_colour(0) && plist_row_colour(1) && same(*plist_row_colour(0), top) &&
               same(*plist_row_colour(1), bottom);
    }
};

TEST_F(background_window, two_colours_and_an_exponent_of_1_open_linear_with_the_slider_disabled) {
    open();
    EXPECT_EQ(bgwin_mode(), bgwin_mode_linear);
    EXPECT_TRUE(wid_is_pressed(toggle_button(bgwin_mode_group, bgwin_mode_linear)));
    EXPECT_FALSE(wid_is_pressed(toggle_button(bgwin_mode_group, bgwin_mode_uniform)));
    EXPECT_FALSE(wid_is_enabled(slider()));
    EXPECT_TRUE(compass.enabled);
    EXPECT_TRUE(rows_show(bg_top, bg_bottom));
    EXPECT_TRUE(nothing_marked());
}

TEST_F(background_window, uniform_copies_the_top_and_linear_brings_the_old_bottom_back) {
    open();
    const rgb_triple top = bg_top, bottom = bg_bottom;
    choose_mode(bgwin_mode_uniform);
    EXPECT_EQ(bg_uniform, 1);
    EXPECT_TRUE(same(bg_bottom, top));
    EXPECT_TRUE(rows_show(top, top));
    EXPECT_FALSE(compass.enabled);
    expect_reshade_as_fresh(background_mask);
    choose_mode(bgwin_mode_linear);
    EXPECT_EQ(bg_uniform, 0);
    EXPECT_TRUE(same(bg_bottom, bottom));
    EXPECT_TRUE(rows_show(top, bottom));
    expect_reshade_as_fresh(background_mask);
}

TEST_F(background_window, the_slider_is_logarithmic_and_power_gets_back_the_exponent_last_set) {
    open();
    choose_mode(bgwin_mode_power);
    EXPECT_TRUE(wid_is_enabled(slider()));
    move_slider(0);
    EXPECT_DOUBLE_EQ(bg_pow, 100.1);
    expect_reshade_as_fresh(background_mask);
    move_slider(1);
    EXPECT_DOUBLE_EQ(bg_pow, 10.1);
    expect_reshade_as_fresh(background_mask);
    choose_mode(bgwin_mode_linear);
    EXPECT_EQ(bg_pow, 1.0);
    EXPECT_FALSE(wid_is_enabled(slider()));
    choose_mode(bgwin_mode_power);
    EXPECT_DOUBLE_EQ(bg_pow, 10.1);
    EXPECT_DOUBLE_EQ(wid_value(slider()), 1.0);
    expect_reshade_as_fresh(background_mask);
}

TEST_F(background_window, a_colour_edited_while_uniform_changes_both_rows) {
    open();
    choose_mode(bgwin_mode_uniform);
    test_reshade_marked();
    plist_select_row(1);
    rgb_triple c{10, 200, 30};
    plist_on_picker_colour(&c);
    EXPECT_TRUE(same(bg_top, c));
    EXPECT_TRUE(same(bg_bottom, c));
    EXPECT_TRUE(rows_show(c, c));
    expect_reshade_as_fresh(background_mask);
}

TEST_F(background_window, the_compass_at_its_own_angle_does_nothing_and_elsewhere_turns_up_about_the_view) {
    open();
    const vec3 up = bg_up;
    bgwin_compass_changed(bg_horizon_angle);
    EXPECT_TRUE(nothing_marked());
    EXPECT_EQ(bg_up.x, up.x);
    EXPECT_EQ(bg_up.y, up.y);
    EXPECT_EQ(bg_up.z, up.z);

    // Up already stands at 90 degrees from the side; the compass turns it to 270.
    ASSERT_EQ(bg_horizon_angle, 90);
    ASSERT_NE(compass.changed, nullptr);
    compass.changed(270);
    EXPECT_EQ(bg_horizon_angle, 270);
    const double dot_side = bg_up.x * bg_side.x + bg_up.y * bg_side.y + bg_up.z * bg_side.z;
    const double dot_view = bg_up.x * cam_dir.x + bg_up.y * cam_dir.y + bg_up.z * cam_dir.z;
    EXPECT_NEAR(dot_side, 0.0, 1e-9);
    EXPECT_NEAR(dot_view, 0.0, 1e-9);
    EXPECT_NEAR(std::hypot(bg_up.x, bg_up.y, bg_up.z), 1.0, 1e-9);
    EXPECT_NEAR(bg_up.y, -1.0, 1e-9); // the gradient turned upside down
    expect_reshade_as_fresh(background_mask);
}

// The angle between side and up has no sign: filling the window must not turn a sky that stands on either
// side of the side direction upside down.
TEST_F(background_window, filling_the_window_keeps_an_up_on_either_side) {
    // Whole degrees from the side (-1, 0, 0): the angle is kept in whole degrees.
    const double h = std::sqrt(3.0) / 2;
    for (const vec3 up : {vec3{0, 1, 0}, vec3{0, -1, 0}, vec3{-0.5, h, 0}, vec3{-0.5, -h, 0}}) {
        bg_up = up;
        bgwin_open();
        EXPECT_NEAR(bg_up.x, up.x, 1e-6);
        EXPECT_NEAR(bg_up.y, up.y, 1e-6);
        panel_close();
    }
}

TEST_F(background_window, ctrl_held_while_the_window_fills_keeps_up) {
    open();
    bg_up = {0.6, 0.0, 0.8}; // not across the view: a fill without Ctrl derives another
    user_key(key_ctrl, true);
    bgwin_refresh();
    EXPECT_EQ(bg_up.x, 0.6);
    EXPECT_EQ(bg_up.z, 0.8);
    user_key(key_ctrl, false);
    bgwin_refresh();
    EXPECT_NEAR(bg_up.x * cam_dir.x + bg_up.y * cam_dir.y + bg_up.z * cam_dir.z, 0.0, 1e-9);
}

TEST_F(background_window, the_undo_after_uniform_restores_both_colours_and_stays_uniform) {
    open();
    const rgb_triple top = bg_top, bottom = bg_bottom;
    choose_mode(bgwin_mode_uniform);
    test_reshade_marked();
    ASSERT_EQ(cmd_dispatch(command_undo), 1);
    EXPECT_EQ(bg_uniform, 1);
    EXPECT_TRUE(same(bg_top, top));
    EXPECT_TRUE(same(bg_spare_bottom, bottom)); // the bottom colour is back, kept aside
    EXPECT_TRUE(same(bg_bottom, top));          // and the bottom row shows the top again
    EXPECT_TRUE(rows_show(top, top));
    choose_mode(bgwin_mode_linear);
    EXPECT_TRUE(same(bg_bottom, bottom));
}

TEST_F(background_window, an_exponent_of_no_slider_position_opens_at_2_and_is_kept) {
    bg_pow = 0.05; // as "bgpow 0.05" leaves it
    open();
    EXPECT_EQ(bgwin_mode(), bgwin_mode_power);
    EXPECT_DOUBLE_EQ(wid_value(slider()), 2.0);
    EXPECT_EQ(bg_pow, 0.05);
}

TEST(background_slider, positions_stay_within_0_to_2_for_every_exponent) {
    const struct {
        double pow, s;
    } cases[] = {{100.1, 0},  {10.1, 1},  {1.1, 2}, {1.0, 2}, {0.1, 2},
                 {0.05, 2},   {-3, 2},    {1e9, 0}, {std::numeric_limits<double>::quiet_NaN(), 2},
                 {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases) EXPECT_NEAR(bgwin_slider_value(c.pow), c.s, 1e-12) << c.pow;
    EXPECT_DOUBLE_EQ(bgwin_slider_pow(0), 100.1);
    EXPECT_DOUBLE_EQ(bgwin_slider_pow(2), 1.1);
}

TEST_F(background_window, closing_by_another_panel_frees_the_window_and_keeps_the_row) {
    open();
    plist_select_row(1);
    ASSERT_EQ(cmd_dispatch(34), 1);
    EXPECT_EQ(itf_window_of(bgwin_window), nullptr);
    EXPECT_EQ(bgwin_saved_row, 1);
    ASSERT_EQ(cmd_dispatch(31), 1);
    EXPECT_EQ(plist_selected_row(), 1);
}

} // namespace
