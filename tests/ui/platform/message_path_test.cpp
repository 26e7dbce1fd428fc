// The native message path: creation sent at once, paints last, merged pointer moves, the left button with
// client coordinates through overlapping windows, characters translated from keys, drops, captions,
// close boxes, commands and the end of the session.
#include "core/program.h"
#include "message_path_fixture.h"
#include "render/render_window.h"
#include "ui/platform/codepage.h"
#include "ui/platform/input.h"

// Feeds synthetic pointer, key, drop and command input to a headless screen, pumps it through the
// window procedures, and compares two logs: `seen`, the messages the procedures were given, and
// `notes`, the callbacks the program's windows got. Input is only queued by the helpers, so a test
// pumps before it looks at the result. Most tests call settle() after creating their windows, so
// that the creation and first-paint messages are out of the way and the logs hold just what the
// test caused. Checking both logs tells a message that never arrived from one that arrived and was
// deliberately not passed on.
class message_path : public message_path_test {};

TEST_F(message_path, creation_is_sent_at_once_and_the_first_program_window_titles_the_main_window) {
    // Static so that the procedure below can write it without a capture. The reset matters when
    // the tests are repeated within one process, where the old handle would otherwise still be
    // there.
    static int created_hwnd;
    created_hwnd = 0;
    // The class name has to be free before it can be registered again with a procedure that notes
    // the creation and then hands everything on to the usual one.
    native_unregister_class(program_window_class);
    ASSERT_TRUE(native_register_class(program_window_class, [](const native_msg& m) {
        if (m.type == msg_type::create) created_hwnd = m.hwnd;
        return app_window_wndproc(m);
    }));
    window_rec* w = noted(20, 60, 40, 30);
    EXPECT_EQ(created_hwnd, w->hwnd);  // before win_create returned
    EXPECT_STREQ(backend().title.data(), "QUILVARIS RENDER");
    // Nothing has been pumped yet, so the window still counts as the newest. The next test finds
    // this pointer null once the first paint has gone through.
    EXPECT_EQ(win_newest_window, w);
}

TEST_F(message_path, a_paint_waits_until_nothing_else_does_and_the_first_one_is_left_to_the_system) {
    // No settle() here: it would use up the very first paint this test is about, and the create
    // message sent by noted() belongs to the expected order.
    window_rec* w = noted(20, 60, 40, 30);
    w->on_key = [](window_rec* r, int code) { notes.push_back({slot_of(r), "key", code}); };
    win_activate(w);
    test_move_to(w, 3, 4);
    test_type("q");
    std::vector<msg_type> order;
    // The list below expects five messages after the creation, so eight rounds leave a few to
    // spare for other windows.
    for (int i = 0; i < 8; ++i) win_pump();
    for (const seen_msg& m : seen)
        if (m.hwnd == w->hwnd) order.push_back(m.type);
    EXPECT_EQ(order, (std::vector<msg_type>{msg_type::create, msg_type::mouse_move, msg_type::key_down,
                                            msg_type::character, msg_type::key_up, msg_type::paint}));
    // The key note of the typed q is in `notes` as well, but calls_of() leaves keys out; keys_of()
    // is the one that reads them.
    EXPECT_TRUE(calls_of(w) == std::vector<std::string>{"activate"});  // no paint callback the first time
    EXPECT_EQ(win_newest_window, nullptr);
    notes.clear();
    win_set_size(w, 50, 40);  // growing makes it due a paint again
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(calls_of(w), std::vector<std::string>{"paint"});
    // The paint has to clear the invalid state of the window. If it did not, a paint would stay
    // due for ever and the queue would never run empty.
    EXPECT_FALSE(native_pending());
}

TEST_F(message_path, pointer_moves_that_follow_each_other_are_merged) {
    window_rec* w = noted(20, 60, 40, 30);
    settle();
    // The press ends a run of moves: (1,1), (2,2) and (3,5) shrink to (3,5), and the two moves
    // after it to (8,9). Merging across the press would report the button at a place where it was
    // not pressed.
    test_move_to(w, 1, 1);
    test_move_to(w, 2, 2);
    test_move_to(w, 3, 5);
    test_press();
    test_move_to(w, 6, 7);
    test_move_to(w, 8, 9);
    ASSERT_TRUE(test_pump_all());
    std::vector<std::vector<int>> got;
    // Type and coordinates are flattened to plain integers so that one comparison checks the
    // order, the number and the contents of the messages.
    for (const seen_msg& m : seen) got.push_back({static_cast<int>(m.type), m.a, m.b});
    EXPECT_EQ(got, (std::vector<std::vector<int>>{{static_cast<int>(msg_type::mouse_move), 3, 5},
                                                  {static_cast<int>(msg_type::lbutton_down), 3, 5},
                                                  {static_cast<int>(msg_type::mouse_move), 8, 9}}));
}

TEST_F(message_path, a_click_reaches_the_window_on_top_in_its_client_coordinates) {
    window_rec* under = noted(20, 60, 100, 80);
    window_rec* over = noted(60, 90, 100, 80, 1);  // always on top, covering part of `under`
    settle();
    // Screen coordinates. The client area of `over` starts at (60, 90), so the press is expected
    // at (80 - 60, 110 - 90) = (20, 20).
    test_move(80, 110);  // inside both
    test_press();
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(win_mouse_down, 1);
    EXPECT_EQ(win_active(), over);
    EXPECT_EQ(calls_of(over), std::vector<std::string>{"activate"});
    EXPECT_TRUE(calls_of(under).empty());
    ASSERT_EQ(seen_for(over->hwnd, msg_type::lbutton_down).size(), 1u);
    EXPECT_EQ(seen_for(over->hwnd, msg_type::lbutton_down)[0].a, 20);
    EXPECT_EQ(seen_for(over->hwnd, msg_type::lbutton_down)[0].b, 20);
    EXPECT_EQ(win_pointer_active.x, 20);
    EXPECT_EQ(win_pointer_active.y, 20);
    // The same point as the main window counts it: its client area starts below the menu bar, so x
    // stays 80 and y loses the height of the bar.
    EXPECT_EQ(win_pointer_main.x, 80);
    EXPECT_EQ(win_pointer_main.y, 110 - main_menu_bar_height);
    test_release();
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(win_mouse_down, 0);

    notes.clear();
    // Client (10, 12) of `under` is (30, 72) on the screen, left of `over`, which starts at x 60.
    // Activation therefore moves down to the lower window although the other one is always on top.
    test_click(under, 10, 12);  // where nothing covers it
    EXPECT_EQ(win_active(), under);
    EXPECT_EQ(calls_of(over), std::vector<std::string>{"deactivate"});
    EXPECT_EQ(calls_of(under), std::vector<std::string>{"activate"});
    EXPECT_EQ(win_pointer_active.x, 10);
    EXPECT_EQ(win_pointer_active.y, 12);
    // Only the left button exists for the program.
    seen.clear();
    test_move_to(over, 5, 5);
    test_press(3);
    test_release(3);
    ASSERT_TRUE(test_pump_all());
    EXPECT_TRUE(seen_for(over->hwnd, msg_type::lbutton_down).empty());
    // The move did arrive, which shows that the pointer was over the window and that the missing
    // press is due to the button, not to a miss.
    EXPECT_EQ(seen_for(over->hwnd, msg_type::mouse_move).size(), 1u);
}

TEST_F(message_path, keys_and_typed_text_become_the_characters_of_the_key_callbacks) {
    window_rec* w = noted(20, 60, 40, 30);
    win_activate(w);
    settle();
    struct typed_case {
        std::vector<plat_key> held;  // down around the key
        plat_key key;
        std::string text;            // typed with it, as the system gives it
        std::vector<int> codes;
    };
    // Ctrl with a letter gives the place of the letter in the alphabet: A is 1, S is 19, Z is 26.
    // An empty list of codes means that the key callback must not run at all.
    const std::vector<typed_case> cases = {
        {{}, key_backspace, "", {8}},
        {{}, key_tab, "", {9}},
        {{key_shift}, key_tab, "", {9}},
        {{}, key_return, "", {13}},
        {{}, key_escape, "", {27}},
        {{key_left_ctrl}, key_a, "", {1}},
        {{key_right_ctrl}, key_z, "", {26}},
        {{key_ctrl}, plat_key('S'), "s", {19}},  // text held with Ctrl alone is not typed
        {{}, key_home, "", {262}},
        {{key_shift}, key_home, "", {262}},
        {{key_alt}, key_d, "d", {448}},
        {{key_alt}, plat_key('X'), "x", {}},  // a menu key
        {{key_ctrl, key_alt}, plat_key('Q'), "@", {'@'}},  // the third character of a key
        {{}, key_a, "a", {'a'}},
        {{key_shift}, key_a, "A", {'A'}},
        {{}, key_other, "\xE9", {0xE9}},          // accented letters stay positive
        {{}, key_left, "", {}},                  // special keys only come as held keys
        {{}, key_f1, "", {}},
    };
    for (const typed_case& c : cases) {
        // Names the failing row by its expected codes.
        SCOPED_TRACE(testing::PrintToString(c.codes));
        notes.clear();
        // The order is that of a real keyboard: modifiers down, key down, the text, key up,
        // modifiers up. The modifiers must still be held when the key and its text are handled, or
        // Ctrl+S would come out as a plain s.
        for (plat_key k : c.held) test_key_down(k);
        test_key_down(c.key);
        // Pressing a key brings no text by itself, so the text is injected as an event of its own,
        // between the key's press and its release.
        if (!c.text.empty()) {
            raw_event e;
            e.kind = raw_kind::text;
            e.text = c.text;
            backend().inject(e);
        }
        test_key_up(c.key);
        for (plat_key k : c.held) test_key_up(k);
        ASSERT_TRUE(test_pump_all());
        EXPECT_EQ(keys_of(w), c.codes);
    }
    notes.clear();
    // Control characters within typed text come through as their codes, \x13 as 19 and \r as 13,
    // in sequence with the printable ones.
    test_type("Hi!\x13\r");
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(keys_of(w), (std::vector<int>{'H', 'i', '!', 19, 13}));
}

TEST_F(message_path, characters_go_to_the_active_window_whichever_window_has_the_keyboard) {
    window_rec* a = noted(20, 60, 40, 30);
    window_rec* b = noted(100, 60, 40, 30);
    win_activate(a);
    native_set_focus(b->hwnd);
    settle();
    test_type("k");
    ASSERT_TRUE(test_pump_all());
    // The message itself goes to b, which has the keyboard, yet the callback that runs is that of
    // a. The redirection thus happens after delivery, and both halves are checked.
    EXPECT_EQ(seen_for(b->hwnd, msg_type::character).size(), 1u);
    EXPECT_EQ(keys_of(a), std::vector<int>{'k'});
    EXPECT_TRUE(keys_of(b).empty());
}

TEST_F(message_path, a_drop_reaches_the_render_window_only) {
    render_window = noted(20, 60, 60, 40);
    window_rec* other = noted(120, 60, 60, 40);
    settle();
    const std::vector<std::string> files = {"/tmp/a scene.dxf", "/tmp/second.dxf"};
    // Emptied so that the count at the end covers the drops alone.
    backend().beeps.clear();
    test_drop_on(other, files);
    test_drop(300, 200, files);  // the main window does not take drops here
    test_drop_on(render_window, files);
    const native_window* r = native_find(render_window->hwnd);
    // Five pixels above the client area is still the window's caption, so this drop counts as one
    // on the render window.
    test_drop(r->x + 2, r->y - 5, {"/tmp/on the caption.db"});
    ASSERT_TRUE(test_pump_all());
    std::vector<seen_msg> drops;
    for (const seen_msg& m : seen)
        if (m.type == msg_type::drop_files) drops.push_back(m);
    // Four drops were made; those on the other program window and on the main window must not show
    // up as messages.
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0].hwnd, render_window->hwnd);
    EXPECT_EQ(drops[0].files, files);
    EXPECT_EQ(drops[1].hwnd, render_window->hwnd);
    EXPECT_EQ(drops[1].files, std::vector<std::string>{"/tmp/on the caption.db"});
    EXPECT_EQ(backend().beeps.size(), 2u);  // the rotating beep of each drop
}

TEST_F(message_path, a_caption_drag_moves_the_window_and_its_procedure_records_the_place) {
    window_rec* w = noted(40, 100, 60, 40);
    settle();
    const native_window* n = native_find(w->hwnd);
    // The grabbed point is (50, 94). The last of the three moves is 30 right and 15 down from it,
    // which takes the client origin from (40, 100) to (70, 115).
    const int gx = n->x + 10, gy = n->y - 6;  // on the caption
    test_move(gx, gy);
    test_press();
    for (int i = 1; i <= 3; ++i) test_move(gx + 10 * i, gy + 5 * i);
    test_release();
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(n->x, 70);
    EXPECT_EQ(n->y, 115);
    const std::vector<seen_msg> moves = seen_for(w->hwnd, msg_type::move);
    ASSERT_EQ(moves.size(), 1u);  // merged
    // The callback gets screen coordinates, whereas the window's own record below counts y from
    // under the menu bar.
    EXPECT_EQ(notes.back(), (callback_note{slot_of(w), "move", 70, 115}));
    EXPECT_EQ(win_active(), w);
    EXPECT_EQ(w->x, 70);
    EXPECT_EQ(w->y, 115 - main_menu_bar_height);
    EXPECT_EQ(win_mouse_down, 0);
    // A press on the caption activates the window but is no client click, so neither the button
    // state nor a button message may reach the program.
    EXPECT_TRUE(seen_for(w->hwnd, msg_type::lbutton_down).empty());

    // Dragged above the top of the screen, the caption stays reachable and the place is kept at y 70.
    test_move(n->x + 10, n->y - 6);
    test_press();
    test_move(n->x + 10, -50);
    test_release();
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(n->y - 6, 0);  // the grabbed point of the caption
    // The two places differ on purpose: the native window ends with its client area at y 6, while
    // the record holds 70 less the menu bar.
    EXPECT_EQ(w->y, 70 - main_menu_bar_height);
}

TEST_F(message_path, the_close_box_closes_and_a_window_without_close_item_has_none) {
    window_rec* w = noted(40, 100, 60, 40);
    settle();
    test_click_close_box(w);
    EXPECT_EQ(calls_of(w), std::vector<std::string>{"close"});
    ASSERT_EQ(seen_for(w->hwnd, msg_type::system_command).size(), 1u);
    // Pressed on the box and released elsewhere: nothing.
    notes.clear();
    const plat_rect box = native_close_box(*native_find(w->hwnd));
    test_move(box.x0 + 2, box.y0 + 2);
    test_press();
    // The pointer is 20 pixels left of the box when the button comes up, so the press is abandoned
    // and no close may follow.
    test_move(box.x0 - 20, box.y0 + 2);
    test_release();
    ASSERT_TRUE(test_pump_all());
    EXPECT_TRUE(calls_of(w).empty());
    window_rec* bare = win_create(150, 100, 40, 30, 0, "bare", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // An empty rectangle means that there is no box. A real one on a window at x 150 would have a
    // right edge well above 0.
    EXPECT_EQ(native_close_box(*native_find(bare->hwnd)).x1, 0);
}

TEST_F(message_path, commands_system_commands_and_closing_the_frame_reach_the_procedures) {
    window_rec* w = noted(40, 100, 60, 40);
    settle();
    test_command(44);
    test_close_frame();
    test_system_command(w, 22);
    ASSERT_TRUE(test_pump_all());
    const int main = draw_port.main_window;
    ASSERT_EQ(seen_for(main, msg_type::command).size(), 1u);
    EXPECT_EQ(seen_for(main, msg_type::command)[0].a, 44);
    EXPECT_EQ(seen_for(main, msg_type::close).size(), 1u);
    // The system command also brings the window one init_menu message, ahead of or beside the zoom
    // callback checked next.
    EXPECT_EQ(seen_for(w->hwnd, msg_type::init_menu).size(), 1u);
    EXPECT_EQ(calls_of(w), std::vector<std::string>{"zoom"});
    // A window without a zoom callback ignores the zoom command.
    window_rec* bare = win_create(150, 100, 40, 30, 0, "bare", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    test_system_command(bare, 22);
    // It is enough that the pump comes back with true: the null callback was not called and the
    // program goes on.
    EXPECT_TRUE(test_pump_all());
}

TEST_F(message_path, the_end_of_the_session_ends_the_program_when_its_procedure_agrees) {
    test_end_session();
    // The pump does not return here. The program ends inside it with code 0, which the macro
    // catches.
    EXPECT_PROGRAM_END(0, test_pump_all());
    ASSERT_EQ(seen_for(draw_port.main_window, msg_type::query_end_session).size(), 1u);
    // Refused: the program runs on.
    native_unregister_class(main_window_class);
    // The main window already exists, so the new procedure takes effect through its class. It
    // answers 0 to the question and leaves all else to the usual procedure.
    native_register_class(main_window_class, [](const native_msg& m) -> int64_t {
        return m.type == msg_type::query_end_session ? 0 : app_main_wndproc(m);
    });
    test_end_session();
    EXPECT_EQ(run_to_end([] { test_pump_all(); }), std::nullopt);
}

TEST_F(message_path, messages_for_a_destroyed_window_are_dropped) {
    window_rec* w = noted(40, 100, 60, 40);
    settle();
    // Copied beforehand, because the record is not to be read once the window is destroyed.
    const int hwnd = w->hwnd;
    test_move_to(w, 3, 3);
    // Turns the raw move into a message for w while w still exists. Without this step the move
    // would be looked up after the destruction and the case would not be tested.
    input_fetch();
    win_destroy(w);
    ASSERT_TRUE(test_pump_all());
    EXPECT_TRUE(seen_for(hwnd, msg_type::mouse_move).empty());
}

// Needs no screen, hence a plain test. C3 A9 decodes to E9, which is the same in both sets, while
// the euro, U+20AC, has to be mapped to 80.
TEST(codepage, typed_text_in_utf8_becomes_the_western_code_page) {
    EXPECT_EQ(utf8_to_cp1252("abc"), "abc");
    EXPECT_EQ(utf8_to_cp1252("\xC3\xA9t\xC3\xA9"), "\xE9t\xE9");  // été
    EXPECT_EQ(utf8_to_cp1252("\xE2\x82\xAC"), "\x80");             // the euro sign
    EXPECT_EQ(utf8_to_cp1252("a\xE4\xB8\xADz"), "az");             // no byte for it: dropped
    // A continuation byte with no lead before it and a lead byte cut off by the end of the string:
    // both vanish, and the x between them survives.
    EXPECT_EQ(utf8_to_cp1252("\x80x\xC3"), "x");                   // broken sequences: dropped
    EXPECT_EQ(utf8_to_cp1252(nullptr), "");
}

TEST_F(message_path, a_release_beyond_the_edge_of_the_screen_still_releases_the_button) {
    window_rec* w = noted(0, 60, 60, 40);
    settle();
    test_move_to(w, 2, 10);
    test_press();
    ASSERT_TRUE(test_pump_all());
    ASSERT_EQ(win_mouse_down, 1);
    // The window's client area starts at x 0, so the position is held at the edge and the release
    // reads 0 rather than -40. Were the release lost, win_mouse_down would stay 1 and the program
    // would believe the button held.
    test_move(-40, 75);
    test_release();
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(win_mouse_down, 0);
    ASSERT_EQ(seen_for(w->hwnd, msg_type::lbutton_up).size(), 1u);
    EXPECT_EQ(seen_for(w->hwnd, msg_type::lbutton_up)[0].a, 0);
}
