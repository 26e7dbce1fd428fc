// The colour picker in each mode in window 199 of the program's interface: where the controls stand,
// setting and reading the colour, the user's changes through the pointer, the strip of mode 3, the palette
// pad of mode 4, and clicks on the far edges of the chart and the palette.
#include <string>

#include "picker_fixture.h"
#include "ui/widget_draw.h"

namespace {

struct layout_case {
    int mode;
    int count;        // controls besides the fields and the mode button
    int x, y, w, h;   // the main control, or the first slider
    int kind;
};

class picker_layout : public picker_test, public testing::WithParamInterface<layout_case> {};

// Item 9000 of window 199 is 170 x 144 at (6, 8).
TEST_P(picker_layout, controls_keep_their_styles_size_centred_in_the_area) {
    const layout_case& c = GetParam();
    open_in(c.mode);
    const widget* first = picker.main_control.get() ? picker.main_control.get() : picker.sliders[0].get();
    int count = 0;
    for (const picker_widget& s : picker.sliders) count += s.get() != nullptr;
    count += picker.main_control.get() != nullptr;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(picker.mode_button.get() != nullptr, c.mode != 5);
    ASSERT_NE(picker.value_fields.get(), nullptr);
    ASSERT_NE(picker.value_labels.get(), nullptr);
    if (c.count == 0) return;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, c.x);
    EXPECT_EQ(first->y, c.y);
    EXPECT_EQ(first->w, c.w);
    EXPECT_EQ(first->h, c.h);
    EXPECT_EQ(first->kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    modes, picker_layout,
    testing::Values(layout_case{0, 3, 36, 16, 16, 128, WID_VSLIDER},  // gaps of (170 - 48) / 4
                    layout_case{1, 2, 30, 30, 100, 100, WID_DISC},    // the wheel, 5 pixels, the value slider
                    layout_case{2, 3, 36, 16, 16, 128, WID_VSLIDER},
                    layout_case{3, 2, 17, 30, 130, 100, WID_PAD},     // the chart, 1 pixel, the strip
                    layout_case{4, 1, 28, 37, 125, 85, WID_PAD},
                    layout_case{5, 0, 0, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<layout_case>& i) { return "mode_" + std::to_string(i.param.mode); });

TEST_F(picker_test, sliders_stand_side_by_side_equally_apart_with_their_track_colours) {
    open_in(2);
    const int xs[3] = {36, 82, 128};
    const int32_t tracks[3] = {0x00FFFF, 0xFF00FF, 0xFFFF00};
    for (int i = 0; i < 3; ++i) {
        const widget* s = picker.sliders[size_t(i)].get();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->x, xs[i]);
        EXPECT_EQ(wid_value(s), 0.0);
        EXPECT_EQ(s->pictures[1]->replace_to, tracks[i]);
        // The track's key colour shows the slider's own colour.
        EXPECT_EQ(pixel(host, s->x + 8, s->y + 20), uint32_t(tracks[i]));
    }
}

TEST_F(picker_test, red_in_mode_1_puts_the_wheel_at_1_0_and_the_value_at_1_and_reads_back) {
    open_in(1);
    const rgb_triple red{255, 0, 0};
    picker_set_colour(&red, 3);
    const widget* wheel = picker.main_control.get();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wid_x_value(wheel), 1.0);
    EXPECT_EQ(wid_y_value(wheel), 0.0);
    EXPECT_EQ(wid_value(picker.sliders[0].get()), 1.0);
    EXPECT_EQ(wheel->pictures[1]->tint, 0x7F7F7F);
    rgb_triple got{};
    picker_get_colour(&got);
    EXPECT_TRUE(same(got, red)) << got;
    EXPECT_TRUE(same(controls_colour(), red)) << controls_colour();
    EXPECT_TRUE(seen.empty());
}

struct round_trip {
    int mode;
    rgb_triple set, read;  // read: what the controls give back by the picker's arithmetic
};

class picker_round_trip : public picker_test, public testing::WithParamInterface<round_trip> {};

TEST_P(picker_round_trip, a_colour_set_reads_back_through_the_controls) {
    const round_trip& c = GetParam();
    open_in(c.mode);
    EXPECT_EQ(picker_set_colour(&c.set, 3), 1);
    rgb_triple got{};
    picker_get_colour(&got);
    EXPECT_TRUE(same(got, c.set)) << "the colour set is the colour until a control gives another";
    const rgb_triple read = controls_colour();
    EXPECT_TRUE(same(read, c.read)) << read;
    EXPECT_EQ(picker_set_colour(&c.set, 3), 0) << "nothing moves the second time";
}

INSTANTIATE_TEST_SUITE_P(
    modes, picker_round_trip,
    testing::Values(round_trip{0, {255, 128, 1}, {255, 128, 1}}, round_trip{0, {33, 244, 122}, {32, 243, 121}},
                    round_trip{0, {7, 200, 66}, {7, 200, 65}}, round_trip{2, {255, 128, 1}, {255, 128, 1}},
                    round_trip{2, {43, 254, 59}, {44, 255, 60}}, round_trip{2, {12, 140, 133}, {12, 141, 134}},
                    round_trip{1, {0, 0, 255}, {0, 0, 255}}, round_trip{1, {0, 255, 0}, {0, 255, 0}},
                    round_trip{1, {128, 128, 128}, {128, 128, 128}}));

TEST_F(picker_test, setting_with_notification_reports_the_colour_and_without_it_does_not) {
    open_in(0);
    const rgb_triple c{10, 20, 30};
    picker_set_colour(&c, 3);
    EXPECT_TRUE(seen.empty());
    const rgb_triple d{40, 20, 30};
    picker_set_colour(&d, 1);  // only red moves
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(same(seen[0], d));
    seen.clear();
    picker_set_colour(&d, 2);  // each slider reports, moved or not
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(field(0), "16");  // (40 x 100 + 127) / 255
    EXPECT_EQ(field(1), "8");
    EXPECT_EQ(field(2), "12");
}

TEST_F(picker_test, dragging_a_slider_reports_the_colour_and_shades_the_other_tracks) {
    open_in(0);
    const rgb_triple c{0, 0, 0};
    picker_set_colour(&c, 3);
    widget* red = picker.sliders[0].get();
    ASSERT_NE(red, nullptr);
    // To the top of the track: full red.
    press_at(red->x + 8, red->y + 2);
    release_here();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(same(seen.back(), rgb_triple{255, 0, 0})) << seen.back();
    EXPECT_EQ(field(0), "100");
    // Green's track runs from (255, 0, 0) at the bottom to (255, 255, 0) at the top.
    const widget* green = picker.sliders[1].get();
    const std::vector<uint32_t>& g = picker.tracks[1];
    EXPECT_EQ(g[size_t(3) * 16 + 8], 0xFFFF00u);
    EXPECT_EQ(g[size_t(124) * 16 + 8], 0xFF0000u);
    EXPECT_EQ(pixel(host, green->x + 8, green->y + 3), 0xFFFF00u);
    EXPECT_EQ(pixel(host, green->x + 3, green->y + 3), 0x808080u) << "the groove stays";
    // Red's own runs from black to red, whatever red is: 37 rows of 121 below the top, 255 x 84 / 121.
    EXPECT_EQ(pixel(host, red->x + 8, red->y + 40), 0xB10000u);
    EXPECT_EQ(red->pictures[1]->replace_to, -1) << "the key colour goes once a gradient shows";
}

TEST_F(picker_test, the_wheel_and_its_value_slider_make_the_colour) {
    open_in(1);
    const rgb_triple c{255, 0, 0};
    picker_set_colour(&c, 3);
    widget* wheel = picker.main_control.get();
    widget* value = picker.sliders[0].get();
    ASSERT_TRUE(wheel && value);
    // The wheel's centre has no saturation: a grey of the value.
    click_in(wheel, 50, 50);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().red, seen.back().green);
    EXPECT_EQ(seen.back().green, seen.back().blue);
    // The bottom of the value slider is black and takes the wheel to its centre.
    click_in(wheel, 90, 50);
    click_in(value, 8, 127);
    EXPECT_TRUE(same(seen.back(), rgb_triple{0, 0, 0})) << seen.back();
    EXPECT_EQ(wid_x_value(wheel), 0.0);
    EXPECT_EQ(wid_y_value(wheel), 0.0);
    EXPECT_EQ(wheel->pictures[1]->tint, 0);
}

TEST_F(picker_test, in_mode_3_a_grey_pixel_makes_a_lightness_strip_and_a_coloured_one_a_saturation_strip) {
    open_in(3);
    widget* pad = picker.main_control.get();
    ASSERT_NE(pad, nullptr);
    const std::vector<uint32_t>& strip = picker.tracks[0];
    const int m = 3, top = m * 16 + 8, bottom = (100 - m - 1) * 16 + 8;
    // The chart's last columns are greys.
    click_in(pad, m + 118, m + 40);
    EXPECT_EQ(picker.strip_kind, 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().red == seen.back().green && seen.back().green == seen.back().blue) << seen.back();
    EXPECT_EQ(strip[size_t(top)], 0xFFFFFFu);          // lightness 1 at the top
    EXPECT_LT(strip[size_t(bottom)] & 0xFF, 0x08u);    // nearly black at the bottom
    EXPECT_NEAR(wid_value(picker.sliders[0].get()), picker.strip_lightness, 1e-12);
    // A red of the chart's left column.
    click_in(pad, m, m + 47);
    EXPECT_EQ(picker.strip_kind, 0);
    const uint32_t high = strip[size_t(top)], low = strip[size_t(bottom)];
    EXPECT_GT(int(high >> 16 & 0xFF) - int(high & 0xFF), 200);  // full saturation at the top: red
    EXPECT_LT(int(low >> 16 & 0xFF) - int(low & 0xFF), 8);  // nearly grey at the bottom
    EXPECT_NEAR(wid_value(picker.sliders[0].get()), picker.strip_saturation, 1e-12);
    // The strip now sets the saturation of that colour.
    seen.clear();
    click_in(picker.sliders[0].get(), 8, 97);
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.back().red - seen.back().blue, 16) << seen.back();
}

TEST_F(picker_test, in_mode_3_setting_a_colour_takes_the_nearest_pixel) {
    open_in(3);
    const rgb_triple white{255, 255, 255};
    picker_set_colour(&white, 3);
    const widget* pad = picker.main_control.get();
    // The first white pixel, scanning from the top left: the chart's top left corner.
    EXPECT_EQ(wid_x_value(pad), 0.0);
    EXPECT_EQ(wid_y_value(pad), 94.0);
    EXPECT_EQ(picker.strip_kind, 1);
    EXPECT_TRUE(same(controls_colour(), white)) << controls_colour();
}

TEST_F(picker_test, the_far_edges_of_the_chart_read_inside_it) {
    open_in(3);
    widget* pad = picker.main_control.get();
    ASSERT_NE(pad, nullptr);
    // The bottom right corner: the values reach the inner size, one past the last column and row.
    click_in(pad, pad->w - 1, pad->h - 1);
    EXPECT_EQ(wid_x_value(pad), 124.0);
    EXPECT_EQ(wid_y_value(pad), 0.0);
    ASSERT_FALSE(seen.empty());
    // The last grey of the chart is black; the border beyond it is white.
    EXPECT_TRUE(same(seen.back(), rgb_triple{0, 0, 0})) << seen.back();
    click_in(pad, 0, 0);
    EXPECT_TRUE(same(seen.back(), rgb_triple{255, 255, 255})) << seen.back();
}

TEST_F(picker_test, in_mode_4_a_colour_in_no_cell_hides_the_cross_hair_and_reports_unless_told_not_to) {
    open_in(4);
    widget* pad = picker.main_control.get();
    ASSERT_NE(pad, nullptr);
    // A missing palette file gives grey cells: grey is the first cell.
    const rgb_triple grey{127, 127, 127};
    picker_set_colour(&grey, 2);
    EXPECT_TRUE(pad->flags & WIDF_THUMB);
    EXPECT_EQ(wid_x_value(pad), 4.0);
    EXPECT_EQ(wid_y_value(pad), 75.0);  // 10 x 8 rows - 5
    EXPECT_TRUE(seen.empty());
    const rgb_triple other{1, 2, 3};
    picker_set_colour(&other, 3);
    EXPECT_FALSE(pad->flags & WIDF_THUMB);
    EXPECT_TRUE(seen.empty());
    picker_set_colour(&other, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(same(seen[0], other));
}

TEST_F(picker_test, a_palette_click_takes_the_cell_and_a_ctrl_click_fills_it) {
    open_in(4);
    widget* pad = picker.main_control.get();
    ASSERT_NE(pad, nullptr);
    const rgb_triple blue{0, 0, 200};
    picker_set_colour(&blue, 3);
    // Cell (2, 1): 9 x 9 pixels at (3 + 20, 3 + 10) of the picture.
    ctrl_click_at(pad->x + 3 + 20 + 6, pad->y + 3 + 10 + 2);
    EXPECT_EQ(palette.cells[size_t(1 * 12 + 2)], 0x0000C8);
    EXPECT_EQ(palette.modified, 1);
    EXPECT_EQ(pixel(host, pad->x + 3 + 20 + 1, pad->y + 3 + 10 + 7), 0x0000C8u);
    EXPECT_TRUE(pad->flags & WIDF_THUMB) << "back once the button is up";
    EXPECT_EQ(wid_x_value(pad), 24.0);  // the cell's centre
    EXPECT_TRUE(seen.empty());
    // A plain click on another cell takes its grey, then on the filled one its blue.
    click_at(pad->x + 3 + 50, pad->y + 3 + 50);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(same(seen[0], rgb_triple{127, 127, 127})) << seen[0];
    click_at(pad->x + 3 + 21, pad->y + 3 + 11);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(same(seen[1], blue)) << seen[1];
    // The far corner reads the last cell.
    click_in(pad, pad->w - 1, pad->h - 1);
    EXPECT_EQ(wid_x_value(pad), 114.0);
    palette.cells.back() = 0x010203;
    EXPECT_TRUE(same(controls_colour(), rgb_triple{1, 2, 3})) << controls_colour();
}

TEST_F(picker_test, mode_5_has_only_the_fields_and_reads_what_was_set) {
    open_in(5);
    rgb_triple got{-1, -1, -1};
    picker_get_colour(&got);
    EXPECT_EQ(got.red, -1) << "nothing to read";
    const rgb_triple c{5, 6, 7};
    EXPECT_EQ(picker_set_colour(&c, 2), 0);
    picker_get_colour(&got);
    EXPECT_TRUE(same(got, c));
    EXPECT_EQ(field(0), "2");
}

TEST_F(picker_test, a_closed_host_or_a_missing_area_builds_nothing) {
    itf_close_window(host_number);
    picker_set_window(host_number);
    picker_open();
    EXPECT_FALSE(picker.built);
    const rgb_triple c{1, 2, 3};
    EXPECT_EQ(picker_set_colour(&c, 2), 0);
    EXPECT_TRUE(seen.empty());
    picker_set_window(8);  // the status line has no item 9000
    picker_open();
    EXPECT_FALSE(picker.built);
}

TEST_F(picker_test, closing_erases_the_controls_in_the_hosts_background_and_keeps_mode_and_display) {
    open_in(1);
    picker.display = 2;
    const widget* wheel = picker.main_control.get();
    const int x = wheel->x + 50, y = wheel->y + 10;
    EXPECT_NE(pixel(host, x, y), 0xD4D0C8u);
    picker_close();
    EXPECT_FALSE(picker.built);
    EXPECT_EQ(pixel(host, x, y), 0xD4D0C8u);
    EXPECT_EQ(picker.main_control.get(), nullptr);
    EXPECT_EQ(picker_mode, 1);
    EXPECT_EQ(picker.display, 2);
    EXPECT_EQ(picker.area_known, 0);
}

TEST_F(picker_test, a_mode_outside_0_to_5_is_refused_and_the_mode_kept) {
    ASSERT_EQ(picker_set_mode(3), 1);
    EXPECT_EQ(picker_set_mode(6), 0);
    EXPECT_EQ(picker_set_mode(-1), 0);
    EXPECT_EQ(picker_mode, 3);
}

} // namespace
