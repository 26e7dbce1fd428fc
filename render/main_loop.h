// The application's main loop. (Least form: it only pumps events and reads the command files that were
// queued; the re-shading comes with the renderer.)
#pragma once

extern int commands_pending; // queued command files wait: the loop reads them when it is idle

// Runs until quit_requested is set and gives its value.
int render_main_loop();
