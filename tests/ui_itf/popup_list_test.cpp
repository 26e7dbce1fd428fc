// The pop-up list driven through the test-input API: what a release gives, how many rows show and which
// are on top, where it opens near the edges, separators and pictures, and scrolling from its edge zones.
#include <algorithm>
#include <vector>

#include "popup_fixture.h"
#include "render/render_display.h"
#include "ui/platform/draw_port.h"

namespace {

// The centre of row r of the list, in the pop-up's client coordinates.
constexpr int row_x = 20;
// Rows are 16 pixels high, so row 2 has its centre at 40. r counts from the top row on show, not
// from entry 0: with entry 13 on top, row_y(2) points at entry 15. Lists with pictures have other
// row heights and need their own sums.
int row_y(int r) { return r * 16 + 8; }

// A free slot of window_table has kind -1. With the host open and no pop-up, the count is 1.
int windows_in_use() {
    return int(std::count_if(window_table.begin(), window_table.end(), [](const window_rec& w) { return w.kind != -1; }));
}

// An empty rows_passed means that the pointer does not enter the list before the release.
struct release_case {
    const char* name;
    std::vector<int> rows_passed;  // rows the pointer goes over, in order
    bool release_outside;
    int expected;
};

class popup_release : public popup_test, public testing::WithParamInterface<release_case> {};

// Runs two pop-ups in a row, so a choice left over from the first would show in the second. The
// "outside" cases would then give 4 instead of -1.
TEST_P(popup_release, gives_the_last_enabled_entry_passed_or_nothing) {
    const release_case& c = GetParam();
    // Entry 2 is a separator.
    const char* list[] = {"red", "green", "NULL", "blue", "black"};
    // An earlier pop-up chose entry 4: nothing of it may carry over.
    ASSERT_EQ(choose_at(100, 100, 5, list, 0, {move_to(row_x, row_y(4))}), 4);
    // The order of the steps matters: the rows first, then the move to 30 pixels above the list,
    // then the release. The last position before the release decides whether the choice counts.
    std::vector<popup_step> steps;
    for (int r : c.rows_passed) steps.push_back(move_to(row_x, row_y(r)));
    if (c.release_outside) steps.push_back(move_to(row_x, -30));
    steps.push_back(release_button());
    // A disabled row leaves the earlier choice standing, while leaving the list drops it. Rows {1,
    // 2} give 1, but row 3 followed by a move outside gives -1.
    EXPECT_EQ(choose_at(100, 100, 5, list, 0, steps), c.expected);
    EXPECT_EQ(popup.list, nullptr);
    EXPECT_EQ(windows_in_use(), 1);  // the host alone: the pop-up's window is gone
}

INSTANTIATE_TEST_SUITE_P(
    releases, popup_release,
    testing::Values(release_case{"over_an_entry", {3}, false, 3}, release_case{"after_moving_on", {0, 1, 3}, false, 3},
                    release_case{"over_the_separator_after_an_entry", {1, 2}, false, 1},
                    release_case{"over_the_separator_first", {2}, false, -1},
                    release_case{"outside_after_an_entry", {3}, true, -1},
                    release_case{"outside_at_once", {}, true, -1}),
    [](const testing::TestParamInfo<release_case>& i) { return std::string(i.param.name); });

TEST_F(popup_test, forty_rows_of_16_on_a_main_window_500_high_show_27_with_the_current_near_the_middle) {
    int visible = 0, top = -1, height = 0, count = 0;
    // The values are read inside a look step, while the pop-up is open. After choose_at has
    // returned, popup.list is null and the window is gone.
    const int chosen = choose_at(100, 40, 40, entries(40), 30,
                                 {look([&](window_rec* w) {
                                      visible = popup.visible;
                                      top = wid_list_top_index(popup.list);
                                      height = w->height;
                                      wid_list_counts(popup.list, &count, nullptr);
                                  }),
                                  move_to(row_x, row_y(2))});
    EXPECT_EQ(win_main_bottom(), frame_h);
    EXPECT_EQ(visible, 27);
    EXPECT_EQ(height, 27 * 16);
    EXPECT_EQ(count, 40);
    EXPECT_EQ(top, 13);  // 30 - 27 / 2 = 17, no further than 40 - 27
    // The pointer is on row 2 of a list whose top row is entry 13, and 13 + 2 = 15.
    EXPECT_EQ(chosen, 15);
}

TEST_F(popup_test, the_current_entry_is_marked_and_the_others_indented) {
    const char* list[] = {"one", "two"};
    std::string first, second;
    // Entry 1 is the current one, so it has the " x " prefix and entry 0 has four blanks in its
    // place.
    choose_at(100, 100, 2, list, 1, {look([&](window_rec*) {
                  first = wid_line_text(popup.list, 0);
                  second = wid_line_text(popup.list, 1);
              })});
    EXPECT_EQ(first, "    one");
    EXPECT_EQ(second, " x two");
}

struct placement_case {
    const char* name;
    int px, py;  // the press, main client coordinates
    int count;
    bool left, up;  // turned away from the right or bottom edge
};

class popup_placement : public popup_test, public testing::WithParamInterface<placement_case> {};

// Works out the expected corner from the press. Normally the pop-up starts 2 pixels right of and
// below it. Turned away from an edge, it moves back by its own size plus 10, so that it ends 8
// pixels before the press. Both coordinates are then held at 30 or more.
TEST_P(popup_placement, opens_beside_the_pointer_turned_away_from_the_edges_never_into_the_corner) {
    const placement_case& c = GetParam();
    int x = -1, y = -1, width = 0, height = 0;
    choose_at(c.px, c.py, c.count, entries(c.count), 0, {look([&](window_rec* w) {
                  win_get_position(w, &x, &y);
                  width = w->width;
                  height = w->height;
              })});
    // The width allows for the mark on the longest entry even if another one is current. Here
    // entry 0 is current, yet five entries are measured with " x entry 4".
    const std::string longest = " x entry " + std::to_string(c.count - 1);
    EXPECT_EQ(width, win_text_width(longest.c_str(), win_font_metrics(1, 12)) + 3);
    EXPECT_EQ(height, 16 * std::min(c.count, 27));
    EXPECT_EQ(x, std::max(30, c.px + 2 - (c.left ? width + 10 : 0)));
    // For a press at y 300 with 40 entries the height is 27 * 16 = 432, so 302 - 442 = -140 is
    // raised to 30. A press at 3 gives 5, which is raised to 30 as well.
    EXPECT_EQ(y, std::max(30, c.py + 2 - (c.up ? height + 10 : 0)));
    EXPECT_GE(x, 30);
    EXPECT_GE(y, 30);
    EXPECT_LE(x + width, frame_w);
    // y counts from the top of the main window's client area and frame_h from the top of the
    // frame, so the client offset is added before they are compared.
    EXPECT_LE(y + height + win_main_client_y(), frame_h);
}

INSTANTIATE_TEST_SUITE_P(
    placements, popup_placement,
    testing::Values(placement_case{"below_right", 100, 100, 5, false, false},
                    placement_case{"left_near_the_right_edge", 600, 100, 5, true, false},
                    placement_case{"above_near_the_bottom", 100, 400, 5, false, true},
                    placement_case{"left_and_above_in_the_corner", 620, 460, 5, true, true},
                    placement_case{"never_into_the_top_left_corner", 3, 3, 5, false, false},
                    placement_case{"turned_up_past_the_top", 100, 300, 40, false, true}),
    [](const testing::TestParamInfo<placement_case>& i) { return std::string(i.param.name); });

// An empty string and "nil" both make a separator, as "NULL" does in the release test.
TEST_F(popup_test, separators_are_disabled_lines_crossed_by_a_grey_rule) {
    const char* list[] = {"red", "", "green", "nil"};
    std::vector<uint32_t> across, beside;
    bool disabled = false;
    choose_at(100, 100, 4, list, 0, {look([&](window_rec* w) {
                  disabled = !(wid_line(popup.list, 1)->line_flags & LINE_ENABLED) &&
                             !(wid_line(popup.list, 3)->line_flags & LINE_ENABLED) &&
                             (wid_line(popup.list, 2)->line_flags & LINE_ENABLED);
                  // Row 1 covers y 16 to 31, so its rule lies at 24. The three x values show that
                  // it runs from the left edge to the right one. The pixels at 23 and 25 must be
                  // background, which makes the rule one pixel thick.
                  for (int x : {0, 30, w->width - 2}) across.push_back(pixel(w, x, 16 + 8));
                  beside.push_back(pixel(w, 30, 16 + 7));
                  beside.push_back(pixel(w, 30, 16 + 9));
                  across.push_back(pixel(w, 30, 48 + 8));
              })});
    EXPECT_TRUE(disabled);
    for (uint32_t p : across) EXPECT_EQ(p, 0x505050u);
    for (uint32_t p : beside) EXPECT_EQ(p, 0xFFFFFFu);  // the disabled rows' background
}

// One picture 20 pixels high raises the height of every row from 16 to 20, also of the rows
// without a picture, and its 10 pixels of width are added on the right.
TEST_F(popup_test, pictures_stand_beside_their_entries_and_set_the_row_height) {
    solid_picture("swatch.tga", 10, 20, 0x3080C0);
    simage* swatch = imgreg_add("swatch", "swatch.tga", -1, -1, 1);
    ASSERT_NE(swatch, nullptr);
    const char* list[] = {"red", "green", "blue"};
    simage* pictures[] = {nullptr, swatch, nullptr};
    int width = 0, height = 0;
    uint32_t with = 0, without = 0;
    choose_at(100, 100, 3, list, 0, {look([&](window_rec* w) {
                  width = w->width;
                  height = w->height;
                  // width - 5 is the middle of the picture column. Row 1 covers y 20 to 39, so 30
                  // is its centre, and y 10 is the centre of row 0, which has no picture.
                  with = pixel(w, width - 5, 20 + 10);
                  without = pixel(w, width - 5, 10);
              }),
              move_to(row_x, 20 + 10)},
              pictures);
    EXPECT_EQ(width, win_text_width(" x green", win_font_metrics(1, 12)) + 3 + 10);  // then the picture
    EXPECT_EQ(height, 3 * 20);
    EXPECT_EQ(with, 0x3080C0u);
    EXPECT_NE(without, 0x3080C0u);
}

TEST_F(popup_test, no_entries_or_no_style_give_nothing_and_no_window) {
    const char* list[] = {"red"};
    EXPECT_EQ(choose_at(100, 100, 0, list, 0, {}), -1);
    EXPECT_EQ(choose_at(100, 100, 1, nullptr, 0, {}), -1);
    // The last argument is the item number. Item 1 of the interface has NULL as its style, and
    // item 77 is not in it.
    EXPECT_EQ(choose_at(100, 100, 1, list, 0, {}, nullptr, 1), -1);  // an item without a text style
    EXPECT_EQ(choose_at(100, 100, 1, list, 0, {}, nullptr, 77), -1);  // no such item
    EXPECT_EQ(turns, 0);
    EXPECT_EQ(windows_in_use(), 1);
}

TEST_F(popup_test, five_pixels_inside_the_top_edge_scroll_a_row_every_125_ms_and_fourteen_do_not) {
    // Both heights lie in row 0, so only the scroll zone tells them apart. At 14 the list stays
    // put and the release gives its top entry, 13.
    for (int inside : {5, 14}) {
        SCOPED_TRACE(inside);
        std::vector<int> tops;
        std::vector<uint32_t> times;
        std::vector<popup_step> script{move_to(row_x, inside)};
        // A hundred steps of 10 ms make one second. A row may take up to 160 ms, which leaves time
        // for at least the five scrolls asked for below.
        for (int i = 0; i < 100; ++i)
            script.push_back([&](window_rec*) {
                test_advance_ms(10);
                tops.push_back(wid_list_top_index(popup.list));
                times.push_back(test_now_ms());
            });
        const int chosen = choose_at(100, 40, 40, entries(40), 30, script);
        ASSERT_EQ(tops.size(), 100u);
        EXPECT_EQ(tops.front(), 13);
        if (inside == 14) {
            EXPECT_EQ(tops.back(), 13);
            EXPECT_EQ(chosen, 13);
            continue;
        }
        // Each row after more than 125 ms in the zone, one row at a time.
        std::vector<uint32_t> scrolled_at;
        for (size_t i = 1; i < tops.size(); ++i) {
            EXPECT_GE(tops[i], tops[i - 1] - 1);
            if (tops[i] != tops[i - 1]) scrolled_at.push_back(times[i]);
        }
        ASSERT_GE(scrolled_at.size(), 5u);
        for (size_t i = 1; i < scrolled_at.size(); ++i) {
            // The clock moves in steps of 10 ms, so the first moment past 125 ms is 130. The upper
            // bound of 160 leaves some steps of slack.
            EXPECT_GT(scrolled_at[i] - scrolled_at[i - 1], 125u);
            EXPECT_LE(scrolled_at[i] - scrolled_at[i - 1], 160u);
        }
        // No step lowers the top by more than one row, so this sum only comes out if each change
        // was exactly one row upwards.
        EXPECT_EQ(tops.back(), 13 - int(scrolled_at.size()));
        EXPECT_EQ(chosen, tops.back());  // the row under the pointer as the list moved
    }
}

// What the drag hooks saw: "erase" or "draw" with the list's top row at that moment.
std::vector<std::pair<std::string, int>> hook_calls;

TEST_F(popup_test, the_drag_image_comes_off_before_each_scroll_and_goes_back_after) {
    // The hooks note the top row at the moment of the call, which shows on which side of the
    // scroll they ran. hook_calls is at namespace scope, so the lambdas need no captures.
    drag_indicator_erase = [] { hook_calls.emplace_back("erase", wid_list_top_index(popup.list)); };
    drag_indicator_draw = [] { hook_calls.emplace_back("draw", wid_list_top_index(popup.list)); };
    for (int inside : {5, 14}) {
        SCOPED_TRACE(inside);
        hook_calls.clear();
        std::vector<popup_step> script{move_to(row_x, inside)};
        // Fifty waits make 500 ms. Each row needs more than 125 ms, so a fourth one cannot fit in.
        for (int i = 0; i < 50; ++i) script.push_back(wait_ms(10));
        choose_at(100, 40, 40, entries(40), 30, script);
        if (inside == 14) {
            EXPECT_TRUE(hook_calls.empty());
            continue;
        }
        // 500 ms: three rows, each between the two steps.
        ASSERT_EQ(hook_calls.size(), 6u);
        // The calls come in pairs. The erase still sees the old top and the draw the new one: 13
        // and 12 for the first pair, 11 and 10 for the third.
        for (size_t i = 0; i < hook_calls.size(); i += 2) {
            EXPECT_EQ(hook_calls[i].first, "erase");
            EXPECT_EQ(hook_calls[i + 1].first, "draw");
            EXPECT_EQ(hook_calls[i].second, 13 - int(i / 2));
            EXPECT_EQ(hook_calls[i + 1].second, 12 - int(i / 2));
        }
    }
    // The hooks are globals and outlive this test, so they are reset for the tests that follow.
    drag_indicator_erase = nullptr;
    drag_indicator_draw = nullptr;
}

TEST_F(popup_test, the_bottom_zone_scrolls_down_until_the_last_row_shows) {
    // y is 428, inside the last visible row, which covers 416 to 431. The list starts at entry 0
    // and has 40 - 27 = 13 rows to scroll. At about 130 ms each that takes 1.7 of the 3 seconds,
    // so the rest of the time shows that it stops at the end.
    std::vector<popup_step> script{move_to(row_x, 27 * 16 - 4)};
    for (int i = 0; i < 300; ++i) script.push_back(wait_ms(10));
    int top = -1;
    script.push_back(look([&](window_rec*) { top = wid_list_top_index(popup.list); }));
    EXPECT_EQ(choose_at(100, 40, 40, entries(40), 0, script), 39);
    EXPECT_EQ(top, 13);
}

TEST_F(popup_test, in_the_installer_the_choice_is_the_selected_line) {
    use_installer();
    const char* list[] = {"red", "green", "blue"};
    // The pointer passes row 0 first, so the result must follow the selection to row 2 and not
    // keep the first line touched.
    EXPECT_EQ(choose_at(100, 100, 3, list, 0, {move_to(row_x, row_y(0)), move_to(row_x, row_y(2))}), 2);
}

} // namespace
