// The final render run: the current view, or every viewpoint listed for rendering, written as image files
// with the settings in force; the view, the switches and the sub-window are restored when it ends.
//
// The output is written row by row under its own name, never through a temporary file: a render that is
// stopped or fails leaves its finished rows, which a resume (command 84) counts, keeps and continues. The
// name is therefore made unique first, so that a render never writes over a file that exists, and a resume
// moves the file it continues to a free name before it writes the new one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

struct image_file;
struct pixel32;
struct swap_file;
struct window_rec;

extern int final_render_running;        // set for the whole of a run
extern window_rec* final_render_window; // the window that shows the final render, null when none
extern int render_abort;                // stop request: the user, a failure, the quit request
extern int render_resume;               // the run continues an interrupted output (command 84)
extern int render_resume_rows;          // the complete rows kept from the interrupted output; -1 none

struct render_output_rec {
    image_file* file = nullptr;
    int open = 0;
    int failed = 0; // a write failed and was reported
};
extern render_output_rec render_out;
// The output stores its rows bottom row first, so the view is mirrored vertically while it runs: the
// renderer's first row is the file's first row.
inline int final_output_bottom_up = 0;
extern swap_file* render_swap; // the paged memory of one image
// Switch requests made during a render, applied before the next row.
extern int final_pending_raytracing;
extern int final_pending_transparency;
extern void (*render_done_callback)();
extern int render_disk_counter; // rows since the last free-space check
// The file the image is written to (render_out_name is what the settings keep).
extern std::array<char, 256> render_file_name;

// Renders once, or with each_viewpoint once per listed viewpoint (waiting at the end only after the last
// slot of the table), then calls done. Refused while a run is going on.
void render_run(void (*done)(), int each_viewpoint);

// The menu switches: which 0 ray tracing, 1 transparency. During a render the request acts from the next
// row, outside one the interactive switch changes at once.
void render_set_option(int which, int value);
void render_apply_option_changes();

// Cuts a known extension (".tga", ".bmp", ".pct", ".pict", any case) and appends the type's one.
void render_set_extension(char* name, int type);
// A name that exists as a file gets "#k" (from 2) before its extension, or at its end without extension;
// 1 when the name changed. `name` holds 256 characters.
int render_unique_name(char* name, int with_extension);
// The file name of the image with that frame number (-1 for none) into render_file_name, and the name
// the settings keep into render_out_name.
void render_output_name(int frame);

// The image of the current view into render_file_name; 1 when it was completed.
int render_final_image();
// With a resume asked: 1 for a fresh render or when the complete rows of the existing file were counted
// (the sub-window then leaves them out); 0 with alert 9, 69 or 70.
int render_check_resume(const char* name);
// Creates the output for the picture (alert 21 when it cannot), moving a file being resumed to a free
// "old" name first.
int render_open_output(const char* name);
// The kept rows of the moved file into the output and the display; 0 with alert 2.
int render_copy_resumed_rows();
// Files every face for the scan-line renderer under a progress bar; 0 when the user stopped it.
int render_bucket_all_facets();
// 1 when the output was finished and closed cleanly (or was not open); else alert 2.
int render_close_output();
// The final renderer's writer: one finished row; 1 to go on, 0 to stop (alert 2).
int render_write_row(const pixel32* row, int count);

// Test seams.
// Called for every image in place of rendering it (and of the wait), with its frame number once its
// name is made; it may set render_abort as the user would.
extern std::function<void(int frame)> render_image_observer;
// Sees every row the writer takes, before it is written; a 0 stops the render as a failed write does.
// Rows reach a file only while an output is open: without one, the observer's result is the writer's.
extern std::function<int(const pixel32* row, int count)> render_row_observer;
// The free disk space in bytes, -1 when unknown (file_free_space).
extern int64_t (*render_free_space)();
// Gives the rows in place of the scan-line renderer's loop, through render_write_row in file order, from
// the sub-window's first row on, and stopping after the row at which render_abort is set; 1 when it
// finished.
extern std::function<int()> render_rows_source;
