// The pop-up list in a real X server: a press made through the server by an independent tool opens it, and
// the tool's drag down the list and release choose the entry under the pointer through the display
// backend, the window procedures and the pop-up's own loop.
#include <atomic>
#include <string>
#include <thread>

#include "images/image_file.h"
#include "tests/ui_itf/popup_interface.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/compositor.h"
#include "ui/platform/pump.h"
#include "ui/popup_list.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "x_display_fixture.h"

using display_popup = x_display_test;

TEST_F(display_popup, a_drag_and_release_through_the_x_server_choose_the_entry_under_the_pointer) {
    img_init();
    wid_init();
    write_file("quilvar.res", "");
    write_file("quilva0.itf", popup_file);
    itf_load(0);
    ASSERT_EQ(itf_open_window(30, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr), 1);
    window_rec* host = itf_window_of(30);
    win_activate(host);
    pump_until([] { return false; }, 200);  // the window is mapped and shown
    plat_present();

    int x = 60, y = 60;
    native_client_to_screen(host->hwnd, x, y);
    const tool_result down = run_tool({xdotool, "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    ASSERT_TRUE(down.ran && down.status == 0) << "xdotool could not press";
    ASSERT_TRUE(pump_until([] { return win_mouse_down != 0; }));

    // The pop-up's loop tells the tool where its rows are; the tool drags over row 1 to row 2 and lets go.
    std::atomic<bool> shown{false};
    std::atomic<int> row_x{0}, row1_y{0}, row2_y{0};
    const int64_t deadline = monotonic_ms() + 20000;
    popup.on_step = [&] {
        window_rec* w = wid_window(popup.list);
        if (w && !shown) {
            int px = 20, py1 = 16 + 8, py2 = 32 + 8;
            native_client_to_screen(w->hwnd, px, py1);
            int unused = 20;
            native_client_to_screen(w->hwnd, unused, py2);
            row_x = px;
            row1_y = py1;
            row2_y = py2;
            shown = true;
        }
        plat_present();
        // Should the tool fail, the list closes unchosen rather than wait for ever.
        if (monotonic_ms() > deadline) popup_on_release(nullptr, 0, 0, 0);
        ::usleep(1000);
    };
    tool_result drag;
    std::thread user([&] {
        while (!shown && monotonic_ms() < deadline) ::usleep(1000);
        const std::string px = std::to_string(row_x.load());
        drag = run_tool({xdotool, "mousemove", px, std::to_string(row1_y.load()), "sleep", "0.2", "mousemove", px,
                         std::to_string(row2_y.load()), "sleep", "0.3", "mouseup", "1"});
    });
    const char* entries[] = {"red", "green", "blue", "black", "white"};
    const int chosen = popup_choose(30, 1000, 5, entries, nullptr, 0);
    user.join();
    popup.on_step = nullptr;
    ASSERT_TRUE(drag.ran && drag.status == 0) << "xdotool could not drag";
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(popup.list, nullptr);
}
