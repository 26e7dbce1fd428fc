// The colour picker in the program's own interface: every file of resources/ copied into the test's resource
// folder, layout 0 read, and template window 199 (260 x 160, the picker's items) open as the host. The
// host passes typed keys to the fields; input goes through the program's window procedures.
#pragma once

#include <filesystem>
#include <string>

#include "popup_fixture.h"
#include "ui/colour_palette.h"
#include "ui/colour_picker.h"
#include "ui/widget_text.h"

class picker_test : public large_screen_test {
protected:
    static constexpr int host_number = 199;

    void SetUp() override {
        large_screen_test::SetUp();
        for (const auto& f : std::filesystem::directory_iterator(std::string(QUILVAR_SOURCE_DIR) + "/resources"))
            if (f.is_regular_file()) std::filesystem::copy_file(f.path(), path(f.path().filename().string()),
                                                                std::filesystem::copy_options::overwrite_existing);
        msg_load(0);
        itf_load(0);
        ASSERT_TRUE(alerts().empty());
        open_host();
        wid_text_style(0, 0xFFFFFF, 0, 0, 500);
        wid_text_editing_on();
        picker = picker_state{};
        palette = picker_palette{};
        picker_mode = 0;
        seen.clear();
        picker_set_callback([](rgb_triple* c) { seen.push_back(*c); });
    }
    void TearDown() override {
        picker_close();
        picker = picker_state{};
        palette = picker_palette{};
        large_screen_test::TearDown();
    }

    void open_host() {
        ASSERT_EQ(itf_open_window(host_number, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr), 1);
        host = itf_window_of(host_number);
        host->on_key = [](window_rec*, int code) { wid_text_key(code); };
        win_activate(host);
        ASSERT_TRUE(test_pump_all());
    }

    // The picker built in `mode` in the host.
    static void open_in(int mode) {
        picker_set_window(host_number);
        ASSERT_EQ(picker_set_mode(mode), 1);
        picker_open();
        ASSERT_TRUE(picker.built);
    }

    // What the controls give, past any colour set or reported.
    static rgb_triple controls_colour() {
        picker_forget_colour();
        rgb_triple c{-1, -1, -1};
        picker_get_colour(&c);
        return c;
    }

    // Pointer steps on the host, in its client coordinates.
    void press_at(int x, int y) {
        user_move(host, x, y);
        user_press();
        user_polls(1);
    }
    void release_here() {
        user_release();
        user_polls(1);
    }
    void click_at(int x, int y) {
        press_at(x, y);
        release_here();
    }
    void ctrl_click_at(int x, int y) {
        test_key_down(key_ctrl);
        ASSERT_TRUE(test_pump_all());
        test_pump();  // a step reads the keyboard as the key messages left it
        click_at(x, y);
        test_key_up(key_ctrl);
        ASSERT_TRUE(test_pump_all());
        test_pump();
    }
    // Ctrl-click inside cell (column, row) of the palette pad of window 199's layout.
    void ctrl_click_cell(int column, int row) {
        const widget* pad = picker.main_control.get();
        ASSERT_NE(pad, nullptr);
        ctrl_click_at(pad->x + 3 + 10 * column + 4, pad->y + 3 + 10 * row + 4);
    }
    // A point of a widget, from its top left.
    void click_in(const widget* w, int dx, int dy) { click_at(w->x + dx, w->y + dy); }

    static std::string field(int line) {
        const char* t = wid_line_text(picker.value_fields.get(), line);
        return t ? t : "(none)";
    }
    static std::string label(int line) {
        const char* t = wid_line_text(picker.value_labels.get(), line);
        return t ? t : "(none)";
    }

    static bool same(const rgb_triple& a, const rgb_triple& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }

    window_rec* host = nullptr;
    static inline std::vector<rgb_triple> seen;  // every colour the callback was given
};

inline std::ostream& operator<<(std::ostream& os, const rgb_triple& c) {
    return os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}
