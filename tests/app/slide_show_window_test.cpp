// The slide show and the image viewers on the headless screen: pictures made by netpbm, the show driven
// through its pump with the virtual calendar clock, the shown pixels read back from the windows.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/slide_show.h"
#include "app/thumb_cache.h"
#include "app/viewers.h"
#include "core/folders.h"
#include "images/image_file.h"
#include "tests/ui/program_windows_fixture.h"
#include "ui/platform/pump.h"
#include "ui/platform/test_input.h"

namespace {

// Runs whole slide shows and viewers without a real screen. slide_show_start does not return until
// the show ends, so a test that expects pictures first sets a step hook, which runs while the show
// does: it records slide_caption, compares window pixels and sends the keys that move on or end
// the show. Dialogs are answered by hooks too, set before the call. Pictures are computed by
// colour_at from a seed, and shows() computes the same colours again, so no reference image is
// kept. TearDown drops the hooks and restores the show's global settings.
std::vector<int> g_alerts;

// The colour of pixel (x, y) of picture `seed`, 0xRRGGBB.
uint32_t colour_at(int x, int y, int seed) {
    // Each channel wraps at 256. Pixel (1, 2) of seed 1 has red 7 + 50 = 57, green 22 and blue 3 +
    // 30 = 33, so 0x391621. The seed shifts red and blue, which tells two pictures of one size
    // apart.
    return uint32_t(((x * 7 + seed * 50) & 0xFF) << 16 | ((y * 11) & 0xFF) << 8 | ((x + y + seed * 30) & 0xFF));
}

class slide_show_window_test : public program_windows_test {
protected:
    slide_show_window_test() {
        start_w = 1024;
        start_h = 768;
    }
    void SetUp() override {
        program_windows_test::SetUp();
        if (!exists("/usr/bin/pamtotga") || !exists("/usr/bin/ppmtobmp")) GTEST_SKIP() << "netpbm is not installed";
        img_init();
        folder_init();
        g_alerts.clear();
        err_observe_format([](int n, std::span<const msg_arg>) { g_alerts.push_back(n); });
        // Answers a message box with Return, so that an alert raised inside slide_show_start does
        // not leave the test waiting for a key.
        test_answer_boxes([] { test_type("\r"); });
        make_folder(path("show"));
        saved_delay = slide_delay;
        saved_mode = slide_caption_mode;
    }
    void TearDown() override {
        // The hooks go first: they capture locals of the test body by reference, and those are
        // gone by now, so closing the viewers must not run one.
        test_set_step_hook({});
        test_answer_file_dialogs({});
        test_answer_boxes({});
        err_observe_format(nullptr);
        for (viewer_slot& s : viewer_slots)
            if (s.window) viewer_close(s.window);
        slide_free_list();
        slide_delay = saved_delay;
        slide_caption_mode = saved_mode;
        program_windows_test::TearDown();
    }
    // A picture through netpbm: Targa by pamtotga (rows stored bottom first), Windows bitmap by ppmtobmp.
    void picture(const std::string& name, int w, int h, int seed) {
        // A binary PPM: a text header with the size and the maximum value 255, then three bytes a
        // pixel in red, green, blue order, top row first.
        std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = colour_at(x, y, seed);
                ppm += char(c >> 16);
                ppm += char(c >> 8);
                ppm += char(c);
            }
        write_file(path("picture.ppm"), ppm);
        const bool tga = name.size() > 4 && name.substr(name.size() - 4) == ".tga";
        const std::string cmd = std::string(tga ? "/usr/bin/pamtotga" : "/usr/bin/ppmtobmp") + " " +
                                path("picture.ppm") + " > " + path(name) + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // True when the window shows picture `seed` of w x h with its top-left corner at (x0, y0), cut at the edges.
    static bool shows(const window_rec* win, int x0, int y0, int w, int h, int seed) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixels past the right or bottom edge are not compared, so a picture larger than
                // the window passes on its visible part. Only those two edges are tested, so x0
                // and y0 must not be negative.
                if (x0 + x >= win->width || y0 + y >= win->height) continue;
                // The top byte is masked off, as colour_at fills only the lower three.
                if ((pixel(win, x0 + x, y0 + y) & 0xFFFFFF) != colour_at(x, y, seed)) return false;
            }
        return true;
    }
    void choose_folder(const std::string& folder) {
        // The folder is captured by value because the hook is called long after this method has
        // returned. An empty name with a chosen folder is the answer for a folder; choose_picture
        // below fills in both.
        test_answer_file_dialogs([folder](const file_dialog_request&, std::string& name, std::string& chosen) {
            name.clear();
            chosen = folder;
            return true;
        });
    }
    // These initial values matter when SetUp skips before it has saved the settings: TearDown
    // still runs and writes them back.
    int saved_delay = 5, saved_mode = 0;
};

// What the show window held at each change of picture.
struct shown_step {
    std::string caption;
    uint64_t at_ms;
};

} // namespace

TEST_F(slide_show_window_test, shows_the_folders_pictures_in_byte_order_centred_and_wraps_both_ways) {
    picture("show/b.tga", 30, 20, 1);
    picture("show/A.bmp", 40, 10, 2);
    picture("show/a.tga", 16, 16, 3);
    choose_folder(path("show"));
    slide_delay = 0;
    slide_caption_mode = 0;
    std::vector<std::string> seen;
    bool centred = true;
    // Forward through all three and once round, then Up twice from the first.
    test_set_step_hook([&] {
        if (!slide_running || !slide_window) return;
        // A picture stays for several steps, so only a change of caption counts. This also limits
        // the keys below to one for each picture.
        if (!seen.empty() && seen.back() == slide_caption) return;
        seen.push_back(slide_caption);
        // Seeds and sizes stand in list order, A, a, b, not in the order the files were written:
        // 'A' is 65 in ASCII and 'a' is 97.
        const int seeds[] = {2, 3, 1};
        const int ws[] = {40, 16, 30}, hs[] = {10, 16, 20};
        // The caption is the path, " : " and the size. It tells which of the three pictures is up,
        // and so which size and seed to look for around the middle of the window.
        for (int i = 0; i < 3; ++i)
            if (slide_caption == slide_list[size_t(i)] + " : " + std::to_string(ws[i]) + " x " + std::to_string(hs[i]))
                centred = centred && shows(slide_window, (win_main_right() - ws[i]) / 2,
                                           (win_main_bottom() - hs[i]) / 2, ws[i], hs[i], seeds[i]);
        // The fourth picture is A again after the wrap forward. Up there gives b, wrapping
        // backward, and Up on the fifth gives a; the sixth ends the show.
        if (seen.size() >= 4 && seen.size() < 6) win_send_key(held_code_up);
        if (seen.size() == 6) win_send_key(27);
    });
    slide_show_start();
    const std::string A = path("show/A.bmp") + " : 40 x 10", a = path("show/a.tga") + " : 16 x 16",
                      b = path("show/b.tga") + " : 30 x 20";
    EXPECT_EQ(seen, (std::vector<std::string>{A, a, b, A, b, a}));
    EXPECT_TRUE(centred) << "each centred, the Targa upright";
    EXPECT_EQ(slide_running, 0);
    EXPECT_EQ(slide_window, nullptr);
    EXPECT_TRUE(slide_list.empty()) << "the list is freed when the show ends";
    EXPECT_EQ(slide_pixels.pixels, nullptr);
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(slide_show_window_test, a_picture_stays_its_delay_in_whole_seconds_and_the_keys_change_the_settings) {
    picture("show/one.tga", 8, 8, 1);
    picture("show/two.tga", 8, 8, 2);
    choose_folder(path("show"));
    slide_delay = 3;
    slide_caption_mode = 0;
    // The virtual clock now moves by itself, so three seconds of show take no real waiting.
    test_set_auto_advance(50);
    std::vector<shown_step> steps;
    test_set_step_hook([&] {
        if (!slide_running) return;
        if (steps.empty() || steps.back().caption != slide_caption)
            steps.push_back({slide_caption, backend().elapsed_ms});
        if (steps.size() == 3) {
            // From 3, '+' goes to 4, and five '-' would reach -1 without the stop at 0. 'V' then
            // takes the caption mode from 0 to 1, and Escape ends the show.
            win_send_key('+');
            win_send_key('-');
            win_send_key('-');
            win_send_key('-');
            win_send_key('-');
            win_send_key('-');
            win_send_key('V');
            win_send_key(27);
        }
    });
    slide_show_start();
    // Switched off before the first ASSERT, which would leave the test with the clock still
    // running.
    test_set_auto_advance(0);
    ASSERT_GE(steps.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        const uint64_t stayed = steps[i].at_ms - steps[i - 1].at_ms;
        // Counted in whole seconds, a delay of 3 can be nearly a second short: a picture that
        // comes at 10.9 s and goes at 13.0 s stayed 2.1 s. The upper bound leaves 100 ms over the
        // full three seconds for the steps of the clock.
        EXPECT_GE(stayed, 2000u) << i;
        EXPECT_LE(stayed, 3100u) << i;
    }
    EXPECT_EQ(slide_delay, 0) << "'-' stops at 0";
    EXPECT_EQ(slide_caption_mode, 1);
}

TEST_F(slide_show_window_test, captions_are_white_at_the_top_or_the_bottom) {
    picture("show/one.tga", 4, 4, 1);
    choose_folder(path("show"));
    slide_delay = 0;
    for (int mode : {1, 2}) {
        slide_caption_mode = mode;
        // The first and last rows that hold a white pixel, -1 while none is found. Only the left
        // 200 columns are searched, well clear of the 4 x 4 picture in the middle.
        int white_top = -1, white_bottom = -1;
        test_set_step_hook([&] {
            if (!slide_running || !slide_window) return;
            for (int y = 0; y < slide_window->height; ++y)
                for (int x = 0; x < 200; ++x)
                    if ((pixel(slide_window, x, y) & 0xFFFFFF) == 0xFFFFFF) {
                        if (white_top < 0) white_top = y;
                        white_bottom = y;
                    }
            win_send_key(27);
        });
        slide_show_start();
        ASSERT_GE(white_top, 0) << "mode " << mode;
        if (mode == 1) {
            // Mode 1 puts the text in rows 20 to 59. Mode 2 puts it in the last 60 rows, clear of
            // the very bottom edge.
            EXPECT_GE(white_top, 20);
            EXPECT_LT(white_bottom, 60);
        } else {
            EXPECT_GT(white_top, win_main_bottom() - 60);
            EXPECT_LE(white_bottom, win_main_bottom() - 5);
        }
    }
}

TEST_F(slide_show_window_test, a_slide_file_in_the_start_up_folder_sets_the_folder_and_ignores_a_negative_delay) {
    write_file(path("slide.cmd"), "-delay -3\n-text 0\n");
    // Written beside slide.cmd and not into "show", because the start-up folder itself becomes the
    // folder of the show.
    picture("first.tga", 6, 4, 1);
    folder_startup.path = folder();
    slide_delay = 5;
    int shown = 0;
    bool asked = false;
    test_answer_file_dialogs([&](const file_dialog_request&, std::string&, std::string&) {
        // Refusing the dialog as well as noting it means that a show which did ask would get no
        // folder from here.
        asked = true;
        return false;
    });
    test_set_step_hook([&] {
        if (!slide_running) return;
        ++shown;
        win_send_key(27);
    });
    slide_show_start();
    EXPECT_FALSE(asked) << "no folder dialog";
    EXPECT_GT(shown, 0);
    EXPECT_EQ(slide_folder.path, folder());
    EXPECT_EQ(slide_delay, 5);
}

TEST_F(slide_show_window_test, no_pictures_give_alert_75_and_a_cancelled_dialog_does_nothing) {
    write_file(path("show/notes.txt"), "x");
    choose_folder(path("show"));
    slide_show_start();
    EXPECT_EQ(g_alerts, std::vector<int>{75});
    EXPECT_EQ(slide_window, nullptr);
    // Emptied so that the 75 from the first show cannot be taken for an alert of the cancelled
    // one.
    g_alerts.clear();
    test_answer_file_dialogs([](const file_dialog_request&, std::string&, std::string&) { return false; });
    slide_show_start();
    EXPECT_TRUE(g_alerts.empty());
    EXPECT_EQ(slide_window, nullptr);
}

TEST_F(slide_show_window_test, a_removed_or_huge_picture_is_skipped_and_a_big_one_is_cut) {
    picture("show/a.tga", 1100, 800, 1);
    picture("show/b.tga", 5, 5, 2);
    picture("show/c.tga", 6, 6, 3);
    // A Targa header claiming 32767 x 32767 with no pixels after it.
    std::string huge(18, '\0');
    // Type 2 is uncompressed true colour. Bytes 12 to 15 hold width and height, low byte first, so
    // FF 7F reads as 0x7FFF = 32767, and byte 16 gives 32 bits a pixel.
    huge[2] = 2;
    huge[12] = huge[14] = char(0xFF);
    huge[13] = huge[15] = 0x7F;
    huge[16] = 32;
    write_file(path("show/d.tga"), huge);
    // At four bytes a pixel, 32767 x 32767 needs about 4 GB, far over this budget of 64 MB, while
    // the 1100 x 800 picture needs about 3.5 MB and fits.
    mem_set_budget(64 << 20);
    choose_folder(path("show"));
    slide_delay = 0;
    std::vector<std::string> seen;
    bool cut = false;
    test_set_step_hook([&] {
        if (!slide_running || !slide_window) return;
        if (!seen.empty() && seen.back() == slide_caption) return;
        seen.push_back(slide_caption);
        if (seen.size() == 1) {
            cut = shows(slide_window, 0, 0, 1100, 800, 1);
            // Removed while the show runs, after the list was made, so b is still listed and fails
            // only when its turn comes.
            std::remove(path("show/b.tga").c_str());
        }
        // The third picture is a once more: after c the show passes over d and wraps round.
        if (seen.size() == 3) win_send_key(27);
    });
    slide_show_start();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(cut) << "drawn from the top-left corner";
    EXPECT_EQ(seen[1], path("show/c.tga") + " : 6 x 6") << "b removed, skipped";
    EXPECT_EQ(seen[2], path("show/a.tga") + " : 1100 x 800") << "d gets no buffer, skipped";
}

TEST_F(slide_show_window_test, a_repaint_during_the_show_draws_the_picture_again_and_starts_no_loop) {
    picture("show/a.tga", 10, 10, 1);
    choose_folder(path("show"));
    slide_delay = 0;
    int steps = 0;
    bool again = false;
    test_set_step_hook([&] {
        if (!slide_running || !slide_window) return;
        if (++steps == 1) {
            win_set_port(slide_window);
            // Painted black first, so that the check below cannot pass on pixels left from the
            // first drawing.
            gfx_erase(0x000000);
            // Called from inside the running show, as a repaint would. It has to draw once and
            // return; a second loop here would hold up the hook, which has yet to send Escape.
            slide_show_loop(slide_window);
            again = shows(slide_window, (win_main_right() - 10) / 2, (win_main_bottom() - 10) / 2, 10, 10, 1);
            // The nested call must not free the list that the outer show is still using.
            EXPECT_EQ(slide_list.size(), 1u);
            win_send_key(27);
        }
    });
    slide_show_start();
    EXPECT_TRUE(again);
    EXPECT_EQ(slide_running, 0);
}

// ---- The viewers

namespace {

void choose_picture(const std::string& folder, const std::string& file) {
    test_answer_file_dialogs([folder, file](const file_dialog_request&, std::string& name, std::string& chosen) {
        name = file;
        chosen = folder;
        return true;
    });
}

int open_viewers() {
    int n = 0;
    for (const viewer_slot& s : viewer_slots) n += s.window ? 1 : 0;
    return n;
}

} // namespace

TEST_F(slide_show_window_test, viewers_fit_into_the_main_window) {
    const int right = win_main_right(), bottom = win_main_bottom();
    struct fit_case {
        int w, h, shown_w, shown_h;
    };
    // With the main window's edges at 1024 x 768.
    const fit_case cases[] = {{2000, 1000, 974, 487}, {500, 1500, 239, 718}, {100, 50, 100, 50}, {100000, 1, 974, 1}};
    if (right != 1024 || bottom != 768) GTEST_SKIP() << "main window " << right << " x " << bottom;
    for (const fit_case& c : cases) {
        int w = 0, h = 0;
        // The picture must fit into 1024 - 50 = 974 by 768 - 50 = 718. 2000 x 1000 is bound by its
        // width: 974 x 1000 / 2000 = 487. 500 x 1500 is bound by its height: 718 x 500 / 1500 =
        // 239. 100000 x 1 would come to height 0 and is kept at 1, and 100 x 50 is not enlarged.
        viewer_fit(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.shown_w) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.shown_h) << c.w << " x " << c.h;
    }
}

TEST_F(slide_show_window_test, a_viewer_shows_the_picture_box_filtered_and_titled_and_reads_it_again) {
    picture("show/wide.tga", 8, 4, 1);
    choose_picture(path("show"), "wide.tga");
    viewer_open();
    ASSERT_EQ(open_viewers(), 1);
    const viewer_slot& s = viewer_slots[0];
    EXPECT_EQ(s.width, 8);
    EXPECT_TRUE(shows(s.window, 0, 0, 8, 4, 1));
    picture("show/wide.tga", 8, 4, 2);
    // The file was rewritten with seed 2 while the viewer was open. Painting reads it from disk
    // again, so no reopening is needed.
    viewer_paint(s.window);
    EXPECT_TRUE(shows(s.window, 0, 0, 8, 4, 2)) << "the new content at the next paint";
    for (int i = 0; i < 100; ++i) viewer_paint(s.window);
    viewer_close(s.window);

    // Larger than the main window: averaged down.
    picture("show/big.tga", 2000, 1000, 3);
    choose_picture(path("show"), "big.tga");
    viewer_open();
    ASSERT_EQ(open_viewers(), 1);
    // Slot 0 again, since the first viewer was closed before this one opened.
    const viewer_slot& b = viewer_slots[0];
    ASSERT_EQ(b.width, win_main_right() - 50);
    ASSERT_GT(b.width, 0);
    // Our own box filter over the netpbm picture for a few shown pixels.
    std::vector<uint32_t> source;
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 2000; ++x) source.push_back(colour_at(x, y, 3));
    // The expected pixels come from the scaler itself, fed with colours computed here, so this
    // checks that the viewer reads, scales and draws rightly; the averaging has its own test
    // beside the thumbnail cache.
    const uint32_t* expected = app_scale_image(source.data(), 2000, 1000, b.width, b.height);
    ASSERT_NE(expected, nullptr);
    int differ = 0;
    // A sparse grid is enough: at 974 x 487 it compares 24 columns by 14 rows, 336 pixels.
    // Differences are counted so that a failure gives one message instead of hundreds.
    for (int y = 0; y < b.height; y += 37)
        for (int x = 0; x < b.width; x += 41)
            differ += (pixel(b.window, x, y) & 0xFFFFFF) != (expected[y * b.width + x] & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
}

TEST_F(slide_show_window_test, ten_viewers_at_most_and_escape_closes_only_its_own) {
    picture("show/p.bmp", 6, 3, 1);
    choose_picture(path("show"), "p.bmp");
    for (int i = 0; i < 11; ++i) viewer_open();
    EXPECT_EQ(open_viewers(), 10) << "the eleventh refused";
    // Kept before the key is sent, because closing the viewer clears the slot's pointer.
    window_rec* third = viewer_slots[2].window;
    viewer_key(third, 27);
    EXPECT_EQ(open_viewers(), 9);
    EXPECT_EQ(viewer_slots[2].window, nullptr);
    viewer_open();
    EXPECT_EQ(open_viewers(), 10) << "the freed slot taken again";
    EXPECT_NE(viewer_slots[2].window, nullptr);
}

TEST_F(slide_show_window_test, an_unreadable_picture_gives_alert_9_and_opens_nothing) {
    // The name ends like a Targa, so the viewer learns that this is no picture only from the
    // content.
    write_file(path("show/bad.tga"), "not a picture");
    choose_picture(path("show"), "bad.tga");
    viewer_open();
    EXPECT_EQ(open_viewers(), 0);
    EXPECT_EQ(g_alerts, std::vector<int>{9});
}

TEST_F(slide_show_window_test, a_viewer_painted_and_closed_during_a_show_leaves_the_show_alone) {
    picture("show/a.tga", 12, 12, 1);
    picture("show/b.tga", 14, 14, 2);
    picture("other.tga", 300, 200, 3);
    choose_folder(path("show"));
    slide_delay = 0;
    std::vector<std::string> seen;
    bool right = true;
    test_set_step_hook([&] {
        if (!slide_running || !slide_window) return;
        if (!seen.empty() && seen.back() == slide_caption) return;
        seen.push_back(slide_caption);
        if (seen.size() == 1) {
            // This replaces the folder answer given above, which the show has used by now.
            choose_picture(folder(), "other.tga");
            // Opened and closed between two pictures of the show. The viewer reads a larger
            // picture and draws in a window of its own; if it disturbed the show's pixels or
            // drawing target, the next picture would come out wrong.
            viewer_open();
            if (viewer_slots[0].window) viewer_close(viewer_slots[0].window);
        }
        if (seen.size() == 2) right = shows(slide_window, (win_main_right() - 14) / 2, (win_main_bottom() - 14) / 2, 14, 14, 2);
        if (seen.size() == 3) win_send_key(27);
    });
    slide_show_start();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], path("show/b.tga") + " : 14 x 14");
    EXPECT_EQ(seen[2], path("show/a.tga") + " : 12 x 12");
    EXPECT_TRUE(right);
}

TEST_F(slide_show_window_test, a_show_chosen_from_a_menu_still_takes_a_tap_of_down) {
    picture("show/a.tga", 8, 8, 1);
    picture("show/b.tga", 8, 8, 2);
    choose_folder(path("show"));
    // Ten minutes, so that within this test only a key can move the show on.
    slide_delay = 600;
    std::vector<std::string> seen;
    int taps = 0, steps = 0;
    test_set_step_hook([&] {
        if (!slide_running || !slide_window) return;
        // The held keys are polled every 90 ms of the virtual clock; a show that never moves on ends.
        test_advance_ms(held_key_interval_ms);
        // The limit is 1000 steps of 90 ms, 90 s of virtual time, well before the delay of 600 s
        // could change the picture and hide a lost tap.
        if (++steps > 1000) slide_running = 0;
        if (seen.empty() || seen.back() != slide_caption) seen.push_back(slide_caption);
        // One quick tap, down and up before the next poll of the held keys; Escape once it moved on.
        if (seen.size() == 1 && taps++ == 0) {
            test_key_down(key_down);
            test_key_up(key_down);
        }
        if (seen.size() == 2) test_type("\x1b");
    });
    // Inside the main window's procedure, as the menu command runs it.
    win_in_procedure = 1;
    slide_show_start();
    // The show has to leave the value as it found it. It is set back by hand next, before an
    // ASSERT can leave the test.
    EXPECT_EQ(win_in_procedure, 1);
    win_in_procedure = 0;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], path("show/b.tga") + " : 8 x 8");
    EXPECT_EQ(slide_running, 0);
}
