// Widget events and idle timers. The program's loops call wid_poll_events and wid_run_timers again and
// again; a poll turns the platform's button and pointer into presses, drags, releases, clicks and double
// clicks of the widgets and calls their callbacks, which may destroy any widget, the polled ones included.
// The event state is in the toolkit block of ui/widget.h.
#pragma once

#include <array>
#include <cstdint>

#include "ui/widget.h"

struct wid_timer {
    int32_t period_ms = 0;
    uint32_t last_run = 0;
    int32_t one_shot = 0;
    void (*callback)() = nullptr;  // null: a free slot
    // Grows whenever the slot is taken or freed, so that the runner can tell a timer that a callback put in
    // the slot from the one it ran.
    uint32_t generation = 0;
};

constexpr int WID_TIMER_SLOTS = 10;
extern std::array<wid_timer, WID_TIMER_SLOTS> wid_timers;
extern int wid_timer_count;

// Double clicks: the second release within this distance (on both axes) and time of the first.
constexpr int wid_double_click_pixels = 2;
constexpr uint32_t wid_double_click_ms = 500;

// One dispatch step: passes of at most two pump steps each, repeated until a pass sees the button state
// of the pass before it.
void wid_poll_events();
// The press and drag dispatch of one widget at one poll.
void wid_track(widget* w);
// Drags one value range to the pointer; 1 when its value changed.
int wid_track_axis(widget* w, value_range* range);
// Drags a disc's point to the pointer, pulled onto its circle from outside; 1 when a value changed.
int wid_track_disc(widget* w);

// Called at every poll while the button is up with the widget under the pointer (or null) and its line.
void wid_set_hover_callback(wid_callback cb);
// A press already under way (a pop-up list opens while the button is down).
void wid_set_button_held(int on);

// The first free slot with a period of tenths x 100 ms, counted from now; the slot, or -1 when all ten
// are in use.
int wid_timer_add(void (*cb)(), int tenths, int one_shot);
void wid_timer_remove(int slot);
// Runs every due timer, then blinks the caret of the focused field when its period has passed.
void wid_run_timers();
