// The renderer's run sequence: from the moment the main window exists to the end of the process, with
// the two start-up stages, the shutdown shared by every end, and the paged memory's error handler.
#pragma once

#include <cstdint>

#include "core/paged_array.h"

// Starts everything, runs the main loop and ends the process with 0 once the quit command ended it.
[[noreturn]] void app_run();
// The same shutdown, from anywhere, ending with the code (-1, status 255, on the fatal paths before the
// alert window is up).
[[noreturn]] void app_quit(int code);
void app_init_modules();
void app_init_late();
// The paged memory's handler: codes 1 to 4 and 6 free what memory they can and end after the alert; 5 and
// 7 set the memory indicator of the status line; any other code does nothing.
void app_vm_error(int code);
// The alert a paged-memory code gives before the end: 32, 31 or 30; 0 for the codes without one.
int app_vm_alert(int code);

// The paged memory's figure just before the second start-up stage (the about window shows the memory
// used since).
extern int64_t app_start_memory;

// The swap files of the scene arrays, the environment-map rows and tiles, and the hit records.
extern swap_file* main_swap;
extern swap_file* image_swap;
extern swap_file* hit_swap;

// Opens the three swap files and creates the three scene arrays, each only when missing.
void app_alloc_scene_arrays();

// The start-up command file, queued for the main loop to read: the command line's file when one was
// given (nothing when it cannot be read), else "quilvars.cmd" of the start-up folder when there is one.
// Its folder becomes the document folder.
void app_queue_start_file();
// The render view's figures (render/visibility.h) for view_width and view_height, and its image
// (view_height + 1 rows) and scratch row made anew, all grey. The paged memory must be up.
void app_size_preview_buffers();
// Gives both buffers back.
void app_free_preview_buffers();
