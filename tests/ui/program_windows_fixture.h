// The program's own interface on a headless screen of 640 x 480: its interface file and pictures, its
// English messages, its window procedures, text fields editable in the program's colours. Input goes through the test-input API.
#pragma once

#include <string>
#include <utility>

#include "app/window_procs.h"
#include "box_steps.h"
#include "core/messages.h"
#include "platform/platform_fixture.h"
#include "ui/platform/native_msg.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

class program_windows_test : public platform_test {
protected:
    program_windows_test() {
        start_w = 640;
        start_h = 480;
    }
    void SetUp() override {
        platform_test::SetUp();
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        // The caret and selection colours the program starts with.
        wid_text_style(0, 0xFFFFFF, 0x000000, 0x000000, 500);
        wid_text_editing_on();
        load_program_interface();
        msg_load(0);
        ASSERT_TRUE(test_pump_all());
    }

    static int beeps() { return static_cast<int>(plat_headless()->beeps.size()); }
    static std::string text_of(const widget* w, int line = 0) {
        const char* t = wid_line_text(w, line);
        return t ? t : "<no line>";
    }
    // The item's place in its window, to tell which item a widget stands on.
    static std::pair<int, int> item_at(int window, int item) {
        int x = -1, y = -1;
        itf_item_position(window, item, &x, &y);
        return {x, y};
    }
    static std::pair<int, int> place_of(const widget* w) { return w ? std::pair(w->x, w->y) : std::pair(-1, -1); }
};
