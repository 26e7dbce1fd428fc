// The menus in a real X server: an independent tool opens a menu of the bar and clicks one of its items in
// the program's X window, through the display backend, and the item's command reaches the dispatcher.
#include <string>
#include <vector>

#include "app/commands.h"
#include "ui/menus.h"
#include "ui/platform/native_menu.h"
#include "x_display_fixture.h"

namespace {

inline std::vector<int> dispatched;

int record_command(int command) {
    dispatched.push_back(command);
    return 0;
}

bool click(const std::string& xdotool, const plat_rect& r) {
    const tool_result t = run_tool({xdotool, "mousemove", std::to_string((r.x0 + r.x1) / 2),
                                    std::to_string((r.y0 + r.y1) / 2), "click", "1"});
    return t.ran && t.status == 0;
}

} // namespace

using display_menus = x_display_test;

TEST_F(display_menus, xdotool_opens_a_menu_and_clicks_an_item_whose_command_arrives) {
    write_file("quilva0.mnu",
               "menu \"File\" { select_key 1 \"Open\" { function 1 select_key 1 } \"Quit\" { function 999 } }\n"
               "menu \"View\" { select_key 1 \"Zoom\" { function 40 } \"Redraw\" { function 44 select_key 1 } }\n");
    menu_load(0);
    menu_build_and_draw();
    app_command_sink = record_command;
    dispatched.clear();
    pump_until([] { return false; }, 200);  // the window is mapped and shown
    plat_present();

    // The frame stands at the server's origin, so frame coordinates are the server's.
    ASSERT_TRUE(click(xdotool, native_menu_title_rect(1))) << "xdotool could not click";
    EXPECT_TRUE(pump_until([] { return native_menu_is_open(); }));
    EXPECT_EQ(native_menus.track.title, 1);
    plat_present();
    ASSERT_TRUE(click(xdotool, native_menu_item_rect(1))) << "xdotool could not click";
    EXPECT_TRUE(pump_until([] { return !dispatched.empty(); }));
    EXPECT_EQ(dispatched, std::vector<int>{44});
    EXPECT_FALSE(native_menu_is_open());

    app_command_sink = cmd_dispatch;
}
