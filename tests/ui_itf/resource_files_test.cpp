// The interface files and pictures of resources/: they load without an alert, define every window and
// item the program opens, window 50 draws as it should, and so do the widgets of windows 15 and 17. The
// pictures are the generator's own and netpbm reads them.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/messages.h"
#include "images/image_file.h"
#include "images/named_images.h"
#include "quilvar_test.h"
#include "resource_pictures.h"
#include "window_shots.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

namespace {

// The path leads into the source tree, so the tests read the committed files themselves and not
// copies.
const std::string resources = std::string(QUILVAR_SOURCE_DIR) + "/resources";

// The numbers of the alerts raised since the last clear, filled by the observer that SetUp
// installs. An empty list is how the tests see that loading went without complaint.
std::vector<int> alerts;

// Starts a headless platform with a screen of 640 x 480 and the window and image layers on top of
// it, then points the resource folder at the committed files. Tests that use widgets must call
// wid_init themselves.
class resource_files : public quilvar_test {
protected:
    static constexpr int screen_w = 640;
    static constexpr int screen_h = 480;

    void SetUp() override {
        quilvar_test::SetUp();
        // The headless backend needs no display, and the built-in font keeps text measurements
        // independent of the fonts installed on the machine. The window and image layers are
        // started after it.
        ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, screen_w, screen_h}));
        win_init();
        img_init();
        folder_resource = folder_rec{resources, -1, true};
        // The list is at namespace scope and keeps its content from one test to the next, so it is
        // emptied before the observer is set.
        alerts.clear();
        err_observe_format([](int n, std::span<const msg_arg>) { alerts.push_back(n); });
    }
    void TearDown() override {
        // The observer goes first, so nothing raised while the platform stops ends up in the list.
        err_observe_format(nullptr);
        plat_stop();
        quilvar_test::TearDown();
    }
};

// Compares each committed picture with what the generator draws now, then with what tgatoppm makes
// of it. With QUILVAR_WRITE_PICTURES set, the files are first written anew, which is how a change
// to the generator gets into resources/.
TEST_F(resource_files, the_pictures_are_the_generators_and_netpbm_reads_them) {
    const bool rewrite = std::getenv("QUILVAR_WRITE_PICTURES") != nullptr;
    const std::string converter = tool("tgatoppm");
    for (const resource_picture& made : resource_pictures()) {
        const std::string committed = resources + "/" + made.file;
        if (rewrite) {
            ASSERT_TRUE(write_targa(committed, made)) << committed;
        }
        // A file that cannot be opened comes back with width 0, so the size checks stop the test
        // before pixels are compared.
        const resource_picture stored = read_targa(committed);
        ASSERT_EQ(stored.width, made.width) << made.file;
        ASSERT_EQ(stored.height, made.height) << made.file;
        EXPECT_TRUE(stored.pixels == made.pixels) << made.file << " differs from what the generator draws";
        // Without the converter the loop still compares every picture with the generator. The test
        // reports itself as skipped only after the loop.
        if (converter.empty()) continue;
        const std::string copy = path(made.file);
        write_file(copy, read_file(committed));
        const std::optional<resource_picture> seen = netpbm_reading(copy, converter);
        ASSERT_TRUE(seen) << "tgatoppm refused " << made.file;
        EXPECT_TRUE(seen->width == made.width && seen->height == made.height && seen->pixels == made.pixels)
            << made.file;
    }
    if (converter.empty()) GTEST_SKIP() << "tgatoppm is not installed";
}

// What the program opens or places itself on, with what each item needs.
enum need { text, button, slider, area };
// The kind holds for all items of an entry, so a window with texts and buttons has one entry for
// each kind. An empty item list, as for window 25, only asks that the window exists.
struct cited_item {
    int window;
    std::vector<int> items;
    need kind;
};
const cited_item cited[] = {
    {8, {10, 20}, text},
    {15, {0, 1, 2, 3, 12, 13, 14, 15}, text},
    {15, {22, 23, 24, 25}, button},
    {17, {0, 20, 21, 22, 23, 24}, text},
    {17, {10, 11, 12, 13, 14}, slider},
    {21, {0, 1, 2, 3}, text},
    {21, {22, 23, 24, 25}, button},
    {4, {0, 1, 2, 3, 4}, text},
    {23, {0, 1, 2, 3, 4}, text},
    {50, {0, 1, 2, 3, 4, 5}, text},
    {50, {10}, button},
    {24, {0, 1, 10, 21, 31}, text},
    {24, {20, 30, 120, 130}, button},
    {18, {1, 2, 3, 4, 5, 6}, text},
    {25, {}, text},
    {199, {9000}, area},
    {199, {9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008, 1000}, text},
    {199, {9009}, button},
};

// These styles are looked up by name and not through an item, so the walk over the cited items
// does not cover them.
const char* const picker_styles[] = {"picker_sliderR", "picker_sliderG",    "picker_sliderB", "hls_picker",
                                     "picker_hls_slider", "tessor_picker", "tessor_pickerb", "palette_picker"};

// Goes through both interface files in both languages, since a missing text can show in one
// language alone. Each round loads the file and its pictures, checks the cited items and the
// picker styles, looks for empty texts, and finally opens five windows for real.
TEST_F(resource_files, both_interface_files_load_without_alerts_and_define_what_the_program_opens) {
    for (int language : {0, 1}) {
        msg_load(language);
        for (int number : {0, 1}) {
            SCOPED_TRACE("quilva" + std::to_string(number) + ".itf, language " + std::to_string(language));
            itf_load(number);
            EXPECT_EQ(itf.loaded_number, number);
            // Loads every registered picture at once, so a missing or unreadable file shows here
            // by its name.
            for (simage* p = imgreg.head; p; p = p->next) EXPECT_EQ(imgreg_load(p), 1) << p->name;
            EXPECT_TRUE(alerts.empty());
            // Emptied so that an alert raised by loading is not reported a second time by the
            // check at the end of the round.
            alerts.clear();

            for (const cited_item& c : cited) {
                int win_w = 0, win_h = 0;
                // An ASSERT, because the window's size is the bound for the boxes of its items
                // below.
                ASSERT_EQ(itf_window_size(c.window, &win_w, &win_h), 1) << "window " << c.window;
                for (int item : c.items) {
                    SCOPED_TRACE("window " + std::to_string(c.window) + " item " + std::to_string(item));
                    // The start values are chosen to fail: a position or size that was not filled
                    // in breaks the checks below. style stays -1 if the item has no widget style,
                    // which only buttons and sliders forbid.
                    int x = -1, y = -1, w = 0, h = 0, style = -1;
                    ASSERT_EQ(itf_item_position(c.window, item, &x, &y), 1);
                    ASSERT_EQ(itf_item_size(c.window, item, &w, &h), 1);
                    EXPECT_GT(w, 0);
                    EXPECT_GT(h, 0);
                    EXPECT_GE(x, 0);
                    EXPECT_GE(y, 0);
                    // The box must lie wholly inside the window: an item at x 300 with a width of
                    // 90 would fail in a window 380 wide.
                    EXPECT_LE(x + w, win_w);
                    EXPECT_LE(y + h, win_h);
                    itf_item_widget_style(c.window, item, &style);
                    int message = -1;
                    const bool labelled = itf_item_message(c.window, item, &message);
                    if (labelled) {
                        EXPECT_STRNE(msg_text(message), "") << "message " << message;
                    }
                    int colour = 0;
                    switch (c.kind) {
                    case text: EXPECT_EQ(itf_item_colours(c.window, item, &colour, 0, 0, 0, 0, 0), 1); break;
                    case button:
                        EXPECT_GE(style, 0);
                        EXPECT_NE(itf_widget_style_picture(style, 2), nullptr);
                        // A button needs text colours exactly when it has a label. One without a
                        // message must report no colours at all.
                        EXPECT_EQ(itf_item_colours(c.window, item, &colour, 0, 0, 0, 0, 0), labelled ? 1 : 0);
                        break;
                    case slider:
                        EXPECT_GE(style, 0);
                        EXPECT_LT(h, w);  // horizontal
                        break;
                    case area: break;
                    }
                }
            }
            for (const char* name : picker_styles) {
                const int style = itf_find_widget_style(name);
                ASSERT_GE(style, 0) << name;
                EXPECT_EQ(itf_measure_widget_style(style), 1) << name;
                EXPECT_NE(itf_widget_style_picture(style, 2), nullptr) << name;
            }
            // The static texts and titles of the windows have their words.
            for (const window_def* d = itf.defs; d; d = d->next) {
                // A negative title means that the window has none, so only real message numbers
                // are looked up.
                if (d->title >= 0) {
                    EXPECT_STRNE(msg_text(d->title), "") << "title of window " << d->number;
                }
                for (int i = 0; i < d->text_count; ++i)
                    EXPECT_STRNE(msg_text(d->texts[static_cast<size_t>(i)].message), "") << "window " << d->number;
            }
            // The windows of the message box, status line, progress window and alert open.
            for (int n : {8, 15, 17, 21, 50}) {
                ASSERT_EQ(itf_open_window(n, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr), 1)
                    << n;
                // Each window is closed before the next round loads another interface file.
                EXPECT_EQ(itf_close_window(n), 1);
            }
            EXPECT_TRUE(alerts.empty());
        }
    }
}

// Opens window 50 and reads its pixels: background, alert picture, sunken frame and heading. Then
// it composes the whole screen, to see that the window lands in the right place there too.
TEST_F(resource_files, window_50_draws_its_picture_frame_and_text) {
    msg_load(0);
    itf_load(0);
    ASSERT_TRUE(alerts.empty());
    ASSERT_EQ(itf_open_window(50, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr), 1);
    window_rec* w = itf_window_of(50);
    ASSERT_NE(w, nullptr);
    const native_window* n = native_find(w->hwnd);
    ASSERT_EQ(n->width, 380);
    ASSERT_EQ(n->height, 150);
    EXPECT_EQ(n->title, "Notice");
    // The window opens in the middle of the screen: (640 - 380) / 2 = 130 and (480 - 150) / 2 =
    // 165.
    EXPECT_EQ(n->x, (screen_w - 380) / 2);
    EXPECT_EQ(n->y, (screen_h - 150) / 2);
    auto at = [&](int x, int y) { return n->pixels[static_cast<size_t>(y) * n->width + x]; };

    constexpr uint32_t face = 0xD4D0C8, white = 0xFFFFFF, shade = 0x808080, dark = 0x404040, black = 0;
    constexpr uint32_t face_light = 0xE8E8E8;
    EXPECT_EQ(at(200, 130), face);  // background, where the OK button's widget will stand
    EXPECT_EQ(at(5, 5), face);

    // The alert picture at (14, 14), pixel for pixel.
    std::map<std::string, resource_picture> pictures;
    for (resource_picture& p : resource_pictures()) pictures[p.file] = p;
    const resource_picture& icon = pictures["alert.tga"];
    // Differences are counted and checked once, so a wrong picture gives one failure and not one
    // for each of its 1024 pixels.
    int differing = 0;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) differing += at(14 + x, 14 + y) != icon.at(x, y);
    EXPECT_EQ(differing, 0);
    // These two colours are written out by hand, so they also hold the generator to a yellow
    // triangle with a black mark. The comparison above would accept whatever it draws.
    EXPECT_EQ(at(14 + 10, 14 + 24), 0xFFCC00u);  // yellow inside the triangle
    EXPECT_EQ(at(14 + 15, 14 + 15), black);      // the exclamation mark

    // The sunken frame around (64, 14) 300 x 96: outer ring shade and white, middle ring dark and light.
    const struct {
        // One point on each of the four sides for each ring. The area covers x 64 to 363 and y 14
        // to 109, so the outer ring lies three pixels out, at 61, 366, 11 and 112. The innermost
        // ring has the colour of the face.
        int x, y;
        uint32_t colour;
    } frame[] = {
        {61, 60, shade}, {200, 11, shade}, {200, 112, white}, {366, 60, white},
        {62, 60, dark},  {200, 12, dark},  {200, 111, face_light}, {365, 60, face_light},
        {63, 60, face},  {200, 13, face},  {200, 110, face},  {364, 60, face},
    };
    for (const auto& p : frame) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;

    // The heading "Notice" in black, centred in its box (4, 52) 48 x 16, nothing of it outside.
    int left = INT_MAX, right = -1, inside = 0, outside = 0;
    // The search starts at y 46, just below the alert picture, whose last row is 14 + 31 = 45 and
    // whose rim is black too. It ends at the frame's left edge.
    for (int y = 46; y < 74; ++y)
        for (int x = 0; x < 62; ++x) {
            if (at(x, y) != black) continue;
            if (x >= 4 && x < 52 && y >= 52 && y < 68) {
                ++inside;
                left = std::min(left, x);
                right = std::max(right, x);
            } else {
                ++outside;
            }
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // The box covers columns 4 to 51. The free space left and right of the text may differ by 2
    // pixels, as an odd remainder cannot be split evenly.
    EXPECT_LE(std::abs((left - 4) - (51 - right)), 2);

    // The composed screen holds the window where it stands; it is written for a person to look at, and
    // netpbm reads it back as it is.
    const plat_surface frame_surface = plat_compose();
    // Window coordinates plus the window's place give screen coordinates: 130 + 24 = 154 and 165 +
    // 38 = 203, the yellow point checked above.
    EXPECT_EQ(frame_surface.row(n->y + 14 + 24)[n->x + 14 + 10], 0xFFCC00u);
    resource_picture screen{"window50.tga", frame_surface.width, frame_surface.height, {}};
    // The top byte is masked off, so the pixels can be compared with those netpbm gives back.
    for (int y = 0; y < frame_surface.height; ++y)
        for (int x = 0; x < frame_surface.width; ++x) screen.pixels.push_back(frame_surface.row(y)[x] & 0xFFFFFF);
    const std::string shot = build_folder() + "/window50.tga";
    ASSERT_TRUE(write_targa(shot, screen)) << shot;
    const std::string converter = tool("tgatoppm");
    if (converter.empty()) GTEST_SKIP() << "tgatoppm is not installed";
    // Reading the interface file made the resource folder current: the copy goes to the test's own.
    const std::string copy = path("window50.tga");
    write_file(copy, read_file(shot));
    const std::optional<resource_picture> seen = netpbm_reading(copy, converter);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->pixels == screen.pixels);
}

// The progress bars of window 17 at five values and the buttons of window 15 in their three looks, with the
// interface files' own pictures, in both layouts.
TEST_F(resource_files, the_bars_of_window_17_and_the_buttons_of_window_15_draw_from_their_styles) {
    msg_load(0);
    // This test makes widgets, which the others do without, so the widget layer is started here.
    wid_init();
    std::map<std::string, resource_picture> pictures;
    for (resource_picture& p : resource_pictures()) pictures[p.file] = p;
    constexpr uint32_t face = 0xD4D0C8, white = 0xFFFFFF, shade = 0x808080, dark = 0x404040, black = 0;
    constexpr uint32_t blue = 0x3060C0;
    auto pixel_of = [](const window_rec* w, int x, int y) {
        const native_window* n = native_find(w->hwnd);
        return n->pixels[static_cast<size_t>(y) * n->width + x];
    };
    for (int number : {0, 1}) {
        SCOPED_TRACE("quilva" + std::to_string(number) + ".itf");
        itf_load(number);
        ASSERT_TRUE(alerts.empty());

        ASSERT_EQ(itf_open_window(17, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr), 1);
        window_rec* progress = itf_window_of(17);
        // Collects the widgets of both windows, so that they can be destroyed before their windows
        // are closed.
        std::vector<widget*> made;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "bar " << i);
            widget* bar = wid_create_slider_for_item(17, 10 + i);
            ASSERT_NE(bar, nullptr);
            made.push_back(bar);
            EXPECT_EQ(bar->kind, WID_HSLIDER);
            EXPECT_EQ(bar->w, 200);
            EXPECT_EQ(wid_track_margin(bar), 1);
            // The five bars stand at 0, 25, 50, 75 and 100.
            wid_set_x_range_value(bar, 0, 100, 25.0 * i, 3);
            wid_show(bar, 1);
            // The filled part reaches 1 + 198 x value / 100 pixels from the bar's left edge.
            const int y = bar->y + 6, end = bar->x + 1 + 198 * i / 4;
            EXPECT_EQ(pixel_of(progress, bar->x, y), shade);
            EXPECT_EQ(pixel_of(progress, bar->x + 199, y), white);
            // With value 0 no column is filled, and with 100 none is left empty, so each of these
            // ends skips one check. At 25, 198 / 4 gives 49 whole pixels: column 49 is the last
            // blue one and column 50 the first white one.
            if (i > 0) {
                EXPECT_EQ(pixel_of(progress, end - 1, y), blue);
            }
            if (i < 4) {
                EXPECT_EQ(pixel_of(progress, end, y), white);
            }
            // One pixel past the bar's width of 200 the window's background must show, so the bar
            // has not drawn beyond its box.
            EXPECT_EQ(pixel_of(progress, bar->x + 200, y), face);
        }
        write_window_picture(progress, "window17_widgets_" + std::to_string(number) + ".tga");

        ASSERT_EQ(itf_open_window(15, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr), 1);
        window_rec* question = itf_window_of(15);
        widget* cancel = wid_create_for_item(15, 23, WID_BUTTON, nullptr);
        widget* ok = wid_create_for_item(15, 24, WID_BUTTON, nullptr);
        ASSERT_TRUE(cancel && ok);
        made.insert(made.end(), {cancel, ok});
        EXPECT_EQ(ok->w, 96);
        EXPECT_EQ(ok->h, 22);
        for (widget* w : {cancel, ok}) {
            wid_set_transparent_text(w, 1);
            wid_show(w, 1);
        }
        // Both buttons are already on show, so the pixels read below also prove that a change of
        // state reaches the window.
        wid_press(ok);
        wid_enable(cancel, 0);
        // What a button should look like: its picture, whether that is faded towards the face, and
        // the colour of its text.
        struct look {
            const widget* w;
            const resource_picture* picture;
            bool faded;
            uint32_t ink;
        };
        for (const look& l : {look{ok, &pictures["buttondn.tga"], false, black},
                              look{cancel, &pictures["button.tga"], true, shade}}) {
            SCOPED_TRACE(wid_line_text(l.w, 0));
            // The picture where the text leaves it, the text centred on it.
            int left = INT_MAX, right = -1, ink = 0, differing = 0;
            for (int y = 0; y < l.w->h; ++y)
                for (int x = 0; x < l.w->w; ++x) {
                    const uint32_t seen = pixel_of(question, l.w->x + x, l.w->y + y);
                    // Only the rows between the top and bottom four count as text. The ink colour
                    // does not occur there in the picture itself, faded or not, so every match
                    // belongs to a letter. Any other pixel must equal the picture.
                    if (y >= 4 && y < l.w->h - 4 && seen == l.ink) {
                        ++ink;
                        left = std::min(left, x);
                        right = std::max(right, x);
                        continue;
                    }
                    uint32_t want = l.picture->at(x, y);
                    if (l.faded) {
                        uint32_t f = 0;
                        // A disabled picture keeps a fifth of its distance from the face in each
                        // channel. For white, red is 212 + 43 / 5 = 220, green 208 + 47 / 5 = 217
                        // and blue 200 + 55 / 5 = 211, which is the 0xDCD9D3 checked below.
                        for (int shift : {16, 8, 0}) {
                            const int v = int(want >> shift & 0xFF), b = int(face >> shift & 0xFF);
                            f |= uint32_t(b + (v - b) / 5) << shift;
                        }
                        want = f;
                    }
                    differing += seen != want;
                }
            EXPECT_EQ(differing, 0);
            EXPECT_GT(ink, 10);
            // left is the free space before the text and w - 1 - right the space after it; they
            // may differ by 2 pixels.
            EXPECT_LE(std::abs(left - (l.w->w - 1 - right)), 2);
        }
        EXPECT_EQ(pixel_of(question, ok->x, ok->y), dark) << "pressed: the dark edge on the top left";
        EXPECT_EQ(pixel_of(question, cancel->x, cancel->y), 0xDCD9D3u) << "disabled: white faded towards the face";
        write_window_picture(question, "window15_widgets_" + std::to_string(number) + ".tga");

        // The widgets go before the windows they stand in. Only the loop's copy of each pointer is
        // passed, so the entries of made must not be used afterwards.
        for (widget* w : made) wid_destroy(&w);
        EXPECT_EQ(itf_close_window(15), 1);
        EXPECT_EQ(itf_close_window(17), 1);
    }
}

} // namespace
