#include "app/commands.h"

#include "images/catalog.h"
#include "materials/selection.h"
#include "render/pixel_reshade.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"
#include "ui/status_line.h"

int cmd_dispatch(int command) {
    switch (command) {
    case command_open_scene: opt_open_command(); return 1;
    case command_run_command_file: opt_run_command_file_command(); return 1;
    case command_batch_command_files: opt_batch_command_files_command(); return 1;
    case command_load_render_options: opt_load_render_options_command(); return 1;
    case command_pictures_to_targa: img_batch_to_tga(1); return 1;
    case command_collect_pictures: img_batch_to_tga(2); return 1;
    case command_preferences:
    case command_output_settings: ui_set_mode(command); return 1;
    case command_undo: ui_undo_panel(); return 1;
    case command_final_render:
        render_resume = 0;
        render_wait = 1;
        render_run(nullptr, 0);
        return 1;
    case command_pick_mode:
        ui_enter_pick_mode();
        ui_enter_material_mode();
        return 1;
    case command_status_line:
        if (status_is_open())
            status_close();
        else
            status_open();
        return 1;
    case command_quit: ui_request_quit(); return 1;
    default:
        if (command > command_pick_mode && command <= command_camera_mode) {
            ui_set_mode(command);
            return 1;
        }
        return 0;
    }
}

void cmd_menus_update() {}

void cmd_check_current_object() {
    for (int32_t i = 0; i < material_count; ++i) menu_check(command_first_object + i, i == cur_material_index);
}

cmd_menu_call_log cmd_menu_calls;

void cmd_check_render_toggles() {
    ++cmd_menu_calls.render_toggles;
    menu_check(command_raytracing, view_raytracing);
    menu_check(command_transparency, view_transparency);
    menu_check(command_shadows, view_shadows);
}

void cmd_menus_busy() { ++cmd_menu_calls.busy; }

void cmd_enable_print(int on) {
    ++(on ? cmd_menu_calls.print_on : cmd_menu_calls.print_off);
    menu_enable(command_print, on);
}
