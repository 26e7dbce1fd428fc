// The built renderer in a private X server, for the tests that drive it as a user would: the test's folder
// holds the copy of the build's resources and the sample, the program is started there, xdotool types and clicks, and
// xwd with netpbm reads the screen back. Skipped where one of the tools is missing.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/sample_copy_fixture.h"
#include "tests/render/decoded_picture.h"
#include "tests/ui/platform/run_tool.h"
#include "tests/ui/platform/x_server.h"

extern char** environ;

class program_x11_test : public sample_copy_test {
protected:
    static constexpr int screen_w = 1024, screen_h = 768;

    // Finds the tools (Xvfb, xdotool, xwd, xwdtopnm, then `more`) and lays out the folder.
    void set_up_x11(std::initializer_list<const char*> more = {}) {
        sample_copy_test::SetUp();
        std::vector<const char*> names{"Xvfb", "xdotool", "xwd", "xwdtopnm"};
        names.insert(names.end(), more.begin(), more.end());
        for (const char* tool : names) {
            tools.push_back(find_program(tool));
            if (tools.back().empty()) GTEST_SKIP() << tool << " is not installed (xvfb, xdotool, x11-apps, netpbm)";
        }
        make_folder("shots");
    }
    void TearDown() override {
        stop_program();
        server.stop();
        sample_copy_test::TearDown();
    }

    // Starts the X server and the renderer on the sample in the test's folder; the main window's id once
    // the render window is up (the main loop has begun and the splash is gone), else "".
    std::string start_program() {
        if (!server.start(tools[0])) return "";
        server.use();
        if (::chdir(folder().c_str()) != 0) return "";
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL's own libraries keep memory the leak checker cannot follow; these runs are checked headless.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
        const std::string program = std::string(QUILVAR_BUILD_DIR) + "/quilvar";
        const char* argv[] = {program.c_str(), "sample/room.opt", nullptr};
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return "";
        const tool_result found = run_tool({tools[1], "search", "--sync", "--name", "QUILVARIS RENDER"}, 120000);
        return found.ran ? found.output.substr(0, found.output.find('\n')) : "";
    }
    // Ends the program, when it still runs, without its own ending (which the quit tests check).
    void stop_program() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

    bool xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), tools[1]);
        const tool_result t = run_tool(args);
        return t.ran && t.status == 0;
    }

    std::optional<decoded_picture> screen() {
        const std::string xwd = path("shots/shot.xwd"), ppm = path("shots/shot.ppm");
        const tool_result shot = run_tool({tools[2], "-root", "-silent", "-display", server.display(), "-out", xwd});
        if (!shot.ran || shot.status != 0) return {};
        if (run_command(tools[3] + " '" + xwd + "' > '" + ppm + "'") != 0) return {};
        return read_netpbm(ppm);
    }

    // Where the whole of `p` stands on the screen, pixel for pixel; false when nowhere.
    static bool find_whole(const decoded_picture& screen, const decoded_picture& p, int* at_x = nullptr,
                           int* at_y = nullptr) {
        auto same = [](const pixel32& a, const pixel32& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
        for (int y = 0; y + p.height <= screen.height; ++y)
            for (int x = 0; x + p.width <= screen.width; ++x) {
                bool all = true;
                for (int py = 0; all && py < p.height; ++py)
                    for (int px = 0; all && px < p.width; ++px) all = same(screen.at(x + px, y + py), p.at(px, py));
                if (all) {
                    if (at_x) *at_x = x;
                    if (at_y) *at_y = y;
                    return true;
                }
            }
        return false;
    }

    // Looks again, a bounded time, until the picture is (or is no longer) shown whole.
    bool wait_shown(const decoded_picture& p, bool shown, int* at_x = nullptr, int* at_y = nullptr) {
        const int64_t deadline = monotonic_ms() + 60000;
        while (monotonic_ms() < deadline) {
            const auto s = screen();
            if (s && find_whole(*s, p, at_x, at_y) == shown) return true;
            ::usleep(250000);
        }
        return false;
    }

    x_server server{screen_w, screen_h};
    pid_t pid = -1;
    std::vector<std::string> tools; // Xvfb, xdotool, xwd, xwdtopnm, then the ones asked for
};
