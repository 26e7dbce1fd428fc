// The built renderer on the sample in a private X server: the last item of the main window's system menu,
// chosen with xdotool, opens the about window, whose picture xwd and netpbm then find whole on the screen
// once the reveal has ended; Enter closes it, and so does Escape on a second open. The picture is decoded by
// netpbm's own Targa reader. Skipped where Xvfb, xdotool, xwd or netpbm is missing.
#include <string>

#include "tests/app/program_x11.h"
#include "ui/platform/compositor.h"

namespace {

class about_x11_test : public program_x11_test {
protected:
    void SetUp() override { set_up_x11({"tgatoppm"}); }

    // A press on the system box at the left of the menu bar, then Up to its last item (the about item).
    bool choose_about(const std::string& main_window) {
        return xdotool({"mousemove", "--window", main_window, "10", std::to_string(main_menu_bar_height / 2),
                        "click", "1", "sleep", "0.5", "key", "Up", "Return"});
    }
};

TEST_F(about_x11_test, the_system_menus_about_item_shows_the_picture_and_enter_or_escape_closes_it) {
    ASSERT_EQ(run_command(tools[4] + " '" + path("resource/ilogovue.tga") + "' > '" + path("logo.ppm") + "'"), 0);
    const auto logo = read_netpbm(path("logo.ppm"));
    ASSERT_TRUE(logo && logo->width > 0 && logo->height > 0);

    const std::string main_window = start_program();
    ASSERT_FALSE(main_window.empty()) << "no render window came";

    const auto before = screen();
    ASSERT_TRUE(before) << "xwd could not read the screen";
    EXPECT_FALSE(find_whole(*before, *logo)) << "the picture showed before the about item";
    ASSERT_TRUE(choose_about(main_window)) << "xdotool could not click";
    EXPECT_TRUE(wait_shown(*logo, true)) << "the about window's picture never showed whole";
    EXPECT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(wait_shown(*logo, false)) << "Enter left the about window open";

    ASSERT_TRUE(choose_about(main_window)) << "xdotool could not click";
    EXPECT_TRUE(wait_shown(*logo, true)) << "the second open showed no picture";
    EXPECT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(wait_shown(*logo, false)) << "Escape left the about window open";
}

} // namespace
