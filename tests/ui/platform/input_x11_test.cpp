// The display backend's input in a real X server: a click and keys made through the server by an
// independent tool reach the program's callbacks through the window procedures.
#include <string>
#include <vector>

#include "message_path_fixture.h"
#include "x_display_fixture.h"

using display_input = x_display_test;

TEST_F(display_input, a_click_and_keys_made_through_the_x_server_reach_the_callbacks) {
    notes.clear();
    window_rec* w = win_create(40, 60, 120, 80, 0, "input", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    w->on_activate = [](window_rec* r) { notes.push_back({slot_of(r), "activate"}); };
    w->on_key = [](window_rec* r, int code) { notes.push_back({slot_of(r), "key", code}); };
    pump_until([] { return false; }, 200);  // the window is mapped and shown
    plat_present();

    // The client area starts at (40, 60) of the frame, which the server shows at its origin.
    const tool_result click = run_tool({xdotool, "mousemove", "100", "125", "click", "1"});
    ASSERT_TRUE(click.ran && click.status == 0) << "xdotool could not click";
    EXPECT_TRUE(pump_until([] { return win_active() != nullptr && win_mouse_down == 0; }));
    EXPECT_EQ(win_active(), w);
    EXPECT_EQ(win_pointer_active.x, 60);
    EXPECT_EQ(win_pointer_active.y, 65);

    const tool_result keys = run_tool({xdotool, "key", "--delay", "20", "q", "BackSpace", "Return"});
    ASSERT_TRUE(keys.ran && keys.status == 0) << "xdotool could not type";
    std::vector<int> codes;
    EXPECT_TRUE(pump_until([&] {
        codes.clear();
        for (const callback_note& n : notes)
            if (n.what == "key") codes.push_back(n.a);
        return codes.size() >= 3;
    }));
    EXPECT_EQ(codes, (std::vector<int>{'q', 8, 13}));
}
