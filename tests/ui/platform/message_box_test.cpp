// The system message box: modal on the message path, answered by its button or the keyboard.
#include "message_path_fixture.h"
#include "ui/platform/message_box.h"

// Runs message boxes on the headless screen over one active window whose callbacks are noted. A
// test hands test_answer_boxes a function that plays the user while the box is up;
// plat_message_box then returns, and the test looks at the box's record and at what reached the
// window below. The window is settled first, so its opening paints and activation do not count as
// calls.
class message_box_test : public message_path_test {
protected:
    void SetUp() override {
        message_path_test::SetUp();
        under = noted(20, 60, 280, 160);
        win_activate(under);
        settle();
    }
    window_rec* under = nullptr;
};

TEST_F(message_box_test, without_waiting_a_headless_box_is_answered_at_once) {
    EXPECT_EQ(plat_message_box("Title", "Text", box_icon::warning), 1);
    ASSERT_EQ(message_boxes.shown.size(), 1u);
    EXPECT_TRUE(message_boxes.shown[0].answered);
    EXPECT_EQ(message_boxes.open, 0);
}

TEST_F(message_box_test, return_answers_the_box_and_the_keyboard_comes_back) {
    // The callback captures nothing, so it reports through a static, which is set again because it
    // outlives a repeated run.
    static bool shown;
    shown = false;
    test_answer_boxes([] {
        shown = message_boxes.open != 0 && compositor.focus == message_boxes.open;
        // The letter is no answer; the Return after it is. Neither may turn up among the keys of
        // the window below.
        test_type("z\r");
    });
    EXPECT_EQ(plat_message_box("An Error occursed in :", "MAX_WINDOWS is too small !", box_icon::warning), 1);
    EXPECT_TRUE(shown);
    ASSERT_EQ(message_boxes.shown.size(), 1u);
    EXPECT_TRUE(message_boxes.shown[0].answered);
    EXPECT_EQ(message_boxes.open, 0);
    EXPECT_EQ(compositor.focus, under->hwnd);
    EXPECT_TRUE(keys_of(under).empty());  // what was typed went to the box
}

TEST_F(message_box_test, only_its_button_answers_and_clicks_elsewhere_are_dropped) {
    static bool answered_early;
    answered_early = false;
    test_answer_boxes([] {
        test_click(nullptr, 25, 65);  // on the window below: dropped while the box shows
        test_pump_all();
        answered_early = message_boxes.answered;
        int x = 0, y = 0;
        ASSERT_TRUE(test_box_button(x, y));
        // Press and release must both fall on the button. After the release at (2, 2) the box
        // still waits, and the full click ends it.
        test_move(x, y);
        test_press();
        test_move(2, 2);  // released away from the button: not an answer
        test_release();
        test_click_at(x, y);
    });
    plat_message_box("Debug Info :", "Windows Graphic Driver Error detected!", box_icon::error);
    EXPECT_FALSE(answered_early);
    EXPECT_TRUE(message_boxes.shown[0].answered);
    EXPECT_TRUE(calls_of(under).empty());
    EXPECT_TRUE(seen_for(under->hwnd, msg_type::lbutton_down).empty());
}

TEST_F(message_box_test, the_box_is_drawn_above_every_window_and_gone_afterwards) {
    static std::vector<uint32_t> during;
    test_answer_boxes([] {
        const plat_surface f = plat_compose();
        // The pixels are copied while the box is up, because the box is gone by the time they are
        // checked.
        during.assign(f.pixels, f.pixels + static_cast<size_t>(f.width) * f.height);
        // Escape answers a box as Return does.
        test_type("\x1b");
    });
    const plat_surface before_f = plat_compose();
    const std::vector<uint32_t> before(before_f.pixels, before_f.pixels + static_cast<size_t>(screen_w) * screen_h);
    plat_message_box("Title", "first line\nsecond line", box_icon::information);
    const int cx = screen_w / 2, cy = screen_h / 2;
    EXPECT_EQ(during[static_cast<size_t>(cy) * screen_w + cx - 60], 0xC0C0C0u);  // the box's face
    const plat_surface after = plat_compose();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.pixels));
}

TEST_F(message_box_test, a_box_that_no_input_can_answer_ends_unanswered) {
    // The callback supplies no input, so the call must end by itself rather than wait for ever. It
    // still returns 1; only the answered flag tells the two endings apart.
    test_answer_boxes([] {});
    EXPECT_EQ(plat_message_box("Title", "Text", box_icon::information), 1);
    EXPECT_FALSE(message_boxes.shown[0].answered);
    EXPECT_EQ(message_boxes.open, 0);
}

TEST_F(message_box_test, a_box_asked_for_while_one_shows_is_answered_at_once) {
    // The second box is asked for inside the first one's callback. It must not wait for input of
    // its own, and the Return typed afterwards answers the first.
    test_answer_boxes([] {
        plat_message_box("Second", "Text", box_icon::information);
        test_type("\r");
    });
    plat_message_box("First", "Text", box_icon::information);
    ASSERT_EQ(message_boxes.shown.size(), 2u);
    EXPECT_TRUE(message_boxes.shown[0].answered);
    EXPECT_TRUE(message_boxes.shown[1].answered);
}
