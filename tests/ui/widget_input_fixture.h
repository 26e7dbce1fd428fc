// Widgets driven by input: the test-input API queues what a user does, the program's window procedures
// turn it into the platform's button and pointer state through the real pump, and wid_poll_events reads
// that state as the program's loops do. Each action lands (its messages are dispatched) before the polls
// that follow it, so that a test counts polls exactly.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/window_procs.h"
#include "ui/platform/pump.h"
#include "ui/platform/test_input.h"
#include "ui/widget_text.h"
#include "user_steps.h"
#include "widget_fixture.h"

class widget_input_test : public widget_test {
protected:
    void SetUp() override {
        widget_test::SetUp();
        ASSERT_EQ(app_register_window_classes(), 1);
        ASSERT_TRUE(test_pump_all());
        wid_events.clear();
    }

    // Pointer positions are the test window's client coordinates.
    void move(int x, int y) { user_move(win, x, y); }
    static void press() { user_press(); }
    static void release() { user_release(); }
    static void polls(int n) { user_polls(n); }
    void click(int x, int y) { user_click(win, x, y); }
    static void hold_shift(bool down) { user_key(key_shift, down); }

    // An editable one-line field in a list, with the built-in font (6 pixels a character), left aligned
    // unless told.
    widget* make_field(const char* text, int x = 10, int y = 10, int w = 120, int max_length = 32,
                       bool numeric = false, int alignment = 2) {
        widget* list = make(WID_TEXT, x, y, w, 20);
        wid_add_line(list, text, 0, 0, w, 16, font, max_length, alignment, 1, numeric ? 1 : 0, 1, 0x000000, 0xFFFFFF,
                     0xFFFFFF, 0x000080, 0x808080, 0xC0C0C0);
        wid_events.clear();
        return list;
    }

    // The noted events as "what name", each widget named through `names` ("-" for none), draws left out.
    static std::vector<std::string> named(const std::map<const widget*, std::string>& names) {
        std::vector<std::string> out;
        for (const wid_event& e : wid_events) {
            if (e.what == "draw") continue;
            const auto it = names.find(e.w);
            out.push_back(e.what + " " + (e.w ? (it != names.end() ? it->second : "?") : "-"));
        }
        return out;
    }
};
