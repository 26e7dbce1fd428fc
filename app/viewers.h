// The image viewers: up to ten windows, each showing one picture file fitted into the main window and read
// again from the file at every paint.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct window_rec;

struct viewer_slot {
    window_rec* window = nullptr; // none: the slot is free
    uint32_t generation = 0;      // of the window when the slot took it
    std::string name;             // the picture file, as the dialog gave it
    std::string folder;
    int folder_number = 0;
    int width = 0, height = 0;    // shown size, fixed at opening
};
constexpr int viewer_slot_count = 10;
extern std::array<viewer_slot, viewer_slot_count> viewer_slots;

// The shown size of a width x height picture in the main window: each side at most its edge less 50,
// the other scaled with it (truncated), never below 1.
void viewer_fit(int width, int height, int* shown_width, int* shown_height);

// Asks for a picture and shows it in a viewer window.
void viewer_open();
extern int viewer_open_calls; // every call, for the command tests
void viewer_close(window_rec* window);
void viewer_key(window_rec* window, int key);
void viewer_paint(window_rec* window);
void viewer_paint_slot(int n);
