// Enabling, showing, the look flags and hit testing.
#include "widget_fixture.h"

TEST_F(widget_test, enable_and_show_change_state_and_repaint_only_on_a_change) {
    // 3 and 0 are included as bare numbers: enabling and showing follow the same rules for them as
    // for the named kinds.
    const std::vector<int32_t> kinds = {WID_TOGGLE, 3, WID_BUTTON, WID_VSLIDER, WID_HSLIDER, WID_PAD,
                                        WID_DISC,   WID_TEXT, WID_LABEL, 0};
    for (int32_t kind : kinds) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // The last argument leaves the widget hidden, so the first enable has nothing to repaint.
        widget* w = make(kind, 10, 10, 40, 20, false);
        wid_enable(w, 1);
        EXPECT_EQ(wid_is_enabled(w), 1);
        EXPECT_EQ(count("draw"), 0);  // hidden: nothing drawn
        wid_show(w, 1);
        EXPECT_EQ(wid_is_visible(w), 1);
        // The draw count runs on through the whole body: 1 after the first show, still 1 after
        // repeating both calls, 2 after disabling, and still 2 after hiding, which does not run
        // the widget's drawing.
        EXPECT_EQ(count("draw"), 1);
        wid_show(w, 1);
        wid_enable(w, 1);
        EXPECT_EQ(count("draw"), 1);
        wid_enable(w, 0);
        EXPECT_EQ(wid_is_enabled(w), 0);
        EXPECT_EQ(count("draw"), 2);  // a disabled widget shows its disabled look
        wid_enable(w, 0);
        EXPECT_EQ(count("draw"), 2);
        wid_show(w, 0);
        EXPECT_EQ(wid_is_visible(w), 0);
        wid_show(w, 0);
        EXPECT_EQ(count("draw"), 2);
        EXPECT_EQ(count("release"), 0);
        wid_destroy(&w);
        // The counts above are totals, so the next kind has to start from an empty list.
        wid_events.clear();
    }
}

TEST_F(widget_test, disabling_a_pressed_widget_releases_it_with_a_null_widget) {
    struct disable_case {
        int32_t kind;
        std::vector<std::string> events;
    };
    // With press feedback the release repaints; without it, the repaint follows the release.
    const std::vector<disable_case> cases = {
        {WID_BUTTON, {"draw", "release"}},
        {WID_HSLIDER, {"release", "draw"}},
    };
    for (const disable_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        widget* w = make(c.kind);
        wid_press(w);
        ASSERT_EQ(wid_current, w);
        wid_events.clear();
        wid_pointer = {15, 15};
        wid_enable(w, 0);
        EXPECT_EQ(whats(), c.events);
        for (const wid_event& e : wid_events) {
            if (e.what == "release") {
                // Disabling ends the press without naming the widget, in the same form as a
                // release with the pointer away from it.
                EXPECT_EQ(e.w, nullptr);
            }
        }
        EXPECT_EQ(wid_is_pressed(w), 0);
        EXPECT_EQ(wid_current, nullptr);
        wid_destroy(&w);
        wid_events.clear();
    }
}

TEST_F(widget_test, a_release_callback_that_destroys_the_disabled_widget_ends_the_disabling) {
    // A horizontal slider is used because its repaint comes after the release callback. That is
    // the order in which the callback can free the record before the drawing would touch it.
    widget* w = make(WID_HSLIDER);
    static widget* victim;
    victim = w;
    // The callback gets a null widget when the release comes from disabling, so it has to find the
    // widget through the static. Destroying through that pointer also sets it to null.
    w->callbacks.release = [](widget*, int, int, int) { wid_destroy(&victim); };
    wid_press(w);
    wid_events.clear();
    wid_enable(w, 0);
    EXPECT_EQ(victim, nullptr);
    EXPECT_TRUE(wid_events.empty());  // no repaint of the freed record
    EXPECT_EQ(wid_pool.live, 0);
}

TEST_F(widget_test, hiding_erases_the_rectangle_and_look_flags_repaint_only_when_they_change) {
    fill_window(0x000000);
    widget* w = make(WID_BUTTON, 20, 20, 10, 10);
    wid_set_fill_colour(w, 0x00FF00);
    wid_paint(w);
    // Black background, green fill and blue erase colour differ, so a single pixel tells which
    // step wrote it last.
    wid_set_erase_colour(0x0000FF);
    wid_events.clear();

    wid_set_latching(w, 1);
    EXPECT_EQ(w->flags & WIDF_LATCHING, WIDF_LATCHING);
    wid_set_latching(w, 1);
    wid_set_transparent_text(w, 1);
    wid_set_press_feedback(w, 1);  // set at creation for buttons
    // The first latching call and the transparent text call each repaint once. The repeated
    // latching call and the feedback call change nothing, so the total is 2.
    EXPECT_EQ(count("draw"), 2);
    EXPECT_EQ(at(25, 25), 0x00FF00u);  // erased, then painted again

    wid_set_press_feedback(w, 0);
    EXPECT_EQ(w->flags & WIDF_FEEDBACK, 0u);
    wid_show(w, 0);
    EXPECT_EQ(at(25, 25), 0x0000FFu);
    // The widget starts at 20 and is 10 wide, so erasing covers 20 to 29 and leaves 30 alone. Hit
    // testing is different and counts the far edge as inside.
    EXPECT_EQ(at(30, 30), 0x000000u);  // a w x h rectangle
    // Hidden: a changed flag neither erases nor draws.
    fill_window(0x000000);
    wid_events.clear();
    wid_set_transparent_text(w, 0);
    EXPECT_EQ(at(25, 25), 0x000000u);
    EXPECT_TRUE(wid_events.empty());

    // A button has no value range, so the call is dropped without setting the flag. The slider
    // below takes the flag, and that causes no repaint.
    wid_set_stepped_drag(w, 1);
    EXPECT_EQ(w->flags & WIDF_STEPPED, 0u);  // only widgets with value ranges
    widget* s = make(WID_VSLIDER);
    wid_set_stepped_drag(s, 1);
    EXPECT_EQ(s->flags & WIDF_STEPPED, WIDF_STEPPED);
    EXPECT_TRUE(wid_events.empty());
}

TEST_F(widget_test, hit_testing_counts_both_far_edges_and_only_enabled_widgets_of_the_active_window) {
    struct hit_case {
        int x, y;
        int hit;
    };
    // For a widget at 10, 20 of size 30 by 40 the far edges are 10 + 30 = 40 and 20 + 40 = 60.
    // Both still hit, while 41 and 61 miss, so the area is 31 by 41 points.
    const std::vector<hit_case> cases = {
        {10, 20, 1}, {40, 60, 1}, {40, 20, 1}, {10, 60, 1}, {25, 40, 1},
        {9, 20, 0},  {41, 60, 0}, {40, 61, 0}, {10, 19, 0}, {-5, -5, 0},
    };
    const std::vector<int32_t> kinds = {WID_TOGGLE, 3,        WID_BUTTON, WID_VSLIDER, WID_HSLIDER,
                                        WID_PAD,    WID_DISC, WID_TEXT,   WID_LABEL,   0};
    for (int32_t kind : kinds) {
        widget* k = make(kind, 10, 20, 30, 40);
        for (const hit_case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << c.x << "," << c.y);
            EXPECT_EQ(wid_hit(k, c.x, c.y), c.hit);
            // With a single widget around, the search has to agree with the direct hit test at
            // each point.
            EXPECT_EQ(wid_find_at(c.x, c.y), c.hit ? k : nullptr);
        }
        wid_destroy(&k);
    }
    widget* w = make(WID_BUTTON, 10, 20, 30, 40);
    wid_show(w, 0);
    EXPECT_EQ(wid_find_at(25, 40), w);  // hidden widgets still count
    wid_enable(w, 0);
    EXPECT_EQ(wid_hit(w, 25, 40), 0);
    EXPECT_EQ(wid_find_at(25, 40), nullptr);
    wid_enable(w, 1);

    // Another window active: the widget no longer counts.
    window_rec* other = open(50, 50, 0, 220, 60);
    // Only the active window changes; the widget stays enabled, so the two misses below come from
    // the window.
    win_activate(other);
    EXPECT_EQ(wid_hit(w, 25, 40), 0);
    EXPECT_EQ(wid_find_at(25, 40), nullptr);
    // A widget without a window is hit wherever, but only ever found as the current widget.
    widget* loose = wid_create(WID_BUTTON, nullptr, 0, 0, 100, 100);
    // Enabling is still required without a window. Its rectangle takes no part in the hit test.
    wid_enable(loose, 1);
    EXPECT_EQ(wid_hit(loose, 25, 40), 1);
    EXPECT_EQ(wid_find_at(25, 40), nullptr);
    // The search tries the current widget before the others, which is the one way a windowless
    // widget can be returned.
    wid_set_current(loose);
    EXPECT_EQ(wid_find_at(25, 40), loose);
    // No window active: nothing is found.
    win_destroy(other);
    // The loose widget is still current here, so a missing active window ends the search before
    // the current widget is considered.
    draw_port.active = nullptr;
    EXPECT_EQ(wid_find_at(25, 40), nullptr);
}

TEST_F(widget_test, of_overlapping_widgets_the_newest_is_found_unless_the_other_is_current) {
    // The first widget reaches from 10 to 50 and the second from 30 to 70. So 35, 35 lies in both,
    // 15, 15 only in the older and 60, 60 only in the newer.
    widget* old = make(WID_BUTTON, 10, 10, 40, 40);
    widget* newer = make(WID_LABEL, 30, 30, 40, 40);
    EXPECT_EQ(wid_find_at(35, 35), newer);
    EXPECT_EQ(wid_find_at(15, 15), old);
    wid_set_current(old);
    EXPECT_EQ(wid_find_at(35, 35), old);
    EXPECT_EQ(wid_find_at(60, 60), newer);  // the current widget is not under the point
    wid_enable(newer, 0);
    // With no current widget, the older one can only be found by passing over the disabled newer
    // one, not by being preferred.
    wid_set_current(nullptr);
    EXPECT_EQ(wid_find_at(35, 35), old);
}
