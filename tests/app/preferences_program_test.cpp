// The whole program on the sample, without a display: the preferences from the menu bar, the size pad
// dragged, OK, the size question answered yes, quit; the preferences file then holds the new size and the
// next start-up read gives it back.
#include <optional>
#include <string>

#include "app/commands.h"
#include "app/entry.h"
#include "app/preferences.h"
#include "core/folders.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "samples/sample_steps.h"
#include "ui/platform/compositor.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/test_input.h"
#include "ui/question_box.h"
#include "sample_copy_fixture.h"

namespace {

class preferences_program_test : public sample_copy_test {
protected:
    void SetUp() override {
        sample_copy_test::SetUp();
        app_platform_options = plat_options{plat_backend_choice::automatic, plat_font_choice::builtin, 1024, 768};
    }
    // One run of the program on the sample, the hook called at every pump step; its exit code.
    std::optional<int> run(std::function<void()> hook) {
        app_on_platform_started = [hook] { test_set_step_hook(hook); };
        const char* argv[] = {"quilvar", "sample/room.opt"};
        std::optional<int> code = run_to_end([&] { app_main(2, argv); });
        app_on_platform_started = nullptr;
        test_set_step_hook(nullptr);
        plat_stop();
        EXPECT_EQ(::chdir(folder().c_str()), 0);
        return code;
    }
    // The quit, with "don't save" when the program asks about changes.
    static void quit_step(bool& asked) {
        if (!asked) {
            test_command(command_quit);
            asked = true;
        } else if (itf_window_of(sample_steps::save_question_window)) {
            sample_steps::answer_dont_save();
        }
    }
};

TEST_F(preferences_program_test, a_new_preview_size_chosen_in_the_window_is_there_at_the_next_start) {
    int stage = 0;
    bool quit_asked = false;
    int size_before = 0;
    std::optional<int> code = run([&] {
        window_rec* w19 = itf_window_of(pref_window);
        widget* pad = pref_window_items.pad.get();
        switch (stage) {
        case 0:
            if (scene_file_count > 0 && sample_steps::main_loop_idle()) {
                size_before = view_width * 1000 + view_height;
                test_command(command_preferences);
                stage = 1;
            }
            return;
        case 1:
            if (!w19 || !pad) return;
            test_move_to(w19, pad->x + pad->w / 4, pad->y + pad->h / 4);
            test_press();
            stage = 2;
            return;
        case 2:
            // Pad pixel (80, 100) of 160: the value (160, 120), a size of 160 x 120.
            test_move_to(w19, pad->x + 80, pad->y + 100);
            stage = 3;
            return;
        case 3:
            test_release();
            stage = 4;
            return;
        case 4: {
            widget* ok = pref_window_items.ok.get();
            if (!ok || win_mouse_down) return;
            test_move_to(w19, ok->x + ok->w / 2, ok->y + ok->h / 2);
            test_press();
            test_release();
            stage = 5;
            return;
        }
        case 5:
            if (!box_state.open) return;
            if (widget* yes = box_state.buttons[1].live()) {
                test_move_to(itf_window_of(box_state.window), yes->x + yes->w / 2, yes->y + yes->h / 2);
                test_press();
                test_release();
                stage = 6;
            }
            return;
        case 6:
            if (box_state.open || !sample_steps::main_loop_idle()) return;
            quit_step(quit_asked);
            return;
        default: return;
        }
    });
    EXPECT_EQ(code, std::optional<int>(0));
    ASSERT_EQ(stage, 6);
    EXPECT_NE(size_before, 160 * 1000 + 120);
    const std::string prefs = read_file(path("resource/Quilvar.prf"));
    EXPECT_NE(prefs.find("-taille 160 120\n"), std::string::npos) << prefs;

    // The next start reads it (a second run of the whole program in one process is not possible: the
    // first run's end leaves the paged memory shut down under the scene's structures).
    view_width = 192;
    view_height = 144;
    folder_init();
    pref_startup_read();
    EXPECT_EQ(view_width, 160);
    EXPECT_EQ(view_height, 120);
}

} // namespace
