// The display backend's input in a real X server: a click and keys made through the server by an
// independent tool reach the program's callbacks through the window procedures.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "message_path_fixture.h"
#include "run_tool.h"
#include "x_server.h"

namespace {

constexpr int frame_w = 320, frame_h = 240;

} // namespace

TEST(display_input, a_click_and_keys_made_through_the_x_server_reach_the_callbacks) {
    const std::string xvfb = find_program("Xvfb"), xdotool = find_program("xdotool");
    if (xvfb.empty() || xdotool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed (xvfb, xdotool)";

    x_server server(frame_w, frame_h);
    const leak_check_pause pause;
    ASSERT_TRUE(server.start(xvfb)) << "the X server did not start";
    server.use();
    ASSERT_TRUE(plat_start({plat_backend_choice::display, plat_font_choice::builtin, frame_w, frame_h}));
    ASSERT_STREQ(plat_current()->name(), "display");
    ASSERT_EQ(app_register_window_classes(), 1);
    win_init();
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

    plat_stop();
    server.stop();
}
