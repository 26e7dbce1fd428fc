// The picker in each mode drawn headless in window 199 from the program's own interface file and pictures,
// written as Targa files into the build folder for a person to look at (netpbm reads each back as it was
// drawn), with what the pictures must give where the picker draws into them: tracks whose key colour
// takes the gradient, the wheel tinted without its background, the strip, the palette's cells.
#include <algorithm>
#include <string>

#include "picker_fixture.h"
#include "window_shots.h"

namespace {

constexpr uint32_t face = 0xD4D0C8, key = 0xFF00FF;
const rgb_triple colour{200, 120, 40};

class picker_drawn : public picker_test, public testing::WithParamInterface<int> {
protected:
    // Every pixel of the host window.
    std::vector<uint32_t> all() const { return pixels(host); }
};

uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST_P(picker_drawn, each_mode_draws_from_the_interfaces_pictures) {
    const int mode = GetParam();
    open_in(mode);
    if (mode == 4)
        for (int i = 0; i < int(palette.cells.size()); ++i) {
            rgb_triple c{};
            colour_hsv_to_rgb(i * 360.0 / 96, 1.0 - (i / 12) * 0.1, 1.0, &c);
            palette.cells[size_t(i)] = int32_t(rgb(c.red, c.green, c.blue));
        }
    picker_draw_palette();
    picker_set_colour(&colour, 3);
    const std::string file = "picker_mode" + std::to_string(mode) + ".tga";
    write_window_picture(host, file);
    const std::string converter = tool("tgatoppm");
    if (!converter.empty()) {
        write_file(path(file), read_file(build_folder() + "/" + file));
        const std::optional<resource_picture> seen = netpbm_reading(path(file), converter);
        ASSERT_TRUE(seen);
        std::vector<uint32_t> drawn;
        for (uint32_t v : all()) drawn.push_back(v & 0xFFFFFF);
        EXPECT_TRUE(seen->pixels == drawn);
    }

    for (uint32_t v : all()) ASSERT_NE(v & 0xFFFFFF, key) << "a key colour left undrawn";
    const widget* first = picker.main_control.get() ? picker.main_control.get() : picker.sliders[0].get();
    switch (mode) {
    case 0:
    case 2:
        // Each track's middle half, between the margins, runs from the colour without the slider's
        // component at the bottom to the colour with all of it at the top; the groove beside it stays.
        for (int i = 0; i < 3; ++i) {
            const widget* s = picker.sliders[size_t(i)].get();
            ASSERT_NE(s, nullptr);
            int top[3] = {colour.red, colour.green, colour.blue}, bottom[3] = {colour.red, colour.green, colour.blue};
            if (mode == 0) {
                top[i] = 255;
                bottom[i] = 0;
            } else {
                top[i] = 0;
                bottom[i] = 255;
            }
            EXPECT_EQ(pixel(host, s->x + 4, s->y + 3), rgb(top[0], top[1], top[2])) << i;
            EXPECT_EQ(pixel(host, s->x + 11, s->y + 124), rgb(bottom[0], bottom[1], bottom[2])) << i;
            EXPECT_EQ(pixel(host, s->x + 3, s->y + 45), 0x808080u);
            EXPECT_EQ(pixel(host, s->x + 12, s->y + 45), 0xFFFFFFu);
        }
        break;
    case 1: {
        // The wheel darkened by the value (a tint of 100 for 200 / 255), its corners the host's own
        // background untouched.
        resource_picture wheel;
        for (resource_picture& p : resource_pictures())
            if (p.file == "wheel.tga") wheel = p;
        const uint32_t src = wheel.at(20, 50);
        const auto tinted = [](uint32_t c) { return std::min(255u, 100 * c / 128); };
        EXPECT_EQ(pixel(host, first->x + 20, first->y + 50),
                  tinted(src >> 16 & 0xFF) << 16 | tinted(src >> 8 & 0xFF) << 8 | tinted(src & 0xFF));
        EXPECT_EQ(pixel(host, first->x, first->y), face);
        const widget* value = picker.sliders[0].get();
        EXPECT_EQ(pixel(host, value->x + 8, value->y + 124), 0u);  // value 0 at the bottom: black
        break;
    }
    case 3: {
        // A coloured pixel: the strip runs through the saturation, full at its top.
        EXPECT_EQ(picker.strip_kind, 0);
        const widget* strip = picker.sliders[0].get();
        const uint32_t top = pixel(host, strip->x + 8, strip->y + 3);
        EXPECT_GT(int(top >> 16 & 0xFF) - int(top & 0xFF), 150);
        EXPECT_EQ(pixel(host, strip->x + 2, strip->y + 50), 0x808080u);
        break;
    }
    case 4:
        // Cell (c, r) is 9 x 9 pixels at (3 + 10 c, 3 + 10 r); the grid between them stays dark.
        for (int r : {0, 7})
            for (int c : {0, 11}) {
                const uint32_t want = uint32_t(palette.cells[size_t(r * 12 + c)]);
                EXPECT_EQ(pixel(host, first->x + 3 + 10 * c + 1, first->y + 3 + 10 * r + 1), want);
                EXPECT_EQ(pixel(host, first->x + 3 + 10 * c + 8, first->y + 3 + 10 * r + 8), want);
                if (c == 0) {
                    EXPECT_EQ(pixel(host, first->x + 3 + 10 * c + 9, first->y + 3 + 10 * r + 1), 0x404040u);
                }
            }
        break;
    default:
        EXPECT_EQ(field(0), "78");
        EXPECT_EQ(label(2), "B");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(modes, picker_drawn, testing::Range(0, 6),
                         [](const testing::TestParamInfo<int>& i) { return "mode_" + std::to_string(i.param); });

} // namespace
