// The interface fonts and text at the pen: widths, the cut to the box, alignment, fill and the metric
// slots, exact with the built-in font; the system fonts checked against fontconfig's own tool.
#include <algorithm>
#include <cstring>

#include "platform_fixture.h"
#include "run_tool.h"
#include "ui/platform/cursor.h"
#include "ui/platform/fonts.h"

namespace {

// The columns of a row where the built-in font lit a bar (its glyphs' first columns).
std::vector<int> lit_columns(const window_rec* w, int row, uint32_t colour) {
    // Only exact matches count, so a blended or background pixel is never taken for part of a bar.
    std::vector<int> cols;
    const plat_surface s = native_client(w->hwnd);
    for (int x = 0; x < s.width; ++x)
        if (s.row(row)[x] == colour) cols.push_back(x);
    return cols;
}

} // namespace

using text_test = platform_test;

// The first argument of win_font_metrics picks the font, 0 for the big and 1 for the small. The
// built-in font advances 6 pixels a character in the big size and 5 in the small, so "abc" gives
// 18 and 15. A null text or null metrics measures 0.
TEST_F(text_test, widths_follow_the_big_or_the_small_font) {
    font_metrics* big = win_font_metrics(0, 16);
    font_metrics* small = win_font_metrics(1, 12);
    EXPECT_EQ(win_text_width("abc", big), 18);
    EXPECT_EQ(win_text_width("abc", small), 15);
    EXPECT_EQ(win_text_width("", big), 0);
    EXPECT_EQ(win_text_width(nullptr, big), 0);
    EXPECT_EQ(win_text_width("abc", nullptr), 0);
}

TEST_F(text_test, metric_slots_are_shared_and_measured_in_the_main_window_font) {
    font_metrics* a = win_font_metrics(0, 16);
    EXPECT_EQ(win_font_metrics(0, 16), a);
    // Both values make up the key, so another font choice with the same size takes another slot.
    // Its average width is still 7, because measuring uses the main window's font and not the
    // chosen one.
    font_metrics* b = win_font_metrics(1, 16);
    EXPECT_NE(b, a);
    EXPECT_EQ(a->avg_width, 7);  // the main window's font: 17 x 7 pixels wide, 16 high
    EXPECT_EQ(a->line_height, 16);
    EXPECT_EQ(b->avg_width, 7);
    win_font_metrics_reset();
    // A font_choice of -1 marks a slot as empty.
    for (const font_metrics& m : text_fonts.metrics) EXPECT_EQ(m.font_choice, -1);
}

TEST_F(text_test, a_full_metric_table_gives_the_box_and_reuses_slot_zero) {
    // Fills the table with font 0 and keys from 0 up, so the pair (1, 99) below matches no slot.
    for (int k = 0; k < font_metrics_count; ++k) win_font_metrics(0, k);
    backend().beeps.clear();
    font_metrics* extra = win_font_metrics(1, 99);
    // The slot is overwritten in place, so a pointer obtained earlier for slot zero now reads the
    // values of the new pair.
    EXPECT_EQ(extra, &text_fonts.metrics[0]);
    EXPECT_EQ(extra->font_choice, 1);
    EXPECT_EQ(extra->size_key, 99);
    ASSERT_EQ(message_boxes.shown.size(), 1u);
    EXPECT_EQ(message_boxes.shown[0].text, "MAX_WINDOWS is too small !");
    EXPECT_EQ(backend().beeps, (std::vector<beep_kind>{beep_kind::warning, beep_kind::information}));
}

TEST_F(text_test, alignment_places_the_text_in_its_box) {
    struct align_case {
        int alignment;
        int first_x;
    };
    // "abc" is 18 pixels wide in a box of 41 at x 5: left 5, right 5 + 41 - 18, centred 5 + (23 >> 1).
    const std::vector<align_case> cases = {{2, 5}, {3, 28}, {1, 16}, {0, 16}, {7, 16}};
    // Alignment 2 is left and 3 is right; the other values tried, 0 and 7 included, centre like 1.
    for (const align_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment);
        window_rec* w = open(60, 30);
        gfx_erase(0);
        gfx_set_colour(0xFF0000);
        gfx_move_to(5, 2);
        EXPECT_NE(win_draw_text("abc", win_font_metrics(0, 1), 41, 21, c.alignment, 0), 0);
        // Vertically 2 + (21 - 16) / 2 = 4; the bars fill rows 5 .. 18.
        EXPECT_EQ(lit_columns(w, 6, 0xFF0000), (std::vector<int>{c.first_x, c.first_x + 6, c.first_x + 12}));
        // The 16-high text takes rows 4 .. 19 and the bars leave out its first and last row, so
        // these four checks fix the vertical position exactly.
        EXPECT_TRUE(lit_columns(w, 4, 0xFF0000).empty());
        EXPECT_FALSE(lit_columns(w, 5, 0xFF0000).empty());
        EXPECT_FALSE(lit_columns(w, 18, 0xFF0000).empty());
        EXPECT_TRUE(lit_columns(w, 19, 0xFF0000).empty());
        win_destroy(w);
    }
}

TEST_F(text_test, a_text_too_wide_is_cut_to_its_longest_fitting_prefix) {
    window_rec* w = open(60, 20);
    gfx_erase(0);
    gfx_set_colour(0xFFFFFF);
    char text[] = "abcdef";
    font_metrics* fm = win_font_metrics(0, 1);
    gfx_move_to(0, 0);
    // Three characters take 18 of the 23 pixels and a fourth would need 24, so "abc" is drawn. The
    // cut must not write into the caller's buffer, which the string comparison below checks.
    win_draw_text(text, fm, 23, 16, 2, 0);
    EXPECT_EQ(lit_columns(w, 5, 0xFFFFFF), (std::vector<int>{0, 6, 12}));
    EXPECT_STREQ(text, "abcdef");
    gfx_erase(0);
    // Six characters need exactly 36 pixels, so a text as wide as its box is not cut. It starts at
    // column 0 again without a new move: the pen is still where it was before the first draw.
    win_draw_text(text, fm, 36, 16, 2, 0);
    EXPECT_EQ(lit_columns(w, 5, 0xFFFFFF), (std::vector<int>{0, 6, 12, 18, 24, 30}));
    // A cut to nothing centres an empty text and draws nothing.
    gfx_erase(0);
    win_draw_text(text, fm, 5, 16, 1, 0);
    EXPECT_TRUE(lit_columns(w, 5, 0xFFFFFF).empty());
}

TEST_F(text_test, fill_paints_the_box_in_the_background_colour_first) {
    window_rec* w = open(40, 24);
    gfx_erase(0);
    gfx_set_colour(0xFF0000);
    gfx_set_back_colour(0x00FF00);
    gfx_move_to(2, 3);
    // The box covers columns 2 .. 21 and rows 3 .. 16. The checks take its first and last pixels,
    // then the first ones beyond its right and bottom edges.
    win_draw_text("ab", win_font_metrics(1, 1), 20, 14, 2, 1);
    EXPECT_EQ(pixel(w, 2, 3), 0x00FF00u);
    EXPECT_EQ(pixel(w, 21, 16), 0x00FF00u);
    EXPECT_EQ(pixel(w, 22, 16), 0u);
    EXPECT_EQ(pixel(w, 2, 17), 0u);
    EXPECT_EQ(pixel(w, 2, 5), 0xFF0000u);  // small font, 12 high: y 3 + 1, bars from row 1
    // Filling uses the background colour without leaving it behind as the drawing colour.
    EXPECT_EQ(draw_port.fore_colour, 0xFF0000);
    // Width and height -1 take the text's own extent.
    gfx_erase(0);
    gfx_move_to(0, 0);
    // Two small characters measure 10 x 12, so the fill ends at pixel (9, 11).
    win_draw_text("ab", win_font_metrics(1, 1), -1, -1, 1, 1);
    EXPECT_EQ(pixel(w, 9, 11), 0x00FF00u);
    EXPECT_EQ(pixel(w, 10, 0), 0u);
    EXPECT_EQ(pixel(w, 0, 12), 0u);
    EXPECT_EQ(win_draw_text("ab", nullptr, 10, 10, 1, 1), 0);
}

TEST_F(text_test, the_first_start_makes_the_fonts_the_options_did_not_choose) {
    plat_stop();
    ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, screen_w, screen_h}));
    // The big font is set and fonts_set is 1 before win_init, which then keeps that face and makes
    // only the small font, 12 high and 5 wide.
    win_set_big_font("Some Face", 20, 9);
    fonts_set = 1;
    cursor_shown = 12;
    // Occupies a metric slot, so that the check for an emptied table after win_init has something
    // to detect.
    win_font_metrics(0, 1);
    EXPECT_EQ(win_init(), 1);
    EXPECT_STREQ(text_fonts.big.face, "Some Face");
    EXPECT_EQ(text_fonts.big.height, 20);
    EXPECT_EQ(text_fonts.small.height, 12);
    EXPECT_EQ(text_fonts.small.width, 5);
    EXPECT_EQ(draw_port.fore_colour, -1);
    EXPECT_EQ(draw_port.pen_mode, -1);
    EXPECT_EQ(text_fonts.metrics[0].font_choice, -1);
    EXPECT_EQ(cursor_shown, 0);
    // Later calls keep the fonts, empty the slots, and leave the busy cursor alone.
    win_set_big_font("Arial", 16, 6);
    win_font_metrics(0, 1);
    // With busy_cursor set, win_init leaves cursor_shown at 5; in the first call above it went
    // from 12 to 0.
    busy_cursor = 1;
    cursor_shown = 5;
    win_init();
    EXPECT_STREQ(text_fonts.big.face, "Arial");
    EXPECT_EQ(text_fonts.metrics[0].font_choice, -1);
    EXPECT_EQ(cursor_shown, 5);
}

TEST_F(text_test, face_names_are_kept_to_31_characters) {
    const std::string longname(80, 'x');
    win_set_small_font(longname.c_str(), 12, 5);
    // A length of 31 also shows that the shortened name is properly terminated.
    EXPECT_EQ(std::strlen(text_fonts.small.face), 31u);
}

// The system fonts: "Arial" is served by its metric twin, sized with the classic meaning of the numbers.
class system_text_test : public platform_test {
protected:
    void SetUp() override {
        // Goes past platform_test's own SetUp, because this class starts the platform itself with
        // the system fonts.
        quilvar_test::SetUp();
        ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::system, screen_w, screen_h}));
        win_init();
        // The tests below rely on this face's proportions, so they are skipped rather than failed
        // where the FreeType engine or the face is not available.
        if (font_engine_current() != font_engine_kind::freetype || std::strcmp(font_family(text_fonts.big.font), "Liberation Sans") != 0)
            GTEST_SKIP() << "no metric-compatible face for Arial (fonts-liberation2)";
    }
};

TEST_F(system_text_test, arial_resolves_as_fontconfig_resolves_it) {
    const std::string fc_match = find_program("fc-match");
    if (fc_match.empty()) GTEST_SKIP() << "fc-match is not installed";
    // Semibold (180 on fontconfig's scale) and normal (80).
    const tool_result bold = run_tool({fc_match, "-f", "%{file}", "Arial:weight=180:slant=0"});
    const tool_result normal = run_tool({fc_match, "-f", "%{file}", "Arial:weight=80:slant=0"});
    // The format prints the path alone, with no line end, so the output can be compared with
    // font_file directly.
    ASSERT_TRUE(bold.ran && normal.ran);
    EXPECT_EQ(bold.output, font_file(text_fonts.big.font));
    EXPECT_EQ(normal.output, font_file(text_fonts.small.font));
    // Different files show that the requested weight really took part in the choice.
    EXPECT_NE(bold.output, normal.output);
}

TEST_F(system_text_test, heights_and_average_widths_are_those_asked) {
    EXPECT_EQ(font_height(text_fonts.big.font), 16);
    EXPECT_EQ(font_height(text_fonts.small.font), 12);
    // The weighted average of the lower-case letters and the blank is the width asked, within rounding.
    static constexpr int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                        56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2, 166};
    for (auto [font, asked] : {std::pair{text_fonts.big.font, 6}, std::pair{text_fonts.small.font, 5}}) {
        double sum = 0;
        // Index 26 stands for the blank. The 27 weights add up to 1000, so dividing the sum by
        // 1000 gives the average in pixels.
        for (int k = 0; k < 27; ++k) sum += weights[k] * font_char_width(font, static_cast<unsigned char>(k < 26 ? 'a' + k : ' '));
        EXPECT_NEAR(sum / 1000.0, asked, 0.6);
    }
    font_metrics* fm = win_font_metrics(0, 16);
    // Equal widths here would mean a fixed-pitch face had been picked.
    EXPECT_EQ(win_text_width("iiii", fm) < win_text_width("WWWW", fm), true);
}

TEST_F(system_text_test, drawn_text_stays_near_its_extent) {
    window_rec* w = open(120, 40);
    gfx_erase(0);
    gfx_set_colour(0xFFFFFF);
    font_metrics* fm = win_font_metrics(0, 16);
    const int width = win_text_width("Render Hq", fm);
    gfx_move_to(10, 5);
    win_draw_text("Render Hq", fm, -1, -1, 2, 0);
    int lit = 0;
    const plat_surface s = native_client(w->hwnd);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.row(y)[x] != 0) {
                ++lit;
                // The text's box is columns 10 .. 9 + width and rows 5 .. 20. One column of slack
                // is allowed on each side for glyph edges, none above or below.
                EXPECT_TRUE(x >= 9 && x <= 10 + width && y >= 5 && y < 5 + 16) << x << "," << y;
            }
    // The bounds hold trivially for a blank window, so a minimum of lit pixels is required as
    // well.
    EXPECT_GT(lit, 50);
}
