// What the sample's driver does without a display, one pump step at a time, as a user would: once the
// main loop is idle with the scene shown, the final render (command 81); when the render waits at its
// end, the written file's path kept and Escape; once idle again, quit (command 999); and when asked about
// changes, "don't save". Shared by the driver and the test that runs the whole program.
#pragma once

#include <string>

#include "app/commands.h"
#include "core/folders.h"
#include "render/main_loop.h"
#include "render/render_progress.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "ui/itf_windows.h"
#include "ui/platform/test_input.h"

struct sample_steps {
    enum class stage { scene_shown, render_waits, render_closed, quitting, answered };
    static constexpr int save_question_window = 21;
    static constexpr int dont_save_item = 22;

    stage now = stage::scene_shown;
    std::string written; // the picture's path, once the render waits at its end

    static bool main_loop_idle() {
        return render_idle && !commands_pending && !view_dirty && !final_render_running;
    }

    static std::string written_path() {
        const std::string name = render_out_name.data();
        return name.empty() || name[0] == '/' ? name : folder_document.path + "/" + name;
    }

    static void answer_dont_save() {
        window_rec* box = itf_window_of(save_question_window);
        int x = 0, y = 0, w = 0, h = 0;
        if (!box || !itf_item_position(save_question_window, dont_save_item, &x, &y)) return;
        itf_item_size(save_question_window, dont_save_item, &w, &h);
        test_move_to(box, x + w / 2, y + h / 2);
        test_press();
        test_release();
    }

    // True when the step found the render waiting at its end (the path is then in `written`).
    bool step() {
        switch (now) {
        case stage::scene_shown:
            if (scene_file_count > 0 && main_loop_idle()) {
                test_command(command_final_render);
                now = stage::render_waits;
            }
            return false;
        case stage::render_waits:
            // The render waits at its end once it has kept the name it wrote.
            if (final_render_running && render_progress.percent == 100 && render_progress_window() &&
                std::string(cur_render_settings.name.data()) == render_out_name.data()) {
                written = written_path();
                test_type("\x1b");
                now = stage::render_closed;
                return true;
            }
            return false;
        case stage::render_closed:
            if (main_loop_idle()) {
                test_command(command_quit);
                now = stage::quitting;
            }
            return false;
        case stage::quitting:
            if (itf_window_of(save_question_window)) {
                answer_dont_save();
                now = stage::answered;
            }
            return false;
        case stage::answered: return false;
        }
        return false;
    }
};
