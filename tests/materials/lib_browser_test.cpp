// The library browser on the headless screen with the program's own interface file: the grid, the cells'
// previews and placeholder, paging, selection, block moves and deletion.
#include <filesystem>
#include <string>
#include <vector>

#include "app/window_procs.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "images/run_length.h"
#include "library_fixture.h"
#include "materials/lib_browser.h"
#include "materials/shader_library.h"
#include "render/render_display.h"
#include "tests/ui/box_steps.h"
#include "tests/ui/user_steps.h"
#include "ui/popup_list.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

namespace {

// Runs the browser on a library made up in memory and files written to a test folder, and checks
// its state, its pixels, the library behind it and what is left on disk. open_with fills one
// category and shows it, so preview files must be written before it. Tests then call the browser
// directly or send mouse and key input, with polls between the steps so that each is seen.
// lib_browser holds the shown entries and the selection, and lib_changed tells whether an action
// altered the library.
class lib_browser_test : public library_test {
protected:
    // A category of n entries "s<i>.qsd", current and shown in an open browser.
    void open_with(int n) {
        const char* labels[] = {"C"};
        lib_category* c = lib_add_category(labels, 1);
        for (int i = 0; i < n; ++i) {
            const std::string name = "s" + std::to_string(i) + ".qsd", label = "L" + std::to_string(i);
            const char* l[] = {label.c_str()};
            lib_add_entry(c, name.c_str(), l, 1);
        }
        lib_current_category = 0;
        lib_browser_set_find_folder(folder_enter_shaders);
        ASSERT_EQ(lib_browser_open_window(), 1);
        lib_browser_show(c->entry_count, c->entries, 0);
    }
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < lib_browser.count; ++i) out.emplace_back(lib_browser.entries[i].file_name);
        return out;
    }
    static window_rec* window() { return itf_window_of(lib_browser_window); }
    // The top-left pixel of a cell's preview in window 6.
    static std::pair<int, int> preview_at(int cell) {
        // Cells run left to right, then down: with 8 columns cell 10 is column 2 of row 1. A
        // column takes cell_w + 2 pixels, a row cell_h + label_h + 4, and the 80 by 80 preview is
        // centred in its cell.
        const lib_browser_layout_rec& l = lib_browser.layout;
        return {l.origin_x + (l.cell_w - 80) / 2 + 1 + cell % l.columns * (l.cell_w + 2),
                l.origin_y + (l.cell_h - 80) / 2 + 1 + cell / l.columns * (l.cell_h + l.label_h + 4)};
    }
};

TEST_F(lib_browser_test, the_grid_follows_the_window_and_keeps_at_most_100_cells) {
    // The sides take 10 pixels each and a column 82, so 680 / 82 gives 8 whole columns and the
    // width shrinks to 676.
    const lib_browser_layout_rec l = lib_browser_layout(700, 442);
    EXPECT_EQ(l.columns, 8);
    EXPECT_EQ(l.width, 10 + 82 * 8 + 10);
    // Room for 10 columns and 12 rows, 120 cells; the limit takes away rows and leaves the
    // columns.
    const lib_browser_layout_rec big = lib_browser_layout(10 + 82 * 10 + 10, 40 + 98 * 12 + 10);
    EXPECT_EQ(big.columns, 10);
    EXPECT_EQ(big.rows, 10);
    EXPECT_EQ(big.cells, 100);
}

TEST_F(lib_browser_test, cells_show_previews_the_placeholder_and_the_background) {
    std::vector<pixel32> px(6400);
    // Red follows the column and green the row, 3 a step up to 237, so a shifted or turned preview
    // shows a wrong colour.
    for (int i = 0; i < 6400; ++i) px[size_t(i)] = pixel32{uint8_t(i % 80 * 3), uint8_t(i / 80 * 3), 40, 0};
    int size = 0;
    const uint8_t* packed = catalog_rle_pack(px.data(), 6400, &size, 0);
    std::string prw = {char(size >> 8), char(size & 255)};
    prw.append(reinterpret_cast<const char*>(packed), size_t(size));
    write_file(path("shaders/s0.prw"), prw);
    // A count larger than the file holds.
    write_file(path("shaders/s1.prw"), prw.substr(0, prw.size() - 10));
    open_with(5);
    ASSERT_EQ(lib_browser.layout.cells, 32);
    const auto [x0, y0] = preview_at(0);
    // Entry 1393 has red 99, green 51 and blue 40, which the window gives as 0x633328.
    const pixel32 p = px[size_t(17 * 80 + 33)];
    EXPECT_EQ(pixel(window(), x0 + 33, y0 + 17), uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
    // The placeholder: grey, crossed by a dark X.
    const auto [x1, y1] = preview_at(1);
    EXPECT_EQ(pixel(window(), x1 + 40, y1 + 40), 0x404040u);
    EXPECT_EQ(pixel(window(), x1 + 20, y1 + 40), 0xA0A0A0u);
    const auto [x7, y7] = preview_at(7);
    EXPECT_EQ(pixel(window(), x7 + 40, y7 + 40), uint32_t(itf_background(lib_browser_window)));
    EXPECT_FALSE(wid_is_enabled(lib_browser.next));
    EXPECT_FALSE(wid_is_enabled(lib_browser.previous));
}

TEST_F(lib_browser_test, pages_once_within_250_ms_and_by_keys) {
    open_with(70);
    ASSERT_EQ(lib_browser.layout.cells, 32);
    EXPECT_TRUE(wid_is_enabled(lib_browser.next));
    // With 32 cells the pages start at 0, 32 and 64. The second call comes before any time has
    // passed and is refused with 0.
    EXPECT_EQ(lib_browser_page(1), 1);
    EXPECT_EQ(lib_browser_page(1), 0);
    EXPECT_EQ(lib_browser_first_visible(), 32);
    test_advance_ms(251);
    lib_browser_key(window(), 261);
    EXPECT_EQ(lib_browser_first_visible(), 64);
    test_advance_ms(251);
    lib_browser_key(window(), 261);
    EXPECT_EQ(lib_browser_first_visible(), 64);
    // One of these two steps counts, from 64 to 32; the other falls within the pause. The key
    // before them had nowhere to go and so started no pause.
    lib_browser_key(window(), 260);
    lib_browser_key(window(), 260);
    EXPECT_EQ(lib_browser_first_visible(), 32);
}

TEST_F(lib_browser_test, the_down_and_up_keys_step_round_the_categories_and_escape_closes) {
    open_with(3);
    const char* other[] = {"D"};
    lib_category* d = lib_add_category(other, 1);
    const char* l[] = {"X"};
    lib_add_entry(d, "x.qsd", l, 1);
    // Steps held down are paced: each key here comes after the pause.
    const auto key = [this](int code) {
        test_advance_ms(1000);
        lib_browser_key(window(), code);
    };
    key(258);
    EXPECT_EQ(lib_current_category, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"x.qsd"}));
    key(258);
    EXPECT_EQ(lib_current_category, 0) << "round the end";
    key(259);
    EXPECT_EQ(lib_current_category, 1);
    key(27);
    EXPECT_EQ(lib_browser_shown(), 0);
}

TEST_F(lib_browser_test, clicks_select_one_and_shift_adds) {
    open_with(5);
    // The second argument tells whether the other entries stay selected. With 0 a click replaces
    // the selection, and a click on the only selected entry clears it.
    lib_browser_select(1, 0);
    lib_browser_select(3, 1);
    EXPECT_EQ(std::vector<int>(lib_browser.selected, lib_browser.selected + 5), (std::vector<int>{0, 1, 0, 1, 0}));
    lib_browser_select(2, 0);
    EXPECT_EQ(std::vector<int>(lib_browser.selected, lib_browser.selected + 5), (std::vector<int>{0, 0, 1, 0, 0}));
    lib_browser_select(2, 0);
    EXPECT_EQ(lib_browser.selected[2], 0);
    lib_browser_rename_to(4, "New");
    EXPECT_STREQ(lib_browser.entries[4].labels[0], "New");
    EXPECT_EQ(lib_changed, 1);
}

struct move_case {
    const char* name;
    std::vector<int> selected;
    // The entry under the pointer and the place it is dropped on, both numbered as before the
    // move.
    int dragged, to;
    std::vector<int> order;
};
void PrintTo(const move_case& c, std::ostream* os) { *os << c.name; }

// The dragged entry goes to the target and the other selected ones move by the same distance: 5 to
// 1 takes 7 to 3. Places off the list are pulled in with the order kept: 2 to 9 would take 3 to
// 10, so they end at 8 and 9, and 4 to 0 would take 3 to -1, so 3 ends at 0 and 4 at 1. A target
// of 40 counts as 9.
const move_case move_cases[] = {
    {"towards_the_end", {2, 3}, 3, 6, {0, 1, 4, 5, 6, 2, 3, 7, 8, 9}},
    {"the_end_keeps_the_order", {2, 3}, 2, 9, {0, 1, 4, 5, 6, 7, 8, 9, 2, 3}},
    {"towards_the_start", {5, 7}, 5, 1, {0, 5, 1, 7, 2, 3, 4, 6, 8, 9}},
    {"the_start_keeps_the_order", {3, 4}, 4, 0, {3, 4, 0, 1, 2, 5, 6, 7, 8, 9}},
    {"beyond_the_last_is_the_last", {0}, 0, 40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
};

class block_moves : public lib_browser_test, public ::testing::WithParamInterface<move_case> {};

TEST_P(block_moves, keep_the_selection_in_order) {
    open_with(10);
    for (const int i : GetParam().selected) lib_browser.selected[i] = 1;
    lib_browser_move_selection(GetParam().dragged, GetParam().to);
    std::vector<std::string> expected;
    for (const int i : GetParam().order) expected.push_back("s" + std::to_string(i) + ".qsd");
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(lib_changed, 1);
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(moves, block_moves, ::testing::ValuesIn(move_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(lib_browser_test, deleting_removes_the_shader_and_its_pictures_up_to_the_first_gap) {
    // A shader's pictures are its base name with a digit from 0 up: s10 and s11 go, s12 is
    // missing, so the search ends there and s13 stays. The preview s1.prw stays too.
    for (const char* f : {"s1.qsd", "s10.tga", "s11.tga", "s13.tga", "s1.prw", "s2.qsd"}) write_file(path(std::string("shaders/") + f), "x");
    open_with(3);
    lib_browser.selected[1] = 1;
    // Answer 0 refuses. The selection outlives it, as the next answer deletes entry 1 without a
    // new choice.
    lib_browser_delete_answer(0);
    EXPECT_EQ(lib_categories[0].entry_count, 3);
    EXPECT_TRUE(exists(path("shaders/s1.qsd")));
    lib_browser_delete_answer(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"s0.qsd", "s2.qsd"}));
    EXPECT_FALSE(exists(path("shaders/s1.qsd")));
    EXPECT_FALSE(exists(path("shaders/s10.tga")));
    EXPECT_FALSE(exists(path("shaders/s11.tga")));
    EXPECT_TRUE(exists(path("shaders/s13.tga")));
    EXPECT_TRUE(exists(path("shaders/s1.prw")));
    EXPECT_TRUE(exists(path("shaders/s2.qsd")));
    EXPECT_EQ(lib_changed, 1);
}

TEST_F(lib_browser_test, deleting_finds_the_files_without_regard_to_case) {
    // The entry is s1.qsd while the disk has S1.QSD. The pictures run from 0 to 2 without a gap,
    // so all of them must go.
    for (const char* f : {"S1.QSD", "s10.TGA", "S11.tga", "s12.tga"}) write_file(path(std::string("shaders/") + f), "x");
    open_with(3);
    lib_browser.selected[1] = 1;
    lib_browser_delete_answer(1);
    for (const char* f : {"S1.QSD", "s10.TGA", "S11.tga", "s12.tga"})
        EXPECT_FALSE(exists(path(std::string("shaders/") + f))) << f;
}

// Written by the drop callback, which captures nothing and so needs a place outside the test;
// entry -1 means no drop yet.
struct drop_seen {
    int entry = -1, x = 0, y = 0, calls = 0;
};
drop_seen g_drop;

TEST_F(lib_browser_test, dragging_a_cell_moves_the_selection_and_gives_back_the_overlays) {
    open_with(10);
    lib_browser.selected[2] = 1;
    lib_browser.selected[3] = 1;
    const lib_browser_layout_rec& l = lib_browser.layout;
    const auto [x3, y3] = preview_at(3);
    const auto [x6, y6] = preview_at(6);
    // XOR with white inverts a pixel and a second time restores it, so a leftover of the square
    // would show here. Cell 6 holds another entry after the move, but with no preview files both
    // show the same placeholder.
    const uint32_t before = pixel(window(), x6, y6 + 40);
    user_move(window(), x3 + 40, y3 + 40);
    user_press();
    user_polls(2);
    EXPECT_EQ(lib_browser.overlays_pushed, 1);
    EXPECT_NE(drag_indicator_erase, nullptr);
    user_move(window(), x6 + 40, y6 + 40);
    user_polls(2);
    // The square's left edge, XOR white over the cell under the pointer.
    EXPECT_EQ(pixel(window(), x6, y6 + 40), before ^ 0xFFFFFFu);
    user_release();
    user_polls(1);
    EXPECT_EQ(lib_browser.overlays_pushed, 0);
    EXPECT_EQ(lib_browser.square_drawn, 0);
    EXPECT_EQ(pixel(window(), x6, y6 + 40), before);
    // Entry 3 goes to place 6 and takes 2 along to 5, as in the first of move_cases.
    EXPECT_EQ(names(), (std::vector<std::string>{"s0.qsd", "s1.qsd", "s4.qsd", "s5.qsd", "s6.qsd", "s2.qsd",
                                                 "s3.qsd", "s7.qsd", "s8.qsd", "s9.qsd"}));
    EXPECT_EQ(l.cells, 32);
}

TEST_F(lib_browser_test, a_drop_on_the_trash_asks_and_a_closed_question_deletes_nothing) {
    write_file(path("shaders/s1.qsd"), "x");
    open_with(3);
    const auto [x1, y1] = preview_at(1);
    widget* trash = lib_browser.trash;
    ASSERT_NE(trash, nullptr);
    user_move(window(), x1 + 40, y1 + 40);
    user_press();
    user_polls(2);
    user_move(window(), trash->x + trash->w / 2, trash->y + trash->h / 2);
    user_polls(2);
    EXPECT_TRUE(wid_is_pressed(trash));
    user_release();
    user_polls(1);
    ASSERT_EQ(box_state.open, 1);
    EXPECT_EQ(box_state.message, 115);
    EXPECT_EQ(box_state.layout, 0);
    // Closing the box must count as a refusal. The polls after it let the answer get back to the
    // browser.
    test_click_close_box(itf_window_of(box_state.window));
    ASSERT_TRUE(test_pump_all());
    for (int i = 0; i < 3; ++i) wid_poll_events();
    EXPECT_EQ(box_state.open, 0);
    EXPECT_EQ(lib_categories[0].entry_count, 3);
    EXPECT_TRUE(exists(path("shaders/s1.qsd")));
    EXPECT_EQ(lib_browser.overlays_pushed, 0);
}

TEST_F(lib_browser_test, a_drop_outside_the_window_goes_to_the_client_in_main_window_coordinates) {
    open_with(3);
    g_drop = {};
    lib_browser_set_on_drop([](int entry, const int* selected, widget*, int x, int y, int) {
        g_drop = {entry, x, y, g_drop.calls + 1};
        EXPECT_EQ(selected[entry], 1);
    });
    const auto [x2, y2] = preview_at(2);
    user_move(window(), x2 + 40, y2 + 40);
    user_press();
    user_polls(2);
    user_move(window(), -30, 20);
    user_polls(2);
    user_release();
    user_polls(1);
    EXPECT_EQ(g_drop.calls, 1);
    EXPECT_EQ(g_drop.entry, 2);
    // The pointer is given relative to the browser's window; the callback gets it with the
    // window's own position added.
    EXPECT_EQ(g_drop.x, window()->x - 30);
    EXPECT_EQ(g_drop.y, window()->y + 20);
    EXPECT_EQ(names(), (std::vector<std::string>{"s0.qsd", "s1.qsd", "s2.qsd"}));
    EXPECT_EQ(lib_browser.overlays_pushed, 0);
}

TEST_F(lib_browser_test, a_press_with_ctrl_names_the_shader_file_on_the_status_line) {
    status_open();
    ASSERT_EQ(status_is_open(), 1);
    open_with(3);
    const auto [x2, y2] = preview_at(2);
    user_move(window(), x2 + 40, y2 + 40);
    user_key(plat_key::key_ctrl, true);
    user_press();
    user_polls(2);
    EXPECT_EQ(std::string(status_line.shown_text.data()), std::string(msg_format(98, "s2.qsd")));
    EXPECT_EQ(lib_browser.selected[2], 1);
    user_release();
    user_polls(1);
    user_key(plat_key::key_ctrl, false);
    status_close();
}

TEST_F(lib_browser_test, the_title_lists_the_categories_and_a_choice_shows_it) {
    open_with(3);
    const char* other[] = {"D"};
    lib_category* d = lib_add_category(other, 1);
    const char* l[] = {"X"};
    lib_add_entry(d, "x.qsd", l, 1);
    bool released = false;
    // The list row is chosen from inside the popup's step hook, as the test sends nothing itself
    // between the press and the end of the polls. It acts once, and not before the list exists.
    popup.on_step = [&released] {
        if (released || !wid_live(popup.list)) return;
        const widget* list = popup.list;
        // One and a half rows down is the middle of the second row, category 1.
        test_move_to(wid_window(list), list->x + 5, list->y + popup.row_height + popup.row_height / 2);
        test_release();
        released = true;
    };
    widget* title = lib_browser.title;
    user_move(window(), title->x + 3, title->y + 3);
    user_press();
    user_polls(2);
    // The hook refers to a local variable, so it has to go before the test returns.
    popup.on_step = nullptr;
    EXPECT_TRUE(released);
    EXPECT_EQ(lib_current_category, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"x.qsd"}));
    EXPECT_EQ(lib_browser.draw_held, 0);
}

TEST_F(lib_browser_test, a_double_click_on_a_label_opens_the_rename_box_with_its_label) {
    open_with(3);
    widget* label = lib_browser.labels[1];
    user_click(window(), label->x + 5, label->y + 5);
    user_click(window(), label->x + 5, label->y + 5);
    ASSERT_EQ(box_state.open, 1);
    EXPECT_EQ(box_state.message, 112);
    EXPECT_STREQ(box_state.initial_text.data(), "L1");
    EXPECT_EQ(lib_browser.rename_cell, 1);
}

TEST_F(lib_browser_test, a_rename_typed_into_the_box_is_kept_by_its_confirming_button_alone) {
    wid_text_editing_on(); // as the program's first screen leaves it
    open_with(3);
    // Button 1 confirms and 0 gives up; either way the box closes and rename_cell goes back to -1.
    const auto rename_typed = [this](const char* typed, int button) {
        widget* label = lib_browser.labels[1];
        user_click(window(), label->x + 5, label->y + 5);
        user_click(window(), label->x + 5, label->y + 5);
        ASSERT_EQ(box_state.open, 1);
        press_keys(typed);
        click_box_button(button);
        ASSERT_TRUE(test_pump_all());
        EXPECT_EQ(box_state.open, 0);
        EXPECT_EQ(lib_browser.rename_cell, -1);
    };
    rename_typed("Other", 0);
    EXPECT_STREQ(lib_browser.entries[1].labels[0], "L1");
    EXPECT_EQ(lib_changed, 0);
    rename_typed("Fresh", 1);
    // The typed text replaces the old label, so it is not L1Fresh, and must reach the browser's
    // entry, the library's category and the label on the screen.
    EXPECT_STREQ(lib_browser.entries[1].labels[0], "Fresh");
    EXPECT_STREQ(lib_categories[0].entries[1].labels[0], "Fresh");
    EXPECT_EQ(lib_changed, 1);
    EXPECT_STREQ(wid_line_text(lib_browser.labels[1], 0), "Fresh");
}

TEST_F(lib_browser_test, the_grow_corner_snaps_to_whole_columns_and_zoom_switches_placements) {
    open_with(40);
    lib_browser.selected[5] = 1;
    const int w0 = window()->width, h0 = window()->height;
    ASSERT_EQ(lib_browser.layout.columns, 8);
    // The grow corner is taken 3 pixels inside the window's lower right. Moving by 82, the width
    // of one column, must add one.
    test_move_to(window(), w0 - 3, h0 - 3);
    test_press();
    test_move_to(window(), w0 - 3 + 82, h0 - 3);
    test_release();
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(lib_browser.layout.columns, 9);
    EXPECT_EQ(window()->width, lib_browser_layout(w0 + 82 + 40, h0 + 40).width);
    EXPECT_EQ(lib_browser.count, 40);
    EXPECT_EQ(lib_browser.selected[5], 1);
    // The second zoom has to bring back this size and place, as they were before the first.
    const int w1 = window()->width, x1 = window()->x, y1 = window()->y;
    lib_browser_zoom(window());
    EXPECT_EQ(lib_browser.shown, 1);
    EXPECT_GT(window()->width, w1);
    lib_browser_zoom(window());
    EXPECT_EQ(window()->width, w1);
    EXPECT_EQ(window()->x, x1);
    EXPECT_EQ(window()->y, y1);
}

TEST_F(lib_browser_test, suspending_closes_and_the_last_resume_reopens) {
    write_file(path("shaders/-shaders.lst"), "0\n> \"C\"\n \"a.qsd\" \"A\"\n");
    open_with(2);
    lib_active = 1; // as the library's open leaves it
    lib_browser_set_on_close([] { lib_active = 0; });
    // Suspends are counted: the first closes the window, the second raises the count, and
    // meanwhile opening answers 2 and shows nothing. One resume of two leaves reopen set and the
    // window shut.
    lib_browser_suspend();
    lib_browser_suspend();
    EXPECT_EQ(lib_browser_shown(), 0);
    EXPECT_EQ(lib_browser_open(), 2);
    lib_browser_resume();
    EXPECT_EQ(lib_browser_shown(), 0);
    EXPECT_EQ(lib_browser.reopen, 1);
    lib_browser.reopen = 0; // the library's reopening needs the whole program; its mark is what counts here
    lib_browser_resume();
    EXPECT_EQ(lib_browser_suspend_count, 0);
}

} // namespace
