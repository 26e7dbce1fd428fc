// The about window (window 18, system command 666): the figures of the loaded scene and of memory, and the
// picture "ilogovue.tga" revealed by dripping columns. The reveal runs to its end inside the open, drawing
// without pumping any event; while the window is open the menus are busy.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/messages.h"

struct window_rec;

constexpr int about_window = 18;
constexpr int about_first_item = 1;
constexpr int about_item_count = 7;

extern int about_is_open;
extern std::array<widget_slot, about_item_count> about_items; // items 1 to 7

// The megabytes of item 6 for a paged-memory figure: how far it moved from app_start_memory, 0 while the
// figure reads 0.
double about_memory_used(int64_t figure);

// The reveal of a picture of width x height: every column drips down at its speed until it has reached
// the bottom row. The renderer's drips start at 8 and slow to 2 twenty columns away, with a black front;
// the installer's never go below 3, have no front and draw the whole canvas each frame.
struct about_drip {
    int width = 0;
    int height = 0;
    std::vector<int> speed;        // rows a column advances per frame
    std::vector<int> front;        // the row each column has reached
    std::vector<uint8_t> dripped;  // 1 for a seed column whose own drip has started
    std::vector<uint32_t> canvas;  // width x height, top-down, 0x00RRGGBB
    int unfinished = 0;            // columns still above the bottom
    int min_speed = 0;
    bool black_front = true;
};
// The rows a frame changed: from the smallest old front to the largest new one (first == last: none).
struct about_drip_rows {
    int first = 0;
    int last = 0;
};

// The random generator the drips start on; tests put their own in.
using about_random_source = int (*)();
extern about_random_source about_random;

// The buffers for a picture of that size on the background colour, with the profile's rules.
about_drip about_drip_start(int width, int height, uint32_t background);
// The seed columns, in the order a frame tries them: 30k + 15 for k up to width / 30, none beyond width - 1.
std::vector<int> about_drip_seeds(int width);
// One frame over picture (width x height, top-down): at most one drip started, every column advanced.
about_drip_rows about_drip_frame(about_drip& d, const uint32_t* picture);

// 1 when open (also when it was open already: nothing is played again), 0 when it cannot be opened.
int app_about_open();
void app_about_close(window_rec* window);
// Enter and Escape close it; other keys are the default keys.
void app_about_key(window_rec* window, int key);
// The window's paint: its items, and the whole picture at its origin.
void app_about_paint(window_rec* window);
void app_about_reopen(int number);
