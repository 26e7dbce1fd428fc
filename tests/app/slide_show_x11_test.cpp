// The slide show of the built renderer in a private X server: in a start-up folder holding "slide.cmd" and
// two pictures written by netpbm, the Pictures menu's first item, chosen from the menu bar with the keys,
// shows the first picture centred, Down the second, and Escape ends the show. Skipped where Xvfb, xdotool,
// xwd or netpbm is missing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/app/program_x11.h"

namespace {

// A picture no part of the program draws: colour ramps that differ from pixel to pixel.
decoded_picture ramp(int width, int height, int seed) {
    decoded_picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(pixel32{uint8_t(x * 3 + seed), uint8_t(y * 5 + seed), uint8_t((x ^ y) + seed), 255});
    return p;
}

class slide_show_x11_test : public program_x11_test {
protected:
    void SetUp() override { set_up_x11({"ppmtotga"}); }

    // Written as PPM here and made a Targa by netpbm, so that the show reads another program's file.
    bool write_targa(const decoded_picture& p, const std::string& name) {
        const std::string ppm = path("shots/" + name + ".ppm");
        FILE* f = std::fopen(ppm.c_str(), "wb");
        if (!f) return false;
        std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
        for (const pixel32& c : p.pixels) {
            const unsigned char rgb[3] = {c.r, c.g, c.b};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
        return run_command(tools[4] + " '" + ppm + "' > '" + path(name + ".tga") + "'") == 0;
    }
};

TEST_F(slide_show_x11_test, the_menu_item_shows_the_first_picture_centred_down_the_second_escape_ends) {
    const decoded_picture first = ramp(160, 120, 7), second = ramp(96, 64, 91);
    ASSERT_TRUE(write_targa(first, "a"));
    ASSERT_TRUE(write_targa(second, "b"));
    // A picture stays until a key moves on; no caption over the pictures.
    write_file(path("slide.cmd"), "-delay 600\n-text 0\n");

    const std::string main_window = start_program();
    ASSERT_FALSE(main_window.empty()) << "no render window came";
    const auto before = screen();
    ASSERT_TRUE(before) << "xwd could not read the screen";
    EXPECT_FALSE(find_whole(*before, first));

    // Alt+P opens the Pictures menu on its first item, Return chooses it. The items stay greyed until the
    // room is loaded, so a user tries again (Escape closes the menu) until the show comes.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", main_window}));
    int x = 0, y = 0;
    bool shown = false;
    for (int attempt = 0; attempt < 12 && !shown; ++attempt) {
        ASSERT_TRUE(xdotool({"key", "alt+p", "sleep", "0.5", "key", "Return"})) << "xdotool could not type";
        const int64_t until = monotonic_ms() + 5000;
        while (!shown && monotonic_ms() < until) {
            const auto s = screen();
            shown = s && find_whole(*s, first, &x, &y);
        }
        if (!shown) xdotool({"key", "Escape"});
    }
    ASSERT_TRUE(shown) << "the first picture never showed whole";
    // The show covers the screen's middle and centres each picture in it.
    EXPECT_NEAR(x + first.width / 2, screen_w / 2, 3);
    EXPECT_NEAR(y + first.height / 2, screen_h / 2, 3);

    EXPECT_TRUE(xdotool({"key", "Down"}));
    EXPECT_TRUE(wait_shown(second, true, &x, &y)) << "Down did not show the second picture";
    EXPECT_NEAR(x + second.width / 2, screen_w / 2, 3);
    const auto during = screen();
    ASSERT_TRUE(during);
    EXPECT_FALSE(find_whole(*during, first)) << "the first picture stayed beside the second";

    EXPECT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(wait_shown(second, false)) << "Escape did not end the show";
}

} // namespace
