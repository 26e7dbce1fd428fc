// Toggle groups on the items of window 30, pressed by clicks through the program's window procedures:
// radio groups, single check boxes, selection by program with and without notification, removal, and the
// fixed size of the table.
#include <utility>
#include <vector>

#include "itf_widget_fixture.h"
#include "ui/interface_glue.h"
#include "ui/toggles.h"

namespace {

std::vector<std::pair<int, int>> reports;
void note(int value, int pressed) { reports.emplace_back(value, pressed); }

using report_list = std::vector<std::pair<int, int>>;

class toggle_test : public itf_widget_test {
protected:
    void SetUp() override {
        itf_widget_test::SetUp();
        tog_clear_all();
        reports.clear();
    }
    void TearDown() override {
        ui_refresh_suspended = 0;
        itf_widget_test::TearDown();
    }

    // Buttons of items 20, 21 and 22 stand at x 10, 40 and 70, 16 pixels square, from y 30.
    void click_button(int n) { user_click(panel, 18 + 30 * n, 38); }
    // Three toggles of group 1 with the values 10, 11 and 12.
    static void three(bool linked) {
        for (int i = 0; i < 3; ++i) tog_add(1, 10 + i, 30, -1, 20 + i, -1, note);
        if (linked) tog_link_group(1);
    }
    static widget* button(int slot) { return toggles.slots[size_t(slot)].button; }
};

TEST_F(toggle_test, in_a_linked_group_a_press_releases_the_others_and_reports_only_itself) {
    three(true);
    click_button(0);
    EXPECT_EQ(reports, (report_list{{10, 1}}));
    reports.clear();
    click_button(1);
    EXPECT_EQ(reports, (report_list{{11, 1}}));
    EXPECT_FALSE(wid_is_pressed(button(0)));
    EXPECT_TRUE(wid_is_pressed(button(1)));
    // Pressed again it stays pressed and reports again.
    reports.clear();
    click_button(1);
    EXPECT_EQ(reports, (report_list{{11, 1}}));
    EXPECT_TRUE(wid_is_pressed(button(1)));
    EXPECT_EQ(at(panel, 41, 31), down);
    EXPECT_EQ(at(panel, 11, 31), up);
}

TEST_F(toggle_test, an_unlinked_toggle_reports_1_then_0_and_its_label_reports_nothing) {
    tog_add(2, 5, 30, 23, 20, -1, note);
    const toggle& t = toggles.slots[0];
    ASSERT_NE(t.button, nullptr);
    ASSERT_NE(t.label, nullptr);
    EXPECT_EQ(t.label->kind, WID_LABEL);
    EXPECT_STREQ(wid_line_text(t.label, 0), "No") << "the item's own message";
    EXPECT_TRUE(wid_is_visible(t.label) && wid_is_visible(t.button));
    EXPECT_EQ(t.label->flags & WIDF_TRANSPARENT_TEXT, WIDF_TRANSPARENT_TEXT);
    click_button(0);
    click_button(0);
    EXPECT_EQ(reports, (report_list{{5, 1}, {5, 0}}));
    user_click(panel, 40, 58);
    EXPECT_EQ(reports.size(), 2u);
    // While the panels fill their controls nothing is reported.
    ui_refresh_suspended = 1;
    click_button(0);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_TRUE(wid_is_pressed(t.button));
    // A label given a message of its own shows that one.
    tog_add(3, 1, 30, 23, -1, 271, note);
    EXPECT_STREQ(wid_line_text(toggles.slots[1].label, 0), "Cancel");
    EXPECT_EQ(toggles.slots[1].button, nullptr);
}

TEST_F(toggle_test, selecting_by_program_reports_by_the_notify_mode_and_leaves_a_disabled_toggle_alone) {
    three(true);
    tog_select(1, 10, 1, 0);
    EXPECT_TRUE(wid_is_pressed(button(0)));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(toggles.notify_mode, 1);
    // Already pressed: one report, by the toggle's callback.
    tog_select(1, 10, 1, 1);
    EXPECT_EQ(reports, (report_list{{10, 1}}));
    reports.clear();
    tog_select(1, 11, 1, 1);
    EXPECT_EQ(reports, (report_list{{11, 1}}));
    EXPECT_FALSE(wid_is_pressed(button(0)));
    reports.clear();
    tog_select(1, 11, 0, 1);
    EXPECT_FALSE(wid_is_pressed(button(1)));
    EXPECT_TRUE(reports.empty());
    // A disabled toggle cannot be pressed.
    tog_enable(1, 12, 0);
    EXPECT_FALSE(wid_is_enabled(button(2)));
    tog_select(1, 12, 1, 1);
    EXPECT_FALSE(wid_is_pressed(button(2)));
    EXPECT_TRUE(reports.empty());
    tog_enable(1, -1, 1);
    EXPECT_TRUE(wid_is_enabled(button(2)));
    // Another group is not touched.
    tog_select(7, -1, 1, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(toggle_test, after_one_member_is_removed_the_others_press_and_release_cleanly) {
    three(true);
    const int live = wid_pool.live;
    tog_remove(1, 11);
    EXPECT_EQ(wid_pool.live, live - 1);
    EXPECT_EQ(toggles.slots[1].group, -1);
    // A widget in the record the removed button had is in no group.
    widget* stranger = wid_create(WID_TOGGLE, panel, 150, 120, 10, 10);
    wid_enable(stranger, 1);
    wid_press(stranger);
    click_button(0);
    click_button(2);
    EXPECT_EQ(reports, (report_list{{10, 1}, {12, 1}}));
    EXPECT_FALSE(wid_is_pressed(button(0)));
    EXPECT_TRUE(wid_is_pressed(button(2)));
    EXPECT_TRUE(wid_is_pressed(stranger));
    // The slot is free again; removing every member leaves no widget of the group.
    tog_add(1, 13, 30, -1, 21, -1, note);
    EXPECT_EQ(toggles.slots[1].value, 13);
    tog_remove(1, -1);
    EXPECT_EQ(wid_pool.live, 1);
    wid_destroy(&stranger);
}

TEST_F(toggle_test, a_button_destroyed_behind_the_tables_back_is_not_taken_for_its_records_next_widget) {
    tog_add(4, 1, 30, -1, 20, -1, note);
    widget* gone = toggles.slots[0].button;
    wid_destroy(&gone);
    widget* next = wid_create(WID_TOGGLE, panel, 10, 30, 16, 16);
    ASSERT_EQ(next, toggles.slots[0].button) << "the pool hands out the same record";
    wid_enable(next, 1);
    next->callbacks.action = tog_on_button;
    tog_select(4, -1, 1, 1);
    tog_enable(4, -1, 0);
    tog_on_button(next, 0, 0, -1);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(wid_is_enabled(next));
    EXPECT_FALSE(wid_is_pressed(next));
    tog_remove(4, -1);
    EXPECT_TRUE(wid_live(next));
    wid_destroy(&next);
}

TEST_F(toggle_test, the_sixteenth_toggle_ends_the_program_and_clearing_frees_the_table) {
    for (int i = 0; i < MAX_TOGGLES; ++i) tog_add(5, i, 30, -1, -1, -1, note);
    EXPECT_PROGRAM_END(-1, tog_add(5, 99, 30, -1, -1, -1, note));
    EXPECT_NE(read_file(path("-ERRORS.QVL")).find("MAX_TOGGLES too small"), std::string::npos);
    tog_add(1, 10, 30, -1, 20, -1, note);  // an end already taken: the table is left as it was
    EXPECT_EQ(toggles.slots[MAX_TOGGLES - 1].value, MAX_TOGGLES - 1);
    tog_clear_all();
    for (const toggle& t : toggles.slots) EXPECT_EQ(t.group, -1);
    tog_add(1, 10, 30, -1, 20, -1, note);
    EXPECT_EQ(toggles.slots[0].group, 1);
}

} // namespace
