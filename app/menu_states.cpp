// Which commands are enabled and checked in each state of the program.
#include "app/commands.h"
#include "app/zoom_tool.h"
#include "core/program.h"
#include "materials/lib_browser.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/pixel_reshade.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "ui/menus.h"

namespace {

void enable(std::initializer_list<int> commands, bool on) {
    for (int c : commands) menu_enable(c, on ? 1 : 0);
}

// The plans only beside their panels.
void enable_plans() {
    // Both tests read cur_panel as it is now, so after a panel change the menus need another
    // update to show it.
    menu_enable(command_lights_plan, cur_panel == panel_lights);
    menu_enable(command_camera_plan, cur_panel == panel_camera);
}

// Shared by the normal and the busy state: the three switches stay usable in both, and their check
// marks are refreshed at the same time.
void enable_switches() {
    enable({command_raytracing, command_transparency, command_shadows}, true);
    cmd_check_render_toggles();
}

} // namespace

// Sets commands one by one without clearing the rest first, so a command not named here keeps its
// state. This is also what brings the menus back after cmd_menus_edit_only.
void cmd_menus_update() {
    if (g_profile.installer) return;
    const bool materials = material_count > 0;
    enable({command_open_scene, command_import_gs1, command_import_dxf, command_import_syn},
           opt_confirm_replace_scene(0) != 0);
    menu_enable(command_never_enabled, 0);
    enable({command_close_scene, command_save, command_save_as}, scene_file_count > 0);
    enable({command_unhandled, command_print_setup, command_print, command_undo, command_cut, command_copy,
            command_paste, command_copy_image},
           true);
    enable({command_pick_mode, 33, command_camera_mode}, materials);
    enable({31, command_view_picture, command_slide_show, command_pictures_to_targa, command_collect_pictures, 32,
            34, 35, command_preferences, command_zoom},
           true);
    // Without a zoom the two keep the state they had.
    if (zoom_is_zoomed()) enable({command_rezoom, command_unzoom}, true);
    enable({command_redraw, command_mapping_panel, command_library}, true);
    menu_enable(command_capture, materials && lib_browser_shown());
    enable_switches();
    // Each material has its own command, numbered on from command_first_object: material 3 is
    // command_first_object + 3.
    for (int32_t i = 0; i < material_count; ++i) menu_enable(command_first_object + i, 1);
    // Both ends are included, so the ids between these two commands must stay consecutive.
    for (int c = command_output_settings; c <= command_load_render_options; ++c) menu_enable(c, 1);
    enable({command_quit, command_unhandled_window, command_status_line, command_materials_list}, true);
    enable_plans();
}

// Clears everything and then gives back the few commands that stay usable. The clearing has to
// come first, or it would undo the enables below it.
void cmd_menus_busy() {
    menu_enable_all(0);
    menu_set_all_menus_enabled(1);
    enable_switches();
    enable({command_print_setup, command_print, command_quit, command_unhandled_window, command_status_line,
            command_materials_list},
           true);
    enable_plans();
}

// Commands outside this list, quitting and the render switches among them, stay off until
// cmd_menus_update runs.
void cmd_menus_edit_only() {
    if (g_profile.installer) return;
    menu_enable_all(0);
    enable({command_undo, command_cut, command_copy, command_paste, command_copy_image, command_print_setup,
            command_print},
           true);
}

// Visits every material, so the mark of the previous object goes as the new one is set; an index
// that matches none clears them all.
void cmd_check_current_object() {
    if (g_profile.installer) return;
    for (int32_t i = 0; i < material_count; ++i) menu_check(command_first_object + i, i == cur_material_index);
}

void cmd_check_render_toggles() {
    menu_check(command_raytracing, view_raytracing);
    menu_check(command_transparency, view_transparency);
    menu_check(command_shadows, view_shadows);
}

void cmd_enable_print(int on) {
    if (g_profile.installer) return;
    menu_enable(command_print, on);
}

// Only ever switches the command on; cmd_menus_update switches it off again when the library is
// not shown or there are no materials.
void cmd_enable_capture() {
    if (material_count > 0) menu_enable(command_capture, 1);
}
