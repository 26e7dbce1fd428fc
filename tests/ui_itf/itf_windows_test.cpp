// Interface windows: opening with pictures, texts and frames, fitting, item and style queries, run-time
// changes, reopening, and the placements saved between runs.
#include <string>
#include <vector>

#include "app/window_procs.h"
#include "core/file_io.h"
#include "core/messages.h"
#include "itf_fixture.h"
#include "scene/command_file.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"

namespace {

// These repeat the colours declared in styles: 10 20 30 is 0x0A141E, 250 250 240 is 0xFAFAF0, and
// c0 to c5 are ring[0] to ring[5].
constexpr uint32_t back = 0x0A141E;
constexpr uint32_t ink = 0xFAFAF0;
constexpr uint32_t red = 0xFF0000;
constexpr uint32_t blue = 0x0000FF;
constexpr uint32_t ring[6] = {0x010000, 0x020000, 0x030000, 0x040000, 0x050000, 0x060000};

class itf_windows : public itf_test {
protected:
    void SetUp() override {
        itf_test::SetUp();
        load_program_messages();
        // Both pictures are 51 x 10. The odd width makes centring in an even window round down,
        // which the pixel checks rely on.
        solid_picture("red.tga", 51, 10, red);
        solid_picture("blue.tga", 51, 10, blue);
    }

    static int open(int number) {
        return itf_open_window(number, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr);
    }
};

// Put in front of the windows of a test, because names are resolved while reading. It declares
// text style t, frame style rings, both with index 0, and the picture red; blue.tga is left
// undeclared so that windows can name it by file.
const char* const styles = R"(color: none -1 -1 -1
color: back 10 20 30
color: ink 250 250 240
color: c0 1 0 0
color: c1 2 0 0
color: c2 3 0 0
color: c3 4 0 0
color: c4 5 0 0
color: c5 6 0 0
font: f 1 12
style: t f l ink back ink back ink back
cadre: rings back c0 c1 c2 c3 c4 c5
pict: red red.tga none none 1
)";

TEST_F(itf_windows, opening_draws_the_background_pictures_texts_and_frames) {
    load(std::string(styles) + R"(begin: w
window: 3
position: 10 40
size: 200 120
background: back
image: red -1 5
image: blue.tga -5 -1
message: 270 20 80 60 16 t
message: 270 100 80 60 16 late
cadre: rings 60 50 20 10
end
style: late f l ink back ink back ink back
)");
    ASSERT_EQ(alerts().size(), 1u);
    // The read went on after this alert, leaving the text with no style.
    EXPECT_EQ(alerts()[0].number, 58);  // the text style came after its window
    ASSERT_EQ(open(3), 1);
    window_rec* w = itf_window_of(3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, 200);
    EXPECT_EQ(w->height, 120);

    // -1 centres a picture, -5 counts from the right: (200 - 51) / 2 = 74 and -5 + 200 - 51 + 2 = 146.
    EXPECT_EQ(pixel(w, 73, 5), back);
    EXPECT_EQ(pixel(w, 74, 5), red);
    EXPECT_EQ(pixel(w, 124, 14), red);
    EXPECT_EQ(pixel(w, 125, 14), back);
    EXPECT_EQ(pixel(w, 74, 15), back);
    // The y of -1 centres the blue picture downwards: (120 - 10) / 2 = 55, so it covers rows 55 to
    // 64.
    EXPECT_EQ(pixel(w, 145, 55), back);
    EXPECT_EQ(pixel(w, 146, 55), blue);
    EXPECT_EQ(pixel(w, 196, 64), blue);
    EXPECT_EQ(pixel(w, 146, 54), back);

    // The text in its style's colour within its box; the text without a style is not drawn.
    int inked = 0, outside = 0, late = 0;
    // The scan reaches ten rows or more beyond the boxes, which cover rows 80 to 95, so ink that
    // leaves its box is counted as outside. Ink in the columns of the second box is counted as
    // late, whatever its row.
    for (int y = 70; y < 110; ++y)
        for (int x = 0; x < 200; ++x) {
            if (pixel(w, x, y) != ink) continue;
            if (x >= 20 && x < 80 && y >= 80 && y < 96)
                ++inked;
            else if (x >= 100 && x < 160)
                ++late;
            else
                ++outside;
        }
    EXPECT_GT(inked, 10);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(late, 0);

    // Three rings outside the rectangle (60, 50) 20 x 10: light colours left and top, dark bottom and right.
    const struct {
        int x, y;
        uint32_t colour;
    } frame[] = {
        {59, 55, ring[2]}, {70, 49, ring[2]}, {70, 60, ring[3]}, {80, 55, ring[3]}, {58, 55, ring[1]},
        {70, 48, ring[1]}, {70, 61, ring[4]}, {81, 55, ring[4]}, {57, 55, ring[0]}, {70, 47, ring[0]},
        {70, 62, ring[5]}, {82, 55, ring[5]}, {70, 55, back},    {56, 55, back},    {83, 55, back},
    };
    // The rectangle covers columns 60 to 79 and rows 50 to 59. Left and top use colours 0 to 2
    // from the outermost ring inwards, so column 57 is ring[0] and 59 is ring[2]; right and bottom
    // use 3 to 5 outwards, so column 80 is ring[3] and 82 is ring[5].
    for (const auto& p : frame) EXPECT_EQ(pixel(w, p.x, p.y), p.colour) << p.x << "," << p.y;

    // A paint fills the background again; the static content alone leaves what lies between.
    win_set_port(w);
    // A colour that no style or picture uses, so pixels that keep it were not drawn over. The port
    // must be set first, because the erase works on the current port.
    gfx_erase(0x123456);
    itf_draw_window_static(3);
    EXPECT_EQ(pixel(w, 74, 5), red);
    EXPECT_EQ(pixel(w, 5, 110), 0x123456u);
    itf_on_paint(w);
    EXPECT_EQ(pixel(w, 5, 110), back);
    EXPECT_EQ(pixel(w, 146, 55), blue);
}

TEST_F(itf_windows, a_paint_draws_the_widgets_of_its_window_over_the_static_content) {
    wid_init();
    load(std::string(styles) + "begin: a\nwindow: 3\nsize: 50 40\nbackground: back\nimage: red 0 0\nend\n"
                               "begin: b\nwindow: 4\nsize: 50 40\nbackground: back\nend\n");
    ASSERT_EQ(open(3), 1);
    ASSERT_EQ(open(4), 1);
    window_rec* a = itf_window_of(3);
    window_rec* b = itf_window_of(4);
    widget* on_a = wid_create(WID_LABEL, a, 5, 5, 10, 10);
    widget* on_b = wid_create(WID_LABEL, b, 5, 5, 10, 10);
    for (widget* w : {on_a, on_b}) {
        // Green differs from both the picture and the background, so the pixel at (5, 5) tells
        // whether the widget was drawn after the picture.
        wid_set_fill_colour(w, 0x00FF00);
        wid_show(w, 1);
    }
    for (window_rec* w : {a, b}) {
        // Both windows get the marker colour, yet only a is painted afterwards; b's pixel shows
        // that the paint did not reach b's widget.
        win_set_port(w);
        gfx_erase(0x123456);
    }
    itf_on_paint(a);
    EXPECT_EQ(pixel(a, 5, 5), 0x00FF00u);   // the widget over the picture
    EXPECT_EQ(pixel(a, 4, 5), red);
    EXPECT_EQ(pixel(a, 30, 30), back);
    EXPECT_EQ(pixel(b, 5, 5), 0x123456u);  // another window's widgets are left alone
    // A paint for no window only has to return; no pixel is compared after it.
    itf_on_paint(nullptr);
}

TEST_F(itf_windows, a_window_without_a_size_fits_its_pictures) {
    load(std::string(styles) +
         "begin: a\nwindow: 1\nsize: -1 -1\nimage: red 5 6\nimage: blue.tga 0 30\nend\n"
         "begin: b\nwindow: 2\nsize: 300 0\nimage: red 5 6\nend\n"
         "begin: c\nwindow: 4\nsize: -1 -1\nend\n"
         "begin: d\nwindow: 5\nsize: -1 40\nimage: missing.tga 0 0\nend\n");
    ASSERT_EQ(open(1), 1);
    // The extent is the farthest right and bottom edge of the pictures: red ends at 5 + 51 = 56
    // and 6 + 10 = 16, blue at 51 and 30 + 10 = 40, so the window becomes 56 x 40. The result is
    // stored in the definition too.
    EXPECT_EQ(itf_window_of(1)->width, 56);
    EXPECT_EQ(itf_window_of(1)->height, 40);
    EXPECT_EQ(def(1)->width, 56);
    ASSERT_EQ(open(2), 1);
    EXPECT_EQ(def(2)->width, 300);
    EXPECT_EQ(def(2)->height, 0);  // only negative sizes take the extent
    // Without pictures nothing is fitted; the platform gets the size as it stands.
    ASSERT_EQ(open(4), 1);
    EXPECT_EQ(def(4)->width, -1);
    // A picture that cannot be read is left out; what is still unset becomes 100.
    alerts().clear();
    ASSERT_EQ(open(5), 1);
    // Only the width was negative, so the 40 from the file stays although no picture could be
    // measured.
    EXPECT_EQ(def(5)->width, 100);
    EXPECT_EQ(def(5)->height, 40);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].number, 14);
}

TEST_F(itf_windows, opening_keeps_every_callback_and_hands_the_platform_only_those_allowed) {
    load("begin: a\nwindow: 6\nsize: 50 40\ncloseable: 1\nend\n"
         "begin: b\nwindow: 7\nsize: 50 40\nresizeable: 1\nzoomable: 1\ntitle: 271\nend\n");
    // Separate lambdas for the separate roles, so the comparisons below tell which callback ended
    // up in which place.
    win_callback unload = [](window_rec*) {}, close = [](window_rec*) {}, grow = [](window_rec*) {},
                 zoom = [](window_rec*) {};
    itf_reopen_callback again = [](int) {};
    ASSERT_EQ(itf_open_window(6, 1, itf_on_paint, unload, close, grow, zoom, itf_on_move, again), 1);
    ASSERT_EQ(itf_open_window(7, 1, itf_on_paint, unload, close, grow, zoom, itf_on_move, again), 1);
    // A window that is already open is refused with 0, as is a number without a definition.
    EXPECT_EQ(itf_open_window(7, 1, itf_on_paint, unload, close, grow, zoom, itf_on_move, again), 0);
    EXPECT_EQ(itf_open_window(99, 1, itf_on_paint, unload, close, grow, zoom, itf_on_move, again), 0);
    const window_rec* a = itf_window_of(6);
    const window_rec* b = itf_window_of(7);
    EXPECT_EQ(a->on_close, close);
    // Window 6 is only closeable and window 7 only resizeable and zoomable, so each platform
    // window lacks the callbacks its flags do not allow.
    EXPECT_EQ(a->on_grow, nullptr);
    EXPECT_EQ(a->on_zoom, nullptr);
    EXPECT_EQ(b->on_close, nullptr);
    EXPECT_EQ(b->on_grow, grow);
    EXPECT_EQ(b->on_zoom, zoom);
    EXPECT_EQ(b->on_move, itf_on_move);
    // The title is a message number, 271, looked up in the loaded English messages.
    EXPECT_EQ(native_find(b->hwnd)->title, "Cancel");
    const itf_window_callbacks& k = def(7)->callbacks;
    // The definition remembers the close callback although window 7 is not closeable and the
    // platform window did not get it.
    EXPECT_EQ(k.close, close);
    EXPECT_EQ(k.unload, unload);
    EXPECT_EQ(k.reopen, again);

    // A window destroyed behind the definition's back is not taken for open, even once its slot is reused.
    window_rec* gone = itf_window_of(6);
    // Destroying the window directly leaves the definition with a stale pointer. The next window
    // created gets the same record, which the ASSERT below confirms, so comparing pointers alone
    // could not tell the two apart.
    win_destroy(gone);
    window_rec* other = win_create(0, 30, 10, 10, 0, "other", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(other, gone);
    EXPECT_EQ(itf_window_of(6), nullptr);
    // Closing must be refused here: acting on the stale pointer would destroy the other window,
    // whose record is checked next.
    EXPECT_EQ(itf_close_window(6), 0);
    EXPECT_EQ(other->kind, 0);
    EXPECT_EQ(open(6), 1);
    EXPECT_EQ(itf_close_window(6), 1);
    EXPECT_EQ(itf_window_of(6), nullptr);
    // Closing keeps the callbacks for reopening.
    EXPECT_EQ(def(7)->callbacks.reopen, again);
}

std::vector<std::string> events;

// Looks the number up from the record, logs it and closes the window. The log is written first, so
// its order is the order in which the unloads began.
void unload_and_close(window_rec* w) {
    for (int n : {8, 17})
        if (itf_window_of(n) == w) {
            events.push_back("unload " + std::to_string(n));
            itf_close_window(n);
        }
}

// Hands over the same callbacks again, so that the definition can be unloaded and reopened any
// number of times.
void reopen(int n) {
    events.push_back("reopen " + std::to_string(n));
    itf_open_window(n, 1, itf_on_paint, unload_and_close, nullptr, nullptr, nullptr, itf_on_move, reopen);
}

TEST_F(itf_windows, reopening_all_goes_from_the_least_recently_opened_and_keeps_the_order) {
    load("begin: a\nwindow: 8\nsize: 30 20\nend\nbegin: b\nwindow: 17\nsize: 30 20\nend\n");
    events.clear();
    ASSERT_TRUE(itf_open_window(17, 1, itf_on_paint, unload_and_close, nullptr, nullptr, nullptr, itf_on_move, reopen));
    ASSERT_TRUE(itf_open_window(8, 1, itf_on_paint, unload_and_close, nullptr, nullptr, nullptr, itf_on_move, reopen));
    itf_reopen_all();
    // Unlike a re-read, which unloads all windows first, each window here is unloaded and reopened
    // before the next one is touched. Starting from 17, the one opened earlier, puts 8 back at the
    // front of the list.
    EXPECT_EQ(events, (std::vector<std::string>{"unload 17", "reopen 17", "unload 8", "reopen 8"}));
    EXPECT_EQ(itf.defs->number, 8);
    EXPECT_EQ(itf_reopen_window(8), 0);  // open
    itf_close_window(8);
    events.clear();
    EXPECT_EQ(itf_reopen_window(8), 1);
    EXPECT_EQ(events, std::vector<std::string>{"reopen 8"});
    // Unloading runs the stored unload callback, which closes the window; a number without a
    // definition gives 0.
    EXPECT_EQ(itf_unload_window(8), 1);
    EXPECT_EQ(itf_unload_window(9), 0);
    EXPECT_EQ(itf_set_reopen_callback(9, reopen), 0);
}

TEST_F(itf_windows, items_resolve_their_sizes_and_positions_against_the_window_and_their_style) {
    solid_picture("wide40.tga", 40, 20, red);
    solid_picture("wide48.tga", 48, 10, red);
    load(std::string(styles) + R"(pict: p40 wide40.tga c0 c1 1
pict: p48 wide48.tga none none 0
pict: lost lost.tga none none 1
widget: s p40 p48 NULL 6 NULL
widget: broken p40 NULL lost 0 NULL
begin: w
window: 10
size: 200 100
item: 1 s -1 -1 -1 -1 7 t rings styled
item: 2 NULL -5 -3 -3 -1 -1 NULL NULL plain
item: 3 NULL 4 5 -2 30 -1 NULL NULL minus_two
end
)");
    int w = 0, h = 0, x = 0, y = 0;
    // Item 1 has a size of -1 by -1, so it takes the larger width and the larger height of its
    // style's pictures: 40 x 20 and 48 x 10 give 48 x 20, a size neither picture has.
    ASSERT_EQ(itf_item_size(10, 1, &w, &h), 1);
    EXPECT_EQ(w, 48);  // the larger of pictures 1 and 2
    EXPECT_EQ(h, 20);
    // Items stand newest first, so item 1 is the third in the list. Its -1 has been replaced by
    // the measured width.
    EXPECT_EQ(def(10)->items->next->next->width, 48);  // kept by the item
    ASSERT_EQ(itf_item_position(10, 1, &x, &y), 1);
    // With the resolved size the centred position is (200 - 48) / 2 = 76 and (100 - 20) / 2 = 40.
    EXPECT_EQ(x, (200 - 48) / 2);
    EXPECT_EQ(y, (100 - 20) / 2);

    ASSERT_EQ(itf_item_size(10, 2, &w, &h), 1);
    // Sizes below -2 count from the window's size: -3 + 200 + 2 = 199. A size of -1 means the
    // natural size, and -2 is handed back unchanged, as item 3 shows.
    EXPECT_EQ(w, 199);  // window width - 3 + 2
    EXPECT_EQ(h, 100);  // natural size without a widget style: the window's
    ASSERT_EQ(itf_item_position(10, 2, &x, &y), 1);
    // Positions below -1 count from the far edge and depend on the resolved size: -5 + 200 - 199 +
    // 2 = -2 across, and -3 + 100 - 100 + 2 = -1 down.
    EXPECT_EQ(x, -5 + 200 - 199 + 2);
    EXPECT_EQ(y, -3 + 100 - 100 + 2);
    ASSERT_EQ(itf_item_size(10, 3, &w, &h), 1);
    EXPECT_EQ(w, -2);

    ASSERT_EQ(itf_set_item_position(10, 3, -1, 9), 1);
    ASSERT_EQ(itf_set_window_size(10, 300, 100), 1);
    ASSERT_EQ(itf_item_position(10, 3, &x, &y), 1);
    // The position is worked out at the query, so it follows the new window width. The item's
    // width is still -2, hence (300 - (-2)) / 2 = 151.
    EXPECT_EQ(x, (300 + 2) / 2);
    EXPECT_EQ(itf_item_size(10, 4, &w, &h), 0);
    EXPECT_EQ(itf_item_size(11, 1, &w, &h), 0);

    // Style queries of the items.
    int c[6] = {};
    ASSERT_EQ(itf_item_colours(10, 1, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]), 1);
    EXPECT_EQ(c[0], static_cast<int>(ink));
    EXPECT_EQ(c[1], static_cast<int>(back));
    EXPECT_EQ(itf_item_colours(10, 2, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]), 0);
    // A pointer that is not null on purpose: the check after the failed query shows that the query
    // itself writes null.
    font_metrics* f = reinterpret_cast<font_metrics*>(1);
    EXPECT_EQ(itf_item_font(10, 2, &f), 0);
    EXPECT_EQ(f, nullptr);
    ASSERT_EQ(itf_item_font(10, 1, &f), 1);
    EXPECT_EQ(f, itf_font_at(0));
    int v = -9;
    ASSERT_EQ(itf_item_alignment(10, 1, &v), 1);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(itf_item_frame_fill(10, 1, &v), 1);
    EXPECT_EQ(v, static_cast<int>(back));
    EXPECT_EQ(itf_item_frame_fill(10, 2, &v), 0);
    ASSERT_EQ(itf_item_widget_style(10, 1, &v), 1);
    EXPECT_EQ(v, 0);
    // An item without a widget style still answers 1 and delivers -1, whereas the colour and font
    // queries give 0 when the style is missing. Callers have to test the value here, not only the
    // result.
    ASSERT_EQ(itf_item_widget_style(10, 2, &v), 1);
    EXPECT_EQ(v, -1);
    // A null result pointer is refused with 0 and not written through.
    EXPECT_EQ(itf_item_text_style(10, 1, nullptr), 0);
    ASSERT_EQ(itf_item_text_style(10, 2, &v), 1);
    EXPECT_EQ(v, -1);
    ASSERT_EQ(itf_item_frame_style(10, 1, &v), 1);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(itf_item_message(10, 1, &v));
    EXPECT_EQ(v, 7);
    // Item 2 has message -1, which counts as no message; the item itself exists, unlike item 9 in
    // the next check.
    EXPECT_FALSE(itf_item_message(10, 2, &v));
    EXPECT_FALSE(itf_item_message(10, 9, &v));

    // Widget styles: slot 1 is picture 2, slot 2 picture 1, slot 3 picture 3.
    EXPECT_EQ(itf_widget_style_picture(0, 1), imgreg_find("p48"));
    EXPECT_EQ(itf_widget_style_picture(0, 2), imgreg_find("p40"));
    EXPECT_EQ(itf_widget_style_picture(0, 3), nullptr);
    EXPECT_EQ(itf_widget_style_picture(0, 4), nullptr);
    // Picture p40 was declared with c0 and c1: the first is answered as the swap colour, the
    // second as the transparent one. Slots without a picture and styles outside the table give -1.
    EXPECT_EQ(itf_widget_style_swap_colour(0, 2), static_cast<int>(ring[0]));
    EXPECT_EQ(itf_widget_style_transparent(0, 2), static_cast<int>(ring[1]));
    EXPECT_EQ(itf_widget_style_swap_colour(0, 3), -1);
    EXPECT_EQ(itf_widget_style_transparent(5, 2), -1);
    pixel32* px = nullptr;
    ASSERT_EQ(itf_widget_style_pixels(0, 2, &px, &w, &h), 1);
    // Pixels can be asked for because p40 was declared with a last number of 1; p48 has 0 and is
    // refused below.
    EXPECT_EQ(w, 40);
    EXPECT_EQ(pixel_value(px[0]) & 0xFFFFFF, red);
    EXPECT_EQ(itf_widget_style_pixels(0, 1, &px, &w, &h), 0);  // its pixels are not kept
    EXPECT_EQ(itf_widget_style_inset(0, &v), 1);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(itf_widget_style_inset(9, &v), 0);

    // A thumb that cannot be read leaves the style unmeasured.
    alerts().clear();
    // Style broken names p40 and lost. The first can be read, yet failing on the other gives 0 and
    // keeps the size at -1, so a partly measured size is never stored. The size query still
    // succeeds and returns that -1.
    EXPECT_EQ(itf_measure_widget_style(1), 0);
    EXPECT_EQ(itf_widget_style_at(1)->measured, 0);
    ASSERT_EQ(itf_widget_style_size(1, &w, &h), 1);
    EXPECT_EQ(w, -1);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].word, "lost.tga");
}

TEST_F(itf_windows, run_time_changes_of_a_definition) {
    load(std::string(styles) + "begin: w\nwindow: 12\nposition: 3 4\nsize: 90 60\nend\n");
    EXPECT_EQ(itf_window_add_frame(12, 0, 10, 10, 20, 20), 1);
    EXPECT_EQ(itf_window_add_text(12, 270, 0, 0, 40, 16, 0), 1);
    EXPECT_EQ(itf_window_add_text(12, 270, 0, 20, 40, 16, 7), 1);
    EXPECT_EQ(def(12)->texts[1].style, -1);  // outside the table: no style
    // A picture is looked for by name and then by file, so "red" and "red.tga" both give the one
    // registered entry. Only when both fail, as for blue.tga, is a new one registered.
    EXPECT_EQ(itf_window_add_picture(12, "red", 0), 1);       // by name
    EXPECT_EQ(itf_window_add_picture(12, "red.tga", 0), 1);   // by its file
    EXPECT_EQ(itf_window_add_picture(12, "blue.tga", 1), 1);  // registered, and the window fitted
    EXPECT_EQ(def(12)->pictures[0].picture, imgreg_find("red"));
    EXPECT_EQ(def(12)->pictures[1].picture, imgreg_find("red"));
    EXPECT_EQ(def(12)->pictures[2].picture, imgreg_find("blue.tga"));
    // The last argument of 1 fits the window to its pictures, and here it replaces the positive 90
    // x 60 by 51 x 10. Opening, in contrast, replaces only negative sizes.
    EXPECT_EQ(def(12)->width, 51);
    EXPECT_EQ(def(12)->height, 10);
    EXPECT_EQ(itf_window_add_frame(13, 0, 10, 10, 20, 20), 0);

    int a = 0, b = 0;
    EXPECT_EQ(itf_set_window_position(12, 7, 8), 1);
    ASSERT_EQ(itf_window_position(12, &a, &b), 1);
    EXPECT_EQ(a + b, 15);
    EXPECT_EQ(itf_set_file_size(12, 5, 6), 1);
    ASSERT_EQ(itf_file_size(12, &a, &b), 1);
    EXPECT_EQ(a * b, 30);
    EXPECT_EQ(itf_window_size(13, &a, &b), 0);
    // A window without a background line has 0, which is black; -1 is kept for a number without a
    // definition.
    EXPECT_EQ(itf_background(12), 0);
    EXPECT_EQ(itf_background(13), -1);

    EXPECT_FALSE(itf_window_has_flags(12, 1));
    EXPECT_EQ(itf_set_window_flags(12, 5, 1), 1);
    EXPECT_TRUE(itf_window_has_flags(12, 1));
    // The query is true as soon as one of the asked bits is set: flags 5 are bits 1 and 4, and 6
    // asks for bits 2 and 4, so 4 matches.
    EXPECT_TRUE(itf_window_has_flags(12, 6));
    EXPECT_EQ(itf_set_window_flags(12, 1, 0), 1);
    EXPECT_FALSE(itf_window_has_flags(12, 1));
    // Clearing bit 1 leaves bit 4 of the earlier 5 untouched.
    EXPECT_TRUE(itf_window_has_flags(12, 4));
    EXPECT_FALSE(itf_window_has_flags(13, 1));

    // Items: an existing number is changed in place, a negative one is always new; unknown names give -1.
    alerts().clear();
    ASSERT_EQ(itf_set_item(12, 2, "nothing", 1, 2, 3, 4, 5, "rings", 1, "two"), 1);
    const item_def* first = def(12)->items;
    ASSERT_EQ(itf_set_item(12, 2, "nothing", 6, 7, 8, 9, 10, "t", 1, nullptr), 1);
    // The same record at the head shows that the second call for number 2 changed the item and
    // added none, so pointers to it stay valid.
    EXPECT_EQ(def(12)->items, first);
    // The change writes the file copy as well as the working position: 6 + 6 = 12.
    EXPECT_EQ(first->x + first->file_x, 12);
    EXPECT_EQ(first->widget_style, -1);
    EXPECT_EQ(first->text_style, 0);
    EXPECT_EQ(first->frame_style, -1);
    // A null name empties the field; the earlier "two" does not survive.
    EXPECT_STREQ(first->name, "");
    // Both calls pass -1 and yet make two items, each put in front of the list, so b comes before
    // a.
    ASSERT_EQ(itf_set_item(12, -1, nullptr, 0, 0, 1, 1, -1, nullptr, 1, "a"), 1);
    ASSERT_EQ(itf_set_item(12, -1, nullptr, 0, 0, 1, 1, -1, nullptr, 1, "b"), 1);
    EXPECT_STREQ(def(12)->items->name, "b");
    EXPECT_STREQ(def(12)->items->next->name, "a");
    // Unknown style names are silent here, while the same fault in an interface file raises an
    // alert.
    EXPECT_TRUE(alerts().empty());
}

TEST_F(itf_windows, key_callbacks_reach_open_windows_only) {
    load("begin: w\nwindow: 2\nsize: 20 20\nend\n");
    win_key_callback key = [](window_rec*, int) {};
    // The key callback is stored in the window's record, not in the definition, so there is no
    // place for it before the window opens. It has to be set again after each opening.
    EXPECT_EQ(itf_set_key_callback(2, key), 0);
    ASSERT_EQ(open(2), 1);
    EXPECT_EQ(itf_set_key_callback(2, key), 1);
    EXPECT_EQ(itf_window_of(2)->on_key, key);
}

// ---- Placements

std::string placements_written() {
    fio_stream out;
    EXPECT_TRUE(out.open("placements.txt", fio_write_truncate));
    EXPECT_TRUE(itf_write_placements(out));
    // The stream has to be closed before the file is read back, or buffered lines could be
    // missing.
    EXPECT_TRUE(out.close());
    return read_file("placements.txt");
}

// Only window 17 is resizeable, which decides whether a saved size is applied to it; window 8
// takes just its position.
const char* const two_windows =
    "begin: status\nwindow: 8\ntype: 0\nposition: 40 100\nsize: 60 40\nend\n"
    "begin: progress\nwindow: 17\ntype: 1\nposition: 150 60\nsize: 80 50\nresizeable: 1\nend\n";

TEST_F(itf_windows, one_line_per_definition_in_the_order_they_were_opened) {
    load(std::string(two_windows) + "begin: never\nwindow: 300\nposition: 1 2\nsize: 3 4\nend\n");
    // A line holds number, x, y, width, height and whether the window is open. With nothing opened
    // yet the list stands in reverse file order: 300, 17, 8.
    EXPECT_EQ(placements_written(), "-itf 300 1 2 3 4 0\n-itf 17 150 60 80 50 0\n-itf 8 40 100 60 40 0\n");
    ASSERT_EQ(open(17), 1);
    ASSERT_EQ(open(8), 1);
    // Opening moved 17 and then 8 to the front, so the latest opened comes first, and 300, which
    // was not opened, falls to the end with a 0.
    EXPECT_EQ(placements_written(), "-itf 8 40 100 60 40 1\n-itf 17 150 60 80 50 1\n-itf 300 1 2 3 4 0\n");
}

TEST_F(itf_windows, placements_written_and_read_back_reopen_the_windows_where_they_were) {
    ASSERT_EQ(app_register_window_classes(), 1);
    // Keeps this first read from applying placements, so the windows start where the file puts
    // them.
    itf_apply_pending = 0;
    load(two_windows);
    ASSERT_EQ(open(8), 1);
    ASSERT_EQ(open(17), 1);
    test_pump_all();

    // The user drags window 8 by its caption; window 17 is grown by its owner.
    const native_window* n = native_find(itf_window_of(8)->hwnd);
    // The native position is the corner of the content, so 6 pixels above it lies in the caption,
    // where a press starts a drag.
    const int gx = n->x + 10, gy = n->y - 6;
    test_move(gx, gy);
    test_press();
    test_move(gx + 30, gy + 15);
    test_release();
    ASSERT_TRUE(test_pump_all());
    // The drag moved the pointer by 30 and 15, so 40 + 30 = 70 and 100 + 15 = 115. The definition
    // has to follow the window, since the placements are written from it.
    EXPECT_EQ(def(8)->x, 70);
    EXPECT_EQ(def(8)->y, 115);
    itf_set_window_size(17, 90, 60);
    itf_close_window(17);
    // Written after 17 was closed and before 8 is, so the saved open marks are 0 for 17 and 1 for
    // 8.
    write_file("Quilvar.prf", "# preferences\n" + placements_written());
    itf_close_window(8);

    // The next run: placements cleared at start-up, the preferences read, then the interface.
    itf_clear_placements();
    // The order imitates a start: clear, mark the placements as pending, read the preferences that
    // fill them, and only then read the interface, which applies them.
    itf_apply_pending = 1;
    opt_push_file("Quilvar.prf");
    opt_read_files(1);
    // The defaults are the opposite of the saved marks, so these answers can only come from the
    // preferences.
    EXPECT_EQ(itf_was_open(8, 0), 1);
    EXPECT_EQ(itf_was_open(17, 1), 0);
    EXPECT_EQ(itf_was_open(21, 1), 1);  // nothing saved: the caller's default
    EXPECT_EQ(itf_was_open(21, 0), 0);
    EXPECT_EQ(itf_was_open(300, 7), 7);
    itf_reload();
    ASSERT_EQ(open(8), 1);
    ASSERT_EQ(open(17), 1);
    const native_window* a = native_find(itf_window_of(8)->hwnd);
    EXPECT_EQ(a->x, 70);
    EXPECT_EQ(a->y, 115);
    EXPECT_EQ(a->width, 60);
    const native_window* b = native_find(itf_window_of(17)->hwnd);
    EXPECT_EQ(b->x, 150);
    EXPECT_EQ(b->y, 60);
    // The interface file says 80 x 50, so 90 x 60 shows that the saved size was used.
    EXPECT_EQ(b->width, 90);  // resizeable: its size comes back too
    EXPECT_EQ(b->height, 60);
}

TEST_F(itf_windows, saved_placements_apply_once_and_only_the_size_of_resizeable_windows) {
    itf_clear_placements();
    itf_apply_pending = 1;
    itf_store_placement(8, 5, 6, 700, 800, 1);
    itf_store_placement(17, 7, 8, 90, 100, 0);
    // Nothing is expected of 255 and -1 afterwards; storing them just has to return without
    // disturbing windows 8 and 17.
    itf_store_placement(255, 1, 1, 1, 1, 1);
    itf_store_placement(-1, 1, 1, 1, 1, 1);
    load(two_windows);
    EXPECT_EQ(def(8)->x, 5);
    EXPECT_EQ(def(8)->y, 6);
    // Window 8 is not resizeable, so the stored 700 is ignored and the file's 60 stays, although
    // its position was taken over.
    EXPECT_EQ(def(8)->width, 60);
    EXPECT_EQ(def(17)->x, 7);
    EXPECT_EQ(def(17)->width, 90);
    EXPECT_EQ(def(17)->height, 100);
    // Another read, and a clearing after the placements were applied, do not apply them again.
    itf_reload();
    // Applying used up the pending mark, so the second read gives the file's 40 again.
    EXPECT_EQ(def(8)->x, 40);
    itf_clear_placements();
    // Clearing empties the saved marks, so the caller's default comes back as it was passed, 5.
    EXPECT_EQ(itf_was_open(8, 5), 5);
    // The clearing did not set the pending mark again, so this placement is stored but the
    // following read does not use it.
    itf_store_placement(8, 1, 1, 1, 1, 1);
    itf_reload();
    EXPECT_EQ(def(8)->x, 40);
}

TEST_F(itf_windows, windows_placed_right_of_the_screen_compose_clipped) {
    // Window 5 lies across the right edge, window 6 wholly right of it, both placed by the interface
    // file; window 8 is captioned and placed right of the screen by a "-itf" line of the preferences.
    write_file("Quilvar.prf", "-itf 8 500 100 60 40 1\n");
    itf_clear_placements();
    itf_apply_pending = 1;
    opt_push_file("Quilvar.prf");
    opt_read_files(1);
    load(std::string(styles) + two_windows +
         "begin: across\nwindow: 5\ntype: 0\nposition: 300 60\nsize: 80 40\nbackground: back\nend\n"
         "begin: beyond\nwindow: 6\ntype: 1\nposition: 400 150\nsize: 50 30\nbackground: back\nend\n");
    // The preferences win over the file's x of 40, which puts the captioned window beyond the
    // right edge.
    ASSERT_EQ(def(8)->x, 500);
    for (int n : {5, 6, 8}) ASSERT_EQ(open(n), 1) << n;
    const plat_surface f = plat_compose();
    // The part on the screen shows, its caption above it, and the frame ends at the screen's edge.
    EXPECT_EQ(screen_pixel(f, 300, 60), back);
    // Row 99 is the last one of window 5 (60 + 40 - 1), and its 80 columns starting at 300 run
    // past the screen, so the last screen column still shows its background.
    EXPECT_EQ(screen_pixel(f, screen_w - 1, 99), back);
    EXPECT_EQ(screen_pixel(f, 299, 70), 0x000000u);
    // Either caption colour is accepted, because the check is about the caption being drawn and
    // not about which window is active.
    const uint32_t caption = screen_pixel(f, 305, 60 - caption_height / 2);
    EXPECT_TRUE(caption == 0x000080u || caption == 0x808080u) << std::hex << caption;
    // Row 160 lies within the rows of window 6, which starts at column 400. Seeing the main
    // background there shows that nothing of it was pulled in to the screen's edge.
    EXPECT_EQ(screen_pixel(f, screen_w - 1, 160), main_class_background);
}

TEST_F(itf_windows, coordinates_and_sizes_from_the_file_saturate_to_sixteen_bits) {
    load(std::string(styles) +
         "begin: far\nwindow: 4\nposition: 2147483647 -99999999999\nsize: 99999999999 70000\n"
         "image: red 2147483647 -2147483648\ncadre: rings 2147483647 -40000 2147483647 40000\n"
         "message: 1 40000 -40000 2147483647 -2147483648 t\n"
         "item: 1 NULL 2147483647 -2147483648 99999 -99999 -1 NULL NULL knob\nend\n"
         "begin: corner\nwindow: 9\nposition: 2147483647 2147483647\nsize: 40 30\nbackground: back\n"
         "cadre: rings 2147483647 2147483647 2147483647 2147483647\nend\n");
    EXPECT_TRUE(alerts().empty());
    const window_def* d = def(4);
    ASSERT_NE(d, nullptr);
    // Values outside -32768 to 32767 stop at the nearer limit and do not wrap: 70000 becomes
    // 32767, not 4464. This holds even for -99999999999, which does not fit 32 bits. The file
    // copies are limited in the same way.
    EXPECT_EQ((std::vector<int>{d->x, d->y, d->width, d->height, d->file_x, d->file_y}),
              (std::vector<int>{32767, -32768, 32767, 32767, 32767, -32768}));
    EXPECT_EQ((std::vector<int>{d->pictures[0].x, d->pictures[0].y}), (std::vector<int>{32767, -32768}));
    const itf_frame& fr = d->frames[0];
    EXPECT_EQ((std::vector<int>{fr.x, fr.y, fr.width, fr.height}), (std::vector<int>{32767, -32768, 32767, 32767}));
    const itf_text& t = d->texts[0];
    // The four numbers after the message number 40000, -40000, 2147483647 and -2147483648 stop at
    // alternating limits; a negative size stays negative.
    EXPECT_EQ((std::vector<int>{t.x, t.y, t.width, t.height}), (std::vector<int>{32767, -32768, 32767, -32768}));
    const item_def* i = d->items;
    ASSERT_NE(i, nullptr);
    EXPECT_EQ((std::vector<int>{i->x, i->y, i->width, i->height, i->file_width, i->file_height}),
              (std::vector<int>{32767, -32768, 32767, -32768, 32767, -32768}));
    // The window opens at the saturated place, draws its frames there and composes without overflowing.
    ASSERT_EQ(open(9), 1);
    const native_window* n = native_find(itf_window_of(9)->hwnd);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->x, 32767);
    EXPECT_EQ(n->y, 32767);
    const plat_rect outer = native_outer_rect(*n);
    // The outer edge lies beyond 32767, so rectangles have to be computed in more than sixteen
    // bits; wrapping would bring the window back onto the screen.
    EXPECT_EQ(outer.x1, 32767 + 40 + border_width);
    EXPECT_EQ(outer.y0, 32767 - caption_height - border_width);
    const plat_surface f = plat_compose();
    // The bottom right corner is where a wrapped or wrongly clipped window or frame would be
    // likely to show; it has to keep the background.
    EXPECT_EQ(screen_pixel(f, screen_w - 1, screen_h - 1), main_class_background);
}

} // namespace
