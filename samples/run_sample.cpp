// The sample's driver: runs the renderer on a command file. With a display it is the interactive
// renderer, untouched. Without one it acts as a user would, from the step hook of the test-input API: once
// the main loop is idle with the scene shown it renders the final image (command 81), names the written
// file when the render waits at its end, presses Escape, quits (command 999) and, when asked about
// changes, does not save them. This is a set-up tool, not one of the product's programs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/commands.h"
#include "app/entry.h"
#include "core/folders.h"
#include "core/program.h"
#include "render/main_loop.h"
#include "render/render_progress.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "ui/itf_windows.h"
#include "ui/question_box.h"
#include "ui/platform/test_input.h"
#include "ui/platform/window.h"

namespace {

constexpr int save_question_window = 21;
constexpr int dont_save_item = 22;

enum class stage { scene_shown, render_done, render_closed, quitting, answered };
stage now = stage::scene_shown;

bool display_present() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool main_loop_idle() { return render_idle && !commands_pending && !view_dirty && !final_render_running; }

std::string written_path() {
    const std::string name = render_out_name.data();
    return name.empty() || name[0] == '/' ? name : folder_document.path + "/" + name;
}

void answer_dont_save() {
    window_rec* box = itf_window_of(save_question_window);
    int x = 0, y = 0, w = 0, h = 0;
    if (!box || !itf_item_position(save_question_window, dont_save_item, &x, &y)) return;
    itf_item_size(save_question_window, dont_save_item, &w, &h);
    test_move_to(box, x + w / 2, y + h / 2);
    test_press();
    test_release();
}

void step() {
    switch (now) {
    case stage::scene_shown:
        if (scene_file_count > 0 && main_loop_idle()) {
            test_command(command_final_render);
            now = stage::render_done;
        }
        break;
    case stage::render_done:
        // The render waits at its end once it has kept the name it wrote.
        if (final_render_running && render_progress.percent == 100 && render_progress_window() &&
            std::string(cur_render_settings.name.data()) == render_out_name.data()) {
            std::printf("quilvar_sample: the final render wrote %s\n", written_path().c_str());
            std::fflush(stdout);
            test_type("\x1b");
            now = stage::render_closed;
        }
        break;
    case stage::render_closed:
        if (main_loop_idle()) {
            test_command(command_quit);
            now = stage::quitting;
        }
        break;
    case stage::quitting:
        if (itf_window_of(save_question_window)) {
            answer_dont_save();
            now = stage::answered;
        }
        break;
    case stage::answered: break;
    }
}

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    if (!display_present()) app_on_platform_started = [] { test_set_step_hook(step); };
    return app_main(argc, argv);
}
