// Widget events and idle timers.
#pragma once

#include <array>
#include <cstdint>

struct widget;

struct wid_timer {
    int32_t period_ms = 0;
    uint32_t last_run = 0;
    int32_t one_shot = 0;
    void (*callback)() = nullptr;  // null: a free slot
};

constexpr int WID_TIMER_SLOTS = 10;
extern std::array<wid_timer, WID_TIMER_SLOTS> wid_timers;
extern int wid_timer_count;

// The press and drag dispatch of one widget at one poll.
void wid_track(widget* w);

// Runs every due widget timer.
void wid_run_timers();
