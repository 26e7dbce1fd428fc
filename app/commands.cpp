#include "app/commands.h"

#include "images/catalog.h"
#include "scene/open_queue.h"

int cmd_dispatch(int command) {
    switch (command) {
    case command_open_scene: opt_open_command(); return 1;
    case command_run_command_file: opt_run_command_file_command(); return 1;
    case command_batch_command_files: opt_batch_command_files_command(); return 1;
    case command_load_render_options: opt_load_render_options_command(); return 1;
    case command_pictures_to_targa: img_batch_to_tga(1); return 1;
    case command_collect_pictures: img_batch_to_tga(2); return 1;
    default: return 0;
    }
}

void cmd_menus_update() {}
