// Widgets on the headless screen: an active window of 200 x 150 and a recorder of every callback.
#pragma once

#include <string>
#include <vector>

#include "platform/platform_fixture.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"

// One callback call as it was received. The widget pointer serves as an identity and may outlive
// the widget, so compare it but do not follow it.
struct wid_event {
    std::string what;
    widget* w;
    int x, y, line;
    bool operator==(const wid_event&) const = default;
};

// Global because the callbacks are plain functions and cannot capture a fixture. SetUp and make()
// empty it.
inline std::vector<wid_event> wid_events;

inline void note_action(widget* w, int x, int y, int line) { wid_events.push_back({"action", w, x, y, line}); }
inline void note_text(widget* w, int x, int y, int line) { wid_events.push_back({"text", w, x, y, line}); }
inline void note_double(widget* w, int x, int y, int line) { wid_events.push_back({"double", w, x, y, line}); }
inline void note_click(widget* w, int x, int y, int line) { wid_events.push_back({"click", w, x, y, line}); }
inline void note_press(widget* w, int x, int y, int line) { wid_events.push_back({"press", w, x, y, line}); }
inline void note_release(widget* w, int x, int y, int line) { wid_events.push_back({"release", w, x, y, line}); }
// A draw callback gets no position, so fixed values fill the record.
inline void note_draw(widget* w) { wid_events.push_back({"draw", w, 0, 0, -1}); }

class widget_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        wid_init();
        wid_events.clear();
        win = open(200, 150);
        // A failed ASSERT here makes googletest skip the test body, so tests use win without
        // checking it.
        ASSERT_NE(win, nullptr);
        // Needed for hit tests: the line under a point is not found in a window that is not
        // active.
        win_activate(win);
        font = win_font_metrics(0, 0);
    }

    // A widget with every callback noted; enabled and shown when asked.
    widget* make(int32_t kind, int x = 10, int y = 10, int w = 40, int h = 20, bool live = true) {
        widget* r = wid_create(kind, win, x, y, w, h);
        if (!r) return nullptr;
        // Set before the widget is shown, so the callbacks are in place from its first drawing;
        // the clear below drops what that noted.
        noted(r);
        if (live) {
            wid_enable(r, 1);
            wid_show(r, 1);
        }
        wid_events.clear();
        return r;
    }

    static void noted(widget* r) {
        r->callbacks = {note_action, note_text, note_double, note_click, note_press, note_release, note_draw,
                        nullptr};
    }

    // The kinds of event noted, in order.
    static std::vector<std::string> whats() {
        std::vector<std::string> out;
        for (const wid_event& e : wid_events) out.push_back(e.what);
        return out;
    }
    static int count(const std::string& what) {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const wid_event& e : wid_events) n += e.what == what;
        return n;
    }

    // The client pixel of the test window.
    uint32_t at(int x, int y) const { return pixel(win, x, y); }
    void fill_window(uint32_t colour) {
        // Drawing goes to the current port, so the window is selected before colour and position
        // are set. The size is that of the window opened in SetUp.
        win_set_port(win);
        gfx_set_colour(int(colour));
        gfx_move_to(0, 0);
        gfx_paint_rect(200, 150);
    }

    window_rec* win = nullptr;
    font_metrics* font = nullptr;
};
