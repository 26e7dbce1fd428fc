// The camera mode of the built renderer in a private X server, against the same run without a display: the
// Mode menu's camera item, chosen from the menu bar with the keys, shows in the render window, read by xwd
// and netpbm, the preview the headless run shows pixel for pixel; a drag in the render view turns the
// camera, and Escape leaves the mode and shows the turned camera's view. Skipped where Xvfb, xdotool, xwd or
// netpbm is missing.
//
// A drag turns the camera on every poll while the button is down, by the pointer's distance from the press:
// the turn depends on how long the hold lasts, so the turned view is compared with the views before it, not
// with a headless run.
#include <string>
#include <vector>

#include "app/entry.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/render_window.h"
#include "samples/sample_steps.h"
#include "tests/app/program_x11.h"
#include "tests/ui/platform/x_screen.h"
#include "ui/platform/compositor.h"
#include "ui/platform/window.h"

namespace {

// The render window as the headless run showed it, in screen pixels: the room, then camera mode's preview.
struct camera_run {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> shown, preview;
};

// Hook steps in camera mode before the preview is read, so that the mode's first redraws are done.
constexpr int settle_steps = 2000;

class camera_editor_x11_test : public program_x11_test {
protected:
    void SetUp() override {
        set_up_x11();
        if (IsSkipped()) return;
        // The camera's own place as the one viewpoint, current, so that the editor navigates it.
        write_file(path("sample/room.opt"), read_file(path("sample/room.opt")) +
                                                "-mpov \"Door\" 440 165 30  170 100 480  0 1 0  0 0 0  3 0 0 0 60 0\n");
    }

    static std::vector<uint32_t> pixels_of(const window_rec* w) {
        const native_window* n = w ? native_find(w->hwnd) : nullptr;
        return n ? n->pixels : std::vector<uint32_t>{};
    }

    camera_run headless_run() {
        camera_run r;
        enum class stage { loading, opening, quitting, answered } now = stage::loading;
        int steps = 0;
        app_platform_options = plat_options{plat_backend_choice::automatic, plat_font_choice::builtin, screen_w, screen_h};
        app_on_platform_started = [&] {
            test_set_step_hook([&] {
                ++steps;
                switch (now) {
                case stage::loading:
                    if (scene_file_count > 0 && sample_steps::main_loop_idle()) {
                        if (const native_window* n = render_window ? native_find(render_window->hwnd) : nullptr)
                            r = camera_run{n->x, n->y, n->width, n->height, n->pixels, {}};
                        test_command(command_camera_mode);
                        now = stage::opening;
                        steps = 0;
                    }
                    break;
                case stage::opening:
                    if (cur_panel == panel_camera && sample_steps::main_loop_idle() && steps > settle_steps) {
                        r.preview = pixels_of(render_window);
                        test_command(command_quit);
                        now = stage::quitting;
                    }
                    break;
                case stage::quitting:
                    if (itf_window_of(sample_steps::save_question_window)) {
                        sample_steps::answer_dont_save();
                        now = stage::answered;
                    }
                    break;
                case stage::answered: break;
                }
            });
        };
        const char* argv[] = {"quilvar", "sample/room.opt"};
        EXPECT_EQ(run_to_end([&] { app_main(2, argv); }), std::optional<int>(0));
        app_on_platform_started = nullptr;
        test_set_step_hook(nullptr);
        return r;
    }

    std::vector<uint32_t> view_on_screen(const camera_run& r) {
        return x_screen_rect(tools[2], tools[3], server.display(), path("shots"), r.x, r.y, r.width, r.height);
    }
    // Looks again, a bounded time, until `done` holds for the view on the screen; the last look.
    template <class F>
    std::vector<uint32_t> wait_view(const camera_run& r, F done, int64_t ms) {
        std::vector<uint32_t> seen;
        const int64_t deadline = monotonic_ms() + ms;
        do {
            seen = view_on_screen(r);
            if (done(seen)) break;
            ::usleep(250000);
        } while (monotonic_ms() < deadline);
        return seen;
    }
    std::vector<uint32_t> wait_view(const camera_run& r, const std::vector<uint32_t>& pixels, int64_t ms) {
        return wait_view(r, [&](const std::vector<uint32_t>& seen) { return seen == pixels; }, ms);
    }
};

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

TEST_F(camera_editor_x11_test, the_camera_item_shows_the_headless_preview_and_a_drag_turns_the_view) {
    const camera_run run = headless_run();
    ASSERT_GT(run.width, 0) << "the headless run showed no render window";
    ASSERT_EQ(run.preview.size(), run.shown.size()) << "the headless run showed no preview";
    ASSERT_GT(differing(run.shown, run.preview), 0u) << "camera mode showed the room, not its preview";

    const std::string main_window = start_program();
    ASSERT_FALSE(main_window.empty()) << "no render window came";
    EXPECT_EQ(differing(wait_view(run, run.shown, 90000), run.shown), 0u) << "the room was not shown as headless";

    // Alt+M opens the Mode menu on its first item; the camera item is the seventh. The items stay greyed
    // until the room is loaded, so a user tries again (Escape closes the menu) until the preview comes.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", main_window}));
    std::vector<uint32_t> seen;
    for (int attempt = 0; attempt < 8 && seen != run.preview; ++attempt) {
        ASSERT_TRUE(xdotool({"key", "alt+m", "sleep", "0.5", "key", "Down", "Down", "Down", "Down", "Down", "Down",
                             "Return"}));
        seen = wait_view(run, run.preview, 5000);
        if (seen != run.preview) xdotool({"key", "Escape"});
    }
    EXPECT_EQ(differing(seen, run.preview), 0u) << "pixels of the preview that differ from the headless run";
    ASSERT_EQ(seen, run.preview) << "the camera item never showed the preview";

    // A press at the view's centre, held a moment 40 pixels to the right and 12 up, then released.
    const int cx = run.x + run.width / 2, cy = run.y + run.height / 2;
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(cx), std::to_string(cy), "sleep", "0.3", "mousedown",
                         "1", "sleep", "0.3", "mousemove", "--sync", std::to_string(cx + 40), std::to_string(cy - 12),
                         "sleep", "0.3", "mouseup", "1"}));
    const std::vector<uint32_t> turned_preview =
        wait_view(run, [&](const std::vector<uint32_t>& s) { return !s.empty() && s != run.preview; }, 10000);
    EXPECT_GT(differing(turned_preview, run.preview), 0u) << "the drag left the preview as it was";

    // Escape leaves camera mode: the room is shaded again, seen from the turned camera. Once the picture
    // stops changing for two seconds it is neither the preview nor the room as first shown.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    std::vector<uint32_t> last;
    int same_looks = 0;
    const std::vector<uint32_t> turned = wait_view(
        run,
        [&](const std::vector<uint32_t>& s) {
            same_looks = s == last && s != turned_preview ? same_looks + 1 : 0;
            last = s;
            return same_looks >= 8;
        },
        90000);
    EXPECT_GT(differing(turned, run.shown), run.shown.size() / 20) << "the view after Escape is the unturned room";
    EXPECT_GT(differing(turned, turned_preview), 0u) << "Escape left the preview shown";
}

} // namespace
