// The program's own interface in a test, and the question box answered as a user answers it: the files of
// resources/ copied into the test's folder (the resource folder), the interface file read, and keys, clicks
// and the close box given through the test-input API. Input for a box that waits is queued before the
// call (keys) or given from inside its loop (from_the_loop).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "images/image_file.h"
#include "quilvar_test.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/test_input.h"
#include "ui/question_box.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "user_steps.h"

// Copies every file of resources/ into the current folder and reads interface file `layout` (its pictures
// through the image formats).
inline void load_program_interface(int layout = 0) {
    img_init();
    for (const auto& f : std::filesystem::directory_iterator(std::string(QUILVAR_SOURCE_DIR) + "/resources"))
        if (f.is_regular_file()) write_file(f.path().filename().string(), read_file(f.path().string()));
    itf_load(layout);
}

inline window_rec* box_window() { return box_state.open ? itf_window_of(box_state.window) : nullptr; }

// A click on the open box's button (0 the first), through the program's pumps and the widget poll.
inline void click_box_button(int index) {
    widget* w = box_state.buttons[static_cast<size_t>(index)].live();
    ASSERT_NE(w, nullptr) << "the box has no button " << index;
    user_click(box_window(), w->x + w->w / 2, w->y + w->h / 2);
}

// Keys typed into the active window, handled before this returns.
inline void press_keys(const char* keys) {
    test_type(keys);
    ASSERT_TRUE(test_pump_all());
}

// Runs `step` once, from the timers of the next loop that runs them (a box's or an alert's wait), at once or
// after that many tenths of a second.
inline void from_the_loop(std::function<void()> step, int tenths = 0) {
    static std::function<void()> pending;
    static int slot = -1;
    pending = std::move(step);
    slot = wid_timer_add(
        [] {
            // Off first: the step may run a loop of its own, whose timers would find it again.
            wid_timer_remove(slot);
            const std::function<void()> run = std::move(pending);
            pending = nullptr;
            if (run) run();
        },
        tenths, 1);
    ASSERT_GE(slot, 0);
}
