// The progress window, window 17: a title and up to five bars with their labels during long operations.
// Escape in it asks for a stop through progress_cancel, which the operations poll between their steps; the
// window stays until its owner closes it. Calls for an undefined bar or while the window is closed do
// nothing, and an interface re-read reopens the window with its bars where they stood.
#pragma once

#include <array>
#include <string>

#include "core/messages.h"

struct window_rec;

constexpr int progress_window_number = 17;
constexpr int progress_bar_count = 5;

struct progress_bar {
    widget_slot slider;
    widget_slot label;
    double saved_value = 0;  // the slider's value when the window closed
    int total = 0;
    int label_message = -1;  // -1 none
    int show_count = 0;
    int shown = 0;           // the bar had its slider when the window closed
};

struct progress_state_rec {
    int open = 0;
    widget_slot title;
    int title_message = -1;
    // The window's own copy of the extra title text: it reopens with it after the caller's buffer is gone.
    std::string extra;
    bool has_extra = false;
    std::array<progress_bar, progress_bar_count> bars{};
};
extern progress_state_rec progress_state;

// Set when the user asks the progress window to stop; long operations clear it before they start. It
// outlives the window.
extern int progress_cancel;

// The title is "message extra" when extra is given, else the message (none below 0). 1 also when the
// window is open already (nothing changes then); 0 when it cannot open.
int progress_open(int title_message, const char* extra_text);
// Bar 0 to 4 with a range of 0 to total (to 1 below 1) at 0; its label is "label (total)" with show_count
// and a total above 0, else the label (none below 0). 0 when the window is closed or the bar undefined.
int progress_add_bar(int bar, int total, int label_message, int show_count);
void progress_set_total(int bar, int total);
// Moves the bar by count, kept within its range.
void progress_advance(int bar, int count);
void progress_complete(int bar);
// Also the window's unload callback.
void progress_close(window_rec* window);
// The window's reopen callback: the same title, and every bar it showed at its value.
void progress_reopen(int number);
