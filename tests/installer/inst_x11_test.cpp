// The built installer in a private X server, started as a user would from a copy of the build's folder
// with no preferences file: its splash, its file chooser and its last box, read back by xwd and netpbm,
// show the pixels of the same run without a display; the chooser answered by keys with the sample
// library's list installs it, and Return in the box ends the installer with status 0, leaving no swap
// file. Skipped where Xvfb, xdotool, xwd or netpbm is missing.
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
#include "ui/platform/file_chooser.h"
#include "ui/platform/message_box.h"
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

// The headless run's splash as last shown, and its whole frame when the chooser and the last box first
// showed.
struct shown_run {
    shown_splash splash, chooser, box;
    std::string box_text;
};

class inst_x11_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        for (const char* tool : {"Xvfb", "xwd", "xwdtopnm", "xdotool"}) {
            tools.push_back(find_program(tool));
            if (tools.back().empty()) GTEST_SKIP() << tool << " is not installed (xvfb, x11-apps, netpbm, xdotool)";
        }
        const std::string build = QUILVAR_BUILD_DIR, source = QUILVAR_SOURCE_DIR;
        // The build's folder as a user has it: the program beside its resources, and the sample library.
        copy_resources();
        fs::copy_file(build + "/install", path("install"));
        fs::permissions(path("install"), fs::perms::owner_all, fs::perm_options::add);
        fs::create_directories(path("samples/shaders"));
        fs::copy(source + "/samples/shaders", path("samples/shaders"), fs::copy_options::recursive);
        // The screen shots go where the chooser, which lists the start-up folder, shows the same in both runs.
        make_folder("shots");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        app_on_platform_started = nullptr;
        test_on_present(nullptr);
        plat_stop();
        quilvar_test::TearDown();
    }

    void copy_resources() {
        fs::remove_all(path("resource"));
        fs::copy(std::string(QUILVAR_BUILD_DIR) + "/resource", path("resource"), fs::copy_options::recursive);
    }

    // The sample library's list as a user types it in the chooser.
    std::string typed_list() const { return path("samples/shaders/-shaders.lst"); }

    // The run without a display, in this process, with the system's fonts as the display run has them and
    // the same answers typed: the splash as it was last shown, the frame as the chooser and the last box
    // first showed. The installed library is put back as built for the display run.
    shown_run headless_run() {
        shown_run r;
        app_platform_options = plat_options{plat_backend_choice::automatic, plat_font_choice::system, screen_w, screen_h};
        const std::string typed = typed_list() + "\r";
        app_on_platform_started = [&] {
            test_set_auto_advance(50);
            test_answer_boxes({});
            test_set_step_hook([&] {
                window_rec* w = splash_is_open ? itf_window_of(splash_window) : nullptr;
                if (const native_window* n = w ? native_find(w->hwnd) : nullptr)
                    r.splash = shown_splash{n->x, n->y, n->width, n->height, n->pixels};
            });
            // The answers are given once their question is on the screen, as a user gives them.
            test_on_present([&] {
                if (file_chooser.hwnd && r.chooser.pixels.empty()) {
                    r.chooser = whole_frame();
                    test_type(typed.c_str());
                }
                if (message_boxes.open && r.box.pixels.empty()) {
                    r.box = whole_frame();
                    r.box_text = message_boxes.shown.back().text;
                    test_type("\r");
                }
            });
        };
        profile_fill_installer();
        EXPECT_EQ(run_to_end([] { inst_main(nullptr, nullptr, "", 0); }), std::optional<int>(0));
        app_on_platform_started = nullptr;
        test_on_present(nullptr);
        EXPECT_EQ(library_list_read_back(path("resource/shaders")), sample_list) << "the headless run's installation";
        copy_resources();
        return r;
    }

    static shown_splash whole_frame() {
        const plat_surface f = plat_headless()->frame();
        shown_splash s{0, 0, f.width, f.height, {}};
        for (int y = 0; y < f.height; ++y) s.pixels.insert(s.pixels.end(), f.row(y), f.row(y) + f.width);
        for (uint32_t& p : s.pixels) p &= 0xFFFFFFu;
        return s;
    }

    std::vector<uint32_t> screen_rect(const x_server& server, const shown_splash& v) {
        return x_screen_rect(tools[1], tools[2], server.display(), path("shots"), v.x, v.y, v.width, v.height);
    }

    // Looks at the screen until it shows `v`, a bounded time, or the program ends: the pixels that differ.
    size_t await(const x_server& server, const shown_splash& v, pid_t pid, bool& ended, int& status) {
        std::vector<uint32_t> seen;
        const int64_t deadline = monotonic_ms() + 30000;
        while (!ended && monotonic_ms() < deadline) {
            seen = screen_rect(server, v);
            if (seen == v.pixels) break;
            if (::waitpid(pid, &status, WNOHANG) == pid) ended = true;
            else ::usleep(100000);
        }
        size_t differing = seen.size() == v.pixels.size() ? 0 : v.pixels.size();
        for (size_t i = 0; i < seen.size() && i < v.pixels.size(); ++i) differing += seen[i] != v.pixels[i];
        return differing;
    }

    static constexpr const char* sample_list = "Samples/Exemples: stone.qsd wood.qsd marblem.qsd\n";


    std::vector<std::string> tools; // Xvfb, xwd, xwdtopnm
};

TEST_F(inst_x11_test, the_installer_shows_the_headless_pixels_installs_the_samples_by_keys_and_ends_with_0) {
    const shown_run shown = headless_run();
    ASSERT_GT(shown.splash.width, 0) << "the headless run showed no splash";
    ASSERT_FALSE(shown.chooser.pixels.empty()) << "the headless run showed no chooser";
    ASSERT_FALSE(shown.box.pixels.empty()) << "the headless run showed no box";
    EXPECT_EQ(shown.box_text, "Installation finished");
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

    bool ended = false;
    int status = -1;
    // The splash stays for three seconds, then the chooser asks for the source.
    EXPECT_EQ(await(server, shown.splash, pid, ended, status), 0u) << "pixels of the splash that differ";
    EXPECT_EQ(await(server, shown.chooser, pid, ended, status), 0u) << "pixels of the chooser's frame that differ";
    if (!ended) {
        EXPECT_TRUE(run_tool({tools[3], "type", "--delay", "20", typed_list()}).ran);
        EXPECT_TRUE(run_tool({tools[3], "key", "Return"}).ran);
    }
    // The box waits once the installation is done.
    EXPECT_EQ(await(server, shown.box, pid, ended, status), 0u) << "pixels of the last box's frame that differ";
    if (!ended) {
        EXPECT_TRUE(run_tool({tools[3], "key", "Return"}).ran);
    }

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
    EXPECT_EQ(library_list_read_back(path("resource/shaders")), sample_list);
    server.stop();
}

} // namespace
