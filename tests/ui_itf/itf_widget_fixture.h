// Widgets made on the items of a small interface file: window 30 (200 x 150 at 10, 10) holds the items,
// window 31 is a second open window to make them in. Pictures are solid colours; the messages are the
// program's English ones. Input goes through the program's window procedures.
#pragma once

#include <string>

#include "app/window_procs.h"
#include "core/messages.h"
#include "itf_fixture.h"
#include "tests/ui/user_steps.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

// The same colour as the file's "color: face 200 200 200", since 200 is 0xC8; the two must change
// together.
constexpr uint32_t face = 0xC8C8C8;    // the windows' background
constexpr uint32_t up = 0x00AA00;      // buttons' normal picture
constexpr uint32_t down = 0xAA0000;    // and their pressed one
constexpr uint32_t track = 0x0000AA;
constexpr uint32_t filled = 0x00AAAA;
constexpr uint32_t knob = 0x202020;

// Colours, styles and pictures come before the windows that name them. Items with a size of -1,
// such as 6 and 7, take it from the pictures of their widget style, 40 x 16 for plain; item 7 is
// also centred across by its x of -1.
inline const char* const item_file = R"(font: small 1 12
color: none -1 -1 -1
color: face 200 200 200
color: black 0 0 0
color: white 255 255 255
color: blue 0 0 170
color: light 1 2 3
color: dark 4 5 6
style: text small l black white white blue black face
cadre: raised face light light light dark dark dark
pict: up up.tga none none 1
pict: down down.tga none none 1
pict: htrack htrack.tga none none 1
pict: hfill hfill.tga none none 1
pict: vtrack vtrack.tga none none 1
pict: vfill vfill.tga none none 1
pict: knob knob.tga none face 1
widget: plain up down NULL 0 NULL
widget: in6 up down NULL 6 NULL
widget: out10 up down NULL -10 NULL
widget: hbar htrack hfill knob 2 NULL
widget: vbar vtrack vfill knob 2 NULL
widget: flat htrack hfill NULL -3 NULL
begin: panel
window: 30
type: 0
position: 10 10
size: 200 150
background: face
item: 1 plain 10 10 0 16 -1 text NULL no_width
item: 2 in6 10 30 40 16 -1 text NULL in6
item: 3 out10 60 30 40 16 -1 text NULL out10
item: 4 hbar 10 60 100 20 -1 NULL NULL hbar
item: 5 vbar 150 10 20 100 -1 NULL NULL vbar
item: 6 plain 10 100 -1 -1 270 text raised ok
item: 7 plain -1 -5 -1 -1 -1 text NULL centred
item: 8 NULL 120 100 50 16 271 text NULL cancel
item: 9 plain 120 120 40 16 -1 NULL NULL no_text_style
item: 10 flat 10 84 100 20 -1 NULL NULL flat
item: 20 plain 10 30 16 16 -1 NULL NULL toggle0
item: 21 plain 40 30 16 16 -1 NULL NULL toggle1
item: 22 plain 70 30 16 16 -1 NULL NULL toggle2
item: 23 NULL 10 50 60 16 273 text NULL label0
end
begin: host
window: 31
type: 0
position: 10 170
size: 200 60
background: face
end
)";

class itf_widget_test : public itf_test {
protected:
    // The order matters: messages and window classes have to be ready before a window opens, and
    // the picture files have to exist by the time opening or a widget reads them.
    void SetUp() override {
        itf_test::SetUp();
        load_program_messages();
        wid_init();
        ASSERT_EQ(app_register_window_classes(), 1);
        solid_picture("up.tga", 40, 16, up);
        solid_picture("down.tga", 40, 16, down);
        solid_picture("htrack.tga", 100, 20, track);
        solid_picture("hfill.tga", 100, 20, filled);
        solid_picture("vtrack.tga", 20, 120, track);
        solid_picture("vfill.tga", 20, 120, filled);
        solid_picture("knob.tga", 8, 8, knob);
        load(item_file);
        // A misspelt name in item_file would only raise an alert and leave an item without its
        // style, so the set-up stops here instead of letting later tests fail obscurely.
        ASSERT_TRUE(alerts().empty());
        ASSERT_EQ(open(30), 1);
        ASSERT_EQ(open(31), 1);
        panel = itf_window_of(30);
        host = itf_window_of(31);
        // Window 31 was opened last, so the panel is activated explicitly. Pumping then empties
        // the message queue, so that a test starts with its own input only.
        win_activate(panel);
        ASSERT_TRUE(test_pump_all());
    }

    // The four nulls are unload, close, grow and zoom, and the last one is reopen.
    static int open(int number) {
        return itf_open_window(number, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr);
    }
    uint32_t at(const window_rec* w, int x, int y) const { return pixel(w, x, y); }

    // Borrowed from the interface windows; a test that closes or reopens a window has to fetch the
    // record again.
    window_rec* panel = nullptr;
    window_rec* host = nullptr;
};
