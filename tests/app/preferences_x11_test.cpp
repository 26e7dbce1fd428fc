// The built renderer on the sample in a private X server: the preferences from the menu bar, the size pad
// dragged, OK, yes to the size question, quit; started again, it reads the new size back and writes it
// again at its end. The places to click come from the same run without a display, which goes through the
// same steps. Skipped where Xvfb, xdotool, xwd or netpbm is missing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/entry.h"
#include "sample_copy_fixture.h"
#include "app/preferences.h"
#include "render/render_window.h"
#include "samples/sample_steps.h"
#include "tests/render/decoded_picture.h"
#include "tests/ui/platform/run_tool.h"
#include "tests/ui/platform/x_server.h"
#include "ui/menus.h"
#include "ui/platform/compositor.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/pump.h"
#include "ui/question_box.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int screen_w = 1024, screen_h = 768;

struct point {
    int x = -1, y = -1;
};

// What the run without a display showed and where it clicked, in screen coordinates.
struct clicks {
    int view_x = 0, view_y = 0, view_w = 0, view_h = 0;
    std::vector<uint32_t> view_pixels; // the room shown, before the window opened
    point title, item, pad_from, pad_to, ok, yes, dont_save;
};

point centre_of(const plat_rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

point on_screen(int window, int x, int y) {
    window_rec* w = itf_window_of(window);
    if (!w) return {};
    native_client_to_screen(w->hwnd, x, y);
    return {x, y};
}

point widget_centre(int window, const widget* w) {
    return w ? on_screen(window, w->x + w->w / 2, w->y + w->h / 2) : point{};
}

// A press and release that the widget poll of the main loop sees.
void press_at(const point& p) {
    test_move(p.x, p.y);
    test_press();
    test_release();
}

// The Edit menu's bar position and the native position of its item of command 14.
bool preferences_item(int& title, int& item) {
    int t = 0;
    for (const menu_rec* m = menus.menu_bar; m; m = m->next, ++t)
        for (const menu_item* i = m->first_item; i; i = i->next)
            if (i->command == command_preferences) {
                title = t;
                item = i->position - 1;
                return true;
            }
    return false;
}

class preferences_x11_test : public sample_copy_test {
protected:
    void SetUp() override {
        sample_copy_test::SetUp();
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwdtopnm"}) {
            tools.push_back(find_program(tool));
            if (tools.back().empty()) GTEST_SKIP() << tool << " is not installed (xvfb, xdotool, x11-apps, netpbm)";
        }
    }

    // The whole flow without a display, in this process, noting where each click went.
    clicks headless_run() {
        clicks c;
        int stage = 0;
        bool quit_asked = false;
        app_platform_options = plat_options{plat_backend_choice::automatic, plat_font_choice::builtin, screen_w, screen_h};
        app_on_platform_started = [&] {
            test_set_step_hook([&] {
                widget* pad = pref_window_items.pad.get();
                switch (stage) {
                case 0: {
                    if (scene_file_count == 0 || !sample_steps::main_loop_idle() || !render_window) return;
                    const native_window* n = native_find(render_window->hwnd);
                    if (!n) return;
                    c.view_x = n->x;
                    c.view_y = n->y;
                    c.view_w = n->width;
                    c.view_h = n->height;
                    c.view_pixels = n->pixels;
                    int title = 0, item = 0;
                    if (!preferences_item(title, item)) return;
                    c.title = centre_of(native_menu_title_rect(title));
                    test_click_at(c.title.x, c.title.y);
                    stage = 1;
                    return;
                }
                case 1: {
                    if (!native_menu_is_open()) return;
                    int title = 0, item = 0;
                    preferences_item(title, item);
                    c.item = centre_of(native_menu_item_rect(item));
                    test_click_at(c.item.x, c.item.y);
                    stage = 2;
                    return;
                }
                case 2:
                    if (!pad) return;
                    c.pad_from = on_screen(pref_window, pad->x + pad->w / 4, pad->y + pad->h / 4);
                    c.pad_to = on_screen(pref_window, pad->x + 80, pad->y + 100);
                    test_move(c.pad_from.x, c.pad_from.y);
                    test_press();
                    stage = 3;
                    return;
                case 3:
                    test_move(c.pad_to.x, c.pad_to.y);
                    stage = 4;
                    return;
                case 4:
                    test_release();
                    stage = 5;
                    return;
                case 5:
                    if (win_mouse_down) return;
                    c.ok = widget_centre(pref_window, pref_window_items.ok.get());
                    press_at(c.ok);
                    stage = 6;
                    return;
                case 6:
                    if (!box_state.open) return;
                    c.yes = widget_centre(box_state.window, box_state.buttons[1].live());
                    press_at(c.yes);
                    stage = 7;
                    return;
                case 7:
                    if (box_state.open || !sample_steps::main_loop_idle()) return;
                    if (!quit_asked) {
                        test_command(command_quit);
                        quit_asked = true;
                    } else if (itf_window_of(sample_steps::save_question_window)) {
                        int x = 0, y = 0, w = 0, h = 0;
                        itf_item_position(sample_steps::save_question_window, sample_steps::dont_save_item, &x, &y);
                        itf_item_size(sample_steps::save_question_window, sample_steps::dont_save_item, &w, &h);
                        c.dont_save = on_screen(sample_steps::save_question_window, x + w / 2, y + h / 2);
                        sample_steps::answer_dont_save();
                    }
                    return;
                default: return;
                }
            });
        };
        const char* argv[] = {"quilvar", "sample/room.opt"};
        EXPECT_EQ(run_to_end([&] { app_main(2, argv); }), std::optional<int>(0));
        EXPECT_EQ(stage, 7);
        app_on_platform_started = nullptr;
        test_set_step_hook(nullptr);
        plat_stop();
        EXPECT_EQ(::chdir(folder().c_str()), 0);
        return c;
    }

    // The screen's pixels in a rectangle, as xwd and netpbm read them; empty when they cannot be read.
    std::vector<uint32_t> screen_rect(const x_server& server, int x0, int y0, int w, int h) {
        const tool_result shot =
            run_tool({tools[2], "-root", "-silent", "-display", server.display(), "-out", path("shot.xwd")});
        if (!shot.ran || shot.status != 0) return {};
        if (run_command(tools[3] + " '" + path("shot.xwd") + "' > '" + path("shot.ppm") + "'") != 0) return {};
        auto p = read_netpbm(path("shot.ppm"));
        if (!p || p->width < x0 + w || p->height < y0 + h) return {};
        std::vector<uint32_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const pixel32 c = p->at(x0 + x, y0 + y);
                out.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
            }
        return out;
    }

    pid_t spawn() {
        const std::string program = std::string(QUILVAR_BUILD_DIR) + "/quilvar";
        const char* argv[] = {program.c_str(), "sample/room.opt", nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
        return pid;
    }

    void xdo(const std::vector<std::string>& args) {
        std::vector<std::string> argv{tools[1]};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_TRUE(run_tool(argv).ran);
    }
    void click(const point& p) {
        xdo({"mousemove", std::to_string(p.x), std::to_string(p.y)});
        ::usleep(200000);
        xdo({"click", "1"});
        ::usleep(500000);
    }

    // Quits with Ctrl+Q, "don't save" clicked when the question may be up, both again while it runs on (a
    // key sent while the program was still starting is lost); the exit status, -1 when killed.
    int quit(pid_t pid, const point& dont_save) {
        int status = -1;
        const int64_t end_by = monotonic_ms() + 40000;
        int64_t next_key = 0;
        int64_t next_click = -1;
        while (monotonic_ms() < end_by && ::waitpid(pid, &status, WNOHANG) == 0) {
            const int64_t now = monotonic_ms();
            if (now >= next_key) {
                xdo({"key", "ctrl+q"});
                next_key = now + 10000;
                next_click = now + 2000;
            }
            if (next_click >= 0 && now >= next_click && dont_save.x >= 0) {
                click(dont_save);
                next_click = -1;
            }
            ::usleep(100000);
        }
        if (!WIFEXITED(status)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        return WEXITSTATUS(status);
    }

    // Until the screen shows `wanted` in the render view's rectangle, or (wanted empty) the same picture
    // there for 3 s running. (A quit sent too early is sent again.)
    bool wait_for(const x_server& server, const clicks& c, const std::vector<uint32_t>& wanted) {
        std::vector<uint32_t> last;
        int same = 0;
        const int64_t deadline = monotonic_ms() + 90000;
        while (monotonic_ms() < deadline) {
            if (!wanted.empty()) {
                if (screen_rect(server, c.view_x, c.view_y, c.view_w, c.view_h) == wanted) return true;
            } else {
                const std::vector<uint32_t> seen = screen_rect(server, c.view_x, c.view_y, c.view_w, c.view_h);
                same = !seen.empty() && seen == last ? same + 1 : 0;
                if (same >= 3) return true;
                last = seen;
            }
            ::usleep(1000000);
        }
        return false;
    }

    std::vector<std::string> tools; // Xvfb, xdotool, xwd, xwdtopnm
};

TEST_F(preferences_x11_test, the_size_chosen_in_the_window_is_read_back_at_the_next_start) {
    const clicks c = headless_run();
    ASSERT_GT(c.view_w, 0);
    ASSERT_GE(c.yes.x, 0) << "the run without a display was not asked about the size";
    fs::remove(path("resource/Quilvar.prf"));

    x_server server(screen_w, screen_h);
    ASSERT_TRUE(server.start(tools[0])) << "the X server did not start";
    server.use();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);

    pid_t pid = spawn();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(wait_for(server, c, c.view_pixels)) << "the room was not shown as without a display";
    click(c.title);
    click(c.item);
    xdo({"mousemove", std::to_string(c.pad_from.x), std::to_string(c.pad_from.y)});
    ::usleep(200000);
    xdo({"mousedown", "1"});
    ::usleep(300000);
    xdo({"mousemove", std::to_string(c.pad_to.x), std::to_string(c.pad_to.y)});
    ::usleep(300000);
    xdo({"mouseup", "1"});
    ::usleep(500000);
    click(c.ok);
    click(c.yes);
    EXPECT_TRUE(wait_for(server, c, {}));
    EXPECT_EQ(quit(pid, c.dont_save), 0);
    EXPECT_NE(read_file(path("resource/Quilvar.prf")).find("-taille 160 120\n"), std::string::npos);

    // Started again it reads the size back; its end writes what is in force, so the size stays.
    write_file(path("resource/Quilvar.prf"), read_file(path("resource/Quilvar.prf")) + "# read back\n");
    pid = spawn();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(wait_for(server, c, {}));
    EXPECT_EQ(quit(pid, c.dont_save), 0);
    const std::string again = read_file(path("resource/Quilvar.prf"));
    EXPECT_EQ(again.find("# read back"), std::string::npos) << "not written at the end";
    EXPECT_NE(again.find("-taille 160 120\n"), std::string::npos) << again;
    server.stop();
}

} // namespace
