// The list auto-scroll during a drag: within 7 pixels of an edge that can scroll, a row every 125 ms of the
// virtual clock through the bar, whose action callback runs at each step; 8 pixels inside, nothing.
#include <string>
#include <utility>
#include <vector>

#include "render/render_display.h"
#include "ui/platform/test_input.h"
#include "ui/popup_list.h"
#include "widget_fixture.h"

namespace {

class list_autoscroll : public widget_test {
protected:
    void SetUp() override {
        widget_test::SetUp();
        list = make(WID_TEXT, 10, 10, 100, 48);
        for (int i = 0; i < 10; ++i)
            wid_add_text(list, ("line " + std::to_string(i)).c_str(), 0, 16 * i, 100, 16, font, 2, 0, 0xFFFFFF, 0xFFFFFF,
                         0x000080, 0x808080, 0xFFFFFF);
        bar = make(WID_VSLIDER, 112, 10, 10, 48);
        wid_set_y_range_value(bar, 0, 1, 1, 3);
        wid_events.clear();
    }

    // One step of the drag at y, after ms of the virtual clock.
    void step(int y, uint32_t ms) {
        test_advance_ms(ms);
        wid_list_autoscroll(list, bar, y, 3, 10);
    }

    widget* list = nullptr;
    widget* bar = nullptr;
};

struct edge_case {
    const char* name;
    bool top_edge;
    int inside;     // pixels inside the edge
    int start_top;  // the list's top row
    int moved;      // rows moved per scroll: -1 up, 1 down, 0 none
};

class list_autoscroll_edges : public list_autoscroll, public testing::WithParamInterface<edge_case> {};

TEST_P(list_autoscroll_edges, scroll_after_125_ms_within_7_pixels_calling_the_bar_each_time) {
    const edge_case& c = GetParam();
    wid_list_set_top(list, c.start_top);
    const int y = c.top_edge ? list->y + c.inside : list->y + list->h - c.inside;
    wid_list_autoscroll_reset();
    step(y, 0);
    step(y, 100);
    EXPECT_EQ(wid_list_top_index(list), c.start_top) << "not before 125 ms";
    EXPECT_EQ(count("action"), 0);
    step(y, 26);
    EXPECT_EQ(wid_list_top_index(list), c.start_top + c.moved);
    // The zone starts again after each row.
    step(y, 0);
    step(y, 126);
    EXPECT_EQ(wid_list_top_index(list), c.start_top + 2 * c.moved);
    int actions = 0;
    for (const wid_event& e : wid_events) actions += e.what == "action" && e.w == bar;
    EXPECT_EQ(actions, c.moved != 0 ? 2 : 0);
    EXPECT_EQ(count("action"), actions);
}

INSTANTIATE_TEST_SUITE_P(
    edges, list_autoscroll_edges,
    testing::Values(edge_case{"top_7", true, 7, 5, -1}, edge_case{"top_0", true, 0, 5, -1},
                    edge_case{"top_8", true, 8, 5, 0}, edge_case{"top_at_the_first_row", true, 3, 0, 0},
                    edge_case{"bottom_7", false, 7, 2, 1}, edge_case{"bottom_8", false, 8, 2, 0},
                    edge_case{"bottom_at_the_last_row", false, 3, 7, 0}),
    [](const testing::TestParamInfo<edge_case>& i) { return std::string(i.param.name); });

// What the drag hooks saw: "erase" or "draw" with the list's top row at that moment.
std::vector<std::pair<std::string, int>> hook_calls;
widget* hooked_list = nullptr;

TEST_F(list_autoscroll, the_drag_image_comes_off_before_each_scroll_and_goes_back_after) {
    hooked_list = list;
    drag_indicator_erase = [] { hook_calls.emplace_back("erase", wid_list_top_index(hooked_list)); };
    drag_indicator_draw = [] { hook_calls.emplace_back("draw", wid_list_top_index(hooked_list)); };
    wid_list_set_top(list, 5);
    wid_list_autoscroll_reset();
    for (int i = 0; i < 30; ++i) step(list->y + 8, 10);
    EXPECT_TRUE(hook_calls.empty());
    for (int i = 0; i < 30; ++i) step(list->y + 2, 10);
    const std::vector<std::pair<std::string, int>> expected{{"erase", 5}, {"draw", 4}, {"erase", 4}, {"draw", 3}};
    EXPECT_EQ(hook_calls, expected);
    drag_indicator_erase = nullptr;
    drag_indicator_draw = nullptr;
}

TEST_F(list_autoscroll, leaving_the_zone_or_a_reset_starts_the_wait_again) {
    wid_list_set_top(list, 5);
    wid_list_autoscroll_reset();
    step(list->y + 3, 0);
    step(list->y + 20, 100);  // out of the zone
    step(list->y + 3, 100);
    EXPECT_EQ(wid_list_top_index(list), 5);
    wid_list_autoscroll_reset();
    step(list->y + 3, 100);
    EXPECT_EQ(wid_list_top_index(list), 5);
    step(list->y + 3, 126);
    EXPECT_EQ(wid_list_top_index(list), 4);
}

} // namespace
