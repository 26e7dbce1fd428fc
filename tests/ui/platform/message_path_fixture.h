// The headless screen with the program's window procedures installed, each message they receive noted
// first, and a small recorder of window callbacks.
#pragma once

#include <string>
#include <vector>

#include "app/window_procs.h"
#include "platform_fixture.h"
#include "ui/platform/cursor.h"
#include "ui/platform/keyboard.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/pump.h"
#include "ui/platform/test_input.h"

// Records what travels along the message path at two points. The window procedures registered in
// SetUp note each native message in seen and then pass it to the program's own procedures; the
// callbacks of windows made by noted add to notes. Tests call settle to drop the opening traffic,
// send input, pump, and then read both lists through the filters. Both lists are global and are
// emptied at each SetUp.
struct seen_msg {
    int hwnd;
    msg_type type;
    int a, b;
    std::vector<std::string> files;
};

// For "key" a is the code, for "move" a and b are the position, and otherwise both stay 0.
struct callback_note {
    int window;  // slot index
    std::string what;
    int a = 0, b = 0;
    bool operator==(const callback_note&) const = default;
};

// These are globals so that callbacks without captures can reach them; inline gives the sources
// that include this header one shared copy.
inline std::vector<seen_msg> seen;
inline std::vector<callback_note> notes;

// Valid only for a record inside window_table, since it is a pointer difference.
inline int slot_of(const window_rec* w) { return static_cast<int>(w - window_table.data()); }

class message_path_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        seen.clear();
        notes.clear();
        ASSERT_TRUE(native_register_class(main_window_class, [](const native_msg& m) {
            // The note is made before the message is handled, so messages sent during the handling
            // are listed after their cause.
            seen.push_back({m.hwnd, m.type, m.a, m.b, m.files});
            return app_main_wndproc(m);
        }));
        ASSERT_TRUE(native_register_class(program_window_class, [](const native_msg& m) {
            seen.push_back({m.hwnd, m.type, m.a, m.b, m.files});
            return app_window_wndproc(m);
        }));
    }

    // A window whose callbacks are all noted; kind 0 unless asked.
    static window_rec* noted(int x, int y, int width, int height, int kind = 0, int modal = 0) {
        window_rec* w = win_create(
            x, y, width, height, kind, "noted", modal, 1, [](window_rec* r) { notes.push_back({slot_of(r), "paint"}); },
            [](window_rec* r) { notes.push_back({slot_of(r), "close"}); },
            [](window_rec* r) { notes.push_back({slot_of(r), "grow"}); },
            [](window_rec* r) { notes.push_back({slot_of(r), "zoom"}); },
            [](window_rec* r, int mx, int my) { notes.push_back({slot_of(r), "move", mx, my}); });
        // With no window there is nothing to attach the remaining callbacks to, so the caller gets
        // the null.
        if (!w) return nullptr;
        w->on_activate = [](window_rec* r) { notes.push_back({slot_of(r), "activate"}); };
        w->on_deactivate = [](window_rec* r) { notes.push_back({slot_of(r), "deactivate"}); };
        w->on_key = [](window_rec* r, int code) { notes.push_back({slot_of(r), "key", code}); };
        return w;
    }

    // The messages seen for one window, of one type.
    static std::vector<seen_msg> seen_for(int hwnd, msg_type type) {
        std::vector<seen_msg> out;
        for (const seen_msg& m : seen)
            if (m.hwnd == hwnd && m.type == type) out.push_back(m);
        return out;
    }

    static std::vector<int> keys_of(const window_rec* w) {
        std::vector<int> out;
        for (const callback_note& n : notes)
            if (n.window == slot_of(w) && n.what == "key") out.push_back(n.a);
        return out;
    }

    // Keys are left out here and read through keys_of, so typing does not disturb a check on the
    // order of the other callbacks.
    static std::vector<std::string> calls_of(const window_rec* w) {
        std::vector<std::string> out;
        for (const callback_note& n : notes)
            if (n.window == slot_of(w) && n.what != "key") out.push_back(n.what);
        return out;
    }

    // Settles everything that waits (first paints included) and forgets what was seen.
    static void settle() {
        // Pumping comes first: clearing earlier would leave the notes of the waiting paints in the
        // lists.
        ASSERT_TRUE(test_pump_all());
        seen.clear();
        notes.clear();
    }
};
