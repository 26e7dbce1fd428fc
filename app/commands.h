// Command numbers and the dispatcher that runs them: menu choices and Ctrl+letter shortcuts arrive here.
#pragma once

constexpr int command_open_scene = 1;
constexpr int command_pictures_to_targa = 28;
constexpr int command_collect_pictures = 29;
constexpr int command_run_command_file = 82;
constexpr int command_batch_command_files = 83;
constexpr int command_load_render_options = 85;
constexpr int command_preferences = 14;
constexpr int command_undo = 20;
constexpr int command_pick_mode = 30;     // 30 to 36: the editing modes
constexpr int command_camera_mode = 36;
constexpr int command_status_line = 71;
constexpr int command_output_settings = 80;
constexpr int command_final_render = 81;
constexpr int command_print = 12;
constexpr int command_raytracing = 60;    // 60 to 62: the render switches
constexpr int command_transparency = 61;
constexpr int command_shadows = 62;
constexpr int command_first_object = 800; // 800 + i: object i
constexpr int command_quit = 999;

// Runs the command; 1 when it is one the dispatcher knows (only the command-file commands, the editing
// modes, undo, the status line, the final render to a new file and quit so far).
int cmd_dispatch(int command);

// Greys and checks the menu items for the current state (only the call so far).
void cmd_menus_update();
// The check mark on the command of the current object, and on no other object's.
void cmd_check_current_object();

// The menu states of a long operation. Stand-ins until the menu states are built: the render switches'
// checks and the print item are set, the busy state only recorded; every call is recorded for the tests.
// Checks 60 to 62 from view_raytracing, view_transparency and view_shadows.
void cmd_check_render_toggles();
void cmd_menus_busy();
void cmd_enable_print(int on);
struct cmd_menu_call_log {
    int render_toggles = 0;
    int busy = 0;
    int print_on = 0;
    int print_off = 0;
};
extern cmd_menu_call_log cmd_menu_calls;
