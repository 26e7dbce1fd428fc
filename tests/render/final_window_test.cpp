// The final-render window: the picture reduced to the screen under the progress line, read back from the
// headless frame; its repaint, its close box and Escape.
#include <string>
#include <vector>

#include "final_run_fixture.h"
#include "ui/platform/compositor.h"
#include "ui/platform/test_input.h"

namespace {

class final_window_test : public final_run_test {
protected:
    // The client pixels of the final-render window as the composed frame shows them.
    static std::vector<uint32_t> shown(const window_rec* w) {
        const plat_surface frame = plat_compose();
        int x0 = 0, y0 = 0;
        native_client_to_screen(w->hwnd, x0, y0);
        std::vector<uint32_t> out;
        for (int y = 0; y < w->height; ++y)
            for (int x = 0; x < w->width; ++x) out.push_back(frame.row(y0 + y)[x0 + x] & 0xFFFFFF);
        return out;
    }
    // Runs the render and looks at the window while the run waits for the user, then closes it.
    void render_and_look(std::function<void(window_rec*)> look) {
        render_wait = 1;
        static std::function<void(window_rec*)> pending;
        pending = std::move(look);
        from_the_loop(
            [] {
                window_rec* w = final_render_window;
                ASSERT_NE(w, nullptr);
                pending(w);
                test_click_close_box(w);
            },
            5);
        render_run(nullptr, 0);
    }
};

// A picture of gentle gradients, so that averages mean something.
pixel32 wide_picture(int x, int y) { return pixel32{uint8_t(x % 256), uint8_t((x / 16 + y) % 256), uint8_t(y * 3 % 256), 0}; }

} // namespace

TEST_F(final_window_test, a_wide_picture_is_averaged_into_the_window) {
    constexpr int width = 4000, height = 400;
    settings(width, height);
    rows_from(wide_picture);
    render_and_look([](window_rec* w) {
        const render_display_rec& d = render_display;
        // The frame is 1024 wide: 954 display columns, the picture's aspect kept.
        EXPECT_EQ(d.width, 1024 - 70);
        EXPECT_EQ(d.height, height * d.width / width);
        EXPECT_EQ(w->width, d.width);
        EXPECT_EQ(w->height, d.height + render_text_strip);
        // Every display pixel stands for four or five picture pixels each way; the scale (display - 1) /
        // (picture - 1) leaves the last picture pixel alone on the last one.
        std::vector<int> across(size_t(d.width)), down(size_t(d.height));
        for (int i = 0; i < width; ++i) ++across[size_t(int(i * d.hscale))];
        for (int j = 0; j < height; ++j) ++down[size_t(int(j * d.vscale))];
        for (auto* v : {&across, &down}) {
            EXPECT_EQ(v->back(), 1);
            for (size_t k = 0; k + 1 < v->size(); ++k) EXPECT_TRUE((*v)[k] == 4 || (*v)[k] == 5) << (*v)[k];
        }

        // The box filter of the picture, computed here on its own, at chosen display pixels.
        const std::vector<uint32_t> pixels = shown(w);
        for (auto [c, r] : {std::pair{0, 0}, {1, 1}, {100, 40}, {953, 94}, {500, 60}, {777, 3}}) {
            int64_t sum[3] = {0, 0, 0}, n = 0;
            for (int j = 0; j < height; ++j) {
                // The file's rows come bottom first: display row 0 is at the top.
                if (d.height - 1 - int(j * d.vscale) != r) continue;
                for (int i = 0; i < width; ++i) {
                    if (int(i * d.hscale) != c) continue;
                    const pixel32 p = wide_picture(i, height - 1 - j);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                    ++n;
                }
            }
            ASSERT_GT(n, 0);
            const uint32_t want = uint32_t(sum[0] / n) << 16 | uint32_t(sum[1] / n) << 8 | uint32_t(sum[2] / n);
            EXPECT_EQ(pixels[size_t(render_text_strip + r) * size_t(w->width) + size_t(c)], want) << c << "," << r;
        }
    });
    EXPECT_TRUE(alerts().empty());
}

TEST_F(final_window_test, the_progress_line_is_drawn_in_its_strip_and_the_repaint_gives_the_rows_back) {
    settings(300, 120);
    rows_from(test_pattern);
    render_and_look([](window_rec* w) {
        const std::vector<uint32_t> before = shown(w);
        const int width = w->width;
        auto at = [&](int x, int y) { return before[size_t(y) * size_t(width) + size_t(x)]; };
        // The strip's black outline, grey inside, and black text in it from the left.
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(at(x, 0), 0u);
            EXPECT_EQ(at(x, render_text_strip - 1), 0u);
        }
        int text = 0, first_text_column = width;
        for (int y = 1; y < render_text_strip - 1; ++y)
            for (int x = 1; x < width - 1; ++x) {
                const uint32_t p = at(x, y);
                ASSERT_TRUE(p == 0 || p == render_grey) << x << "," << y;
                if (p == 0) {
                    ++text;
                    first_text_column = std::min(first_text_column, x);
                }
            }
        EXPECT_GT(text, 100);
        EXPECT_LT(first_text_column, 6);
        // The rows are kept: drawn over, the window paints them again.
        win_set_port(w);
        gfx_erase(0x123456);
        render_progress_paint(w);
        EXPECT_EQ(shown(w), before);
        EXPECT_EQ(render_display.row_count, render_display.height);
    });
}

TEST_F(final_window_test, the_title_names_the_file_and_the_picture_size) {
    settings(64, 48, render_type_targa, 0, "hall");
    rows_from(test_pattern);
    std::string title;
    render_and_look([&title](window_rec*) { title = render_display.title.data(); });
    EXPECT_EQ(title, "hall.tga (64 x 48)");
}

TEST_F(final_window_test, escape_in_the_window_stops_the_render_after_the_current_row) {
    settings(64, 48);
    rows_from(test_pattern, [](int j) {
        if (j == 5) press_keys("\x1b");
    });
    render_run(nullptr, 0);
    EXPECT_EQ(render_abort, 1);
    EXPECT_EQ(rows.size(), 6u);
    EXPECT_EQ(complete_rows_of("image.tga").size(), 6u);
    EXPECT_EQ(final_render_window, nullptr);
}

TEST_F(final_window_test, escape_ends_the_wait_as_the_close_box_does) {
    settings(64, 48);
    rows_from(test_pattern);
    render_wait = 1;
    from_the_loop([] { press_keys("\x1b"); }, 5);
    render_run(nullptr, 0);
    EXPECT_EQ(render_abort, 1);
    EXPECT_EQ(rows.size(), 48u);
    EXPECT_EQ(std::string(cur_render_settings.name.data()), "image.tga");
}

TEST_F(final_window_test, the_window_keeps_its_place_for_a_picture_of_the_same_size) {
    settings(64, 48);
    rows_from(test_pattern);
    render_run(nullptr, 0);
    const int centred_x = render_display.x;
    EXPECT_EQ(centred_x, (win_main_right() - 64) / 2);
    render_progress_moved(nullptr, 30, 40);
    render_run(nullptr, 0);
    EXPECT_EQ(render_display.x, 30);
    EXPECT_EQ(render_display.y, 40);
    settings(65, 48);
    render_run(nullptr, 0);
    EXPECT_EQ(render_display.x, (win_main_right() - 65) / 2);
}

TEST_F(final_window_test, the_progress_line_takes_the_font_and_alignment_of_item_13_of_window_12) {
    // Layout 1 centres the line.
    itf_load(1);
    int alignment = 0;
    ASSERT_EQ(itf_item_alignment(12, 13, &alignment), 1);
    EXPECT_EQ(alignment, 1);
    settings(600, 100);
    rows_from(test_pattern);
    render_and_look([](window_rec* w) {
        const std::vector<uint32_t> p = shown(w);
        int first = w->width, last = 0;
        for (int y = 1; y < render_text_strip - 1; ++y)
            for (int x = 1; x < w->width - 1; ++x)
                if (p[size_t(y) * size_t(w->width) + size_t(x)] == 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_LT(first, last);
        EXPECT_GT(first, 20);
        EXPECT_LE(std::abs((first + last) / 2 - w->width / 2), 4);
    });
}
