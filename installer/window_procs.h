// The installer's two window procedures: the renderer's (app/window_procs.h) but for the rows below; the
// close of the main window is consumed, the application's activation sets the process priority, and a
// drop loads nothing.
#pragma once

#include <cstdint>

struct native_msg;

// The system command that runs the source line-ending converter; no menu item carries it.
constexpr int inst_system_command_convert = 905;
// The about item's text when no menu file gave one.
constexpr const char* inst_about_item_text = "Quilvaris...";

int64_t inst_main_wndproc(const native_msg& msg);
int64_t inst_window_wndproc(const native_msg& msg);

// Registers both classes with the installer's procedures; 0 when either fails.
int inst_register_window_classes();
