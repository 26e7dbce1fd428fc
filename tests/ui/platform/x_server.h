// A private X server for the length of one test, on a display number the server picks itself, and what
// the tests that use the display backend need around it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "ui/platform/pump.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

class x_server {
public:
    x_server(int width, int height) : width_(width), height_(height) {}
    ~x_server() { stop(); }
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;

    // The screen of the next start.
    void set_size(int width, int height) {
        width_ = width;
        height_ = height;
    }
    // Starts the server program (Xvfb) and waits, a bounded time, until it takes clients.
    bool start(const std::string& program);
    // Stops it, killing it when it does not end in time.
    void stop();
    const std::string& display() const { return display_; }
    // Makes the display backend open on this server, through X11.
    void use() const;

private:
    int width_, height_;
    pid_t pid_ = -1;
    std::string display_;
};

// Milliseconds of a monotonic clock, for the bounds of waits on outside programs.
int64_t monotonic_ms();

// Runs `step` (a pump step unless told) until `done` holds or the time is up (the server answers in its own
// time).
template <class F, class Step = void (*)()>
bool pump_until(F done, int timeout_ms = 5000, Step step = win_pump) {
    const int64_t deadline = monotonic_ms() + timeout_ms;
    while (!done()) {
        if (monotonic_ms() > deadline) return false;
        step();
        ::usleep(1000);
    }
    return true;
}

// SDL's own libraries keep memory the leak checker cannot follow (the D-Bus client, and X libraries that
// SDL unloads when it quits); the display phase is exempt, every allocation of ours is checked headless.
struct leak_check_pause {
#if defined(__SANITIZE_ADDRESS__)
    leak_check_pause() { __lsan_disable(); }
    ~leak_check_pause() { __lsan_enable(); }
#endif
};
