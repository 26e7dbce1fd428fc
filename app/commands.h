// Command numbers and the dispatcher that runs them: menu choices and Ctrl+letter shortcuts arrive here,
// and the menu states say which of them may run.
//
// A command runs only while it is enabled in the menu state (menu_enabled_set), whatever path it came by:
// the shortcut table does not look at the menus, and a shortcut of a disabled command would otherwise close
// or load a scene under a running render. Quit (999) always runs. Before the first menu state is set only
// quit runs, so tests that dispatch directly set one first (cmd_menus_update).
//
// The installer's dispatcher accepts every number and runs nothing; of the menu states it keeps the busy
// state and the capture command.
#pragma once

#include <cstdint>

constexpr int command_open_scene = 1;
constexpr int command_never_enabled = 2;
constexpr int command_close_scene = 3;
constexpr int command_save = 4;
constexpr int command_save_as = 5;
constexpr int command_capture = 6;
constexpr int command_unhandled = 7;
constexpr int command_print_setup = 11;
constexpr int command_print = 12;
constexpr int command_preferences = 14;
constexpr int command_undo = 20;
constexpr int command_cut = 21;
constexpr int command_copy = 22;
constexpr int command_paste = 23;
constexpr int command_copy_image = 25;
constexpr int command_pictures_to_targa = 28;
constexpr int command_collect_pictures = 29;
constexpr int command_pick_mode = 30;     // 30 to 36: the editing modes
constexpr int command_camera_mode = 36;
constexpr int command_slide_show = 37;
constexpr int command_view_picture = 38;
constexpr int command_zoom = 40;
constexpr int command_rezoom = 41;
constexpr int command_unzoom = 42;
constexpr int command_redraw = 44;
constexpr int command_mapping_panel = 50;
constexpr int command_library = 51;
constexpr int command_raytracing = 60;    // 60 to 62: the render switches
constexpr int command_transparency = 61;
constexpr int command_shadows = 62;
constexpr int command_materials_list = 70;
constexpr int command_status_line = 71;
constexpr int command_unhandled_window = 72;
constexpr int command_lights_plan = 73;
constexpr int command_camera_plan = 74;
constexpr int command_output_settings = 80;
constexpr int command_final_render = 81;
constexpr int command_run_command_file = 82;
constexpr int command_batch_command_files = 83;
constexpr int command_render_resume = 84;
constexpr int command_load_render_options = 85;
constexpr int command_import_gs1 = 90;
constexpr int command_import_dxf = 91;
constexpr int command_import_syn = 92;
constexpr int command_first_object = 800; // 800 + i: object i
constexpr int command_last_object = 998;
constexpr int command_quit = 999;

// Calendar seconds of the last render switch that showed its hint; 0 at start.
extern int64_t toggle_hint_time;

// Runs the command and gives its result: 1 for a command without one, the materials list's answer for an
// object, the number itself above 999, 0 for a number that is disabled or has no command.
int cmd_dispatch(int command);

// The render switches: ray tracing (60) and transparency (61) ask a running final render to change from
// its next row; outside one they switch at once and, unless the visible-surface pass runs, record every
// pixel's masks again and re-shade the current material when the switch can change it. Shadows (62) only
// switch. Each shows the switches' hint at most once in 5 seconds.
int cmd_toggle_render_switch(int command);

// The full menu state, from the scene, the open panel and the zoom.
void cmd_menus_update();
// During a long operation: the render switches, printing, the window toggles and quit.
void cmd_menus_busy();
// While a modal tool or dialog is open: undo, the clipboard and printing.
void cmd_menus_edit_only();
// The check mark on the command of the current object, and on no other object's.
void cmd_check_current_object();
// Checks 60 to 62 from view_raytracing, view_transparency and view_shadows.
void cmd_check_render_toggles();
void cmd_enable_print(int on);
// Enables the capture tool when the scene has a material.
void cmd_enable_capture();
