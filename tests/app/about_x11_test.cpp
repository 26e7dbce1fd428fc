// The built renderer on the sample in a private X server: the last item of the main window's system menu,
// chosen with xdotool, opens the about window, whose picture xwd and netpbm then find whole on the screen
// once the reveal has ended; Enter closes it, and so does Escape on a second open. The picture is decoded by
// netpbm's own Targa reader. Skipped where Xvfb, xdotool, xwd or netpbm is missing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/render/decoded_picture.h"
#include "tests/ui/platform/run_tool.h"
#include "tests/ui/platform/x_server.h"
#include "ui/platform/compositor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int screen_w = 1024, screen_h = 768;

bool same(const pixel32& a, const pixel32& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Whether the whole of `p` stands somewhere on the screen, pixel for pixel.
bool shown_whole(const decoded_picture& screen, const decoded_picture& p) {
    for (int y = 0; y + p.height <= screen.height; ++y)
        for (int x = 0; x + p.width <= screen.width; ++x) {
            bool all = true;
            for (int py = 0; all && py < p.height; ++py)
                for (int px = 0; all && px < p.width; ++px) all = same(screen.at(x + px, y + py), p.at(px, py));
            if (all) return true;
        }
    return false;
}

class about_x11_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwdtopnm", "tgatoppm"}) {
            tools.push_back(find_program(tool));
            if (tools.back().empty()) GTEST_SKIP() << tool << " is not installed (xvfb, xdotool, x11-apps, netpbm)";
        }
        fs::copy(std::string(QUILVAR_BUILD_DIR) + "/resource", path("resource"), fs::copy_options::recursive);
        make_folder("sample");
        for (const char* f : {"room.db", "room.opt"})
            fs::copy_file(std::string(QUILVAR_SOURCE_DIR) + "/samples/room/" + f, path("sample/") + f);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }

    std::optional<decoded_picture> screen(const x_server& server) {
        const tool_result shot = run_tool({tools[2], "-root", "-silent", "-display", server.display(), "-out", path("shot.xwd")});
        if (!shot.ran || shot.status != 0) return {};
        if (run_command(tools[3] + " '" + path("shot.xwd") + "' > '" + path("shot.ppm") + "'") != 0) return {};
        return read_netpbm(path("shot.ppm"));
    }

    // Looks again, a bounded time, until the picture is (or is no longer) shown whole.
    bool wait_shown(const x_server& server, const decoded_picture& p, bool shown) {
        const int64_t deadline = monotonic_ms() + 60000;
        while (monotonic_ms() < deadline) {
            const auto s = screen(server);
            if (s && shown_whole(*s, p) == shown) return true;
            ::usleep(250000);
        }
        return false;
    }

    // A press on the system box at the left of the menu bar, then Up to its last item (the about item).
    bool choose_about(const std::string& main_window) {
        const tool_result t = run_tool({tools[1], "mousemove", "--window", main_window, "10",
                                        std::to_string(main_menu_bar_height / 2), "click", "1", "sleep", "0.5",
                                        "key", "Up", "Return"});
        return t.ran && t.status == 0;
    }

    bool press(const std::string& key) { return run_tool({tools[1], "key", key}).ran; }

    std::vector<std::string> tools; // Xvfb, xdotool, xwd, xwdtopnm, tgatoppm
};

TEST_F(about_x11_test, the_system_menus_about_item_shows_the_picture_and_enter_or_escape_closes_it) {
    ASSERT_EQ(run_command(tools[4] + " '" + path("resource/ilogovue.tga") + "' > '" + path("logo.ppm") + "'"), 0);
    const auto logo = read_netpbm(path("logo.ppm"));
    ASSERT_TRUE(logo && logo->width > 0 && logo->height > 0);

    x_server server(screen_w, screen_h);
    ASSERT_TRUE(server.start(tools[0])) << "the X server did not start";
    server.use();
    ASSERT_EQ(::chdir(folder().c_str()), 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL's own libraries keep memory the leak checker cannot follow; the about window is checked headless.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
    const std::string program = std::string(QUILVAR_BUILD_DIR) + "/quilvar";
    const char* argv[] = {program.c_str(), "sample/room.opt", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    // The title changes once the render window is up: the main loop has begun and the splash is gone.
    const tool_result found = run_tool({tools[1], "search", "--sync", "--name", "QUILVARIS RENDER"}, 120000);
    std::string main_window = found.output.substr(0, found.output.find('\n'));
    EXPECT_TRUE(found.ran && !main_window.empty()) << "no render window came";

    if (!main_window.empty()) {
        const auto before = screen(server);
        ASSERT_TRUE(before) << "xwd could not read the screen";
        EXPECT_FALSE(shown_whole(*before, *logo)) << "the picture showed before the about item";
        ASSERT_TRUE(choose_about(main_window)) << "xdotool could not click";
        EXPECT_TRUE(wait_shown(server, *logo, true)) << "the about window's picture never showed whole";
        EXPECT_TRUE(press("Return"));
        EXPECT_TRUE(wait_shown(server, *logo, false)) << "Enter left the about window open";

        ASSERT_TRUE(choose_about(main_window)) << "xdotool could not click";
        EXPECT_TRUE(wait_shown(server, *logo, true)) << "the second open showed no picture";
        EXPECT_TRUE(press("Escape"));
        EXPECT_TRUE(wait_shown(server, *logo, false)) << "Escape left the about window open";
    }

    // Its ending is the quit test's; here the program is only stopped.
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    server.stop();
}

} // namespace
