// What a user does, as steps that land before the next poll: each action's messages are dispatched through
// the program's window procedures, so that a test counts wid_poll_events calls exactly. Positions are the
// window's client coordinates.
#pragma once

#include <gtest/gtest.h>

#include "ui/platform/test_input.h"
#include "ui/widget_events.h"

inline void user_move(const window_rec* window, int x, int y) {
    test_move_to(window, x, y);
    ASSERT_TRUE(test_pump_all());
}
inline void user_press() {
    test_press();
    ASSERT_TRUE(test_pump_all());
}
inline void user_release() {
    test_release();
    ASSERT_TRUE(test_pump_all());
}
// A key goes down or up; the step after its messages reads the keyboard as they left it.
inline void user_key(plat_key key, bool down) {
    if (down)
        test_key_down(key);
    else
        test_key_up(key);
    ASSERT_TRUE(test_pump_all());
    test_pump();
}
inline void user_polls(int n) {
    for (int i = 0; i < n; ++i) wid_poll_events();
}
// A press that lives two polls: the one that finds the widget and the one that sees the button up.
inline void user_click(const window_rec* window, int x, int y) {
    user_move(window, x, y);
    user_press();
    user_polls(1);
    user_release();
    user_polls(1);
}
