// The software raster: pen modes, lines without their end pixel, frames touching each pixel once, fills
// and blits, and clipping that agrees pixel for pixel with drawing on a larger surface.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "ui/platform/raster.h"

namespace {

// Owns the pixels that s() hands out as a raw view with a row stride of w, so a surface must not
// outlive its canvas. lit() collects every pixel unlike the background into an ordered set, which
// lets a test compare shapes without regard to drawing order.
struct canvas {
    int w, h;
    std::vector<uint32_t> px;
    canvas(int w_, int h_, uint32_t fill = 0) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
    plat_surface s() { return {px.data(), w, h, w}; }
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    std::set<std::pair<int, int>> lit(uint32_t background = 0) const {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) != background) out.insert({x, y});
        return out;
    }
};

using draw_fn = std::function<void(const plat_surface&, int dx, int dy)>;

// Draws on a small surface and, shifted by a margin, on a large one: the small surface must equal the
// large one's window at the margin, and nothing may be written outside either.
void expect_clipped_like_unclipped(const draw_fn& draw, int w = 12, int h = 9) {
    constexpr int margin = 40;
    constexpr uint32_t background = 0x123456;
    // Both surfaces start in the same non-zero background, so a pixel wrongly written as 0 shows
    // up as a difference too. Pixel (0, 0) of the small one answers to (40, 40) of the big one.
    canvas small(w, h, background), big(w + 2 * margin, h + 2 * margin, background);
    draw(small.s(), 0, 0);
    draw(big.s(), margin, margin);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(small.at(x, y), big.at(x + margin, y + margin)) << "pixel " << x << "," << y;
}

// Gives neighbouring pixels different values, 0xFF010203, 0xFF020406 and so on, so a shifted row
// or column cannot pass unnoticed. The top byte is set so that a blit which kept it would fail the
// comparison.
std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | static_cast<uint32_t>(0x010203 * (i + 1));
    return p;
}

} // namespace

TEST(raster, operations_combine_low_24_bits) {
    // The pen's top byte is 0xFF and must not reach any result. For the first byte, F0 with 3C
    // gives 3C for copy, FC for merge (or), CC for xor, and C0 for mask_not, which is d & ~c.
    const uint32_t d = 0x00F0F00F, c = 0xFF3C3C3C;
    EXPECT_EQ(raster_apply(raster_op::copy, d, c), 0x3C3C3Cu);
    EXPECT_EQ(raster_apply(raster_op::merge, d, c), 0xFCFC3Fu);
    EXPECT_EQ(raster_apply(raster_op::xor_pen, d, c), 0xCCCC33u);
    EXPECT_EQ(raster_apply(raster_op::mask_not, d, c), 0xC0C003u);
}

TEST(raster, lines_leave_out_their_end_pixel) {
    struct line_case {
        int x0, y0, x1, y1;
        std::set<std::pair<int, int>> pixels;
    };
    // Leaving out the end makes direction matter: 1 to 5 lights columns 1 .. 4, while 5 to 1
    // lights 5 .. 2. Exact halves step away from the start: from (0, 0) to (4, 2), column 1 lies
    // at y 0.5 and lights row 1. A line of no length lights nothing.
    const std::vector<line_case> cases = {
        {1, 1, 5, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {5, 1, 1, 1, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}}},
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {2, 2, 2, 2, {}},
    };
    for (const line_case& c : cases) {
        canvas cv(8, 8);
        raster_line(cv.s(), c.x0, c.y0, c.x1, c.y1, 0xFFFFFF, raster_op::copy);
        EXPECT_EQ(cv.lit(), c.pixels) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

TEST(raster, frames_outline_exactly_and_touch_each_pixel_once) {
    struct frame_case {
        int w, h;
        size_t outline;
    };
    // From 2 x 2 upwards the outline is w * h - (w - 2) * (h - 2), so 6 x 5 gives 30 - 12 = 18. A
    // frame one pixel wide or high is all outline, and there opposite sides coincide, where double
    // drawing is most likely.
    for (const frame_case& c : std::vector<frame_case>{{1, 1, 1}, {3, 2, 6}, {3, 1, 3}, {1, 3, 3}, {4, 4, 12}, {6, 5, 18}}) {
        canvas cv(10, 10);
        raster_frame(cv.s(), 2, 3, c.w, c.h, 0xABCDEF, raster_op::xor_pen);
        // A pixel touched twice would have gone back to 0.
        EXPECT_EQ(cv.lit().size(), c.outline) << c.w << "x" << c.h;
        for (auto [x, y] : cv.lit()) {
            EXPECT_EQ(cv.at(x, y), 0xABCDEFu);
            EXPECT_TRUE(x == 2 || y == 3 || x == 2 + c.w - 1 || y == 3 + c.h - 1) << x << "," << y;
        }
    }
    canvas cv(6, 6);
    // A zero width or a negative height is an empty frame, not one mirrored to the other side of
    // its corner.
    raster_frame(cv.s(), 1, 1, 0, 3, 0xFFFFFF, raster_op::copy);
    raster_frame(cv.s(), 1, 1, 3, -2, 0xFFFFFF, raster_op::copy);
    EXPECT_TRUE(cv.lit().empty());
}

TEST(raster, xor_drawn_twice_leaves_the_surface_as_it_was) {
    canvas cv(16, 12);
    // Varied starting pixels make the test depend on the old value being combined rather than
    // replaced.
    for (size_t i = 0; i < cv.px.size(); ++i) cv.px[i] = static_cast<uint32_t>(i * 0x0F1E2D) & 0xFFFFFF;
    const std::vector<uint32_t> before = cv.px;
    // The shapes overlap and reach past the edges. Xor does not depend on order, so the second
    // pass restores everything only if clipping picks the same pixels both times.
    for (int pass = 0; pass < 2; ++pass) {
        raster_frame(cv.s(), -3, 2, 12, 20, 0xFFFFFF, raster_op::xor_pen);
        raster_line(cv.s(), -5, -5, 20, 9, 0x00FF00, raster_op::xor_pen);
        raster_line(cv.s(), 3, 11, 3, -4, 0x0000FF, raster_op::xor_pen);
    }
    EXPECT_EQ(cv.px, before);
}

TEST(raster, clipping_at_every_edge_matches_the_unclipped_drawing) {
    // Each crossing one edge (left, right, top, bottom) and one crossing all.
    const std::vector<std::pair<int, int>> offsets = {{-3, 2}, {9, 3}, {4, -2}, {2, 7}, {-5, -4}, {-40, -40}};
    for (auto [ox, oy] : offsets) {
        SCOPED_TRACE(testing::Message() << "at " << ox << "," << oy);
        expect_clipped_like_unclipped([=](const plat_surface& s, int dx, int dy) {
            // A clipped line must keep the stair steps of the whole line. At offset (-3, 2) it
            // enters at x = 0 with y = 2 + 3 * 6 / 17, row 3; stepping afresh from a rounded entry
            // point could shift later pixels.
            raster_line(s, ox + dx, oy + dy, ox + dx + 17, oy + dy + 6, 0xFF0000, raster_op::copy);
            raster_line(s, ox + dx + 10, oy + dy - 8, ox + dx - 4, oy + dy + 15, 0x00FF00, raster_op::xor_pen);
        });
        expect_clipped_like_unclipped([=](const plat_surface& s, int dx, int dy) {
            // The fill covers exactly the inside of the 7 x 6 frame. A side that falls outside
            // must vanish: redrawn along the surface's border, it would differ from the large
            // drawing.
            raster_frame(s, ox + dx, oy + dy, 7, 6, 0xFFFFFF, raster_op::xor_pen);
            raster_fill(s, ox + dx + 1, oy + dy + 1, 5, 4, 0x0000FF);
        });
        const std::vector<uint32_t> src = pattern(5, 4);
        expect_clipped_like_unclipped([&](const plat_surface& s, int dx, int dy) {
            // Clipping on the left or top must also skip source pixels: at x -3, column 0 of the
            // surface shows source column 3.
            raster_blit(s, ox + dx, oy + dy, 5, 4, src.data());
        });
        expect_clipped_like_unclipped([&](const plat_surface& s, int dx, int dy) {
            // At zoom 3 a clip can fall inside a repeated pixel. At x -5, column 0 shows source
            // column 5 / 3 = 1 in its last repeat, so the clip cannot be rounded to whole source
            // pixels.
            raster_blit_zoomed(s, ox + dx, oy + dy, 5, 4, src.data(), 3);
        });
    }
}

TEST(raster, far_coordinates_are_clipped_without_overflow) {
    canvas cv(8, 8);
    // The horizontal distance is 2^32 - 1, which does not fit in an int.
    raster_line(cv.s(), INT32_MIN, 4, INT32_MAX, 4, 0xFFFFFF, raster_op::copy);
    // On this diagonal x + y is always -1, so it never meets the surface and the white row stays
    // whole.
    raster_line(cv.s(), INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, 0x00FF00, raster_op::copy);
    // The box ends before INT32_MIN + INT32_MAX = -1, so it stops short of the surface; the frame
    // below starts beyond it, and its right edge does not fit in an int. Row 4 therefore keeps the
    // first line's colour.
    raster_fill(cv.s(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0x0000FF);
    raster_frame(cv.s(), INT32_MAX - 1, 0, INT32_MAX, 3, 0xFFFFFF, raster_op::copy);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(cv.at(x, 4), 0xFFFFFFu);
}

TEST(raster, spans_that_start_past_the_surface_touch_nothing_around_it) {
    // The surface is a window into a larger buffer, so that a write beside it shows even without a
    // sanitizer: every operation, starting right of, below, or far beyond the surface.
    constexpr int w = 10, h = 6, guard = 8;
    const std::vector<uint32_t> src = pattern(4, 3);
    const std::vector<std::pair<int, int>> starts = {{w, 0}, {w + 3, 2}, {0, h}, {w, h}, {INT32_MAX, 1},
                                                     {2, INT32_MAX}, {INT32_MAX - 2, INT32_MAX - 2}};
    for (auto [x, y] : starts) {
        SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
        canvas buffer(w + guard, h + guard, 0x123456);
        // The view is 10 pixels wide but its rows are 18 apart. A write at column 10 thus lands in
        // the guard columns of the same row, inside the allocation, where lit() finds it.
        const plat_surface s{buffer.px.data(), w, h, w + guard};
        raster_fill(s, x, y, 5, 4, 0xFF0000);
        // With these sizes x + width exceeds INT32_MAX for every start whose x is above 0, so the
        // end of a span cannot be computed in an int.
        raster_fill(s, x, y, INT32_MAX, INT32_MAX, 0xFF0000);
        raster_frame(s, x, y, 5, 4, 0x00FF00, raster_op::copy);
        raster_pixel(s, x, y, 0x00FF00, raster_op::copy);
        // Adds without overflow by testing against INT32_MAX - d first, and stays at INT32_MAX
        // when the sum would pass it.
        auto further = [](int v, int d) { return v > INT32_MAX - d ? INT32_MAX : v + d; };
        raster_line(s, x, y, further(x, 6), further(y, 3), 0x0000FF, raster_op::xor_pen);
        raster_blit(s, x, y, 4, 3, src.data());
        raster_blit_zoomed(s, x, y, 4, 3, src.data(), 2);
        EXPECT_TRUE(buffer.lit(0x123456).empty());
    }
}

TEST(raster, boxes_wholly_beside_the_surface_draw_nothing) {
    canvas cv(8, 6);
    // Starts at x 8 and y 6 are the first ones past the edges, while a 4-wide box at -9 ends at
    // -6. Clipping such a box leaves a negative or zero extent, which must count as empty.
    for (auto [x, y] : {std::pair{8, 1}, std::pair{30, 0}, std::pair{-9, 1}, std::pair{2, 6}, std::pair{2, -9}}) {
        raster_fill(cv.s(), x, y, 4, 4, 0x0000FF);
        raster_frame(cv.s(), x, y, 4, 4, 0x0000FF, raster_op::copy);
    }
    EXPECT_TRUE(cv.lit().empty());
}

TEST(raster, blits_copy_rows_and_drop_the_fourth_byte) {
    canvas cv(6, 4);
    const std::vector<uint32_t> src = pattern(3, 2);
    raster_blit(cv.s(), 1, 1, 3, 2, src.data());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(cv.at(1 + x, 1 + y), src[static_cast<size_t>(y) * 3 + x] & 0xFFFFFF);
    // Row 1 is the first row of the block, which covers columns 1 .. 3; these are its neighbours
    // on either side.
    EXPECT_EQ(cv.at(0, 1), 0u);
    EXPECT_EQ(cv.at(4, 1), 0u);
}

TEST(raster, zoomed_blits_repeat_each_pixel_without_averaging) {
    canvas cv(8, 6);
    const std::vector<uint32_t> src = {0x111111, 0x222222, 0x333333, 0x444444};
    raster_blit_zoomed(cv.s(), 1, 0, 2, 2, src.data(), 3);
    // Columns 1 .. 3 show source column 0 and 4 .. 6 show column 1; rows divide likewise. Pixel
    // (4, 3) is src[1 * 2 + 1], 0x444444.
    for (int y = 0; y < 6; ++y)
        for (int x = 1; x < 7; ++x) EXPECT_EQ(cv.at(x, y), src[static_cast<size_t>(y / 3) * 2 + (x - 1) / 3]);
    EXPECT_EQ(cv.at(0, 0), 0u);
    EXPECT_EQ(cv.at(7, 0), 0u);
    canvas untouched(4, 4);
    // A zoom of zero or less, or a negative width, draws nothing.
    raster_blit_zoomed(untouched.s(), 0, 0, 2, 2, src.data(), 0);
    raster_blit_zoomed(untouched.s(), 0, 0, 2, 2, src.data(), -2);
    raster_blit(untouched.s(), 0, 0, -2, 2, src.data());
    EXPECT_TRUE(untouched.lit().empty());
}
