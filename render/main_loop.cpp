#include "render/main_loop.h"

#include "render/render_display.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"
#include "ui/interface_glue.h"
#include "ui/widget_events.h"

int commands_pending = 0;

int render_main_loop() {
    while (!quit_requested) {
        render_idle = 1;
        wid_poll_events();
        wid_run_timers();
        if (!commands_pending) continue;
        commands_pending = 0;
        opt_read_files(2);
        const int import_started = opt_load_queued_scenes();
        opt_reload_background_images();
        if (!import_started) {
            rt_redo_visibility(0);
            ui_reset_mode();
        }
    }
    return quit_requested;
}
