/*
 * Turns a command number into a call, whichever menu or shortcut sent it. cmd_dispatch first
 * checks the menu state and the busy state, then sorts by range: object numbers go to the
 * materials list, quit and larger numbers are handled on the spot, and the rest are looked up in
 * command_table. The small functions and templates above the table give each action the same
 * shape, no argument and an int result, so that a row is just a number and a pointer.
 */
#include "app/commands.h"

#include <array>

#include "app/viewers.h"
#include "app/light_panel.h"
#include "app/scene_reset.h"
#include "app/slide_show.h"
#include "app/transform_palette.h"
#include "app/viewpoints.h"
#include "app/zoom_tool.h"
#include "core/program.h"
#include "images/catalog.h"
#include "materials/capture.h"
#include "materials/lib_browser.h"
#include "materials/map_panel.h"
#include "materials/panels.h"
#include "materials/clipboard.h"
#include "materials/materials_list.h"
#include "materials/selection.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "scene/db_writer.h"
#include "scene/import.h"
#include "scene/open_queue.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"
#include "ui/platform/print.h"
#include "ui/status_line.h"

namespace {

// A plain function pointer carries no data, so whatever argument an action needs must be fixed at
// compile time, through with<> or a function of its own.
struct command_entry {
    int number;
    int (*run)();
};

// Gives a void function the result 1, since 0 would tell the caller that nothing ran.
template <void (*f)()>
int done() {
    f();
    return 1;
}

// The argument is part of the type, so each row gets its own function: with<set_mode, 31> calls
// set_mode(31), with<set_mode, 32> is a different pointer.
template <int (*f)(int), int argument>
int with() {
    return f(argument);
}

int set_mode(int mode) { return ui_set_mode(mode); }

int pick_mode() {
    ui_enter_pick_mode();
    ui_enter_material_mode();
    return 1;
}

// Both render commands pass render_run the same arguments; only render_resume tells them apart, so
// it must be set before the call.
int final_render(int resume) {
    render_resume = resume;
    render_wait = 1;
    render_run(nullptr, 0);
    return 1;
}

// Asks the window itself whether it is open instead of keeping a flag, so a window closed by other
// means is opened by the next command.
int shown_or_hidden(int (*is_open)(), void (*close)(), void (*open)()) {
    if (is_open())
        close();
    else
        open();
    return 1;
}

int materials_list() {
    return shown_or_hidden(mat_list_is_open, mat_list_close, [] { mat_list_open(); });
}
int status_line() { return shown_or_hidden(status_is_open, status_close, status_open); }
// The plans belong to their panels: outside them the commands do nothing.
int lights_plan() {
    // Outside its panel the result is 0, the same as for a number without a row.
    return cur_panel == panel_lights ? shown_or_hidden(light_plan_is_open, light_plan_close, light_plan_open) : 0;
}
int camera_plan() { return cur_panel == panel_camera ? shown_or_hidden(vp_plan_is_open, vp_plan_close, vp_plan_open) : 0; }

int redraw() {
    rt_redo_visibility(1);
    return 1;
}

// The browser says why when it cannot open; the command is done either way.
int library_browser() {
    lib_browser_open();
    return 1;
}

int print_view() { return win_print_view(); }

int toggle_raytracing() { return cmd_toggle_render_switch(command_raytracing); }
int toggle_transparency() { return cmd_toggle_render_switch(command_transparency); }
int toggle_shadows() { return cmd_toggle_render_switch(command_shadows); }

// 2, 7 and 72 have no row: they do nothing.
constexpr auto command_table = std::to_array<command_entry>({
    {command_open_scene, done<opt_open_command>},
    {command_close_scene, done<cmd_close_scene>},
    {command_save, db_save},
    {command_save_as, db_save_as},
    {command_capture, done<capture_start>},
    {command_print_setup, done<win_print_setup>},
    {command_print, print_view},
    {command_preferences, with<set_mode, command_preferences>},
    {command_undo, done<ui_undo_panel>},
    {command_cut, done<mat_edit_cut>},
    {command_copy, done<mat_edit_copy>},
    {command_paste, done<mat_edit_paste>},
    {command_copy_image, done<mat_edit_copy_image>},
    {command_pictures_to_targa, with<img_batch_to_tga, 1>},
    {command_collect_pictures, with<img_batch_to_tga, 2>},
    {command_pick_mode, pick_mode},
    {31, with<set_mode, 31>},
    {32, with<set_mode, 32>},
    {33, with<set_mode, 33>},
    {34, with<set_mode, 34>},
    {35, with<set_mode, 35>},
    {command_camera_mode, with<set_mode, command_camera_mode>},
    {command_slide_show, done<slide_show_start>},
    {command_view_picture, done<viewer_open>},
    {command_zoom, done<zoom_start>},
    {command_rezoom, done<zoom_rezoom>},
    {command_unzoom, done<zoom_unzoom>},
    {command_redraw, redraw},
    {command_mapping_panel, done<map_panel_open>},
    {command_library, library_browser},
    {command_raytracing, toggle_raytracing},
    {command_transparency, toggle_transparency},
    {command_shadows, toggle_shadows},
    {command_materials_list, materials_list},
    {command_status_line, status_line},
    {command_lights_plan, lights_plan},
    {command_camera_plan, camera_plan},
    {command_output_settings, with<set_mode, command_output_settings>},
    {command_final_render, with<final_render, 0>},
    {command_run_command_file, done<opt_run_command_file_command>},
    {command_batch_command_files, done<opt_batch_command_files_command>},
    {command_render_resume, with<final_render, 1>},
    {command_load_render_options, done<opt_load_render_options_command>},
    {command_import_gs1, with<import_command, 2>},
    {command_import_dxf, with<import_command, 3>},
    {command_import_syn, with<import_command, 5>},
});

// What the busy state leaves enabled: a render or a pass runs while these are the only commands it
// survives.
bool allowed_while_busy(int command) {
    // The default refuses, so a new command is blocked during a render until it is listed here.
    // Object numbers are refused too: 805 falls to the default.
    switch (command) {
    case command_print_setup:
    case command_print:
    case command_raytracing:
    case command_transparency:
    case command_shadows:
    case command_materials_list:
    case command_status_line:
    case command_unhandled_window:
    case command_lights_plan:
    case command_camera_plan:
    case command_quit: return true;
    default: return false;
    }
}

} // namespace

int cmd_dispatch(int command) {
    if (g_profile.installer) return 1;
    // Object numbers, 800 to 998, are below quit and pass both checks as well; 999 and above skip
    // them.
    if (command < command_quit) {
        if (!menu_set_has(menus.menu_enabled_set, command)) return 0;
        // Also when a menu state enabled more since the busy one was set.
        if ((final_render_running || prepass_running) && !allowed_while_busy(command)) return 0;
    }
    // Comes after the checks, so a refused command never reaches it, and before the branches, so
    // quit and object choices do.
    xform_cancel_orient();
    // The offset is the object's index: 800 gives 0, 805 gives 5, 998 gives 198.
    if (command >= command_first_object && command <= command_last_object)
        return mat_list_select(command - command_first_object, 0);
    if (command == command_quit) {
        ui_request_quit();
        return 1;
    }
    if (command > command_quit) return command;
    // The first match wins, so a second row with the same number would never run.
    for (const command_entry& e : command_table)
        if (e.number == command) return e.run();
    return 0;
}
