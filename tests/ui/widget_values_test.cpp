// Value ranges: clamping, the thumb's pixel, the redraw and notify modes, stepping, and the thumb picture.
#include <cmath>
#include <limits>

#include "widget_fixture.h"

TEST_F(widget_test, set_values_clamps_each_present_axis_and_notifies_by_mode) {
    // -1 in want_x or want_y marks an axis the widget does not have.
    struct values_case {
        int32_t kind;
        double x, y;
        int notify;
        double want_x, want_y;
        int result;
        int actions;
    };
    // A slider 100 wide (or high) over 0..100: a value moves its pixel one for one.
    const std::vector<values_case> cases = {
        {WID_HSLIDER, 30, 70, 1, 30, -1, 1, 1},
        {WID_VSLIDER, 30, 70, 1, -1, 70, 1, 1},
        {WID_PAD, -5, 150, 1, 0, 100, 1, 1},
        {WID_PAD, 0, 0, 1, 0, 0, 0, 0},     // nothing moved
        {WID_PAD, 0, 0, 2, 0, 0, 1, 1},     // always
        {WID_PAD, 40, 40, 3, 40, 40, 0, 0}, // never
        {WID_HSLIDER, std::numeric_limits<double>::quiet_NaN(), 0, 1, 0, -1, 0, 0},
        {WID_BUTTON, 30, 30, 2, -1, -1, 0, 0},
    };
    // A fresh widget for each row, so values start at 0. That is why 0, 0 counts as nothing moved,
    // and why the rejected NaN leaves 0.
    for (const values_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.x << "," << c.y << " notify " << c.notify);
        widget* w = make(c.kind, 0, 0, 100, 100);
        // The result says whether the action was called, not whether the value changed: mode 3
        // stores 40 and 40 and returns 0.
        EXPECT_EQ(wid_set_values(w, c.x, c.y, 3, c.notify), c.result);
        EXPECT_EQ(wid_x_value(w), c.want_x);
        EXPECT_EQ(wid_y_value(w), c.want_y);
        EXPECT_EQ(count("action"), c.actions);
        // The single value is x where there is an x axis, else y, and -1 with neither.
        EXPECT_EQ(wid_value(w), c.want_x != -1 ? c.want_x : c.want_y);
        wid_destroy(&w);
        wid_events.clear();
    }
    // With action callbacks off nothing is notified, not even always.
    widget* w = make(WID_PAD, 0, 0, 100, 100);
    // The value is still stored while the switch is off; just the report is held back.
    wid_callbacks_enabled = 0;
    EXPECT_EQ(wid_set_values(w, 10, 10, 3, 2), 0);
    EXPECT_EQ(wid_x_value(w), 10.0);
    EXPECT_EQ(count("action"), 0);
}

TEST_F(widget_test, the_pixel_follows_margin_thumb_and_axis_and_an_empty_range_is_defined) {
    struct pixel_case {
        int32_t kind;
        int w, h, margin, thumb;
        double min, max, value;
        int32_t x_pixel, y_pixel;
    };
    // The usable track is the size less both margins and the thumb: 100 - 10 - 10 = 80. The pixel
    // is the margin, half the thumb and the value's share of that track. On a disc y is mirrored,
    // so 0 lands at 5 + 5 + 80 = 90. An empty or overflowing span has no share to compute and
    // gives the track's start.
    const std::vector<pixel_case> cases = {
        {WID_PAD, 100, 50, 0, 0, 0, 100, 50, 50, 25},
        {WID_PAD, 100, 50, 5, 10, 0, 100, 50, 5 + 5 + 40, 5 + 5 + 15},  // usable 80 and 30
        {WID_PAD, 100, 50, 5, 10, 0, 100, 0, 10, 10},
        {WID_DISC, 100, 100, 0, 0, 0, 100, 25, 25, 75},                 // a disc's y grows downwards
        {WID_DISC, 100, 100, 5, 10, 0, 100, 0, 10, 90},
        {WID_PAD, 100, 50, 0, 0, 7, 7, 7, 0, 0},                        // min = max
        {WID_PAD, 10, 10, 10, 0, 0, 100, 100, 10 - 10, 10 - 10},        // the track has no room
        {WID_PAD, 100, 100, 0, 0, -1e308, 1e308, 1e308, 0, 0},          // the span overflows
    };
    for (const pixel_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
        widget* w = make(c.kind, 0, 0, c.w, c.h);
        // Margin and thumb come before the ranges because they shape the track. The value is then
        // written directly, and the pixel is worked out by the explicit calls below.
        wid_set_track_margin(w, c.margin);
        w->x_range->thumb = w->y_range->thumb = c.thumb;
        wid_set_ranges(w, c.min, c.max, c.min, c.max, 3);
        w->x_range->value = w->y_range->value = c.value;
        wid_range_to_pixel(w, w->x_range);
        wid_range_to_pixel(w, w->y_range);
        EXPECT_EQ(w->x_range->pixel, c.x_pixel);
        EXPECT_EQ(w->y_range->pixel, c.y_pixel);
        // The return value tells whether the pixel moved, which callers can use to skip needless
        // work.
        EXPECT_EQ(wid_range_to_pixel(w, w->x_range), 0);  // unchanged the second time
        EXPECT_EQ(wid_track_margin(w), c.margin);
        wid_destroy(&w);
    }
}

TEST_F(widget_test, setting_a_range_swaps_a_reversed_pair_and_clamps_the_value) {
    widget* w = make(WID_HSLIDER, 0, 0, 100, 10);
    // Mode 3 keeps this silent, so the action counts below start at 0.
    wid_set_values(w, 50, 0, 3, 3);
    EXPECT_EQ(wid_set_x_range(w, 10, 0, 1), 1);
    EXPECT_EQ(w->x_range->min, 0.0);
    EXPECT_EQ(w->x_range->max, 10.0);
    // The old value 50 lies above the new maximum and is pulled to 10, the far end of the track.
    EXPECT_EQ(wid_x_value(w), 10.0);
    EXPECT_EQ(w->x_range->pixel, 100);
    EXPECT_EQ(count("action"), 1);
    // The same range again changes nothing.
    EXPECT_EQ(wid_set_x_range(w, 0, 10, 1), 0);
    EXPECT_EQ(count("action"), 1);
    // Only present axes: a horizontal slider has no y range.
    EXPECT_EQ(wid_set_y_range(w, 0, 5, 2), 0);
    // The value stays 10, now half of 0 to 20, so the thumb moves from 100 to 50. The y pair is
    // ignored.
    EXPECT_EQ(wid_set_ranges(w, 0, 20, 0, 5, 1), 1);
    EXPECT_EQ(w->x_range->max, 20.0);
    EXPECT_EQ(w->x_range->pixel, 50);
    EXPECT_EQ(count("action"), 2);
}

TEST_F(widget_test, a_range_and_value_together_count_as_changed_only_when_something_shows_it) {
    struct range_value_case {
        double min, max, value;
        int result;
        double want;
    };
    // The rows run on one widget and build on each other. 50.4 is stored but still falls on pixel
    // 50, so it does not count. 200 to 0 is swapped into the range already set, and there the
    // clamped value 200 makes the change.
    const std::vector<range_value_case> cases = {
        {0, 100, 50, 1, 50},     // value moved the thumb
        {0, 100, 50.4, 0, 50.4}, // value changed, pixel did not
        {0, 200, 50.4, 1, 50.4}, // the range changed
        {200, 0, 300, 1, 200},   // swapped, clamped
        {0, 200, 200, 0, 200},
    };
    widget* w = make(WID_VSLIDER, 0, 0, 10, 100);
    for (const range_value_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " = " << c.value);
        wid_events.clear();
        EXPECT_EQ(wid_set_y_range_value(w, c.min, c.max, c.value, 1), c.result);
        EXPECT_EQ(wid_y_value(w), c.want);
        EXPECT_EQ(count("action"), c.result);
    }
    // Even the mode that notifies without a change does nothing for a missing axis.
    EXPECT_EQ(wid_set_x_range_value(w, 0, 1, 1, 2), 0);  // no x axis
}

TEST_F(widget_test, slider_steps_clamp_and_act_only_when_the_thumb_moves) {
    widget* w = make(WID_HSLIDER, 0, 0, 100, 10);
    wid_slider_step(w, 10);
    EXPECT_EQ(wid_x_value(w), 10.0);
    EXPECT_EQ(count("action"), 1);
    wid_slider_step(w, -50);
    EXPECT_EQ(wid_x_value(w), 0.0);
    wid_slider_step(w, -1);
    // Already at the minimum, so the third step clamps back to 0 and adds no action.
    EXPECT_EQ(count("action"), 2);
    wid_slider_to_max(w);
    EXPECT_EQ(wid_x_value(w), 100.0);
    EXPECT_EQ(count("action"), 3);
    wid_slider_to_max(w);
    EXPECT_EQ(count("action"), 3);
    // Pads have ranges but are no sliders.
    widget* pad = make(WID_PAD, 0, 0, 100, 100);
    wid_slider_step(pad, 10);
    EXPECT_EQ(wid_x_value(pad), 0.0);
}

TEST_F(widget_test, step_count_erases_and_repaints_and_the_thumb_picture_sizes_the_thumb) {
    widget* w = make(WID_PAD, 0, 0, 100, 100);
    wid_set_step_count(w, 8);
    EXPECT_EQ(w->x_range->steps, 8);
    EXPECT_EQ(w->y_range->steps, 8);
    // Changing both axes costs one repaint, not two.
    EXPECT_EQ(count("draw"), 1);

    wid_set_values(w, 50, 50, 3, 3);
    // One colour for each of the picture's 6 by 4 pixels; its size becomes the thumb's size on the
    // two axes.
    const std::vector<uint32_t> thumb(6 * 4, 0x123456);
    wid_set_picture(w, thumb.data(), 6, 4, 3);
    EXPECT_EQ(w->x_range->thumb, 6);
    EXPECT_EQ(w->y_range->thumb, 4);
    EXPECT_EQ(w->flags & WIDF_THUMB, WIDF_THUMB);
    // Half the thumb plus half the track: the value 50 stays centred although the thumb has grown.
    EXPECT_EQ(w->x_range->pixel, 3 + 47);  // usable 94
    EXPECT_EQ(w->y_range->pixel, 2 + 48);  // usable 96
    wid_show_thumb(w, 0);
    EXPECT_EQ(w->flags & WIDF_THUMB, 0u);
}

TEST_F(widget_test, the_pad_cross_hair_drawn_twice_leaves_the_window_as_it_was) {
    fill_window(0x000000);
    // Covers 20 to 60 on both axes, so the value 50 puts the cross-hair's centre at 40, 40.
    widget* w = make(WID_PAD, 20, 20, 40, 40);
    wid_set_pad_cursor_colour(0xFFFFFF);
    wid_set_values(w, 50, 50, 3, 3);
    wid_show_thumb(w, 1);
    // Centre (40, 40): four arms of 4 pixels, the centre left free.
    EXPECT_EQ(at(40, 37), 0xFFFFFFu);
    EXPECT_EQ(at(40, 35), 0xFFFFFFu);
    EXPECT_EQ(at(40, 34), 0x000000u);
    EXPECT_EQ(at(40, 43), 0xFFFFFFu);
    EXPECT_EQ(at(37, 40), 0xFFFFFFu);
    EXPECT_EQ(at(43, 40), 0xFFFFFFu);
    EXPECT_EQ(at(40, 40), 0x000000u);
    // Remembers where the cross-hair stands in the window. Drawing it there a second time is what
    // takes it off before it moves.
    EXPECT_EQ(w->x_range->last_mark, 40);
    // Value 0 lies at the left and at the bottom, since a pad's y values grow upwards while window
    // rows grow downwards.
    wid_set_values(w, 0, 0, 1, 3);  // moves to (20, 60)
    EXPECT_EQ(at(40, 37), 0x000000u);
    EXPECT_EQ(at(20, 57), 0xFFFFFFu);
    // Hiding the thumb takes the cross-hair off for good.
    wid_show_thumb(w, 0);
    EXPECT_EQ(at(20, 57), 0x000000u);
    // -1 means no cross-hair is on screen. With a stale position left here, the next erase would
    // draw one instead.
    EXPECT_EQ(w->x_range->last_mark, -1);
    wid_paint(w);
    EXPECT_EQ(at(20, 57), 0x000000u);
}
