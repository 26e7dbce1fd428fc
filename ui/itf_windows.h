// Interface windows opened by number and their placements (only what the core and the settings files need
// so far).
#pragma once

#include <array>
#include <cstdint>

// Closes and reopens every open interface window, after a change of language.
void itf_reopen_all();

// A placement saved between runs.
struct itf_placement {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    uint8_t state; // 0 nothing saved, 1 saved closed, 2 saved open
    uint8_t spare;
};
constexpr int itf_placement_count = 255;
extern std::array<itf_placement, itf_placement_count> itf_placements;

// For window numbers 0 to 254; other numbers are ignored.
void itf_store_placement(int number, int x, int y, int width, int height, int open);
