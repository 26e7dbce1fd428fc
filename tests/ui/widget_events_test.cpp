// The event poll: presses, drags, releases, clicks and double clicks of widgets, driven through the
// test-input API and the real pump; callbacks that destroy widgets during a poll.
#include <algorithm>
#include <cmath>
#include <set>

#include "widget_input_fixture.h"

namespace {

// One user action of a sequence, run by the switch in the test below. For m and c the two numbers
// are the pointer position in the window, for P the first is the number of polls and for w the
// milliseconds; p and r leave both at 0.
struct step {
    char op;  // m move, p press, r release, P polls, w wait (ms), c click
    int a = 0, b = 0;
};

// A script of steps with the callbacks it must give. Each case runs on freshly made widgets, so a
// script carries its own pointer moves, presses and polls.
struct sequence_case {
    const char* name;
    std::vector<step> steps;
    std::vector<std::string> events;  // "what widget"; draws left out
    // Matched against the word before the first space. With {"click", "double"} two clicks compare
    // as "click b", "click b", "double b", and their presses, actions and releases are dropped, so
    // the case does not depend on how many polls a click takes.
    std::set<std::string> only;       // the kinds of event compared, all when empty
};

// t a toggle, b and o buttons, l a list of two plain lines (rows 16 high from y 40).
const sequence_case sequence_cases[] = {
    {"a_toggle_acts_once_per_press_and_gets_no_release_or_click",
     {{'m', 20, 15}, {'p'}, {'P', 5}, {'r'}, {'P', 2}},
     {"press t", "action t"},
     {}},
    // The press lives ten polls: the one that finds the button tracks it twice (its button state changed,
    // so a second pass runs), eight more track it once each, the tenth sees the button up.
    {"a_button_held_acts_at_every_poll_then_gets_its_release_and_click",
     {{'m', 70, 15}, {'p'}, {'P', 9}, {'r'}, {'P', 1}},
     {"press b", "action b", "action b", "action b", "action b", "action b", "action b", "action b", "action b",
      "action b", "action b", "release b", "click b"},
     {}},
    {"a_button_released_elsewhere_gets_release_of_null_and_no_click",
     {{'m', 70, 15}, {'p'}, {'P', 1}, {'m', 150, 100}, {'r'}, {'P', 1}},
     {"press b", "action b", "action b", "release -"},
     {}},
    {"two_releases_1_pixel_and_300_ms_apart_make_a_double_click",
     {{'c', 70, 15}, {'w', 300}, {'c', 71, 15}},
     {"click b", "click b", "double b"},
     {"click", "double"}},
    {"two_releases_3_pixels_apart_make_none", {{'c', 70, 15}, {'w', 300}, {'c', 73, 15}}, {"click b", "click b"},
     {"click", "double"}},
    {"two_releases_600_ms_apart_make_none", {{'c', 70, 15}, {'w', 600}, {'c', 71, 15}}, {"click b", "click b"},
     {"click", "double"}},
    {"a_third_release_after_a_double_click_starts_again",
     {{'w', 1000}, {'c', 70, 15}, {'w', 100}, {'c', 70, 15}, {'w', 100}, {'c', 70, 15}},
     {"double b"},
     {"double"}},
    {"a_drag_leaving_a_list_moves_on_to_the_widget_under_the_pointer",
     {{'m', 20, 45}, {'p'}, {'P', 1}, {'m', 130, 15}, {'P', 1}, {'r'}, {'P', 1}},
     {"press l", "action l", "action l", "release -", "press o", "action o", "release o", "click o"},
     {}},
    {"a_press_on_nothing_reaches_no_widget", {{'m', 150, 120}, {'p'}, {'P', 3}, {'r'}, {'P', 2}}, {}, {}},
};

// Googletest finds this by argument-dependent lookup and prints the name in a failure; without it
// the parameter would be shown as raw bytes.
void PrintTo(const sequence_case& c, std::ostream* os) { *os << c.name; }

// The bool of the parameter makes the test call use_installer() before it creates any widget, so
// each script runs in both setups and must give the same events.
class event_sequences : public widget_input_test,
                        public testing::WithParamInterface<std::tuple<sequence_case, bool>> {};

} // namespace

TEST_P(event_sequences, give_the_callbacks_in_order) {
    const auto& [c, installer] = GetParam();
    if (installer) use_installer();
    widget* t = make(WID_TOGGLE, 10, 10, 40, 20);
    widget* b = make(WID_BUTTON, 60, 10, 40, 20);
    widget* o = make(WID_BUTTON, 120, 10, 40, 20);
    widget* l = make(WID_TEXT, 10, 40, 60, 40);
    wid_add_text(l, "first", 0, 0, 60, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    wid_add_text(l, "second", 0, 16, 60, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    // The lines were added after make() had cleared the recorder, so it is cleared again and what
    // follows comes from the steps alone.
    wid_events.clear();
    for (const step& s : c.steps) {
        switch (s.op) {
        case 'm': move(s.a, s.b); break;
        case 'p': press(); break;
        case 'r': release(); break;
        case 'P': polls(s.a); break;
        case 'w': test_advance_ms(uint32_t(s.a)); break;
        case 'c': click(s.a, s.b); break;
        // FAIL returns from the test body, so a mistyped letter in a script stops the case instead
        // of being passed over.
        default: FAIL() << "no step " << s.op;
        }
    }
    std::vector<std::string> got;
    // named() gives "release -" for a callback that got no widget; cutting at the space leaves
    // "release", so the filter works for those entries too.
    for (const std::string& e : named({{t, "t"}, {b, "b"}, {o, "o"}, {l, "l"}}))
        if (c.only.empty() || c.only.count(e.substr(0, e.find(' ')))) got.push_back(e);
    EXPECT_EQ(got, c.events);
    // Holds for the whole table because each script ends with the button released and polled, even
    // when the press hit no widget.
    EXPECT_EQ(wid_button_held, 0);
}

// Nine scripts times the two values of the bool make 18 tests.
INSTANTIATE_TEST_SUITE_P(cases, event_sequences, testing::Combine(testing::ValuesIn(sequence_cases), testing::Bool()),
                         [](const testing::TestParamInfo<event_sequences::ParamType>& info) {
                             // Test names may hold letters, digits and underscores and must differ
                             // within a suite. That is why the case names are written as
                             // identifiers, and why the suffix is needed to tell the two runs of
                             // one script apart.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_installer" : "_renderer");
                         });

TEST_F(widget_input_test, callbacks_get_the_pointer_of_the_poll_and_the_line_under_it) {
    widget* l = make(WID_TEXT, 10, 40, 60, 40);
    wid_add_text(l, "first", 0, 0, 60, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    wid_add_text(l, "second", 0, 16, 60, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    wid_events.clear();
    // The list starts at y 40, so y 60 is 20 pixels into it, inside the second line, which covers
    // 16 to 32: index 1.
    click(20, 60);
    // The press is reported with line -1, while the actions and the click carry the line. The
    // action comes twice because the poll that finds the press makes a second pass.
    const std::vector<wid_event> want = {{"press", l, 20, 60, -1}, {"action", l, 20, 60, 1},
                                         {"action", l, 20, 60, 1}, {"click", l, 20, 60, 1}};
    std::vector<wid_event> got;
    // Draw events are noted with position 0, 0 and would break the comparison of whole records.
    for (const wid_event& e : wid_events)
        if (e.what != "draw") got.push_back(e);
    EXPECT_EQ(got, want);
    EXPECT_EQ(wid_list_selected_index(l), 1);
}

namespace {

// One place to press on the slider, with or without the stepped flag, and whether the values of
// the drag must fall on the steps.
struct slider_case {
    const char* name;
    bool stepped_flag;
    int press_x;  // the track lies from x 10 to 30
    bool takes_steps;
};

// The cases sit on both sides of the border: x 29 and 30 take steps and x 28 does not, and x 29
// without the flag shows that the place alone is not enough.
const slider_case slider_cases[] = {
    {"pressed_within_its_last_2_pixels_it_takes_only_the_9_step_values", true, 29, true},
    {"pressed_on_its_last_pixel", true, 30, true},
    {"pressed_elsewhere_it_moves_freely", true, 28, false},
    {"without_stepped_drags_it_moves_freely", false, 29, false},
};

void PrintTo(const slider_case& c, std::ostream* os) { *os << c.name; }

class stepped_slider : public widget_input_test, public testing::WithParamInterface<slider_case> {};

} // namespace

TEST_P(stepped_slider, drag) {
    const slider_case& c = GetParam();
    widget* s = make(WID_VSLIDER, 10, 10, 20, 100);
    // A range of 0 to 80 cut in 8 steps gives values 10 apart, nine of them with both ends.
    wid_set_y_range(s, 0, 80, 3);
    wid_set_step_count(s, 8);
    wid_set_stepped_drag(s, c.stepped_flag ? 1 : 0);
    // The drag below keeps this x, so the pointer stays in the same column from the press to the
    // release.
    move(c.press_x, 108);
    press();
    polls(1);
    std::set<double> seen;
    // From 108 up to 12 in strides of 3 are 33 positions over a widget 100 high. One step is about
    // 12 pixels, so a stride cannot jump over a step, and a free drag has room for far more than
    // nine values.
    for (int y = 108; y >= 12; y -= 3) {
        move(c.press_x, y);
        polls(1);
        seen.insert(wid_y_value(s));
    }
    release();
    polls(1);
    const std::set<double> steps = {0, 10, 20, 30, 40, 50, 60, 70, 80};
    // The sets are compared exactly: a missing step fails as much as a value between two steps.
    if (c.takes_steps) {
        EXPECT_EQ(seen, steps);
    } else {
        // More than nine values could not all be steps; the second check names that directly, by
        // finding at least one value off the steps.
        EXPECT_GT(seen.size(), steps.size());
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](double v) { return !steps.count(v); }));
    }
    // Holds for both kinds of drag, also near the ends of the track.
    for (double v : seen) EXPECT_TRUE(v >= 0 && v <= 80) << v;
}

INSTANTIATE_TEST_SUITE_P(cases, stepped_slider, testing::ValuesIn(slider_cases),
                         [](const testing::TestParamInfo<slider_case>& info) { return info.param.name; });

TEST_F(widget_input_test, a_disc_dragged_outside_takes_the_point_on_its_circle_of_r_times_1_005) {
    widget* d = make(WID_DISC, 20, 20, 100, 100);
    wid_set_ranges(d, 0, 100, 0, 100, 3);
    // The centre and radius of the disc made above: 20 + 100 / 2 = 70 both ways, and half its
    // width.
    const int r = 50, cx = 70, cy = 70;
    move(cx, cy);
    press();
    polls(1);
    struct point {
        int x, y;
    };
    // Each point is farther than 50 from the centre, the nearest being 90, 5 at about 68, and they
    // lie to different sides so that both signs of dx and dy occur.
    for (const point p : {point{150, 70}, point{130, 130}, point{0, 100}, point{90, 5}, point{5, 5}}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        move(p.x, p.y);
        polls(1);
        // Offsets from the centre in screen directions. The y pixel counts up from the bottom
        // edge, so it is turned round: pixel 0 gives dy 50, the lowest point.
        const int dx = d->x_range->pixel - r, dy = d->h - r - d->y_range->pixel;
        const double radius = std::hypot(dx, dy);
        EXPECT_LE(radius, r * 1.005 + 1e-9);
        // The limit is 50 x 1.005 = 50.25. The stored point has whole pixels and may fall a little
        // short of it, so 1.5 pixels are allowed inwards and none outwards.
        EXPECT_GT(radius, r * 1.005 - 1.5);
        // Outward from the centre: the same direction as the pointer.
        EXPECT_GE(double(dx) * (p.x - cx) + double(dy) * (p.y - cy), 0.0);
        // Maps -r..r to 0..100: dx 0 gives 50 and dx 50 gives 100. The clamp keeps a point beyond
        // r within the range.
        EXPECT_DOUBLE_EQ(wid_x_value(d), std::clamp(100.0 * (double(dx) / r + 1) / 2, 0.0, 100.0));
        EXPECT_DOUBLE_EQ(wid_y_value(d), std::clamp(100.0 * (double(dy) / r + 1) / 2, 0.0, 100.0));
    }
    // Inside the circle the point is the pointer's; the y value grows downwards.
    move(80, 60);
    polls(1);
    // The pointer is 10 right of the centre and 10 above it: 100 x (10 / 50 + 1) / 2 = 60 and 100
    // x (-10 / 50 + 1) / 2 = 40.
    EXPECT_DOUBLE_EQ(wid_x_value(d), 60.0);
    EXPECT_DOUBLE_EQ(wid_y_value(d), 40.0);
    release();
    polls(1);
}

TEST_F(widget_input_test, tracks_without_room_give_defined_values) {
    // Geometry written straight into the ranges of a widget of 100 x 100. The flag moves tells
    // whether the drag must give actions and a y value above 0.
    struct room_case {
        const char* name;
        int32_t kind;
        int thumb, margin, steps;
        bool moves;
    };
    const room_case cases[] = {
        {"a slider whose thumb fills its track", WID_VSLIDER, 100, 0, 8, false},
        {"a slider whose margins pass each other", WID_VSLIDER, 0, 60, 8, false},
        {"a stepped slider of 0 steps moves freely", WID_VSLIDER, 0, 0, 0, true},
        {"a disc whose thumb leaves no radius", WID_DISC, 50, 0, -1, false},
        {"a disc whose margin passes its centre", WID_DISC, 0, 60, -1, false},
    };
    for (const room_case& c : cases) {
        SCOPED_TRACE(c.name);
        widget* w = make(c.kind, 20, 20, 100, 100);
        wid_set_ranges(w, 0, 100, 0, 100, 3);
        wid_set_stepped_drag(w, 1);
        // A widget need not have both ranges, so a null one is passed over.
        for (value_range* r : {w->x_range, w->y_range}) {
            if (!r) continue;
            r->thumb = c.thumb;
            r->margin = c.margin;
            r->steps = c.steps;
        }
        wid_events.clear();
        move(118, 110);
        press();
        // The drag goes up from inside the widget to y 10, which is above its top edge at 20.
        for (const int y : {100, 60, 21, 10}) {
            move(118, y);
            polls(1);
            // A value of -1 is accepted beside the range. A NaN from a division by zero would
            // fail, since all three comparisons are false for it.
            for (const double v : {wid_x_value(w), wid_y_value(w)}) EXPECT_TRUE(v == -1 || (v >= 0 && v <= 100)) << v;
        }
        release();
        polls(1);
        EXPECT_EQ(count("action") > 0, c.moves);
        EXPECT_EQ(wid_y_value(w) > 0, c.moves);
        // The next case makes its widget at the same place, so this one must be gone before the
        // pointer comes back.
        wid_destroy(&w);
    }
}

namespace {

// The widgets a destroying callback works on: kept where the callbacks, which cannot capture, find them.
struct doomed_state {
    // Set by the test before the callback can run, since the new button is created in this window.
    window_rec* window = nullptr;
    widget* victim = nullptr;
    widget* successor = nullptr;
};
// Nothing resets this between tests, so each test fills in the window and the victim itself.
doomed_state doomed;

// Destroys the victim and makes another button in its place, which the pool gives the same record.
void destroy_victim(widget*, int, int, int) {
    // The place and size are copied out first, because the record may not be read after
    // wid_destroy.
    const widget* record = doomed.victim;
    const int32_t x = record->x, y = record->y, w = record->w, h = record->h;
    wid_destroy(&doomed.victim);
    // A marker in the event list. Victim and successor share one address, so their events can be
    // told apart only by lying before or after it.
    wid_events.push_back({"destroyed", nullptr, 0, 0, -1});
    doomed.successor = wid_create(WID_BUTTON, doomed.window, x, y, w, h);
    // The draw callback stays null, so showing the new button leaves no event behind the marker.
    doomed.successor->callbacks = {note_action, note_text, note_double, note_click, note_press, note_release,
                                   nullptr, nullptr};
    wid_enable(doomed.successor, 1);
    wid_show(doomed.successor, 1);
}

// What reached the successor after the victim was destroyed.
std::vector<std::string> successor_events() {
    std::vector<std::string> out;
    bool after = false;
    for (const wid_event& e : wid_events) {
        if (after && e.w == doomed.successor) out.push_back(e.what);
        // Set after the check, so an event counts from the one following the marker.
        after = after || e.what == "destroyed";
    }
    return out;
}

} // namespace

TEST_F(widget_input_test, a_release_callback_that_destroys_its_own_widget_ends_the_poll_for_it) {
    doomed.window = win;
    doomed.victim = make(WID_BUTTON, 60, 10, 40, 20);
    // The address is kept for comparison alone, as the widget behind it is destroyed during the
    // test.
    widget* const record = doomed.victim;
    click(70, 15);  // the first release of a double click
    // Replaced after the first click, so the destruction happens in the release of the second one.
    // The release callback runs before click and double click, so both would still be due to the
    // widget.
    doomed.victim->callbacks.release = destroy_victim;
    wid_events.clear();
    click(70, 15);
    // Without the shared record the checks below would prove nothing: a poll that went on with the
    // old pointer could not reach the new button.
    ASSERT_EQ(doomed.successor, record) << "the new button should take the destroyed one's record";
    EXPECT_EQ(successor_events(), std::vector<std::string>{});
    EXPECT_EQ(wid_current, nullptr);
    // The new button is a widget of its own: the next click reaches it.
    click(70, 15);
    // The recorder was cleared before the second click, which must not give a click event, so the
    // one counted is from the third.
    EXPECT_EQ(count("click"), 1);
}

TEST_F(widget_input_test, a_release_callback_that_destroys_the_widget_under_the_pointer_ends_the_poll_for_it) {
    doomed.window = win;
    widget* a = make(WID_BUTTON, 10, 10, 40, 20);
    doomed.victim = make(WID_BUTTON, 60, 10, 40, 20);
    widget* const record = doomed.victim;
    // Gives the victim a first release, so that the release over it further down would complete a
    // double click.
    click(70, 15);
    // The button pressed is not the one destroyed here. A release outside its widget passes null
    // to the callback, which does no harm because destroy_victim ignores its arguments.
    a->callbacks.release = destroy_victim;
    wid_events.clear();
    move(20, 15);
    press();
    polls(1);
    move(70, 15);  // released over the other button, within the double-click distance and time
    release();
    polls(1);
    ASSERT_EQ(doomed.successor, record);
    EXPECT_EQ(successor_events(), std::vector<std::string>{});
    // The one press is that of the first button; the drag onto the new one must not press it.
    EXPECT_EQ(count("press"), 1);
    EXPECT_EQ(wid_is_pressed(a), 0);
}

namespace {

// The widget is null and the line -1 when the pointer is over nothing.
void note_hover(widget* w, int x, int y, int line) { wid_events.push_back({"hover", w, x, y, line}); }

} // namespace

TEST_F(widget_input_test, the_hover_callback_gets_the_widget_and_line_under_the_pointer_while_the_button_is_up) {
    widget* l = make(WID_TEXT, 10, 40, 60, 40);
    wid_add_text(l, "first", 0, 0, 60, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    wid_add_text(l, "second", 0, 16, 60, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    wid_set_hover_callback(note_hover);
    move(20, 60);
    polls(1);
    move(150, 120);
    polls(1);
    // The whole list is compared, so one poll gives exactly one hover call and no draw. As 60 - 40
    // = 20 lies in the second line, the first call gets index 1.
    EXPECT_EQ(wid_events, (std::vector<wid_event>{{"hover", l, 20, 60, 1}, {"hover", nullptr, 150, 120, -1}}));
    // Installed during a press, it runs at the first poll after the release.
    wid_set_hover_callback(nullptr);
    wid_events.clear();
    move(20, 45);
    press();
    polls(1);
    // The button is already down at this point, so the two polls that follow must stay silent.
    wid_set_hover_callback(note_hover);
    polls(2);
    EXPECT_EQ(count("hover"), 0);
    release();
    polls(1);
    EXPECT_EQ(wid_events.back(), (wid_event{"hover", l, 20, 45, 0}));
    EXPECT_EQ(count("hover"), 2);  // the poll that sees the release makes a second pass
}

TEST_F(widget_input_test, with_capture_a_drag_leaving_a_list_only_takes_its_highlight) {
    widget* l = make(WID_TEXT, 10, 40, 60, 40);
    widget* o = make(WID_BUTTON, 120, 10, 40, 20);
    wid_add_text(l, "first", 0, 0, 60, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF, 0, 0x808080, 0);
    move(20, 45);
    press();
    polls(1);
    // The highlight must be there first, or finding it gone after the drag would say nothing.
    ASSERT_TRUE(wid_line(l, 0)->line_flags & LINE_HIGHLIGHTED);
    // Set once the list is pressed, so it holds for the drag alone.
    wid_capture = 1;
    wid_events.clear();
    move(130, 15);
    polls(1);
    EXPECT_FALSE(wid_line(l, 0)->line_flags & LINE_HIGHLIGHTED);
    // Without capture the same drag gives the list a release and the button a press; here neither
    // gets a callback, and the list stays the current widget.
    EXPECT_EQ(named({{l, "l"}, {o, "o"}}), std::vector<std::string>{});
    EXPECT_EQ(wid_current, l);
    release();
    polls(1);
    // The release ends the capture by itself, so a program sets it anew for each drag.
    EXPECT_EQ(wid_capture, 0);
}
