// A text field in a real X server: a click made through the server by an independent tool gives an
// editable line the focus through the event poll, and text typed by the tool, an accented letter
// included, reaches the field through the display backend, the window procedures and the key callback.
#include <atomic>
#include <string>
#include <thread>

#include "message_path_fixture.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"
#include "x_display_fixture.h"

namespace {

// Polls as the program's loops do.
template <class F>
bool poll_until(F done, int timeout_ms = 5000) {
    return pump_until(done, timeout_ms, wid_poll_events);
}

} // namespace

using display_text_field = x_display_test;

TEST_F(display_text_field, text_typed_through_the_x_server_appears_in_the_focused_field) {
    wid_init();
    window_rec* w = win_create(40, 60, 200, 80, 0, "field", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    w->on_key = [](window_rec*, int code) { wid_text_key(code); };
    widget* list = wid_create(WID_TEXT, w, 10, 10, 180, 20);
    wid_add_line(list, "", 0, 0, 180, 16, win_font_metrics(0, 0), 32, 2, 1, 0, 1, 0x000000, 0xFFFFFF, 0xFFFFFF,
                 0x000080, 0x808080, 0xC0C0C0);
    wid_enable(list, 1);
    wid_show(list, 1);
    wid_text_editing_on();
    poll_until([] { return false; }, 200);  // the window is mapped and shown
    plat_present();

    int x = 10 + 90, y = 10 + 8;
    native_client_to_screen(w->hwnd, x, y);
    const tool_result down = run_tool({xdotool, "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    ASSERT_TRUE(down.ran && down.status == 0) << "xdotool could not press";
    EXPECT_TRUE(poll_until([&] { return wid_focus_line() == wid_line(list, 0); }));
    const tool_result up = run_tool({xdotool, "mouseup", "1"});
    ASSERT_TRUE(up.ran && up.status == 0) << "xdotool could not release";
    EXPECT_TRUE(poll_until([] { return win_mouse_down == 0 && wid_button_held == 0; }));

    // The tool gives the accented letter a key of its own only while it types it: the program must read the
    // key while the tool runs, so the tool runs beside the polls.
    std::atomic<bool> typing_done{false};
    tool_result typed, accent;
    std::thread typist([&] {
        typed = run_tool({xdotool, "type", "--delay", "20", "Field 1"});
        accent = run_tool({xdotool, "key", "--delay", "50", "eacute"});
        typing_done = true;
    });
    const bool arrived = poll_until([] { return std::string(wid_focus_text() ? wid_focus_text() : "") == "Field 1\xE9"; });
    poll_until([&] { return typing_done.load(); }, 20000);
    typist.join();
    ASSERT_TRUE(typed.ran && typed.status == 0) << "xdotool could not type";
    ASSERT_TRUE(accent.ran && accent.status == 0) << "xdotool could not type the accented letter";
    EXPECT_TRUE(arrived) << "the field holds \"" << (wid_focus_text() ? wid_focus_text() : "") << "\"";
    EXPECT_EQ(wid_focus.caret, 8);
}
