// Windows 15, 21, 17 and 50 as the program shows them, with their widgets, in both interface layouts: each
// is written as a Targa file into the build folder for a person to look at, and the texts and buttons are
// where their items say.
#include <unistd.h>

#include <climits>
#include <string>

#include "resource_pictures.h"
#include "tests/ui/program_windows_fixture.h"
#include "ui/progress_window.h"

namespace {

// Opens four windows one after another, pumps the messages so that they are drawn, and counts
// black pixels inside their widgets before writing the client area to a Targa file. The fixture
// loads the interface layout given by the test parameter, so the whole sequence runs once per
// layout. Ink and picture are taken while a window is still open, because both reach its pixels
// through the live window; closing it comes last each time.
constexpr uint32_t black = 0x000000;

class shown_windows : public program_windows_test, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        program_windows_test::SetUp();
        itf_load(GetParam());
        gui_ready = 1;
    }
    void TearDown() override {
        gui_ready = 0;
        program_windows_test::TearDown();
    }

    static std::string build_folder() {
        char exe[PATH_MAX];
        // readlink writes no terminating zero, so one byte of the buffer is kept back for the one
        // stored at exe[n]. When it fails, the pictures go to the current folder.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return ".";
        exe[n] = 0;
        const std::string path(exe);
        return path.substr(0, path.rfind('/'));
    }
    // The client area of an open window into the build folder, through the program's Targa writer.
    static void write_picture(int number, const std::string& what) {
        const window_rec* w = itf_window_of(number);
        ASSERT_NE(w, nullptr) << "window " << number << " is not open";
        const native_window* n = native_find(w->hwnd);
        // Window 15 with "entry" in layout 0 gives window15_entry_layout0.tga, so the runs for the
        // two layouts do not overwrite each other.
        const std::string file =
            "window" + std::to_string(number) + "_" + what + "_layout" + std::to_string(GetParam()) + ".tga";
        resource_picture shot{file, n->width, n->height, {}};
        for (uint32_t v : n->pixels) shot.pixels.push_back(v & 0xFFFFFF);
        EXPECT_TRUE(write_targa(build_folder() + "/" + file, shot)) << file;
    }
    // Ink of the text inside a widget's rectangle.
    static int ink_in(const widget* w) {
        // A missing widget counts as 0 ink, so the caller's minimum fails instead of a null
        // pointer being read.
        if (!w) return 0;
        const native_window* n = native_find(w->window->hwnd);
        int ink = 0;
        for (int y = w->y; y < w->y + w->h; ++y)
            for (int x = w->x; x < w->x + w->w; ++x) ink += n->pixels[static_cast<size_t>(y) * n->width + x] == black;
        return ink;
    }
};

} // namespace

TEST_P(shown_windows, are_drawn_with_their_widgets_and_written_for_a_person_to_look_at) {
    ASSERT_EQ(box_ask("Living room", 114, 0, 0, 0, nullptr, 31, 0), 1);
    ASSERT_TRUE(test_pump_all());
    EXPECT_GT(ink_in(box_state.lines[0].live()), 20);
    EXPECT_GT(ink_in(box_state.buttons[0].live()), 10);
    EXPECT_GT(ink_in(box_state.buttons[1].live()), 10);
    write_picture(15, "entry");
    box_close(nullptr);

    ASSERT_EQ(box_ask_three(nullptr, 8, nullptr, 0, 1), 1);
    ASSERT_TRUE(test_pump_all());
    for (const widget_slot& b : box_state.buttons) EXPECT_GT(ink_in(b.live()), 10);
    write_picture(21, "three_buttons");
    box_close(nullptr);

    ASSERT_EQ(progress_open(69, "house.db"), 1);
    progress_add_bar(0, 40, 70, 1);
    progress_add_bar(1, 30, 71, 1);
    progress_add_bar(2, 0, 72, 0);
    progress_advance(0, 20);
    progress_advance(1, 30);
    ASSERT_TRUE(test_pump_all());
    EXPECT_GT(ink_in(progress_state.title.live()), 20);
    EXPECT_GT(ink_in(progress_state.bars[0].label.live()), 20);
    write_picture(17, "three_bars");
    progress_close(nullptr);

    std::snprintf(msg_buffer, sizeof msg_buffer, "%s",
                  "The file 'a rather long name of a scene database.db' is malformed at line 12, and what was "
                  "read before it is kept.");
    int lines = 0, lines_with_ink = 0;
    // The alert is expected to hold err_alert below in its own loop, so the checks are handed over
    // to run inside that loop. The key press stays last: it dismisses the alert, and the widgets
    // must be live until then.
    from_the_loop([&] {
        ASSERT_TRUE(test_pump_all());
        for (const widget_slot& s : alert_window.lines) {
            lines += s.live() != nullptr;
            lines_with_ink += ink_in(s.live()) > 20;
        }
        EXPECT_GT(ink_in(alert_window.ok.live()), 10);
        write_picture(50, "text");
        press_keys("\r");
    });
    err_alert(0);
    EXPECT_GE(lines, 2);
    EXPECT_EQ(lines_with_ink, lines);
}

INSTANTIATE_TEST_SUITE_P(layouts, shown_windows, ::testing::Values(0, 1));
