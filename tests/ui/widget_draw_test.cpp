// Widget drawing read back from the window: colour effects on pictures, the frame rings, the slider
// composition of both orientations (clipped to its buffer whatever the sizes), the pad's XOR cross-hair
// over a fill, and a heap that refuses to grow the buffers.
#include <array>
#include <tuple>

#include "core/memory.h"
#include "widget_fixture.h"

namespace {

constexpr uint32_t paper = 0xF0F0F0;  // the window before any widget is drawn

// One picture of 2 x 2 pixels through every effect; the key colour 0xFF00FF, protected colour 0.
struct effect_case {
    const char* name;
    int32_t from, to, fade, tint, protect;
    bool enabled;
    std::array<uint32_t, 4> drawn;
};

const std::array<uint32_t, 4> source = {0x000000, 0x808080, 0xFF00FF, 0x40A0F0};

const effect_case effect_cases[] = {
    {"none", -1, -1, -1, -1, -1, true, source},
    // Each channel v becomes 255 + trunc((v - 255) / 5); the protected 0 stays.
    {"fade_disabled", -1, -1, 0xFFFFFF, -1, 0, false, {0x000000, 0xE6E6E6, 0xFFCCFF, 0xD9ECFC}},
    {"fade_enabled", -1, -1, 0xFFFFFF, -1, 0, true, source},
    {"tint_128", -1, -1, -1, 0x808080, -1, true, source},
    {"tint_red_255", -1, -1, -1, 0xFF8080, -1, true, {0x000000, 0xFF8080, 0xFF00FF, 0x7FA0F0}},
    {"tint_spares_protected", -1, -1, -1, 0xFF8080, 0x808080, true, {0x000000, 0x808080, 0xFF00FF, 0x7FA0F0}},
    {"replace", 0xFF00FF, 0x00FF00, -1, -1, -1, true, {0x000000, 0x808080, 0x00FF00, 0x40A0F0}},
    {"replace_without_target", 0xFF00FF, -1, -1, -1, -1, true, source},
    // Replaced first: the key becomes the protected colour and is then neither faded nor tinted.
    {"replace_fade_tint", 0xFF00FF, 0x000000, 0xFFFFFF, 0xFF8080, 0, false, {0x000000, 0xFFE6E6, 0x000000, 0xFFECFC}},
};

void PrintTo(const effect_case& c, std::ostream* os) { *os << c.name; }

class picture_effects : public widget_test, public testing::WithParamInterface<effect_case> {};

TEST_P(picture_effects, draw_the_picture_as_prepared) {
    const effect_case& c = GetParam();
    fill_window(paper);
    widget* w = make(WID_BUTTON, 10, 10, 20, 20);
    wid_set_picture(w, source.data(), 2, 2, 2);
    picture_ref* p = w->pictures[1];
    p->replace_from = c.from;
    p->replace_to = c.to;
    p->fade = c.fade;
    p->tint = c.tint;
    p->protected_colour = c.protect;
    wid_enable(w, c.enabled ? 1 : 0);
    wid_paint(w);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(10 + i % 2, 10 + i / 2), c.drawn[size_t(i)]) << "pixel " << i;
    EXPECT_EQ(at(12, 10), paper) << "drawn in its own size";
    // The picture itself never changes; without an effect it is drawn as it stands.
    EXPECT_EQ(std::vector<uint32_t>(p->pixels, p->pixels + 4), std::vector<uint32_t>(source.begin(), source.end()));
    if (c.drawn == source && c.from == -1 && c.tint == -1 && (c.fade == -1 || c.enabled)) {
        EXPECT_EQ(wid_prepare_picture(p, c.enabled), source.data());
    }
}

INSTANTIATE_TEST_SUITE_P(cases, picture_effects, testing::ValuesIn(effect_cases),
                         [](const testing::TestParamInfo<effect_case>& i) { return std::string(i.param.name); });

TEST_F(widget_test, tint_leaves_nothing_for_minus_1_and_caps_every_channel) {
    std::array<uint32_t, 3> px = {0xFFFFFF, 0x102030, 0x000001};
    wid_tint_pixels(px.data(), 3, 1, -1, -1);
    EXPECT_EQ(px, (std::array<uint32_t, 3>{0xFFFFFF, 0x102030, 0x000001}));
    wid_tint_pixels(px.data(), 3, 1, 0xFFFFFF, -1);
    EXPECT_EQ(px, (std::array<uint32_t, 3>{0xFFFFFF, 0x1F3F5F, 0x000001}));
    wid_tint_pixels(px.data(), 3, 1, 0x000000, 0x000001);
    EXPECT_EQ(px, (std::array<uint32_t, 3>{0x000000, 0x000000, 0x000001}));
}

TEST_F(widget_test, buttons_draw_the_pressed_picture_while_pressed_and_their_text_over_it) {
    fill_window(paper);
    const std::vector<uint32_t> up(20 * 10, 0x00AA00), down(20 * 10, 0xAA0000);
    widget* w = make(WID_TOGGLE, 10, 10, 20, 10);
    wid_set_picture(w, up.data(), 20, 10, 2);
    wid_set_picture(w, down.data(), 20, 10, 1);
    EXPECT_EQ(at(11, 11), 0x00AA00u);
    wid_press(w);
    EXPECT_EQ(at(11, 11), 0xAA0000u);
    wid_release(w);
    EXPECT_EQ(at(11, 11), 0x00AA00u);
    // A line in a box of its own, text on a filled box by default.
    wid_add_text(w, "x", 12, 0, 8, 10, font, 2, 0x000000, 0xFFFFFF, 0, 0, 0, 0);
    wid_paint(w);
    EXPECT_EQ(at(11, 11), 0x00AA00u);
    EXPECT_EQ(at(29, 11), 0xFFFFFFu);
    // A kind the toolkit does not know gets its fill only.
    widget* other = make(77, 40, 10, 20, 10);
    wid_set_picture(other, up.data(), 20, 10, 2);
    wid_set_fill_colour(other, 0x0000AA);
    wid_paint(other);
    EXPECT_EQ(at(41, 11), 0x0000AAu);
}

TEST_F(widget_test, the_three_frame_rings_lie_outside_and_a_colour_of_minus_1_leaves_its_edges) {
    // Outer, middle and inner light; inner, middle and outer dark.
    const std::array<int32_t, 6> colours = {0x110000, 0x220000, 0x330000, 0x440000, 0x550000, 0x660000};
    struct {
        std::array<int32_t, 6> set;
        std::array<uint32_t, 6> seen;  // light edges of rings 3, 2, 1, dark edges of rings 1, 2, 3
    } cases[] = {
        {colours, {0x110000, 0x220000, 0x330000, 0x440000, 0x550000, 0x660000}},
        {{0x110000, -1, 0x330000, -1, 0x550000, 0x660000}, {0x110000, paper, 0x330000, paper, 0x550000, 0x660000}},
    };
    for (const auto& c : cases) {
        fill_window(paper);
        widget* w = make(WID_LABEL, 30, 30, 20, 10, false);
        wid_set_frame(w, c.set[0], c.set[1], c.set[2], c.set[3], c.set[4], c.set[5]);
        wid_set_fill_colour(w, 0x0000AA);
        wid_enable(w, 1);
        wid_show(w, 1);
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(testing::Message() << "ring " << k);
            const uint32_t light = c.seen[size_t(3 - k)], dark = c.seen[size_t(2 + k)];
            EXPECT_EQ(at(30 - k, 35), light);          // left
            EXPECT_EQ(at(40, 30 - k), light);          // top
            EXPECT_EQ(at(40, 30 + 10 + k - 1), dark);  // bottom
            EXPECT_EQ(at(30 + 20 + k - 1, 35), dark);  // right
        }
        EXPECT_EQ(at(30, 30), 0x0000AAu);
        EXPECT_EQ(at(49, 39), 0x0000AAu);
        EXPECT_EQ(at(26, 35), paper);
        wid_destroy(&w);
    }
}

// ---- Sliders: a track of 40 pixels, 10 across, at (20, 20).

constexpr uint32_t track_colour = 0x0000AA, filled_colour = 0x00AA00, thumb_colour = 0xAA0000, clear = 0x123456;

struct slider_shape {
    const char* name;
    int32_t kind;
    // The window pixel `along` pixels from the start of the track (bottom or left), `across` from its side.
    int x(int along, int across) const { return kind == WID_VSLIDER ? 20 + across : 20 + along; }
    int y(int along, int across) const { return kind == WID_VSLIDER ? 20 + 39 - along : 20 + across; }
    int width() const { return kind == WID_VSLIDER ? 10 : 40; }
    int height() const { return kind == WID_VSLIDER ? 40 : 10; }
};

const slider_shape vertical{"vertical", WID_VSLIDER};
const slider_shape horizontal{"horizontal", WID_HSLIDER};

// A thumb 4 pixels along and 6 across whose first line across is transparent.
std::vector<uint32_t> thumb_for(const slider_shape& s) {
    std::vector<uint32_t> px(24, thumb_colour);
    for (int i = 0; i < 4; ++i) px[size_t(s.kind == WID_VSLIDER ? i * 6 : i)] = clear;
    return px;
}

struct slider_case {
    const slider_shape* shape;
    double value;   // of 0 to 100
    int pixel;      // forced after the value, -1 none
    bool thumb;
    int filled;     // the filled length seen
    int thumb_at;   // the first pixel along covered by the thumb
};

const slider_case slider_cases[] = {
    {&vertical, 0, -1, false, 0, -1},    {&vertical, 100, -1, false, 40, -1},  {&vertical, 25, -1, false, 10, -1},
    {&horizontal, 0, -1, false, 0, -1},  {&horizontal, 100, -1, false, 40, -1}, {&horizontal, 25, -1, false, 10, -1},
    // With the thumb, pixel = 2 + value x 36 / 100 and the thumb covers pixel - 2 to pixel + 1.
    {&vertical, 50, -1, true, 20, 18},   {&horizontal, 50, -1, true, 20, 18},
    {&vertical, 0, 0, true, 0, 0},       {&horizontal, 0, 0, true, 0, 0},
    {&vertical, 100, 40, true, 40, 36},  {&horizontal, 100, 40, true, 40, 36},
};

void PrintTo(const slider_case& c, std::ostream* os) {
    *os << c.shape->name << " at " << c.value << (c.thumb ? " with a thumb" : "");
}

// The installer's sliders carry both axes: the painter takes the one of their kind.
class slider_composition : public widget_test, public testing::WithParamInterface<std::tuple<slider_case, bool>> {};

TEST_P(slider_composition, shows_the_filled_part_up_to_the_pixel_and_the_thumb_around_it) {
    const auto& [c, installer] = GetParam();
    if (installer) use_installer();
    const slider_shape& s = *c.shape;
    fill_window(paper);
    const std::vector<uint32_t> track(400, track_colour), filled(400, filled_colour), thumb = thumb_for(s);
    widget* w = make(s.kind, 20, 20, s.width(), s.height(), false);
    wid_set_picture(w, track.data(), s.width(), s.height(), 2);
    wid_set_picture(w, filled.data(), s.width(), s.height(), 1);
    if (c.thumb) {
        wid_set_picture(w, thumb.data(), s.kind == WID_VSLIDER ? 6 : 4, s.kind == WID_VSLIDER ? 4 : 6, 3);
        wid_set_picture_transparent(w, clear, 3);
    }
    wid_enable(w, 1);
    wid_show(w, 1);
    if (s.kind == WID_VSLIDER)
        wid_set_y_range_value(w, 0, 100, c.value, 3);
    else
        wid_set_x_range_value(w, 0, 100, c.value, 3);
    if (c.pixel >= 0) {
        (s.kind == WID_VSLIDER ? w->y_range : w->x_range)->pixel = c.pixel;
        wid_redraw_value(w);
    }
    int wrong = 0;
    for (int along = 0; along < 40; ++along)
        for (int across = 0; across < 10; ++across) {
            uint32_t expected = along < c.filled ? filled_colour : track_colour;
            const bool in_thumb = c.thumb && along >= c.thumb_at && along < c.thumb_at + 4 && across >= 2 && across < 8;
            if (in_thumb && across > 2) expected = thumb_colour;
            if (at(s.x(along, across), s.y(along, across)) != expected) {
                if (++wrong <= 5) ADD_FAILURE() << "along " << along << " across " << across;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(at(s.x(0, 10), s.y(0, 10)), paper) << "one blit of the slider's size";
}

INSTANTIATE_TEST_SUITE_P(cases, slider_composition, testing::Combine(testing::ValuesIn(slider_cases), testing::Bool()),
                         [](const testing::TestParamInfo<slider_composition::ParamType>& i) {
                             const slider_case& c = std::get<0>(i.param);
                             return std::string(c.shape->name) + "_" + std::to_string(int(c.value)) +
                                    (c.pixel >= 0 ? "_pixel_" + std::to_string(c.pixel) : "") +
                                    (c.thumb ? "_thumb" : "") + (std::get<1>(i.param) ? "_installer" : "_renderer");
                         });

// Sizes the pictures do not agree on: nothing is read or written outside a picture or the buffer (the
// sanitizers watch), the pictures lie from the buffer's top left, what none covers takes the fill colour.
TEST_F(widget_test, pictures_of_any_size_compose_clipped_to_the_buffer) {
    const std::vector<uint32_t> big(60 * 60, thumb_colour), track(40 * 10, track_colour),
        narrow(10 * 16, filled_colour);
    constexpr uint32_t fill = 0x777777;
    struct {
        const char* name;
        int32_t kind;
        int w, h;
        int track_w, track_h, filled_w, filled_h, thumb_w, thumb_h;
        double value;
        std::vector<std::array<uint32_t, 3>> seen;  // x, y, colour
    } cases[] = {
        {"a thumb taller and wider than a vertical track", WID_VSLIDER, 10, 40, 10, 40, 0, 0, 20, 60, 50,
         {{20, 20, thumb_colour}, {29, 59, thumb_colour}, {30, 40, paper}, {20, 60, paper}}},
        {"a thumb wider and taller than a horizontal track", WID_HSLIDER, 40, 10, 40, 10, 0, 0, 60, 20, 50,
         {{20, 20, thumb_colour}, {59, 29, thumb_colour}, {60, 25, paper}, {40, 30, paper}}},
        // The buffer is as large as the larger picture: 16 high, what neither covers in the fill colour.
        {"a filled part narrower than the track", WID_HSLIDER, 40, 10, 40, 10, 10, 16, 0, 0, 100,
         {{29, 25, filled_colour}, {30, 25, track_colour}, {59, 25, track_colour}, {25, 35, filled_colour},
          {45, 35, fill}, {45, 36, paper}}},
        // Its bottom rows go onto the bottom rows of the buffer.
        {"a filled part shorter than a vertical track", WID_VSLIDER, 10, 40, 10, 40, 10, 16, 0, 0, 100,
         {{25, 44, filled_colour}, {25, 59, filled_colour}, {25, 43, track_colour}}},
        // Without a track only the filled part is drawn, as far as the pixel (20) and its own width (10).
        {"a filled part without a track", WID_HSLIDER, 40, 10, 0, 0, 10, 16, 0, 0, 50,
         {{29, 25, filled_colour}, {30, 25, fill}, {20, 35, filled_colour}, {29, 35, filled_colour}, {30, 35, paper}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill_window(paper);
        widget* w = make(c.kind, 20, 20, c.w, c.h, false);
        wid_set_fill_colour(w, fill);
        if (c.track_w) wid_set_picture(w, track.data(), c.track_w, c.track_h, 2);
        if (c.filled_w) wid_set_picture(w, narrow.data(), c.filled_w, c.filled_h, 1);
        if (c.thumb_w) wid_set_picture(w, big.data(), c.thumb_w, c.thumb_h, 3);
        wid_set_x_range_value(w, 0, 100, c.value, 3);
        wid_set_y_range_value(w, 0, 100, c.value, 3);
        wid_enable(w, 1);
        wid_show(w, 1);
        for (const auto& s : c.seen) EXPECT_EQ(at(int(s[0]), int(s[1])), s[2]) << s[0] << "," << s[1];
        wid_destroy(&w);
    }
}

TEST_F(widget_test, a_buffer_the_heap_will_not_grow_draws_nothing_and_the_next_paint_draws) {
    // Larger than either reserve: 100 x 120 pixels.
    const std::vector<uint32_t> track(100 * 120, track_colour);
    fill_window(paper);
    widget* slider = make(WID_VSLIDER, 10, 10, 100, 120, false);
    wid_set_picture(slider, track.data(), 100, 120, 2);
    widget* button = make(WID_BUTTON, 10, 10, 100, 120, false);
    wid_set_picture(button, track.data(), 100, 120, 2);
    wid_set_picture_tint(button, 0x808080, 2);
    wid_enable(slider, 1);
    wid_enable(button, 1);
    for (widget* w : {slider, button}) {
        mem_refuse_next(1);
        w->flags |= WIDF_VISIBLE;
        wid_paint(w);
        EXPECT_EQ(at(50, 50), paper);
        wid_paint(w);
        EXPECT_EQ(at(50, 50), track_colour);
        w->flags &= ~WIDF_VISIBLE;
        fill_window(paper);
    }
    mem_refuse_next(1);
    EXPECT_EQ(wid_scratch_buffer2(1 << 20), nullptr);
    EXPECT_NE(wid_scratch_buffer2(100), nullptr) << "the buffer it had stays";
}

// The cross-hair comes off before the fill covers it: a repaint leaves one cross-hair, and erasing it then
// gives back the fill.
TEST_F(widget_test, a_filled_pad_repainted_shows_its_cross_hair_once) {
    fill_window(0x000000);
    widget* w = make(WID_PAD, 20, 20, 40, 40, false);
    wid_set_fill_colour(w, 0x202020);
    wid_set_pad_cursor_colour(0xFFFFFF);
    wid_set_values(w, 50, 50, 3, 3);
    wid_show_thumb(w, 1);
    wid_enable(w, 1);
    wid_show(w, 1);
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_EQ(at(40, 37), 0xDFDFDFu) << paint;
        EXPECT_EQ(at(40, 40), 0x202020u) << paint;
        wid_paint(w);
    }
    wid_draw_pad_marker(w, 0);
    EXPECT_EQ(at(40, 37), 0x202020u);
}

} // namespace
