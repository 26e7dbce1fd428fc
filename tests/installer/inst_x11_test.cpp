// The built installer in a private X server, started as a user would from a copy of the build's folder
// with no preferences file: its splash, read back by xwd and netpbm, shows the pixels of the same run
// without a display, and it ends by itself with status 0, leaving no swap file. Skipped where Xvfb, xwd
// or netpbm is missing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/splash.h"
#include "core/program.h"
#include "installer_fixture.h"
#include "installer/entry.h"
#include "tests/render/decoded_picture.h"
#include "tests/ui/platform/run_tool.h"
#include "tests/ui/platform/x_screen.h"
#include "tests/ui/platform/x_server.h"
#include "ui/itf_windows.h"
#include "ui/platform/compositor.h"
#include "ui/platform/platform.h"
#include "ui/platform/test_input.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int screen_w = 1024, screen_h = 768;

struct shown_splash {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

class inst_x11_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        for (const char* tool : {"Xvfb", "xwd", "xwdtopnm"}) {
            tools.push_back(find_program(tool));
            if (tools.back().empty()) GTEST_SKIP() << tool << " is not installed (xvfb, x11-apps, netpbm)";
        }
        const std::string build = QUILVAR_BUILD_DIR, source = QUILVAR_SOURCE_DIR;
        // The build's folder as a user has it: the program beside its resources, and the sample library.
        fs::copy(build + "/resource", path("resource"), fs::copy_options::recursive);
        // The installer's own message files, from the renderer's where the build has none yet.
        for (int i = 0; i < 2; ++i) {
            const std::string own = path("resource/quilvar" + std::to_string(i) + ".mes");
            if (!exists(own)) fs::copy_file(source + "/resources/quilva" + std::to_string(i) + ".mes", own);
        }
        fs::copy_file(build + "/install", path("install"));
        fs::permissions(path("install"), fs::perms::owner_all, fs::perm_options::add);
        fs::create_directories(path("samples/shaders"));
        fs::copy(source + "/samples/shaders", path("samples/shaders"), fs::copy_options::recursive);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        app_on_platform_started = nullptr;
        test_on_present(nullptr);
        plat_stop();
        quilvar_test::TearDown();
    }

    // The run without a display, in this process, with the system's fonts as the display run has them:
    // the splash as it was last shown.
    shown_splash headless_run() {
        shown_splash s;
        app_platform_options = plat_options{plat_backend_choice::automatic, plat_font_choice::system, screen_w, screen_h};
        app_on_platform_started = [&] {
            test_set_auto_advance(50);
            test_set_step_hook([&] {
                window_rec* w = splash_is_open ? itf_window_of(splash_window) : nullptr;
                if (const native_window* n = w ? native_find(w->hwnd) : nullptr)
                    s = shown_splash{n->x, n->y, n->width, n->height, n->pixels};
            });
        };
        profile_fill_installer();
        EXPECT_EQ(run_to_end([] { inst_main(nullptr, nullptr, "", 0); }), std::optional<int>(0));
        app_on_platform_started = nullptr;
        return s;
    }

    std::vector<uint32_t> screen_rect(const x_server& server, const shown_splash& v) {
        return x_screen_rect(tools[1], tools[2], server.display(), folder(), v.x, v.y, v.width, v.height);
    }


    std::vector<std::string> tools; // Xvfb, xwd, xwdtopnm
};

TEST_F(inst_x11_test, the_splash_shows_the_headless_pixels_and_the_installer_ends_with_0) {
    const shown_splash splash = headless_run();
    ASSERT_GT(splash.width, 0) << "the headless run showed no splash";
    ASSERT_EQ(::chdir(folder().c_str()), 0);

    x_server server(screen_w, screen_h);
    ASSERT_TRUE(server.start(tools[0])) << "the X server did not start";
    server.use();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
    const std::string program = path("install");
    const char* argv[] = {program.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    // The splash stays for three seconds: look until it shows, a bounded time.
    std::vector<uint32_t> seen;
    bool ended = false;
    int status = -1;
    const int64_t deadline = monotonic_ms() + 30000;
    while (monotonic_ms() < deadline) {
        seen = screen_rect(server, splash);
        if (seen == splash.pixels) break;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        ::usleep(100000);
    }
    size_t differing = seen.size() == splash.pixels.size() ? 0 : splash.pixels.size();
    for (size_t i = 0; i < seen.size() && i < splash.pixels.size(); ++i) differing += seen[i] != splash.pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels of the splash that differ from the headless run";

    const int64_t end_by = monotonic_ms() + 30000;
    while (!ended && monotonic_ms() < end_by) {
        if (::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        else ::usleep(100000);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the installer did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(inst_swap_files(folder()).empty());
    server.stop();
}

} // namespace
