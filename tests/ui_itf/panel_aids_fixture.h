// A panel of the tests' own interface file on the large headless screen: window 40 (300 x 210 at 10, 10)
// holds three swatch rows (swatches 10-12 of 16 x 16 around the key colour, labels 20-22), the shared value
// controls (slider 50, name 51, field 52), the picker's area 9000 with its three upright sliders, and a
// compass pad 60 (64 x 64 at 10, 130) with its angle item 61. Input goes through the program's window
// procedures; the panel passes typed keys to the fields.
#pragma once

#include <string>

#include "core/colour_models.h"
#include "popup_fixture.h"
#include "ui/colour_picker.h"
#include "ui/colour_value_list.h"
#include "ui/compass.h"
#include "ui/widget_draw.h"
#include "ui/widget_text.h"

constexpr uint32_t aid_face = 0xC8C8C8;
constexpr uint32_t aid_key = 0xFF00FF;
constexpr uint32_t aid_dial = 0x808080;
constexpr uint32_t aid_needle = 0xFF0000;         // the pad item's normal text colour
constexpr uint32_t aid_needle_centre = 0x00FF00;  // and its normal background
constexpr uint32_t aid_angle_text = 0x000080;

inline const char* const panel_aids_file = R"(font: small 1 12
color: none -1 -1 -1
color: face 200 200 200
color: black 0 0 0
color: white 255 255 255
color: blue 0 0 170
color: key 255 0 255
color: red 255 0 0
color: green 0 255 0
color: navy 0 0 128
style: text small l black white white blue black face
style: needle small m red green white blue black face
style: angle small m navy face white blue black face
pict: sw_up sw_up.tga key none 1
pict: sw_down sw_down.tga key none 1
pict: htrack htrack.tga none none 1
pict: hfill hfill.tga none none 1
pict: vtrack vtrack.tga none none 1
pict: vfill vfill.tga none none 1
pict: knob knob.tga none face 1
pict: dial dial.tga none none 1
widget: swatch sw_up sw_down NULL 0 NULL
widget: hbar htrack hfill knob 2 NULL
widget: picker_sliderR vtrack vfill knob 0 NULL
widget: picker_sliderG vtrack vfill knob 0 NULL
widget: picker_sliderB vtrack vfill knob 0 NULL
widget: dial dial NULL NULL 0 NULL
begin: panel
window: 40
type: 0
position: 10 10
size: 300 210
background: face
item: 10 swatch 10 10 16 16 -1 NULL NULL swatch0
item: 11 swatch 10 30 16 16 -1 NULL NULL swatch1
item: 12 swatch 10 50 16 16 -1 NULL NULL swatch2
item: 20 NULL 30 10 60 16 -1 text NULL label0
item: 21 NULL 30 30 60 16 -1 text NULL label1
item: 22 NULL 30 50 60 16 -1 text NULL label2
item: 50 hbar 10 80 100 20 -1 NULL NULL slider
item: 51 NULL 10 104 60 16 -1 text NULL value_name
item: 52 NULL 80 104 60 16 -1 text NULL value_field
item: 9000 NULL 150 10 140 110 -1 NULL NULL picker_area
item: 60 dial 10 130 64 64 -1 needle NULL compass
item: 61 NULL 80 130 40 16 -1 angle NULL compass_text
end
)";

class panel_aids_test : public large_screen_test {
protected:
    static constexpr int panel_number = 40;

    void SetUp() override {
        large_screen_test::SetUp();
        load_program_messages();
        swatch_picture("sw_up.tga", 0x000000);
        swatch_picture("sw_down.tga", 0xFFFFFF);
        solid_picture("htrack.tga", 100, 20, 0x0000AA);
        solid_picture("hfill.tga", 100, 20, 0x00AAAA);
        solid_picture("vtrack.tga", 20, 100, 0x0000AA);
        solid_picture("vfill.tga", 20, 100, 0x00AAAA);
        solid_picture("knob.tga", 8, 8, 0x202020);
        solid_picture("dial.tga", 64, 64, aid_dial);
        load(panel_aids_file);
        for (const alert_seen& a : alerts()) ADD_FAILURE() << "alert " << a.number << " " << a.word << " " << a.line;
        ASSERT_TRUE(alerts().empty());
        ASSERT_EQ(itf_open_window(panel_number, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move,
                                  nullptr),
                  1);
        panel = itf_window_of(panel_number);
        panel->on_key = [](window_rec*, int code) { wid_text_key(code); };
        win_activate(panel);
        ASSERT_TRUE(test_pump_all());
        wid_text_style(0, 0xFFFFFF, 0, 0, 500);
        wid_text_editing_on();
        picker = picker_state{};
        picker_mode = 0;
        plist = plist_state{};
        compass = compass_state{};
    }
    void TearDown() override {
        plist_destroy();
        compass_destroy();
        picker_close();
        picker = picker_state{};
        plist = plist_state{};
        compass = compass_state{};
        large_screen_test::TearDown();
    }

    // A swatch of 16 x 16: a one-pixel border around the key colour.
    static void swatch_picture(const std::string& file, uint32_t border) {
        resource_picture p{file, 16, 16, std::vector<uint32_t>(256, aid_key)};
        for (int i = 0; i < 16; ++i)
            for (int k : {0, 15}) p.pixels[size_t(k * 16 + i)] = p.pixels[size_t(i * 16 + k)] = border;
        ASSERT_TRUE(write_targa(file, p));
    }

    // Pointer steps on the panel, in its client coordinates.
    void press_at(int x, int y) {
        user_move(panel, x, y);
        user_press();
        user_polls(1);
    }
    void drag_to(int x, int y) {
        user_move(panel, x, y);
        user_polls(1);
    }
    static void release_here() {
        user_release();
        user_polls(1);
    }
    void click_at(int x, int y) {
        press_at(x, y);
        release_here();
    }
    static void hold_ctrl(bool down) { user_key(key_ctrl, down); }

    uint32_t at(int x, int y) const { return pixel(panel, x, y); }

    window_rec* panel = nullptr;
};

// A colour as 0xRRGGBB, for comparisons that print readably.
inline uint32_t packed(const rgb_triple& c) {
    return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue);
}
