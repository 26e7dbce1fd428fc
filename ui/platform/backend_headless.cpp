/*
 * Stands in for a display: frames are copied into presented, events come from the input queue, and
 * no window is opened. Unless real_time is set, time is simulated, and ticks_ms() and idle() push
 * elapsed_ms forward while calendar_seconds() derives the date from it.
 */
#include <time.h>

#include <cstring>

#include "ui/platform/backend.h"

namespace {

uint64_t monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

} // namespace

bool headless_backend::open(int width, int height) {
    if (width <= 0 || height <= 0) {
        width = 1280;
        height = 1024;
    }
    make_frame(width, height);
    // The title is stored with its terminating zero, as set_title() does, so an empty title is one
    // zero element.
    title.assign(1, 0);
    return true;
}

void headless_backend::close() {
    free_frame();
    presented.clear();
    input.clear();
}

void headless_backend::present() {
    const plat_surface f = frame();
    presented.assign(f.pixels, f.pixels + static_cast<size_t>(f.width) * f.height);
    ++presents;
    if (on_present) on_present();
}

void headless_backend::set_title(const char* text) {
    if (!text) text = "";
    title.assign(text, text + std::strlen(text) + 1);
}

uint32_t headless_backend::ticks_ms() {
    if (real_time) return static_cast<uint32_t>(monotonic_ms());
    // Reading the clock moves it by tick_read_advance_ms, so two readings in a row can differ
    // without idle().
    elapsed_ms += tick_read_advance_ms;
    return static_cast<uint32_t>(elapsed_ms);
}

void headless_backend::step() {
    // A step_hook that itself leads back to step() returns here instead of recursing.
    if (!step_hook || in_step_hook) return;
    in_step_hook = true;
    step_hook();
    in_step_hook = false;
}

int64_t headless_backend::calendar_seconds() {
    if (real_time) return static_cast<int64_t>(::time(nullptr));
    return calendar_start + static_cast<int64_t>(elapsed_ms / 1000);
}

bool headless_backend::poll_event(raw_event& out) {
    if (input.empty()) return false;
    out = std::move(input.front());
    input.pop_front();
    return true;
}

void headless_backend::idle() {
    if (!real_time) {
        elapsed_ms += auto_advance_ms;
        return;
    }
    const uint32_t now = ticks_ms();
    if (now != idle_tick) {
        idle_tick = now;
        idle_steps = 0;
    }
    // Sleeps one millisecond after 64 idle calls within the same tick.
    if (++idle_steps >= 64) {
        idle_steps = 0;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}
