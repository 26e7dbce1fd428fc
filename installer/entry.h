// The installer's entry: the platform layer and the display set up as for the renderer, its own window
// procedures and titles, then its run sequence, which ends the process. It shares the renderer's
// platform options, start hook and display record (app/entry.h): one code base, two programs.
#pragma once

#include "app/entry.h"

// The installer's main window title until the first program window opens.
constexpr const char* inst_main_title = "Tessor Shaders for QUILVARIS II";

// The process entry: the command line is not interpreted. 0 when the classes or the main window cannot
// be made; otherwise the run sequence ends the process itself.
int inst_main(void* instance, void* previous, const char* command_line, int show);
// Screen saver off, the last folders at the current one, the window table and input flags cleared, the
// cursor table filled.
void inst_init_platform();
// The display as the renderer reads it, without the clipping and curve capabilities.
void inst_read_display_caps();
