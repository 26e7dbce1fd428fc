// The installer's remaining helpers: the path shortener and the counted texts as tables, the emptied list
// file through the folder dialog, and the picture animation watched frame by frame on the headless screen.
#include "installer/helpers.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "app/slide_show.h"
#include "app/window_procs.h"
#include "core/messages.h"
#include "installer_fixture.h"
#include "ui/platform/compositor.h"
#include "ui/platform/platform.h"
#include "ui/platform/test_input.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"

namespace {

struct shorten_case {
    const char* path;
    int max;
    const char* want;
};

const shorten_case shorten_cases[] = {
    {"C:\\a\\bb\\ccc\\d.tga", 8, "...\\d.tga"},
    {"C:\\a\\bb\\ccc\\d.tga", 10, "...\\ccc\\d.tga"},
    {"C:\\a\\bb\\ccc\\d.tga", 30, "C:\\a\\bb\\ccc\\d.tga"},
    {"C:\\a\\bb\\ccc\\d.tga", 17, "C:\\a\\bb\\ccc\\d.tga"},
    {"/a/bb/ccc/d.tga", 8, ".../d.tga"},
    {"/a/bb/ccc/d.tga", 14, ".../bb/ccc/d.tga"},
    {"/a/bb/ccc/d.tga", 15, "/a/bb/ccc/d.tga"},
    // A slash makes the backslashes part of the names.
    {"C:\\a/bb\\ccc/d.tga", 12, ".../d.tga"},
    // No tail fits: the one from the last separator.
    {"C:\\a\\bb\\longname.tga", 5, "...\\longname.tga"},
    {"no_separator_at_all.tga", 4, "no_separator_at_all.tga"},
    {"", 0, ""},
};

} // namespace

TEST(inst_shorten_path, keeps_the_longest_tail_that_fits) {
    for (const shorten_case& c : shorten_cases) {
        SCOPED_TRACE(std::string(c.path) + " within " + std::to_string(c.max));
        char out[64];
        std::memset(out, 'x', sizeof out);
        inst_shorten_path(c.path, c.max, out);
        EXPECT_STREQ(out, c.want);
    }
    char out[4] = "abc";
    inst_shorten_path(nullptr, 3, out);
    EXPECT_STREQ(out, "");
}

TEST(inst_shorten_path, never_writes_past_the_output) {
    // A field of the maximum and its NUL would take "...\d.tga" (9 characters for 8): it is cut instead.
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    inst_shorten_path("C:\\a\\bb\\ccc\\d.tga", 8, std::span<char>(buffer, 9));
    EXPECT_STREQ(buffer, "...\\d.tg");
    for (size_t i = 9; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
    inst_shorten_path("C:\\a\\bb\\ccc\\d.tga", 8, std::span<char>(buffer, 0));
    EXPECT_EQ(buffer[0], '.');
}

TEST(counted_texts, are_cut_to_254_and_go_both_ways_through_the_shared_buffer) {
    const std::string long_text(300, 'q');
    const unsigned char* c = text_to_counted(long_text.c_str());
    EXPECT_EQ(c[0], 254);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 1), 254), long_text.substr(0, 254));
    EXPECT_EQ(text_to_counted(nullptr)[0], 0);
    EXPECT_STREQ(text_from_counted(nullptr), "");

    for (int n : {0, 1, 254, 255}) {
        SCOPED_TRACE(n);
        std::string text;
        for (int i = 0; i < n; ++i) text += char('A' + i % 26);
        std::vector<unsigned char> counted{static_cast<unsigned char>(n)};
        counted.insert(counted.end(), text.begin(), text.end());
        // A counted text of any length reads whole.
        const char* plain = text_from_counted(counted.data());
        EXPECT_EQ(plain, text);
        // Each given the other's result, in the one buffer.
        const unsigned char* again = text_to_counted(plain);
        const int kept = n < inst_counted_max ? n : inst_counted_max;
        ASSERT_EQ(again[0], kept);
        EXPECT_EQ(std::string(text_from_counted(again)), text.substr(0, size_t(kept)));
        EXPECT_EQ(reinterpret_cast<const void*>(plain), reinterpret_cast<const void*>(again));
    }
}

namespace {

class helpers_test : public installer_test {
protected:
    void SetUp() override {
        installer_test::SetUp();
        write_file("quilvar0.mes", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes"));
        msg_load(0);
        ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 640, 480}));
        win_init();
        // The procedures the installer's windows run on, as its start-up registers them.
        ASSERT_EQ(app_register_window_classes(), 1);
        make_folder("pics");
        err_observe_format([](int n, std::span<const msg_arg>) { alerts.push_back(n); });
        test_answer_file_dialogs([this](const file_dialog_request& r, std::string& file, std::string& folder) {
            titles.push_back(r.title);
            if (chosen.empty()) return false;
            file = "any.tga";
            folder = path(chosen);
            return true;
        });
    }
    void TearDown() override {
        test_on_present(nullptr);
        test_answer_file_dialogs(nullptr);
        err_observe_format(nullptr);
        plat_stop();
        installer_test::TearDown();
    }

    static inline std::vector<int> alerts;
    std::vector<std::string> titles;
    std::string chosen;  // the folder every dialog chooses; empty: cancelled
};

uint32_t rgb_of(pixel32 p) { return uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b; }

} // namespace

TEST_F(helpers_test, the_list_file_is_made_or_emptied_in_the_chosen_folder) {
    write_file("pics/-tsr liste", "old entries\n");
    EXPECT_EQ(inst_empty_list_file(), 0) << "cancelled";
    EXPECT_EQ(read_file("pics/-tsr liste"), "old entries\n");
    chosen = "pics";
    EXPECT_EQ(inst_empty_list_file(), 1);
    EXPECT_EQ(read_file(path("pics/-tsr liste")), "");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], msg_text(339));
    make_folder(path("new"));
    chosen = "new";
    EXPECT_EQ(inst_empty_list_file(), 1);
    EXPECT_TRUE(exists(path("new/-tsr liste")));
    fio_fail(fio_op::open, 0, 1);
    EXPECT_EQ(inst_empty_list_file(), 0);
    fio_fail(fio_op::close, 0, 1);
    EXPECT_EQ(inst_empty_list_file(), 0) << "a close that failed is no success";
}

TEST_F(helpers_test, pictures_play_one_to_one_in_a_window_of_the_largest_until_escape) {
    // One wider than the main window, one the tallest: the window is 640 (the main window's width) by 50.
    const picture pics[] = {test_picture(40, 30, false, 1), test_picture(700, 12, false, 2),
                            test_picture(24, 50, false, 3)};
    ASSERT_TRUE(write_picture("tga", path("pics/a.tga"), pics[0]));
    ASSERT_TRUE(write_picture("tga", path("pics/b.tga"), pics[1]));
    ASSERT_TRUE(write_picture("tga", path("pics/c.tga"), pics[2]));
    write_file(path("pics/notes.txt"), "not a picture");
    chosen = "pics";

    struct frame {
        int width, height;
        std::vector<uint32_t> pixels;
    };
    std::vector<frame> frames;
    bool escaped = false;
    test_on_present([&] {
        window_rec* w = inst_anim.window;
        if (!inst_anim.playing || !win_alive(w, inst_anim.generation)) return;
        const native_window* n = native_find(w->hwnd);
        if (!frames.empty() && frames.back().pixels == n->pixels) return;
        frames.push_back({w->width, w->height, n->pixels});
        if (frames.size() == 7 && !escaped) {
            test_type("\x1b");
            escaped = true;
        }
        // Events are looked at once a second: from now on every frame is a second later.
        if (escaped) test_advance_ms(1000);
        if (frames.size() > 200) {
            ADD_FAILURE() << "Escape did not end the playback";
            inst_anim.playing = 0;
        }
    });
    inst_anim_start();

    ASSERT_TRUE(escaped);
    EXPECT_EQ(titles, (std::vector<std::string>{msg_text(337)}));
    EXPECT_TRUE(alerts.empty());
    // The frames shown before Escape was typed: no event was looked at in between.
    ASSERT_GE(frames.size(), 7u);
    for (size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const frame& f = frames[k];
        ASSERT_EQ(f.width, 640);
        ASSERT_EQ(f.height, 50);
        const picture& p = pics[k % 3];
        int wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < std::min(p.width, f.width); ++x)
                if (f.pixels[size_t(y) * size_t(f.width) + size_t(x)] != rgb_of(p.at(x, y))) ++wrong;
        EXPECT_EQ(wrong, 0) << "the picture is drawn 1:1 from the top-left corner";
    }
    // Escape ended it: the window is gone, and so are the list and its pixels.
    EXPECT_EQ(inst_anim.playing, 0);
    EXPECT_EQ(inst_anim.window, nullptr);
    for (const window_rec& w : window_table) EXPECT_EQ(w.kind, -1);
    EXPECT_TRUE(slide_list.empty());
    EXPECT_EQ(slide_pixels.pixels, nullptr);
}

TEST_F(helpers_test, a_folder_without_pictures_gives_alert_75_and_no_window) {
    write_file(path("pics/notes.txt"), "not a picture");
    chosen = "pics";
    inst_anim_start();
    EXPECT_EQ(alerts, (std::vector<int>{75}));
    // Pictures by name that cannot be read: nothing to play, and nothing to say.
    alerts.clear();
    write_file(path("pics/broken.tga"), "no header");
    inst_anim_start();
    EXPECT_TRUE(alerts.empty());
    for (const window_rec& w : window_table) EXPECT_EQ(w.kind, -1);
    EXPECT_TRUE(slide_list.empty());
    EXPECT_EQ(slide_pixels.pixels, nullptr);
    // Cancelled: nothing.
    chosen.clear();
    inst_anim_start();
    EXPECT_TRUE(alerts.empty());
}

TEST_F(helpers_test, a_running_playback_is_not_started_again) {
    inst_anim.playing = 1;
    chosen = "pics";
    inst_anim_start();
    EXPECT_TRUE(titles.empty());
    inst_anim.playing = 0;
}
