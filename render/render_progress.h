// The final render's progress and its live display: the times and figures of the progress line, and the
// final-render window, which shows the picture reduced to fit the screen under a strip with that line.
// Every finished row is added into per-column sums; a display row is drawn, and kept for repainting, as
// soon as the picture rows that map onto it are complete.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "images/pixel.h"

struct paged_array;
struct swap_file;
struct window_rec;

struct render_progress_rec {
    int64_t run_start_s = 0;  // of the image
    int64_t loop_start_s = 0; // of its rows
    int percent = 0;
    int64_t remaining_s = 0;
    double memory_mb = 0;
    int refresh_count = 0;    // progress lines drawn; the memory figure is refreshed every 31st
};
extern render_progress_rec render_progress;
extern uint32_t render_progress_last; // plat_run_ms of the last refresh

constexpr int render_text_strip = 20;
constexpr uint32_t render_grey = 0xC8C8C8;

struct render_display_rec {
    uint32_t window_generation = 0; // of final_render_window
    int width = 0, height = 0;      // of the reduced picture
    double hscale = 0, vscale = 0;  // display pixels per picture pixel
    std::vector<int32_t> sum_r, sum_g, sum_b, count; // per display column
    std::vector<uint32_t> row;      // one display row, 0x00RRGGBB
    paged_array* rows = nullptr;    // the display rows drawn so far, in the order drawn
    int row_count = 0;
    int last_row = 0;               // the display row the sums belong to
    int rows_written = 0;           // picture rows taken
    int x = 0, y = 0;               // the window's place, remembered between renders
    int last_width = -1, last_height = -1; // the previous render's display size
    std::array<char, 256> title{};
    int text_height = render_text_strip;
};
extern render_display_rec render_display;

// The display size for a picture: at most the main window's right and bottom edges less 70, the picture's
// aspect kept, at least one pixel each way; the window's place is kept when the size is the previous
// render's, else centred.
void render_display_size(int picture_width, int picture_height);
// Scales, sums and the display row for the size set; the rows drawn so far are forgotten.
void render_display_alloc(int picture_width, int picture_height);
// The store of the display rows drawn, on the render's swap file, from the first display row on.
void render_display_keep_rows(swap_file* swap);
void render_display_free();
// Adds one picture row of `count` pixels (bytes B, G, R, A) into the display: a completed display row is
// drawn and kept first.
void render_display_take_row(const pixel32* row, int count);

void render_progress_percent(int done, int total);
// At most once a second from the shading: the timers, the window's messages and the progress line.
void render_progress_tick();
void render_progress_text(int64_t elapsed_s);
// 1 when the window was made.
int render_progress_open();
// Draws and keeps the pending sums as display row `display_row`.
void render_flush_preview_row(int display_row);
// The window while it is the one the display made, else null.
window_rec* render_progress_window();
void render_progress_close_window();

// The window's callbacks.
void render_progress_paint(window_rec* window);
void render_progress_close_cb(window_rec* window);
void render_progress_moved(window_rec* window, int x, int y);
void render_progress_key(window_rec* window, int key);

// The run's clock in seconds.
int64_t render_now_s();
