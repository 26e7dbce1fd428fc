// The built renderer on the sample in a private X server: its render window, read back by xwd and
// netpbm, shows the pixels of the same run without a display; the quit shortcut, with "don't save" clicked
// when the question comes, ends it with status 0. Skipped where Xvfb, xdotool, xwd or netpbm is missing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "samples/sample_steps.h"
#include "tests/app/sample_copy_fixture.h"
#include "tests/render/decoded_picture.h"
#include "tests/ui/platform/run_tool.h"
#include "tests/ui/platform/x_screen.h"
#include "tests/ui/platform/x_server.h"
#include "ui/platform/compositor.h"

extern char** environ;

namespace {


constexpr int screen_w = 1024, screen_h = 768;

// The render window as the headless run left it once the room was shown, and where "don't save" was.
struct shown_view {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;
    int dont_save_x = -1, dont_save_y = -1;
};

class sample_x11_test : public sample_copy_test {
protected:
    void SetUp() override {
        sample_copy_test::SetUp();
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwdtopnm"}) {
            tools.push_back(find_program(tool));
            if (tools.back().empty()) GTEST_SKIP() << tool << " is not installed (xvfb, xdotool, x11-apps, netpbm)";
        }
    }

    // The run without a display, in this process: once the room is shown, the render window is kept and
    // the program quits, "don't save" clicked where the question shows it.
    shown_view headless_run() {
        shown_view v;
        bool asked = false;
        app_platform_options = plat_options{plat_backend_choice::automatic, plat_font_choice::builtin, screen_w, screen_h};
        app_on_platform_started = [&] {
            test_set_step_hook([&] {
                if (!asked && scene_file_count > 0 && sample_steps::main_loop_idle()) {
                    if (const native_window* n = render_window ? native_find(render_window->hwnd) : nullptr)
                        v = shown_view{n->x, n->y, n->width, n->height, n->pixels};
                    test_command(command_quit);
                    asked = true;
                }
                if (asked && v.dont_save_x < 0 && itf_window_of(sample_steps::save_question_window)) {
                    int x = 0, y = 0, w = 0, h = 0;
                    itf_item_position(sample_steps::save_question_window, sample_steps::dont_save_item, &x, &y);
                    itf_item_size(sample_steps::save_question_window, sample_steps::dont_save_item, &w, &h);
                    x += w / 2;
                    y += h / 2;
                    native_client_to_screen(itf_window_of(sample_steps::save_question_window)->hwnd, x, y);
                    v.dont_save_x = x;
                    v.dont_save_y = y;
                    sample_steps::answer_dont_save();
                }
            });
        };
        const char* argv[] = {"quilvar", "sample/room.opt"};
        EXPECT_EQ(run_to_end([&] { app_main(2, argv); }), std::optional<int>(0));
        app_on_platform_started = nullptr;
        return v;
    }

    // The screen's pixels in the view's rectangle, as xwd and netpbm read them.
    std::vector<uint32_t> screen_rect(const x_server& server, const shown_view& v) {
        return x_screen_rect(tools[2], tools[3], server.display(), folder(), v.x, v.y, v.width, v.height);
    }

    std::vector<std::string> tools; // Xvfb, xdotool, xwd, xwdtopnm
};

TEST_F(sample_x11_test, the_render_window_shows_the_headless_pixels_and_the_quit_shortcut_ends_it) {
    const shown_view view = headless_run();
    ASSERT_GT(view.width, 0) << "the headless run showed no render window";
    ASSERT_EQ(view.pixels.size(), size_t(view.width) * size_t(view.height));

    x_server server(screen_w, screen_h);
    ASSERT_TRUE(server.start(tools[0])) << "the X server did not start";
    server.use();
    // The headless run's shutdown left the resource folder current; the renderer starts in the test's.
    ASSERT_EQ(::chdir(folder().c_str()), 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL's own libraries keep memory the leak checker cannot follow; this process checks ours headless.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
    const std::string program = std::string(QUILVAR_BUILD_DIR) + "/quilvar";
    const char* argv[] = {program.c_str(), "sample/room.opt", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    // The room is shaded progressively: look again until the window shows the same picture, a bounded time.
    std::vector<uint32_t> seen;
    const int64_t deadline = monotonic_ms() + 90000;
    while (monotonic_ms() < deadline) {
        seen = screen_rect(server, view);
        if (seen == view.pixels) break;
        ::usleep(250000);
    }
    size_t differing = seen.size() == view.pixels.size() ? 0 : view.pixels.size();
    for (size_t i = 0; i < seen.size() && i < view.pixels.size(); ++i) differing += seen[i] != view.pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels of the render window that differ from the headless run";

    // Ctrl+Q quits; the question about changes, when it comes, is answered "don't save".
    EXPECT_TRUE(run_tool({tools[1], "key", "ctrl+q"}).ran);
    int status = -1;
    const int64_t end_by = monotonic_ms() + 30000;
    bool clicked = false;
    while (monotonic_ms() < end_by && ::waitpid(pid, &status, WNOHANG) == 0) {
        if (!clicked && view.dont_save_x >= 0 && monotonic_ms() > end_by - 28000) {
            run_tool({tools[1], "mousemove", std::to_string(view.dont_save_x), std::to_string(view.dont_save_y),
                      "click", "1"});
            clicked = true;
        }
        ::usleep(100000);
    }
    if (!WIFEXITED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the renderer did not end";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    server.stop();
}

} // namespace
