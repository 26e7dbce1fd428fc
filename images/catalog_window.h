// The small modal window in which the catalogue and the batch conversion show what they are doing.
#pragma once

#include "ui/platform/window.h"

constexpr int catalog_window_width = 200;
constexpr int catalog_window_height = 50;
constexpr int catalog_window_grey = 0x646464;

// Centred, bordered, modal, with that key callback; null when no window can be made.
window_rec* catalog_window_open(win_key_callback on_key);
// The text centred in white on grey, in the first interface font.
void catalog_window_text(window_rec* window, const char* text);
