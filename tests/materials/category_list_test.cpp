// The category list (window 5 of the program's interface file) beside the library browser on the headless
// screen: rows and scrolling, choosing and dragging rows, adding, deleting and renaming categories, the
// keyboard's steps, and browser entries dropped on a row.
#include <filesystem>
#include <string>
#include <vector>

#include "app/window_procs.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "materials/category_list.h"
#include "materials/lib_browser.h"
#include "materials/shader_library.h"
#include "library_fixture.h"
#include "render/render_display.h"
#include "tests/ui/user_steps.h"
#include "ui/platform/pump.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"

namespace {

// Exercises the category list beside an open library browser, checking that the rows, the current
// category, the browser's entries and the changed mark stay in step. A test fills the library
// through open_with, acts by simulated mouse and keys or by calling a handler directly, then reads
// the result from the library, the list widget and the browser separately. Time is advanced by
// hand, because dragging, scrolling and the arrow keys depend on the clock. rows_visible, where
// used, has to run before open_with, as it opens and closes the list to measure a row.
class category_list_test : public library_test {
protected:
    void SetUp() override {
        library_test::SetUp();
        // Restores the list's defaults after the base fixture is ready; state left from an earlier
        // test could hold a drag or a scroll time.
        lib_cat_state = lib_cat_state_rec{};
        // A test run before this one in the same process may have left the list marked changed.
        lib_changed = 0;
    }
    void TearDown() override {
        // A rename box may still be open when an assertion ends a test early; it is closed before
        // the list, and both before the base fixture is torn down.
        if (box_state.open) box_close(itf_window_of(box_state.window));
        lib_cat_close();
        lib_cat_state = lib_cat_state_rec{};
        render_indiq_reset();
        library_test::TearDown();
    }
    // Categories "C0", "C1", ... with the given numbers of entries "c<i>e<j>.qsd"; the first current in an
    // open browser and window 5 open beside it.
    void open_with(const std::vector<int>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string label = "C" + std::to_string(i);
            // One label is given, for language 0, and the entries of the category reuse it; the
            // tests tell entries apart by file name.
            const char* l[] = {label.c_str()};
            lib_category* c = lib_add_category(l, 1);
            for (int j = 0; j < entries[i]; ++j) {
                const std::string name = "c" + std::to_string(i) + "e" + std::to_string(j) + ".qsd";
                lib_add_entry(c, name.c_str(), l, 1);
            }
        }
        // The hooks are set before the browser opens. The two drag hooks connect the browser to
        // the list, so that an entry can be dropped on a category row.
        lib_browser_set_find_folder(folder_enter_shaders);
        lib_browser_set_on_drop(lib_on_drop);
        lib_browser_set_on_drag_over(lib_on_drag_over);
        ASSERT_EQ(lib_browser_open_window(), 1);
        // The browser has to be open and a category current before the list is shown, so that the
        // list starts with its first row selected.
        lib_cat_select(0);
        lib_cat_show();
        ASSERT_EQ(lib_cat_is_open(), 1);
    }
    // Window 5's height for that many visible rows.
    static void rows_visible(int rows) {
        // The row height is known only once the window has been opened, so it is opened, measured
        // and closed, and the new size is set for the next opening.
        ASSERT_EQ(lib_cat_open(), 1);
        const int h = lib_cat_state.row_height;
        lib_cat_close();
        int w = 0, ignored = 0;
        itf_window_size(lib_cat_window, &w, &ignored);
        // The height is 40 pixels outside the rows plus the rows themselves; the width stays as it
        // was.
        itf_set_window_size(lib_cat_window, w, 40 + rows * h);
    }
    static window_rec* window() { return itf_window_of(lib_cat_window); }
    static widget* list() { return lib_cat_list_widget(); }
    // A point of window 5 on visible row r.
    static std::pair<int, int> row_at(int r) {
        // A negative top index counts as 0. The point is half a row into the row: with top 2, row
        // 5 is aimed at three and a half row heights below the list's upper edge.
        const int top = std::max(0, wid_list_top_index(list()));
        return {list()->x + 10, list()->y + (r - top) * lib_cat_state.row_height + lib_cat_state.row_height / 2};
    }
    // The button is left held so that a test can look at the drag or move the pointer; release()
    // must follow.
    static void press_row(int r) {
        const auto [x, y] = row_at(r);
        user_move(window(), x, y);
        user_press();
        user_polls(2);
    }
    static void release() {
        user_release();
        user_polls(1);
    }
    static std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (int i = 0; i < lib_category_count; ++i) out.emplace_back(lib_categories[size_t(i)].labels[0]);
        return out;
    }
    // Reads the browser's entries and not the category's, so it shows whether the browser has
    // followed a change.
    static std::vector<std::string> shown_names() {
        std::vector<std::string> out;
        for (int i = 0; i < lib_browser.count; ++i) out.emplace_back(lib_browser.entries[i].file_name);
        return out;
    }
};

TEST_F(category_list_test, rows_past_the_categories_are_disabled_blanks_and_scrolling_waits_for_more) {
    rows_visible(10);
    open_with({1, 0, 2});
    ASSERT_EQ(lib_cat_state.visible_rows, 10);
    for (int i = 0; i < 10; ++i) {
        // All ten rows exist as lines: the first three carry labels, the other seven hold a single
        // space and can't be chosen.
        const text_line* line = wid_line(list(), i);
        ASSERT_NE(line, nullptr) << i;
        EXPECT_EQ(std::string(line->text.data()), i < 3 ? "C" + std::to_string(i) : " ") << i;
        EXPECT_EQ((line->line_flags & LINE_ENABLED) != 0, i < 3) << i;
    }
    // Three categories fit in ten rows, so there is nothing to scroll and the bar and both arrows
    // are off.
    for (const widget_slot* s : {&lib_cat_state.bar, &lib_cat_state.down, &lib_cat_state.up})
        EXPECT_FALSE(wid_is_enabled(s->live()));
    EXPECT_EQ(wid_list_selected_index(list()), 0);
    // Beyond ten categories the list scrolls, and the bar moves its rows.
    const char* more[] = {"D"};
    for (int i = 0; i < 9; ++i) lib_add_category(more, 1);
    // The categories were added straight to the library, so the list is told to rebuild its rows;
    // with twelve of them the last is row 11.
    lib_cat_refresh();
    EXPECT_EQ(std::string(wid_line_text(list(), 11)), "D");
    for (const widget_slot* s : {&lib_cat_state.bar, &lib_cat_state.down, &lib_cat_state.up})
        EXPECT_TRUE(wid_is_enabled(s->live()));
    lib_cat_scroll_down(nullptr, 0, 0, 0);
    lib_cat_scroll_down(nullptr, 0, 0, 0); // within 126 ms: no step
    EXPECT_EQ(wid_list_top_index(list()), 1);
    // The step is limited by time: the second call came at once and was ignored, and 126 ms later
    // a step is accepted again.
    test_advance_ms(126);
    lib_cat_scroll_down(nullptr, 0, 0, 0);
    EXPECT_EQ(wid_list_top_index(list()), 2);
    wid_set_values(lib_cat_state.bar.live(), 1, 0, 1, 1);
    EXPECT_EQ(wid_list_top_index(list()), 2); // the last rows reached: 12 categories less 10 rows
}

TEST_F(category_list_test, the_current_row_starts_a_drag_only_in_a_later_second) {
    open_with({0, 0, 0});
    // Moves the clock to the start of a full second, for example by 660 ms from 12340, so that the
    // 600 ms wait below stays within that second.
    test_advance_ms(1000 - test_now_ms() % 1000);
    press_row(1);
    EXPECT_EQ(lib_current_category, 1);
    // The first press only made the row current; a drag needs a press on a row that is current
    // already.
    release();
    // Later than a double-click, within the same second.
    test_advance_ms(600);
    press_row(1);
    EXPECT_EQ(lib_cat_state.dragging, 0);
    release();
    // Together with the 600 ms this crosses into the next second, and the same press now starts a
    // drag.
    test_advance_ms(400);
    press_row(1);
    EXPECT_EQ(lib_cat_state.dragging, 1);
    EXPECT_EQ(lib_cat_state.overlays_pushed, 1);
    EXPECT_EQ(drag_indicator_erase, &lib_cat_overlay_erase);
    // Released on its own row, the category keeps its place and the list isn't marked changed, but
    // the drag overlay and its erase hook must still be removed.
    release();
    EXPECT_EQ(lib_cat_state.dragging, 0);
    EXPECT_EQ(lib_cat_state.overlays_pushed, 0);
    EXPECT_EQ(drag_indicator_erase, nullptr);
    EXPECT_EQ(labels(), (std::vector<std::string>{"C0", "C1", "C2"}));
    EXPECT_EQ(lib_changed, 0);
}

TEST_F(category_list_test, a_dragged_category_takes_the_row_it_is_dropped_on) {
    open_with({0, 0, 0, 0, 0, 2, 0});
    // This press selects the row; after a second has passed, the next one can drag it.
    press_row(5);
    release();
    test_advance_ms(1000);
    press_row(5);
    ASSERT_EQ(lib_cat_state.dragging, 1);
    const auto [x, y] = row_at(2);
    user_move(window(), x, y);
    user_polls(2);
    EXPECT_EQ(lib_highlight_kind, lib_target_category);
    EXPECT_EQ(lib_highlight_index, 2);
    EXPECT_EQ(lib_cat_state.frame_drawn, 1);
    release();
    // C5 takes index 2, and C2 to C4 each move down one place while C0, C1 and C6 stay.
    EXPECT_EQ(labels(), (std::vector<std::string>{"C0", "C1", "C5", "C2", "C3", "C4", "C6"}));
    // The current index follows the moved category from 5 to 2, so the browser keeps showing the
    // same two entries.
    EXPECT_EQ(lib_current_category, 2);
    EXPECT_EQ(wid_list_selected_index(list()), 2);
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"c5e0.qsd", "c5e1.qsd"}));
    EXPECT_EQ(lib_highlight_kind, lib_target_none);
    EXPECT_EQ(lib_cat_state.frame_drawn, 0);
    EXPECT_EQ(lib_changed, 1);
}

TEST_F(category_list_test, ctrl_add_takes_the_unlisted_shaders_and_a_plain_add_asks_for_a_name) {
    write_file(shaders("c0e0.qsd"), "! \"a\" \"Listed\"\n");
    write_file(shaders("new.qsd"), "! \"n\" \"Fresh\"\n");
    write_file(shaders("notes.txt"), "! \"x\" \"Not a shader\"\n");
    // One entry makes c0e0.qsd listed already, so of the three files only new.qsd is both a shader
    // and unlisted.
    open_with({1});
    user_key(plat_key::key_ctrl, true);
    // The handler is called directly while Ctrl is down, as it reads the key's state and not an
    // argument.
    lib_cat_add(lib_cat_state.add.live(), 0, 0, 0);
    user_key(plat_key::key_ctrl, false);
    EXPECT_EQ(box_state.open, 0);
    ASSERT_EQ(lib_category_count, 2);
    EXPECT_EQ(lib_current_category, 1);
    EXPECT_STREQ(lib_categories[1].labels[0], msg_text(lib_cat_label_unlisted));
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"new.qsd"}));
    EXPECT_EQ(lib_changed, 1);

    lib_cat_add(lib_cat_state.add.live(), 0, 0, 0);
    ASSERT_EQ(box_state.open, 1);
    EXPECT_EQ(box_state.message, lib_cat_question_rename);
    EXPECT_STREQ(box_state.initial_text.data(), msg_text(lib_cat_label_new));
    // The browser is hidden while the question is open and shows again after the answer.
    EXPECT_EQ(lib_browser.shown, 0);
    lib_cat_rename_answer(1, "Stone");
    // The answer is given by calling its handler and not through the box, so the test closes the
    // box itself.
    box_close(itf_window_of(box_state.window));
    EXPECT_EQ(labels(), (std::vector<std::string>{"C0", msg_text(lib_cat_label_unlisted), "Stone"}));
    EXPECT_EQ(std::string(wid_line_text(list(), 2)), "Stone");
    EXPECT_EQ(lib_browser.shown, 1);
}

TEST_F(category_list_test, a_full_library_takes_no_further_category) {
    write_file(shaders("new.qsd"), "! \"n\" \"Fresh\"\n");
    open_with(std::vector<int>(lib_categories_max, 0));
    // A row in the middle is chosen so that a refused add which still changed the selection would
    // be noticed.
    lib_cat_select(7);
    for (const bool ctrl : {false, true}) {
        if (ctrl) user_key(plat_key::key_ctrl, true);
        widget* add = lib_cat_state.add.live();
        // A real click on the button, since the check below also needs the button to come up again
        // after the refusal.
        user_click(window(), add->x + 3, add->y + 3);
        if (ctrl) user_key(plat_key::key_ctrl, false);
        EXPECT_EQ(lib_category_count, lib_categories_max) << ctrl;
        EXPECT_EQ(box_state.open, 0) << ctrl;
        EXPECT_EQ(lib_changed, 0) << ctrl;
        EXPECT_EQ(lib_current_category, 7) << ctrl;
        EXPECT_EQ(wid_list_selected_index(list()), 7) << ctrl;
        EXPECT_FALSE(wid_is_pressed(add)) << ctrl;
    }
    // The folder's unlisted shader was not taken into any category.
    for (int i = 0; i < lib_category_count; ++i) EXPECT_EQ(lib_categories[size_t(i)].entry_count, 0) << i;
    EXPECT_EQ(std::string(wid_line_text(list(), lib_categories_max - 1)), "C99");
}

TEST_F(category_list_test, deleting_takes_only_empty_categories_and_the_last_leaves_an_empty_browser) {
    // The refusal of a category with entries is reported on the status line, which must be open
    // for the text to be read.
    status_open();
    open_with({0, 0, 2, 0});
    lib_cat_select(3);
    lib_cat_delete(lib_cat_state.remove.live(), 0, 0, 0);
    EXPECT_EQ(labels(), (std::vector<std::string>{"C0", "C1", "C2"}));
    // The last category was deleted, so the one before it becomes current and its entries appear
    // in the browser.
    EXPECT_EQ(lib_current_category, 2);
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"c2e0.qsd", "c2e1.qsd"}));
    // The vacated slot shares no array with the category that moved down.
    EXPECT_EQ(lib_categories[3].entries, nullptr);

    lib_cat_delete(lib_cat_state.remove.live(), 0, 0, 0);
    // C2 still has two entries, so it stays and the button is released.
    EXPECT_EQ(lib_category_count, 3);
    EXPECT_EQ(std::string(status_line.shown_text.data()), std::string(msg_format_warning(lib_cat_warning_not_empty)));
    EXPECT_FALSE(wid_is_pressed(lib_cat_state.remove.live()));

    lib_cat_select(0);
    lib_cat_delete(lib_cat_state.remove.live(), 0, 0, 0);
    EXPECT_EQ(labels(), (std::vector<std::string>{"C1", "C2"}));
    // Index 0 stays current but now means C1, which moved down into the freed place.
    EXPECT_EQ(lib_current_category, 0);
    // A category added after a delete grows its own array.
    const char* l[] = {"N"};
    lib_category* n = lib_add_category(l, 1);
    // Twenty-five entries go into the slot a deletion vacated. If it still shared its array with
    // C2, now index 1, they would overwrite c2e1.qsd.
    for (int i = 0; i < 25; ++i) lib_add_entry(n, ("n" + std::to_string(i) + ".qsd").c_str(), l, 1);
    EXPECT_EQ(std::string(lib_categories[1].entries[1].file_name), "c2e1.qsd");
    status_close();
}

TEST_F(category_list_test, deleting_the_only_category_leaves_none_current) {
    open_with({0});
    lib_cat_delete(lib_cat_state.remove.live(), 0, 0, 0);
    EXPECT_EQ(lib_category_count, 0);
    // With no category left the current index is -1, and the browser must be empty instead of
    // showing the deleted category.
    EXPECT_EQ(lib_current_category, -1);
    EXPECT_EQ(lib_browser.count, 0);
    EXPECT_FALSE(wid_line(list(), 0)->line_flags & LINE_ENABLED);
    // Stepping in an empty library must leave -1 alone; wrapping round the ends would otherwise
    // give an index with no category behind it.
    lib_cat_next();
    lib_cat_prev();
    EXPECT_EQ(lib_current_category, -1);
}

TEST_F(category_list_test, the_arrows_step_once_per_251_ms_round_the_ends) {
    open_with({0, 0, 0});
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        // Calls come at 0, 100, 200, 300 and 400 ms. The first steps to 1, the next two are too
        // early, the one at 300 steps to 2, and the last is only 100 ms after that.
        lib_browser_key(window(), held_code_down);
        seen.push_back(lib_current_category);
        test_advance_ms(100);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 2, 2}));
    test_advance_ms(251);
    lib_browser_key(window(), held_code_down);
    // From the last of three categories a step down wraps to 0, and the step up that follows wraps
    // back to 2.
    EXPECT_EQ(lib_current_category, 0);
    test_advance_ms(251);
    lib_browser_key(window(), held_code_up);
    EXPECT_EQ(lib_current_category, 2);
    EXPECT_EQ(wid_list_selected_index(list()), 2);
}

TEST_F(category_list_test, entries_dropped_on_a_row_move_there_and_the_list_keeps_the_new_order) {
    open_with({3, 1});
    // open_with doesn't set the close hook or the active flag; they are set here because this test
    // goes on to save the list by closing the browser.
    lib_browser_set_on_close(lib_on_close);
    lib_active = 1;
    const lib_browser_layout_rec& l = lib_browser.layout;
    window_rec* browser = itf_window_of(lib_browser_window);
    const int cx = l.origin_x + 40, cy = l.origin_y + 40;
    // One cell width and 2 pixels further than a point in the first cell, which reaches the second
    // cell, entry 1.
    user_move(browser, cx + l.cell_w + 2, cy);
    user_press();
    user_polls(2);
    ASSERT_EQ(lib_browser.pressed_entry, 1);
    const auto [x, y] = row_at(1);
    // The button is held while the pointer crosses from the browser's window to the list's, so the
    // drop target is a row of another window.
    user_move(window(), x, y);
    user_polls(2);
    EXPECT_EQ(lib_highlight_kind, lib_target_category);
    user_release();
    user_polls(1);
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"c0e0.qsd", "c0e2.qsd"}));
    // The moved entry goes after the one already in the category, and the entries left behind
    // close the gap in their order.
    ASSERT_EQ(lib_categories[1].entry_count, 2);
    EXPECT_EQ(std::string(lib_categories[1].entries[1].file_name), "c0e1.qsd");

    // A dragged category reaches the list file once the browser closes.
    lib_cat_select(1);
    test_advance_ms(1000);
    press_row(1);
    const auto [x0, y0] = row_at(0);
    user_move(window(), x0, y0);
    user_polls(2);
    release();
    EXPECT_EQ(labels(), (std::vector<std::string>{"C1", "C0"}));
    // Closing the browser also closes the list and saves, after which the changed mark is cleared.
    lib_browser_close(0);
    EXPECT_EQ(lib_cat_is_open(), 0);
    EXPECT_EQ(lib_changed, 0);
    // The library in memory is dropped before reading, so the order and the entry count below can
    // only come from the file.
    lib_free();
    ASSERT_EQ(lib_read_list(), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"C1", "C0"}));
    EXPECT_EQ(lib_categories[0].entry_count, 2);
}

TEST_F(category_list_test, the_grow_corner_changes_only_the_height_within_97_to_500) {
    open_with({0, 0});
    const int w0 = window()->width;
    // Each drag starts from the height the last one left: the first is held at the minimum of 97,
    // then 97 + 50 = 147, then 147 + 900 is held at 500.
    for (const auto& [dy, expected] : std::vector<std::pair<int, int>>{{-400, 97}, {50, 147}, {900, 500}}) {
        test_move_to(window(), w0 - 3, window()->height - 3);
        test_press();
        // The pointer also moves 50 pixels to the right, which must have no effect on the width.
        test_move_to(window(), w0 - 3 + 50, window()->height - 3 + dy);
        test_release();
        ASSERT_TRUE(test_pump_all());
        ASSERT_EQ(lib_cat_is_open(), 1);
        EXPECT_EQ(window()->width, w0);
        EXPECT_EQ(window()->height, expected);
        // Resizing must not lose the selected row or release the browser's toggle, which shows
        // that the list is open.
        EXPECT_EQ(wid_list_selected_index(list()), 0);
        EXPECT_EQ(wid_is_pressed(lib_browser.toggle), 1);
    }
}

TEST_F(category_list_test, the_browser_toggle_opens_the_list_with_its_rows_and_a_double_click_renames) {
    open_with({0, 1});
    lib_cat_close();
    EXPECT_FALSE(wid_is_pressed(lib_browser.toggle));
    // Chosen while the list is closed, so the list has to pick up the current category when it
    // opens.
    lib_cat_select(1);
    widget* toggle = lib_browser.toggle;
    user_click(itf_window_of(lib_browser_window), toggle->x + 3, toggle->y + 3);
    ASSERT_EQ(lib_cat_is_open(), 1);
    EXPECT_TRUE(wid_is_pressed(lib_browser.toggle));
    EXPECT_EQ(std::string(wid_line_text(list(), 1)), "C1");
    EXPECT_EQ(wid_list_selected_index(list()), 1);

    test_advance_ms(1000);
    const auto [x, y] = row_at(1);
    user_click(window(), x, y);
    // The clock isn't advanced between the two clicks, so they count as a double click on the row.
    user_click(window(), x, y);
    ASSERT_EQ(box_state.open, 1);
    EXPECT_EQ(box_state.message, lib_cat_question_rename);
    EXPECT_STREQ(box_state.initial_text.data(), "C1");
    EXPECT_EQ(lib_browser.shown, 0);
    // Refused, the label stays.
    lib_cat_rename_answer(0, "Other");
    box_close(itf_window_of(box_state.window));
    EXPECT_EQ(labels(), (std::vector<std::string>{"C0", "C1"}));
    EXPECT_EQ(lib_changed, 0);
    EXPECT_EQ(lib_browser.shown, 1);
}

} // namespace
