// The event pumps: held keys every 90 ms in the table's order, the keyboard flags, the idle call and its
// guard, the pointer items, the window under the pointer and the layer's end.
#include "message_path_fixture.h"

namespace {

std::vector<int> held_codes;

} // namespace

class pump_test : public message_path_test {
protected:
    void SetUp() override {
        message_path_test::SetUp();
        held_codes.clear();
        w = noted(20, 60, 100, 80);
        w->on_key = [](window_rec*, int code) { held_codes.push_back(code); };
        win_activate(w);
        settle();
    }

    // Presses the keys, lets their messages be taken, and gives the codes of the next poll only.
    std::vector<int> one_poll(const std::vector<plat_key>& keys) {
        for (plat_key k : keys) test_key_down(k);
        EXPECT_TRUE(test_pump_all());
        held_codes.clear();  // characters some keys give (Tab gives 9)
        test_advance_ms(held_key_interval_ms);
        win_pump();
        return held_codes;
    }

    window_rec* w = nullptr;
};

TEST_F(pump_test, one_poll_sends_the_first_held_key_of_each_group_in_the_tables_order) {
    struct held_case {
        std::vector<plat_key> keys;
        std::vector<int> codes;
    };
    const std::vector<held_case> cases = {
        {{key_down, key_up}, {258}},
        {{key_down, key_right}, {258, 261}},
        {{key_up}, {259}},
        {{key_left, key_right}, {260}},
        {{key_insert, key_delete}, {331}},
        {{key_delete, key_page_down}, {330}},
        {{key_page_down, key_page_up}, {338}},
        {{key_page_up, key_end}, {339}},
        {{key_end, key_shift, key_tab}, {347}},
        {{key_tab}, {}},
        {{key_shift, key_tab}, {391}},
        {{key_up, key_left, key_page_up}, {259, 260, 339}},
        {{key_a, key_home}, {}},
    };
    for (const held_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.codes));
        EXPECT_EQ(one_poll(c.keys), c.codes);
        for (plat_key k : c.keys) test_key_up(k);
        ASSERT_TRUE(test_pump_all());
    }
}

TEST_F(pump_test, shift_tab_sends_391_every_90_ms_while_held) {
    test_key_down(key_shift);
    test_hold_key(key_tab, 270);
    EXPECT_EQ(held_codes, (std::vector<int>{9, 391, 391, 391}));  // the character once, then the held key
}

TEST_F(pump_test, two_steps_50_ms_apart_send_a_held_key_once) {
    test_key_down(key_down);
    ASSERT_TRUE(test_pump_all());
    test_advance_ms(90);
    win_pump();
    test_advance_ms(50);
    win_pump();
    EXPECT_EQ(held_codes, std::vector<int>{258});
    test_advance_ms(40);
    win_pump();
    EXPECT_EQ(held_codes, (std::vector<int>{258, 258}));
}

TEST_F(pump_test, the_interval_is_an_unsigned_tick_difference_across_the_wrap) {
    test_key_down(key_down);
    ASSERT_TRUE(test_pump_all());
    draw_port.last_poll_time = 0xFFFFFFF0u;
    plat_headless()->elapsed_ms = 0x100000000ull + 73;  // 89 ticks after the last poll
    win_pump();
    EXPECT_TRUE(held_codes.empty());
    test_advance_ms(1);
    win_pump();
    EXPECT_EQ(held_codes, std::vector<int>{258});
}

TEST_F(pump_test, the_first_poll_comes_90_ms_after_the_layer_starts) {
    test_key_down(key_down);
    test_advance_ms(89);
    ASSERT_TRUE(test_pump_all());
    EXPECT_TRUE(held_codes.empty());
    test_advance_ms(1);
    win_pump();
    EXPECT_EQ(held_codes, std::vector<int>{258});
}

TEST_F(pump_test, held_keys_go_to_the_window_active_at_each_call) {
    static window_rec* other;
    other = noted(150, 60, 40, 40);
    settle();
    w->on_key = [](window_rec*, int code) {
        held_codes.push_back(code);
        win_activate(other);
    };
    test_key_down(key_down);
    test_key_down(key_right);
    ASSERT_TRUE(test_pump_all());
    notes.clear();
    test_advance_ms(90);
    win_pump();
    EXPECT_EQ(held_codes, std::vector<int>{258});
    EXPECT_EQ(keys_of(other), std::vector<int>{261});
    // No active window, or one without a key callback: nothing is sent.
    win_destroy(other);
    w->on_key = nullptr;
    win_activate(w);
    test_advance_ms(90);
    win_pump();
    win_destroy(w);
    test_advance_ms(90);
    win_pump();
    EXPECT_EQ(held_codes, std::vector<int>{258});
}

TEST_F(pump_test, modifier_flags_are_those_of_the_last_step_that_read_the_keyboard) {
    EXPECT_EQ(win_ctrl_down() + win_shift_down() + win_alt_down(), 0);
    test_key_down(key_right_ctrl);
    test_key_down(key_shift);
    test_key_down(key_left_alt);
    ASSERT_TRUE(test_pump_all());
    win_pump();
    EXPECT_EQ(win_ctrl_down(), 1);
    EXPECT_EQ(win_shift_down(), 1);
    EXPECT_EQ(win_alt_down(), 1);
    test_key_up(key_right_ctrl);
    ASSERT_TRUE(test_pump_all());
    // A step inside a window procedure does not read the keyboard again.
    win_in_procedure = 1;
    win_pump();
    EXPECT_EQ(win_ctrl_down(), 1);
    win_in_procedure = 0;
    win_pump();
    EXPECT_EQ(win_ctrl_down(), 0);
    EXPECT_EQ(win_shift_down(), 1);
}

TEST_F(pump_test, a_step_inside_the_idle_callback_dispatches_but_neither_polls_nor_idles_again) {
    static int depth, calls, deepest;
    depth = calls = deepest = 0;
    w->on_key = [](window_rec*, int code) { held_codes.push_back(code); };
    w->on_idle = [](window_rec*) {
        ++calls;
        deepest = std::max(deepest, ++depth);
        EXPECT_EQ(win_in_procedure, 1);
        test_type("x");
        test_advance_ms(90);  // a poll would be due
        for (int i = 0; i < 4; ++i) win_pump();
        --depth;
    };
    test_key_down(key_down);
    test_pump_all(1);  // the key's message is taken; the idle call runs once
    held_codes.clear();
    calls = 0;
    win_pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deepest, 1);
    // The outer step's poll, then the character typed inside; 90 ms passed inside, yet no second poll.
    EXPECT_EQ(held_codes, (std::vector<int>{258, 'x'}));
    EXPECT_EQ(win_in_procedure, 0);
    EXPECT_EQ(draw_port.idle_on, 1);
}

TEST_F(pump_test, the_pointer_items_follow_the_procedures_and_the_button_flag_can_be_consumed) {
    window_rec* top = noted(60, 90, 100, 80, 1);  // over w
    settle();
    test_move_to(top, 5, 6);
    int x = -1, y = -1;
    win_pump_pointer(&x, &y);
    // w is active, so the active pointer is in w's client coordinates.
    EXPECT_EQ(x, 60 + 5 - 20);
    EXPECT_EQ(y, 90 + 6 - 60);
    win_pump_pointer_main(&x, &y);
    EXPECT_EQ(x, 65);
    EXPECT_EQ(y, 96 - main_menu_bar_height);
    win_pump_pointer(nullptr, nullptr);

    test_press();
    EXPECT_EQ(win_pump_button(), 1);
    win_clear_button();
    EXPECT_EQ(win_pump_button(), 0);
    test_release();
    test_press();
    EXPECT_EQ(win_pump_button(), 0);  // released, then pressed again: the flag follows the messages
    EXPECT_EQ(win_pump_button(), 1);
    test_release();
    EXPECT_EQ(win_pump_button(), 0);
}

TEST_F(pump_test, the_window_under_the_pointer_and_its_activation) {
    window_rec* top = noted(60, 90, 100, 80, 1);
    settle();
    struct at_case {
        int x, y;
        window_rec* expected;
    };
    const native_window* t = native_find(top->hwnd);
    const std::vector<at_case> cases = {
        {300, 230, nullptr},           // the main window's own client area
        {25, 65, w},                   // w alone
        {80, 110, top},                // where top covers w
        {t->x + 4, t->y - 5, top},     // top's caption counts as top
    };
    for (const at_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        test_move(c.x, c.y);
        EXPECT_EQ(win_pump_window_at_pointer(), c.expected);
    }
    test_move(80, 110);
    win_pump_activate();
    EXPECT_EQ(win_active(), top);
    test_move(300, 230);
    win_pump_activate();
    EXPECT_EQ(win_active(), top);
}

TEST_F(pump_test, send_key_reaches_the_active_windows_key_callback) {
    win_send_key(347);
    EXPECT_EQ(held_codes, std::vector<int>{347});
    win_destroy(w);
    win_send_key(1);  // no active window: nothing
    EXPECT_EQ(held_codes, std::vector<int>{347});
}

TEST_F(pump_test, shutdown_forgets_the_windows_runs_one_last_step_and_happens_once) {
    win_set_port(w);
    cursor_set(12);
    plat_set_screensaver(false);
    test_command(5);
    EXPECT_EQ(win_shutdown(), 1);
    EXPECT_TRUE(backend().screensaver);
    EXPECT_EQ(backend().cursor, cursor_id_arrow);
    EXPECT_EQ(win_active(), nullptr);
    EXPECT_EQ(draw_port.port, nullptr);
    EXPECT_EQ(seen_for(draw_port.main_window, msg_type::command).size(), 1u);  // handled by the last step
    EXPECT_EQ(win_shutdown(), 0);
}

TEST_F(pump_test, shutdown_leaves_the_busy_cursor) {
    cursor_busy(1);
    EXPECT_EQ(win_shutdown(), 1);
    EXPECT_EQ(backend().cursor, cursor_id_busy_arrow);
}

TEST_F(pump_test, the_clocks_come_from_the_backend) {
    const uint32_t run_start = plat_run_ms();
    const int64_t calendar_start = backend().calendar_seconds();
    test_advance_ms(2500);
    EXPECT_EQ(plat_run_ms() - run_start, 2500u);
    EXPECT_EQ(backend().calendar_seconds() - calendar_start, 2);
    // A loop that waits on the clock ends once virtual time passes at every step with nothing to do.
    test_set_auto_advance(1);
    int steps = 0;
    while (plat_run_ms() - run_start < 3500 && steps < 100000) {
        win_pump();
        ++steps;
    }
    EXPECT_EQ(steps, 1000);
}

TEST_F(pump_test, a_tap_that_ends_between_two_polls_is_sent_once_at_the_next) {
    test_key_down(key_down);
    test_key_up(key_down);
    ASSERT_TRUE(test_pump_all());
    test_advance_ms(held_key_interval_ms);
    win_pump();
    EXPECT_EQ(held_codes, std::vector<int>{258});
    test_advance_ms(held_key_interval_ms);
    win_pump();
    EXPECT_EQ(held_codes, std::vector<int>{258});
}
