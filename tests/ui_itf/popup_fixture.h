// The pop-up list on a headless screen of 640 x 500, opened from a press in window 30 with the style of its
// item 1000. A test gives the user's steps one per turn of the pop-up's loop; once they run out the
// button comes up where the pointer is, so that no pop-up waits for ever.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/window_procs.h"
#include "itf_fixture.h"
#include "popup_interface.h"
#include "tests/ui/user_steps.h"
#include "ui/platform/pump.h"
#include "ui/popup_list.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"


// One turn of the loop, given the pop-up's window.
using popup_step = std::function<void(window_rec*)>;

// Interface windows on a screen of 640 x 500, with the widgets and the program's window procedures, and
// the user's steps for a pop-up that opens.
class large_screen_test : public itf_test {
protected:
    static constexpr int frame_w = 640, frame_h = 500;

    void SetUp() override {
        itf_test::SetUp();
        plat_stop();
        ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, frame_w, frame_h}));
        win_init();
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
    }
    void TearDown() override {
        popup.on_step = nullptr;
        itf_test::TearDown();
    }

    // The next pop-up gets the steps one per turn of its loop; past the last one the button comes up.
    void give_popup_steps(std::vector<popup_step> steps) {
        popup_steps = std::move(steps);
        next_step = 0;
        turns = 0;
        popup.on_step = [this] {
            ++turns;
            window_rec* w = wid_window(popup.list);
            if (!w) return;
            if (next_step < popup_steps.size()) {
                popup_steps[next_step++](w);
                return;
            }
            if (win_mouse_down) user_release();
        };
    }

    // Steps.
    static popup_step move_to(int x, int y) {
        return [x, y](window_rec* w) { user_move(w, x, y); };
    }
    static popup_step release_button() {
        return [](window_rec*) { user_release(); };
    }
    static popup_step wait_ms(uint32_t ms) {
        return [ms](window_rec*) { test_advance_ms(ms); };
    }
    static popup_step look(std::function<void(window_rec*)> f) { return f; }

    int turns = 0;

private:
    std::vector<popup_step> popup_steps;
    size_t next_step = 0;
};

class popup_test : public large_screen_test {
protected:
    void SetUp() override {
        large_screen_test::SetUp();
        load(popup_file);
        ASSERT_TRUE(alerts().empty());
        ASSERT_EQ(itf_open_window(30, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr), 1);
        host = itf_window_of(30);
        win_activate(host);
        ASSERT_TRUE(test_pump_all());
    }

    // Entries "entry 0", "entry 1", ...; the texts live as long as the test.
    const char* const* entries(int n) {
        names.clear();
        for (int i = 0; i < n; ++i) names.push_back("entry " + std::to_string(i));
        texts.clear();
        for (const std::string& s : names) texts.push_back(s.c_str());
        return texts.data();
    }

    // The button goes down at (x, y) of the main window's client area; then the pop-up opens there with the
    // steps given one per turn of its loop.
    int choose_at(int x, int y, int count, const char* const* list, int current, std::vector<popup_step> steps,
                  simage* const* pictures = nullptr, int item = 1000) {
        test_move(x + win_main_client_x(), y + win_main_client_y());
        user_press();
        give_popup_steps(std::move(steps));
        const int chosen = popup_choose(30, item, count, list, pictures, current);
        popup.on_step = nullptr;
        if (win_mouse_down) user_release();
        return chosen;
    }

    window_rec* host = nullptr;
    std::vector<std::string> names;
    std::vector<const char*> texts;
};
