// The two window procedures on the native messages: pointer state, activation by a press, the grow
// corner, move records, paints, the re-entry guard and the Ctrl+letter shortcuts.
#include "tests/ui/platform/message_path_fixture.h"
#include "ui/menus.h"

// These tests feed the two window procedures with test input or directly sent native messages,
// then look at what came out. Windows made by noted() log their callbacks into the shared notes
// list, which calls_of() and keys_of() read back per window. Queued input has no effect until
// test_pump_all() dispatches it, so each check comes after a pump, while native_send() needs none.
// The win_ globals and the window records carry the rest of the result.
class window_procs_test : public message_path_test {};

TEST_F(window_procs_test, the_grow_corner_grows_the_window_the_press_made_active) {
    window_rec* w = noted(20, 60, 100, 80);
    settle();
    struct corner_case {
        int x, y;
        bool grows;
    };
    // The corner is the last 16 pixels each way: in a 100 x 80 window it starts at x 84 and y 64.
    // 83 misses by x alone and 63 by y alone, so both limits are tested.
    const std::vector<corner_case> cases = {
        {84, 64, true}, {99, 79, true}, {83, 70, false}, {90, 63, false}, {10, 10, false}};
    for (const corner_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Cleared for each case, or the "grow" of an earlier press would count for this one.
        notes.clear();
        test_move_to(w, c.x, c.y);
        test_press();
        ASSERT_TRUE(test_pump_all());
        EXPECT_EQ(win_mouse_down, 1);
        const std::vector<std::string> calls = calls_of(w);
        const bool grew = std::find(calls.begin(), calls.end(), "grow") != calls.end();
        EXPECT_EQ(grew, c.grows);
        if (c.grows) {
            // The order matters here: the window's deactivate callback comes directly before grow,
            // and nothing follows grow.
            EXPECT_EQ(calls.back(), "grow");
            EXPECT_EQ(calls[calls.size() - 2], "deactivate");
        }
        // The button has to come up again, or the next case would press one that is already down.
        test_release();
        ASSERT_TRUE(test_pump_all());
    }
}

TEST_F(window_procs_test, under_a_modal_window_a_press_in_a_grow_corner_grows_nothing) {
    window_rec* w = noted(20, 60, 100, 80);
    window_rec* modal = noted(150, 60, 60, 40, 0, 1);
    win_activate(modal);
    settle();
    // The point lies inside the 16-pixel corner of w and clear of the modal window, which starts
    // at x 150, so only the modal state can stop the grow.
    test_click(w, 90, 70);
    EXPECT_EQ(win_active(), modal);
    EXPECT_TRUE(calls_of(w).empty());
    EXPECT_TRUE(calls_of(modal).empty());
}

TEST_F(window_procs_test, a_move_message_activates_calls_back_and_records_the_place) {
    window_rec* w = noted(20, 60, 100, 80);
    settle();
    native_msg m;
    m.hwnd = w->hwnd;
    m.type = msg_type::move;
    m.a = screen_w + 5;  // beyond the screen: x becomes 0
    m.b = 30;            // above y 70: recorded at 70
    native_send(m);
    EXPECT_EQ(win_active(), w);
    // The callback gets the corrected x but the y as sent, 30; only the record is held at 70, less
    // the menu bar.
    EXPECT_EQ(notes.back(), (callback_note{slot_of(w), "move", 0, 30}));
    EXPECT_EQ(w->x, 0);
    EXPECT_EQ(w->y, 70 - main_menu_bar_height);
}

TEST_F(window_procs_test, without_an_active_window_the_main_pointer_is_in_main_client_coordinates) {
    ASSERT_EQ(win_active(), nullptr);
    test_move(100, 150);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(win_pointer_main.x, 100);
    EXPECT_EQ(win_pointer_main.y, 150 - main_menu_bar_height);
    test_move(100, 5);  // over the menu bar: a non-client move
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(seen_for(draw_port.main_window, msg_type::nc_mouse_move).size(), 1u);
    // The menu bar lies above the client area, so y goes negative there instead of stopping at 0.
    EXPECT_EQ(win_pointer_main.y, 5 - main_menu_bar_height);
}

TEST_F(window_procs_test, paints_call_the_paint_callback_after_the_first) {
    window_rec* w = noted(20, 60, 40, 30);
    ASSERT_TRUE(test_pump_all());
    // The paint that comes with opening the window is not passed on; only the later invalidation
    // reaches the callback.
    EXPECT_TRUE(calls_of(w).empty());
    native_invalidate(w->hwnd);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(calls_of(w), std::vector<std::string>{"paint"});
    EXPECT_FALSE(native_find(w->hwnd)->invalid);
}

TEST_F(window_procs_test, a_procedure_running_inside_another_leaves_the_guard_set) {
    // Static, so that the lambda below can write it without a capture.
    static int guard_after_inner;
    guard_after_inner = -1;
    window_rec* w = noted(20, 60, 40, 30);
    win_activate(w);
    settle();
    w->on_key = [](window_rec*, int code) {
        // The nested "b" arrives at this same callback; returning here keeps it from typing again
        // without end.
        if (code != 'a') return;
        test_type("b");
        test_pump_all();  // the inner characters are dispatched by nested procedures
        guard_after_inner = win_in_procedure;
    };
    test_type("a");
    ASSERT_TRUE(test_pump_all());
    // The inner procedure must put back the value it found. Were it to write 0, the outer one
    // would run on unguarded.
    EXPECT_EQ(guard_after_inner, 1);
    EXPECT_EQ(win_in_procedure, 0);
}

TEST_F(window_procs_test, ctrl_letters_find_their_shortcut_and_nothing_else_does) {
    menu_shortcut_table[0] = {0, 7};  // an item without a shortcut
    menu_shortcut_table[1] = {'S', 4};
    menu_shortcut_table[2] = {'S', 5};  // the first entry wins
    menu_shortcut_table[3] = {'O', 1};
    int command = -1;
    EXPECT_FALSE(app_find_shortcut(19, &command));  // Ctrl is up
    test_key_down(key_ctrl);
    ASSERT_TRUE(test_pump_all());
    win_pump();
    struct shortcut_case {
        int character;
        bool found;
        int command;
    };
    // Ctrl characters are looked up 64 higher: 19 gives 83, 'S', and 15 gives 79, 'O'. 1 gives
    // 'A', which has no entry. 448 and -64 would come to 512 and 0, both with a low byte of 0, and
    // so must not match the entry without a shortcut.
    const std::vector<shortcut_case> cases = {
        {19, true, 4}, {15, true, 1}, {1, false, 0}, {'S', false, 0}, {'s', false, 0},
        {0xC0, false, 0},  // read as a signed byte it would look up the letter 0
        {448, false, 0},  {-64, false, 0}};
    for (const shortcut_case& c : cases) {
        SCOPED_TRACE(c.character);
        command = -1;
        EXPECT_EQ(app_find_shortcut(c.character, &command), c.found);
        if (c.found) {
            EXPECT_EQ(command, c.command);
        }
    }
    // Typed with Ctrl, the key callback still gets the character.
    window_rec* w = noted(20, 60, 40, 30);
    win_activate(w);
    settle();
    test_type("\x13");
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(keys_of(w), std::vector<int>{19});
}

TEST_F(window_procs_test, both_classes_register_once) {
    // Both names are freed first, so the first call really registers and the second meets classes
    // that are already there.
    native_unregister_class(main_window_class);
    native_unregister_class(program_window_class);
    EXPECT_EQ(app_register_window_classes(), 1);
    EXPECT_EQ(app_register_window_classes(), 1);
    EXPECT_EQ(native_class_proc(main_window_class), app_main_wndproc);
    EXPECT_EQ(native_class_proc(program_window_class), app_window_wndproc);
    native_unregister_class(program_window_class);
    EXPECT_TRUE(native_register_class(program_window_class, [](const native_msg&) -> int64_t { return 0; }));
    EXPECT_EQ(app_register_window_classes(), 0);  // the name is taken by another procedure
}
