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
constexpr int command_first_object = 800; // 800 + i: object i
constexpr int command_quit = 999;

// Runs the command; 1 when it is one the dispatcher knows (only the command-file commands, the editing
// modes, undo, the status line and quit so far).
int cmd_dispatch(int command);

// Greys and checks the menu items for the current state (only the call so far).
void cmd_menus_update();
// The check mark on the command of the current object, and on no other object's.
void cmd_check_current_object();
