// The two window procedures: native messages become the platform layer's pointer and button state, the
// program windows' callbacks and command numbers for the dispatcher.
#pragma once

#include <cstdint>
#include <string>

struct native_msg;

// The about window's item of the system menus.
constexpr int system_command_about = 666;

int64_t app_main_wndproc(const native_msg& msg);
int64_t app_window_wndproc(const native_msg& msg);

// Where the procedures send command numbers: the dispatcher, or a recorder that tests put in its place.
extern int (*app_command_sink)(int command);

// Registers the main window's class and the class of every program window; 0 when either fails.
int app_register_window_classes();

// A typed control character with Ctrl down at the last pump step gives the command of its letter in the
// shortcut table: true and the command, or false.
bool app_find_shortcut(int character, int* command);

// Rows the installer's procedures share.
// Runs a procedure with the re-entry guard set.
int64_t app_guarded(int64_t (*proc)(const native_msg&), const native_msg& msg);
// The about window from a system menu.
void app_about_command();
// A program window's creation: the first retitles the main window and is raised with the focus.
int64_t app_window_create(const native_msg& msg, const char* main_title);
// A drop's first path, cut to its field, split into folder and name, after the drop's beep; false when
// the drop holds no file.
bool app_drop_path(const native_msg& msg, std::string& folder, std::string& name);
