// The renderer's run sequence and its ends.
#pragma once

#include "core/paged_array.h"

[[noreturn]] void app_quit(int code);
void app_vm_error(int code);

// The paged memory's figure just before the second start-up stage (the about window shows the memory
// used since).
extern int64_t app_start_memory;

// The swap files of the scene arrays, the environment-map rows and tiles, and the hit records.
extern swap_file* main_swap;
extern swap_file* image_swap;
extern swap_file* hit_swap;

// Opens the three swap files and creates the three scene arrays, each only when missing.
void app_alloc_scene_arrays();

// The render view's figures (render/visibility.h) for view_width and view_height, and its image
// (view_height + 1 rows) and scratch row made anew, all grey. The paged memory must be up.
void app_size_preview_buffers();
// Gives both buffers back.
void app_free_preview_buffers();
