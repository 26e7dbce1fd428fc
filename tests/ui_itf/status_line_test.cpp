// The status line on the program's own interface file: lines with their colour pairs, timed warnings and
// what comes back after them, the default line, the memory field, opening, closing and reopening window 8.
#include <filesystem>

#include "app/window_procs.h"
#include "core/memory.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "itf_fixture.h"
#include "render/render_keys.h"
#include "scene/db_writer.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"
#include "ui/platform/cursor.h"
#include "ui/platform/memory_status.h"
#include "ui/platform/test_input.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"

namespace {

// Drives the status line through its own calls and reads the result back from the two text widgets
// it keeps, one for messages and one for memory. The fixture copies the program's resources into
// the test folder, then loads messages, prepares widgets, registers window classes and loads the
// interface, in that order. Time is the test's own: a wait moves the test clock and runs the
// widget timers by hand. The last test does without that set-up and loads a tiny interface of its
// own.
constexpr int help_faces = 4;           // "Select faces first"
constexpr int help_points = 16;         // "Pick the first point"
constexpr int warning_zoom = 8;         // "Cannot zoom further"
constexpr int warning_target = 9;       // "The target is the source"

// Colours of resources/quilva0.itf: the styles "status" and "memory".
constexpr int32_t black = 0x000000, face = 0xD4D0C8, highlight = 0xFFFFA0;
constexpr int32_t warning = 0xDC8200, white = 0xFFFFFF, alarm = 0xBE0000;

// The program's interface and message files and pictures, copied into the test's resource folder.
class status_test : public itf_test {
protected:
    void SetUp() override {
        itf_test::SetUp();
        for (const auto& f : std::filesystem::directory_iterator(std::string(QUILVAR_SOURCE_DIR) + "/resources"))
            if (f.is_regular_file()) write_file(f.path().filename().string(), read_file(f.path().string()));
        msg_load(0);
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        itf_load(0);
        ASSERT_TRUE(alerts().empty());
        // The default line shows this global text, so it is emptied to keep one test's banner out
        // of the next.
        banner_text[0] = 0;
    }
    void TearDown() override {
        // One test sets this global to a swap figure; left as it is, it would turn up in the
        // memory figure of later tests.
        vm_swap_bytes = 0;
        itf_test::TearDown();
    }

    static const text_line* line() { return wid_line(status_line.text_field, 0); }
    static std::string text() { return wid_line_text(status_line.text_field, 0); }
    static std::string memory() { return wid_line_text(status_line.memory_field, 0); }
    // The pair of a line, which shows the same in all its states.
    static std::pair<int32_t, int32_t> pair_of(const text_line* l) {
        // EXPECT is used because the function returns a value, and a gtest ASSERT needs a void
        // one. A mismatch is reported and the normal pair is still returned.
        EXPECT_EQ(l->normal_text, l->selected_text);
        EXPECT_EQ(l->normal_text, l->disabled_text);
        EXPECT_EQ(l->normal_back, l->selected_back);
        EXPECT_EQ(l->normal_back, l->disabled_back);
        return {l->normal_text, l->normal_back};
    }
    static int beeps() { return static_cast<int>(plat_headless()->beeps.size()); }
    static void wait_ms(uint32_t ms) {
        // The clock moves first, so that the timers find their time has come when they are run.
        test_advance_ms(ms);
        wid_run_timers();
    }
    static bool checked(int command) { return menu_set_has(menus.menu_checked_set, command); }
};

TEST_F(status_test, a_warning_beeps_in_the_highlight_pair_and_the_line_before_returns_after_4_seconds) {
    status_open();
    ASSERT_TRUE(status_is_open());
    status_show_message(help_faces);
    EXPECT_EQ(text(), "Select faces first");
    EXPECT_EQ(pair_of(line()), std::pair(black, face));
    status_show_message_timed(warning_zoom);
    EXPECT_EQ(text(), "Cannot zoom further");
    EXPECT_EQ(pair_of(line()), std::pair(black, highlight));
    EXPECT_EQ(beeps(), 1);
    // 3900 ms stop just short of the 4 seconds and the next 100 complete them, which pins the
    // return to that last tenth of a second.
    wait_ms(3900);
    EXPECT_EQ(text(), "Cannot zoom further");
    wait_ms(100);
    EXPECT_EQ(text(), "Select faces first");
    EXPECT_EQ(pair_of(line()), std::pair(black, face));
    EXPECT_EQ(status_line.restore_timer, -1);
    EXPECT_EQ(cursor_depth, 0);
}

TEST_F(status_test, a_help_text_during_a_warning_replaces_it_and_is_what_the_next_restore_gives_back) {
    status_open();
    status_show_message(help_faces);
    status_show_message_timed(warning_zoom);
    status_show_message(help_points);
    EXPECT_EQ(text(), "Pick the first point");
    EXPECT_EQ(pair_of(line()), std::pair(black, face));
    // The second warning must save the help text now shown. Had the line saved by the first
    // warning survived, the restore would bring back "Select faces first".
    status_show_message_timed(warning_target);
    EXPECT_EQ(text(), "The target is the source");
    wait_ms(4000);
    EXPECT_EQ(text(), "Pick the first point");
}

TEST_F(status_test, an_empty_buffer_shows_the_default_line) {
    status_open();
    status_show_message(help_faces);
    // status_show_text takes its text from msg_buffer. With nothing in it the line falls back to
    // banner_text, which is itself still empty at this point, so the first result is an empty
    // line.
    msg_buffer[0] = 0;
    status_show_text(0, 0, 0);
    EXPECT_EQ(text(), "");
    text_copy(banner_text.data(), "Quilvar, a test", 256);
    status_show_message(help_faces);
    msg_buffer[0] = 0;
    status_show_text(0, 0, 0);
    EXPECT_EQ(text(), "Quilvar, a test");
    status_show_message_timed(warning_zoom);
    status_show_default(); // no line waits to come back
    EXPECT_EQ(text(), "Quilvar, a test");
    EXPECT_EQ(pair_of(line()), std::pair(black, face));
    wait_ms(4000);
    EXPECT_EQ(text(), "Quilvar, a test");
}

TEST_F(status_test, the_memory_field_shows_whole_megabytes_and_keeps_them_over_a_figure_of_0) {
    status_open();
    // 3145727 is one byte less than 3 x 1048576, so the room left is just under 3 megabytes and is
    // cut to 2.0, not rounded to 3.0.
    mem_set_budget(mem_live_bytes() + 3145727);
    wait_ms(6000);
    EXPECT_EQ(memory(), "2.0");
    mem_set_budget(mem_live_bytes());
    wait_ms(6000);
    EXPECT_EQ(memory(), "2.0");
    // Bytes written to swap files show negative, rounded down.
    vm_swap_bytes = 5 * 1048576 + 1;
    wait_ms(6000);
    // 5242881 bytes are one more than 5 megabytes, so rounding down goes from just below -5 to -6.
    EXPECT_EQ(memory(), "-6.0");
}

TEST_F(status_test, a_figure_above_2_gigabytes_shows_its_megabytes) {
    constexpr int64_t three_gigabytes = int64_t(3) << 30;
    mem_set_budget(mem_live_bytes() + three_gigabytes + 1024);
    if (win_free_swap_bytes() < three_gigabytes) GTEST_SKIP() << "less than 3 GB of memory and swap are free";
    status_open();
    // The budget is set again from a fresh count, since opening the line can itself change the
    // live bytes. The extra 1024 leave a little room before the figure would fall to 3071.0.
    mem_set_budget(mem_live_bytes() + three_gigabytes + 1024);
    wait_ms(6000);
    EXPECT_EQ(memory(), "3072.0");
}

TEST_F(status_test, the_memory_state_picks_the_fields_pair) {
    status_open();
    const text_line* m = wid_line(status_line.memory_field, 0);
    EXPECT_EQ(pair_of(m), std::pair(black, face));
    mem_set_budget(mem_live_bytes() + 7 * 1048576);
    status_set_memory_state(1);
    EXPECT_EQ(pair_of(m), std::pair(black, warning));
    EXPECT_EQ(memory(), "7.0"); // refreshed at once
    status_set_memory_state(2);
    EXPECT_EQ(pair_of(m), std::pair(white, alarm));
    status_set_memory_state(0);
    EXPECT_EQ(pair_of(m), std::pair(black, face));
    // The state outlives the window.
    status_set_memory_state(2);
    status_close();
    status_open();
    EXPECT_EQ(pair_of(wid_line(status_line.memory_field, 0)), std::pair(white, alarm));
}

TEST_F(status_test, opening_twice_makes_one_set_of_fields_and_the_keys_go_to_the_default_keys) {
    const int before = wid_pool.live;
    status_open();
    // The two new widgets are the message field and the memory field; the second open must add
    // neither of them again.
    EXPECT_EQ(wid_pool.live, before + 2);
    status_open();
    EXPECT_EQ(wid_pool.live, before + 2);
    EXPECT_EQ(wid_timer_count, 1);
    EXPECT_TRUE(checked(command_status_window));
    EXPECT_EQ(itf_window_of(status_window)->on_key, render_win_key_cb);
}

TEST_F(status_test, the_close_box_closes_it_and_unchecks_its_command) {
    // Narrow enough for the close box to be on this small screen.
    itf_set_window_size(status_window, 300, 22);
    status_open();
    const int with_fields = wid_pool.live;
    test_click_close_box(itf_window_of(status_window));
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(itf_window_of(status_window), nullptr);
    EXPECT_FALSE(status_is_open());
    EXPECT_FALSE(checked(command_status_window));
    EXPECT_EQ(wid_pool.live, with_fields - 2);
    EXPECT_EQ(wid_timer_count, 0);
    // Closed, every call is harmless and the texts still follow.
    status_show_message(help_faces);
    status_show_message_timed(warning_zoom);
    status_open();
    wait_ms(4000);
    EXPECT_EQ(text(), "");
}

TEST_F(status_test, an_interface_reread_reopens_it_with_its_texts_and_a_language_change_with_cleared_ones) {
    status_open();
    status_show_message(help_faces);
    itf_reload();
    ASSERT_TRUE(status_is_open());
    EXPECT_EQ(text(), "Select faces first");
    EXPECT_TRUE(checked(command_status_window));
    msg_load(1);
    itf_reopen_all();
    ASSERT_TRUE(status_is_open());
    EXPECT_EQ(text(), "");
    status_show_message(help_faces);
    // The translated wording is not fixed here: it only has to differ from the first language and
    // not be empty.
    EXPECT_NE(text(), "Select faces first");
    EXPECT_NE(text(), "");
}

TEST_F(status_test, two_warnings_in_a_row_and_a_close_leave_no_nesting_level_and_the_arrow_back) {
    status_open();
    status_show_message_timed(warning_zoom);
    EXPECT_EQ(cursor_depth, 1);
    // A cursor change in the middle of a warning must not upset the count: the second warning
    // takes over the one level already held, and closing gives it back and returns to cursor 0.
    cursor_set(12);
    status_show_message_timed(warning_target);
    EXPECT_EQ(cursor_depth, 1);
    status_close();
    EXPECT_EQ(cursor_depth, 0);
    EXPECT_EQ(win_cursor_index, 0);
    // A restore timer left behind by the close would fire in this wait and could take the depth
    // below 0.
    wait_ms(4000);
    EXPECT_EQ(cursor_depth, 0);
}

TEST_F(status_test, a_warning_that_gets_no_timer_takes_no_nesting_level) {
    status_open();
    // Uses up the timers until adding one fails, so the warning below cannot get its restore
    // timer. Without that timer nothing would give a nesting level back after 4 seconds, so none
    // may be taken.
    while (wid_timer_add([] {}, 100, 0) >= 0) {
    }
    status_show_message_timed(warning_zoom);
    EXPECT_EQ(text(), "Cannot zoom further");
    EXPECT_EQ(status_line.restore_timer, -1);
    EXPECT_EQ(cursor_depth, 0);
}

struct saved_case {
    const char* name;
    int saved; // -1 nothing saved, else saved open or closed
    bool opens;
};

class status_saved : public status_test, public ::testing::WithParamInterface<saved_case> {};

TEST_P(status_saved, opens_at_start_up_as_the_placements_say) {
    // With -1 no placement is stored at all, and the status line then opens by default; of the
    // three cases only the stored 0 keeps it closed.
    if (GetParam().saved >= 0) itf_store_placement(status_window, 0, 200, 800, 22, GetParam().saved);
    status_open_if_saved();
    EXPECT_EQ(status_is_open() != 0, GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(cases, status_saved,
                         ::testing::Values(saved_case{"nothing_saved", -1, true}, saved_case{"saved_open", 1, true},
                                           saved_case{"saved_closed", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window 8 whose text item has no text style opens without fields.
TEST_F(itf_test, a_status_window_without_a_text_style_stays_open_without_fields) {
    load_program_messages();
    wid_init();
    load("font: small 1 12\ncolor: face 200 200 200\nbegin: status\nwindow: 8\ntype: 1\nposition: 0 0\n"
         "size: 200 20\nbackground: face\nitem: 10 NULL 4 2 100 16 -1 NULL NULL text\nend\n");
    ASSERT_TRUE(alerts().empty());
    status_open();
    EXPECT_NE(itf_window_of(status_window), nullptr);
    // The window exists, yet the status line counts as open only with its fields, so the next two
    // calls run with no text widget to write to.
    EXPECT_FALSE(status_is_open());
    status_show_message(help_faces);
    status_close();
    EXPECT_EQ(itf_window_of(status_window), nullptr);
}

} // namespace
