// The compass on the panel of the tests' own interface: the pad (64 x 64 at 10, 130, centre 42, 162)
// dragged through the test-input API with and without Ctrl, the pointer angle at chosen values, the needle
// and the angle text drawn with the built-in font, enabling and the style setters.
#include <cmath>
#include <string>
#include <vector>

#include "panel_aids_fixture.h"
#include "ui/platform/fonts.h"

namespace {

constexpr int cx = 42, cy = 162;
constexpr double degrees_per_radian = 57.295779515;

class compass_test : public panel_aids_test {
protected:
    void SetUp() override {
        panel_aids_test::SetUp();
        angles().clear();
        ASSERT_EQ(compass_create(panel_number, 60, 61, [](int a) { angles().push_back(a); }), 1);
    }

    static std::vector<int>& angles() {
        static std::vector<int> a;
        return a;
    }
    static widget* pad() { return compass.pad.get(); }

    // The pad's pixels of one colour, by quadrant around the centre: right-up, left-up, left-down, right-down
    // (pixels on the centre's row or column count to no quadrant).
    std::array<int, 4> quadrants(uint32_t colour) const {
        std::array<int, 4> n{};
        for (int y = 130; y < 194; ++y)
            for (int x = 10; x < 74; ++x) {
                if (at(x, y) != colour || x == cx || y == cy) continue;
                n[size_t(x > cx ? (y < cy ? 0 : 3) : (y < cy ? 1 : 2))]++;
            }
        return n;
    }
    int count(uint32_t colour) const {
        const std::array<int, 4> q = quadrants(colour);
        int n = q[0] + q[1] + q[2] + q[3];
        for (int y = 130; y < 194; ++y) n += at(cx, y) == colour;
        for (int x = 10; x < 74; ++x) n += x != cx && at(x, cy) == colour;
        return n;
    }
};

struct drag_case {
    const char* name;
    int dx, dy;
    bool ctrl;
    int shown;
    int needle_dx, needle_dy;  // a pixel of the line from the centre to the tip, 0 0 when not checked
};

class compass_drags : public compass_test, public testing::WithParamInterface<drag_case> {};

TEST_P(compass_drags, the_pointer_sets_the_shown_angle_and_the_needle) {
    const drag_case& c = GetParam();
    if (c.ctrl) hold_ctrl(true);
    press_at(cx + c.dx, cy + c.dy);
    release_here();
    if (c.ctrl) hold_ctrl(false);
    EXPECT_EQ(angles(), std::vector<int>{c.shown});
    EXPECT_EQ(compass.shown_angle, c.shown);
    if (c.needle_dx != 0 || c.needle_dy != 0) {
        EXPECT_EQ(at(cx + c.needle_dx, cy + c.needle_dy), aid_needle_centre);
    }
}

INSTANTIATE_TEST_SUITE_P(
    pad, compass_drags,
    testing::Values(drag_case{"up", 0, -20, false, 0, 0, -20}, drag_case{"left", -20, 0, false, 90, -20, 0},
                    drag_case{"down", 0, 20, false, 180, 0, 20}, drag_case{"right", 20, 0, false, 270, 20, 0},
                    // 358.1 degrees from the right: a whole degree less 90, or the step of 0 (270 shown).
                    drag_case{"below_right", 30, 1, false, 268, 0, 0},
                    drag_case{"below_right_with_ctrl", 30, 1, true, 270, 20, 0},
                    // 32.0 degrees: the step of 30 with Ctrl.
                    drag_case{"up_right_with_ctrl", 16, -10, true, 300, 0, 0}),
    [](const testing::TestParamInfo<drag_case>& i) { return std::string(i.param.name); });

TEST_F(compass_test, pointing_up_draws_the_needle_up_in_both_colours) {
    press_at(cx, cy - 20);
    release_here();
    EXPECT_EQ(compass.needle_angle, 90);
    // The table's sine of 90 degrees is a hair below 1: the tip stands 31 pixels up, in the outline's colour.
    EXPECT_EQ(at(cx, cy - 10), aid_needle_centre);
    EXPECT_EQ(at(cx, cy - 30), aid_needle_centre);
    EXPECT_EQ(at(cx, cy - 31), aid_needle);
    // The outline runs from the centre out to the side by a tenth of the width, 6 pixels, and up to the tip.
    EXPECT_EQ(at(cx + 3, cy), aid_needle);
    EXPECT_EQ(at(cx - 3, cy), aid_needle);
    EXPECT_EQ(at(cx + 7, cy), aid_dial);
    EXPECT_EQ(quadrants(aid_needle_centre), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(count(aid_needle_centre), 31);
}

struct angle_case {
    const char* name;
    double degrees;  // the point at this direction, unless x and y are given
    bool ctrl;
    double expected;
    double x = 2, y = 2;
};

class compass_angles : public compass_test, public testing::WithParamInterface<angle_case> {};

TEST_P(compass_angles, the_pointer_angle_counts_from_the_right_and_ctrl_snaps_it) {
    const angle_case& c = GetParam();
    double x = c.x, y = c.y;
    if (x == 2) {
        // The point whose atan2 (y grows downwards) is the angle that gives these degrees.
        const double t = (c.degrees < 180 ? -c.degrees : 360 - c.degrees) / degrees_per_radian;
        x = std::cos(t);
        y = std::sin(t);
    }
    wid_set_values(pad(), x, y, 3, 3);
    if (c.ctrl) hold_ctrl(true);
    const double a = compass_pointer_angle(pad());
    if (c.ctrl) {
        hold_ctrl(false);
        EXPECT_EQ(a, c.expected);
    } else {
        EXPECT_NEAR(a, c.expected, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    values, compass_angles,
    testing::Values(angle_case{"at_358", 358, false, 358}, angle_case{"at_358_with_ctrl", 358, true, 0},
                    angle_case{"at_352_5_with_ctrl", 352.5, true, 360}, angle_case{"at_352_with_ctrl", 352, true, 345},
                    angle_case{"at_7_4_with_ctrl", 7.4, true, 0}, angle_case{"at_7_6_with_ctrl", 7.6, true, 15},
                    angle_case{"at_200", 200, false, 200},
                    angle_case{"straight_up", 0, false, 90, 0, -0.5}, angle_case{"straight_down", 0, false, 270, 0, 0.5},
                    angle_case{"straight_left", 0, false, 180, -0.5, 0}, angle_case{"centre", 0, false, 0, 0, 0}),
    [](const testing::TestParamInfo<angle_case>& i) { return std::string(i.param.name); });

TEST_F(compass_test, an_angle_set_by_the_panel_turns_the_needle_without_a_callback) {
    compass_set_angle(300);
    EXPECT_EQ(compass.needle_angle, 30);
    EXPECT_TRUE(angles().empty());
    // The line to the tip at (42 + 27, 162 - 16) lies wholly up and to the right of the centre.
    const std::array<int, 4> q = quadrants(aid_needle_centre);
    EXPECT_GE(q[0], 20);
    EXPECT_EQ(q[1] + q[2] + q[3], 0);
    EXPECT_EQ(at(cx + 26, cy - 15), aid_needle_centre);
    EXPECT_GT(count(aid_needle), 0);

    compass_set_angle(270);
    EXPECT_EQ(compass.needle_angle, 360) << "360 is not above 360";
    EXPECT_EQ(at(cx + 20, cy), aid_needle_centre);
}

TEST_F(compass_test, the_angle_is_printed_centred_on_the_pad_with_its_base_line_a_third_of_the_font_below_the_centre) {
    compass_set_angle(200);
    font_metrics* font = nullptr;
    ASSERT_EQ(itf_item_font(panel_number, 61, &font), 1);
    int height = 0, ascent = 0;
    win_font_cell(font, &height, &ascent);
    ASSERT_GT(height, 0);
    const int char_width = win_text_width("0", font);
    const int left = cx - win_text_width("200", font) / 2;
    const int top = 130 + 32 + height / 3 - ascent;
    int lit = 0;
    for (int i = 0; i < 3; ++i)
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < char_width; ++col) {
                const uint32_t p = at(left + i * char_width + col, top + row);
                if (p == aid_needle || p == aid_needle_centre) continue;  // the needle crosses the text
                const bool glyph = builtin_glyph_pixel("200"[i], char_width, height, col, row);
                EXPECT_EQ(p == aid_angle_text, glyph) << "char " << i << " column " << col << " row " << row;
                lit += glyph;
            }
    EXPECT_GE(lit, 20);
    EXPECT_EQ(at(left - 1, top + 1), aid_dial);
}

TEST_F(compass_test, nothing_is_drawn_while_the_compass_is_disabled) {
    compass_set_angle(45);
    ASSERT_GT(count(aid_needle_centre), 0);
    compass_enable(0);
    EXPECT_FALSE(wid_is_enabled(pad()));
    compass_set_angle(100);
    for (uint32_t colour : {aid_needle, aid_needle_centre, aid_angle_text}) EXPECT_EQ(count(colour), 0) << colour;
    compass_enable(1);
    EXPECT_GT(count(aid_needle_centre), 0);
    EXPECT_GT(count(aid_angle_text), 0);
}

TEST_F(compass_test, the_setters_take_colours_and_font_from_other_items) {
    compass_set_needle_colours(panel_number, 61);  // navy on the face colour
    compass_set_text_style(panel_number, 60);       // red
    compass_set_angle(0);
    EXPECT_EQ(at(cx + 3, cy), aid_angle_text);
    EXPECT_EQ(at(cx, cy - 20), aid_face);
    EXPECT_EQ(count(aid_needle_centre), 0);
    // An item without a text style leaves the text out.
    compass_set_text_style(panel_number, 50);
    EXPECT_EQ(compass.text_style_found, 0);
    compass_set_angle(0);
    EXPECT_EQ(count(aid_needle), 0);
}

TEST_F(compass_test, no_pad_is_made_in_a_closed_window_or_on_a_missing_item) {
    compass_destroy();
    EXPECT_EQ(pad(), nullptr);
    EXPECT_EQ(compass_create(panel_number, 99, 61, nullptr), 0);
    EXPECT_EQ(compass_create(41, 60, 61, nullptr), 0);
    EXPECT_EQ(compass_create(panel_number, 60, -1, nullptr), 1);
    compass_set_angle(200);
    EXPECT_EQ(count(aid_angle_text), 0) << "no text item, no text";
    EXPECT_GT(count(aid_needle_centre), 0);
}

} // namespace
