// Which pixels the final renderer shades and what it makes of the others: the checkerboard of level 0 and
// its interpolation, the sizes and kernels of levels 1 to 3, the samples, refinement across edges and face
// boundaries, the filter, and stopping.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "final_fixture.h"

namespace {

// The three channels differ, so a swapped order cannot pass: the tests expect this colour back
// from the picture as {140, 130, 120, 0}.
constexpr rgb_triple grey{120, 130, 140};

// The derived tests read two results of one render: the picture that comes back, and the calls
// recorded in stand_in(), which tell an exactly shaded pixel from one that was filled in.
class final_sampling : public final_render_fixture {
protected:
    // A rectangle far larger than the view at depth 0.
    static void fill_view(int32_t m) { facing(m, -400, -400, 400, 400, 0); }

    // The set folds repeated calls for one pixel into one entry. A test that must notice a pixel
    // shaded twice has to compare with calls.size() or use a multiset.
    static std::set<std::pair<int, int>> shaded_pixels() {
        std::set<std::pair<int, int>> s;
        for (const shade_call& c : stand_in().calls) s.insert({c.px, c.py});
        return s;
    }
};

// ---- level 0

struct plain_size {
    int w, h;
};

class final_plain_rule : public final_sampling, public ::testing::WithParamInterface<plain_size> {};

// Needs both checks: the recorded calls prove which pixels were shaded, and the uniform picture
// proves that the skipped ones were filled in with the same colour.
TEST_P(final_plain_rule, a_uniform_plane_shades_exactly_the_checkerboard_the_top_row_and_the_side_columns) {
    const auto [w, h] = GetParam();
    fill_view(flat(grey));
    build_finish();
    const final_picture pic = final_picture_render(w, h, 0);
    ASSERT_EQ(pic.result, 1);
    // Multisets keep repeats, so a pixel shaded twice fails just as a missing one does.
    std::multiset<std::pair<int, int>> want, got;
    // Grid rows count from the bottom, so r == h - 1 is the top row. For 7 x 2 this wants all 7
    // pixels of row 1 and columns 0, 2, 4 and 6 of row 0, 11 in all.
    for (int r = 0; r < h; ++r)
        for (int i = 0; i < w; ++i)
            if ((i + r) % 2 == 0 || r == h - 1 || i == 0 || i == w - 1) want.insert({i, r});
    for (const shade_call& c : stand_in().calls) got.insert({c.px, c.py});
    EXPECT_EQ(got, want);
    // Alpha is 0 where a surface covers the pixel; the background has 255.
    for (const pixel32& p : pic.pixels) ASSERT_EQ(p, (pixel32{140, 130, 120, 0}));
}

// An even and an odd grid, then two extremes: in 2 x 5 each pixel lies in a side column, so all 10
// are shaded, and 7 x 2 has a single row below the top one.
INSTANTIATE_TEST_SUITE_P(sizes, final_plain_rule,
                         ::testing::Values(plain_size{40, 30}, plain_size{41, 31}, plain_size{2, 5}, plain_size{7, 2}));

// In a grid one pixel wide every position lies between -0.5 and 0.5, whose integer parts are all 0: no
// facet is filed and only the background shows, at every level. The rule that files nothing with equal
// integer parts has it so.
TEST_F(final_sampling, a_grid_one_pixel_wide_or_high_shows_only_the_background) {
    fill_view(flat(grey));
    build_finish();
    // The last case is one pixel wide at level 3 as well: its grid measures 4 * 1 - 3 = 1 each
    // way.
    for (const auto& [w, h, level] : {std::tuple{1, 5, 0}, std::tuple{7, 1, 0}, std::tuple{1, 1, 3}}) {
        const final_picture pic = final_picture_render(w, h, level);
        ASSERT_EQ(pic.result, 1);
        ASSERT_EQ(pic.rows(), h);
        for (const pixel32& p : pic.pixels) ASSERT_EQ(p, (pixel32{30, 20, 10, 255}));
    }
    // The plane would fill the view, so an empty call list shows that the background came from the
    // lack of facets and not from shading.
    EXPECT_TRUE(stand_in().calls.empty());
}

TEST_F(final_sampling, on_a_checker_plane_only_agreeing_neighbours_are_averaged) {
    constexpr int w = 60, h = 40;
    fill_view(flat(grey));
    stand_in().checker_cell = 20;
    build_finish();
    const final_picture pic = final_picture_render(w, h, 0);
    ASSERT_EQ(pic.result, 1);
    // Keyed by grid pixel; should a pixel be shaded twice, the later colour is the one kept.
    std::map<std::pair<int, int>, rgb_triple> exact;
    int revisited = 0;
    const auto& calls = stand_in().calls;
    for (size_t k = 0; k < calls.size(); ++k) {
        exact[{calls[k].px, calls[k].py}] = calls[k].colour;
        // The checkerboard pass moves right along a row, so a call one pixel to the left of the
        // call before it is a skipped pixel taken up again once its right neighbour was known.
        revisited += k > 0 && calls[k].py == calls[k - 1].py && calls[k].px == calls[k - 1].px - 1;
    }
    // Takes grid coordinates, whose row 0 is at the bottom, and turns them into picture rows,
    // whose row 0 is at the top: with h = 40, grid row 39 is picture row 0.
    auto at = [&](int i, int r) { return pic.at(i, h - 1 - r); };
    auto near = [](const pixel32& a, const pixel32& b) {
        return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
    };
    int averaged = 0;
    for (int r = 0; r < h; ++r) {
        for (int i = 0; i < w; ++i) {
            const pixel32 p = at(i, r);
            if (auto e = exact.find({i, r}); e != exact.end()) {
                ASSERT_TRUE(same_colour(p, e->second)) << "shaded exactly, never replaced: " << i << ", " << r;
                continue;
            }
            ++averaged;
            // The neighbours exist because the side columns and the top row are shaded exactly, so
            // an averaged pixel has a column on both sides and a row above it.
            const pixel32 left = at(i - 1, r), right = at(i + 1, r);
            // The right neighbour is the reference: left, above and above right must each lie
            // within 4 of it in all three channels, or the pixel had to be shaded.
            ASSERT_TRUE(near(right, left) && near(right, at(i, r + 1)) && near(right, at(i + 1, r + 1))) << i << ", " << r;
            // The value comes from the two horizontal neighbours alone, halved downwards: 10 and
            // 13 give 11. The row above decides whether to average but adds nothing to the result.
            EXPECT_EQ(p.r, (left.r + right.r) >> 1);
        }
    }
    // Guards the loop above against passing with nothing averaged: more than 600 of the 2400
    // pixels must have been filled in.
    EXPECT_GT(averaged, w * h / 4);
    EXPECT_GT(revisited, w / 2) << "skipped pixels at cell borders are shaded after all";
}

// ---- levels 1 to 3

struct size_case {
    // The level sets the step s = level + 1, from which the expected sizes and offsets follow;
    // kernel_sum is the total of all weights, 0 at level 0, which has no kernel.
    int level;
    int grid_w, grid_h, full_w, full_h, x, y;
    int kernel_sum;
};

class final_sizes : public final_sampling, public ::testing::WithParamInterface<size_case> {};

// A 500 x 400 output with a sub-window of 480 x 390 at (3, 5).
TEST_P(final_sizes, grid_full_picture_sub_window_and_kernel_follow_the_level) {
    const size_case& c = GetParam();
    cur_render_settings.width = 500;
    cur_render_settings.height = 400;
    cur_render_settings.antialias = c.level;
    // The height comes before the width here, then x and y; the check on view_subwindow.width
    // below relies on that order.
    view_subwindow = {390, 480, 3, 5};
    final_setup_antialias();
    EXPECT_EQ(final_sample_step, c.level + 1);
    // A length n becomes s * n - level grid pixels, since no extra pixels follow the last sample:
    // at level 2, 480 gives 3 * 480 - 2 = 1438.
    EXPECT_EQ(final_grid_width, c.grid_w);
    EXPECT_EQ(final_grid_height, c.grid_h);
    EXPECT_EQ(final_full_width, c.full_w);
    EXPECT_EQ(final_full_height, c.full_h);
    // Offsets scale by the plain step, without the subtraction that lengths get: at level 2, x = 3
    // becomes 9.
    EXPECT_EQ(view_subwindow.x, c.x);
    EXPECT_EQ(view_subwindow.y, c.y);
    EXPECT_EQ(view_subwindow.width, 480) << "only x and y scale";
    int sum = 0;
    for (const auto& row : aa_kernel)
        for (int32_t k : row) sum += k;
    EXPECT_EQ(sum, c.kernel_sum);
}

INSTANTIATE_TEST_SUITE_P(levels, final_sizes,
                         ::testing::Values(size_case{0, 480, 390, 500, 400, 3, 5, 0},
                                           size_case{1, 959, 779, 999, 799, 6, 10, 16},
                                           size_case{2, 1438, 1168, 1498, 1198, 9, 15, 84},
                                           size_case{3, 1917, 1557, 1997, 1597, 12, 20, 104}));

TEST_F(final_sampling, the_level_3_table_is_kept_with_its_peak_row_above_the_centre) {
    cur_render_settings.antialias = 3;
    view_subwindow = {10, 10, 0, 0};
    final_setup_antialias();
    // The rows add up to 10, 22, 40, 22, 10, 0 and 0, 104 in all. Index 3 is the centre of seven,
    // so the peak row at index 2 falls on the grid row just above the sample.
    const std::array<std::array<int32_t, 7>, 7> kept{{{0, 1, 2, 4, 2, 1, 0},
                                                      {1, 2, 4, 8, 4, 2, 1},
                                                      {2, 4, 8, 12, 8, 4, 2},
                                                      {1, 2, 4, 8, 4, 2, 1},
                                                      {0, 1, 2, 4, 2, 1, 0},
                                                      {0, 0, 0, 0, 0, 0, 0},
                                                      {0, 0, 0, 0, 0, 0, 0}}};
    EXPECT_EQ(aa_kernel, kept);
    EXPECT_EQ(aa_kernel[3][3], 8) << "the sample's own weight";
}

struct sample_case {
    int level, w, h;
};

class final_samples : public final_sampling, public ::testing::WithParamInterface<sample_case> {};

// Equal neighbouring samples call for no refinement, so the number of shadings must equal the
// number of output pixels, whatever the level.
TEST_P(final_samples, a_uniform_plane_shades_only_the_samples_and_comes_out_uniform) {
    const sample_case& c = GetParam();
    fill_view(flat(grey));
    build_finish();
    const final_picture pic = final_picture_render(c.w, c.h, c.level);
    ASSERT_EQ(pic.result, 1);
    ASSERT_EQ(pic.rows(), c.h);
    // The last sample lies on the last grid row: (h - 1) * s + 1 equals s * h - level. For h = 20
    // at level 2 that is 58.
    const int s = c.level + 1, gh = s * c.h - c.level;
    EXPECT_EQ(final_grid_width, s * c.w - c.level);
    EXPECT_EQ(final_grid_height, gh);
    EXPECT_EQ(stand_in().calls.size(), size_t(c.w) * size_t(c.h));
    for (const shade_call& k : stand_in().calls) {
        ASSERT_EQ(k.px % s, 0) << k.px;
        // Rows are measured from the top because the first sample row is gh - 1; counted from the
        // bottom the remainder holds too, as gh - 1 is a multiple of s.
        ASSERT_EQ((gh - 1 - k.py) % s, 0) << "sample rows every " << s << "th grid row from the top: " << k.py;
    }
    // Together with the call count above, as many distinct pixels as calls rules out a repeated
    // sample hiding a missed one.
    EXPECT_EQ(shaded_pixels().size(), size_t(c.w) * size_t(c.h)) << "each sample once";
    for (const pixel32& p : pic.pixels) ASSERT_EQ(p, (pixel32{140, 130, 120, 0}));
}

// The 2 x 2 case at level 3 has a 5 x 5 grid whose four samples are its corners.
INSTANTIATE_TEST_SUITE_P(levels, final_samples,
                         ::testing::Values(sample_case{1, 500, 400}, sample_case{1, 31, 20}, sample_case{2, 31, 20},
                                           sample_case{3, 31, 20}, sample_case{3, 2, 2}));

// A white rectangle on black whose edges run just inside the picture's borders, between grid pixel
// centres: every grid pixel near an edge is shaded exactly, and each output pixel is the kernel's integer
// mean over the grid around its sample, the window cut at the borders; alpha (0 on the rectangle, 255 on
// the background) the same way.
class final_filter : public final_sampling, public ::testing::WithParamInterface<int> {
protected:
    static constexpr int w = 12, h = 9;
    // The test's own copy of the weights, so that the prediction does not read aa_kernel. Smaller
    // kernels fill the upper left corner of the 7 x 7 array, the rest being 0, and are indexed by
    // dy + n and dx + n.
    static constexpr std::array<std::array<std::array<int, 7>, 7>, 3> kernels{{
        {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}},
        {{{1, 2, 4, 2, 1}, {2, 4, 6, 4, 2}, {4, 6, 8, 6, 4}, {2, 4, 6, 4, 2}, {1, 2, 4, 2, 1}}},
        {{{0, 1, 2, 4, 2, 1, 0}, {1, 2, 4, 8, 4, 2, 1}, {2, 4, 8, 12, 8, 4, 2}, {1, 2, 4, 8, 4, 2, 1},
          {0, 1, 2, 4, 2, 1, 0}}},
    }};

    final_picture render_rectangle(int level) {
        bg_top = bg_bottom = {0, 0, 0};
        const int s = level + 1, gw = s * w - level, gh = s * h - level;
        const double asp = double(w) / h;
        // Bounds are in grid pixels: columns from 1.3 to gw - 2.6 cover centres 2 to gw - 3, and
        // rows from 0.6 to gh - 1.7 cover 1 to gh - 2. The fractions keep each edge off a pixel
        // centre; moving one means changing white() too.
        facing_grid(flat({255, 255, 255}), 1.3, 0.6, gw - 2.6, gh - 1.7, 0, gw, gh, asp);
        build_finish();
        return final_picture_render(w, h, level);
    }
    // White grid pixels: columns 2 to gw - 3, rows 1 to gh - 2.
    static bool white(int c, int r, int gw, int gh) { return c >= 2 && c <= gw - 3 && r >= 1 && r <= gh - 2; }
};

TEST_P(final_filter, a_black_and_white_edge_gives_the_values_the_kernel_predicts) {
    const int level = GetParam(), s = level + 1, n = level;
    const int gw = s * w - n, gh = s * h - n;
    const final_picture pic = render_rectangle(level);
    ASSERT_EQ(pic.result, 1);
    ASSERT_EQ(pic.rows(), h);
    const auto& k = kernels[size_t(level - 1)];
    for (int y = 0; y < h; ++y) {
        const int row = gh - 1 - y * s; // the sample's grid row
        for (int x = 0; x < w; ++x) {
            const int g = x * s;
            int sum = 0, weights = 0;
            for (int dy = -n; dy <= n; ++dy) {
                for (int dx = -n; dx <= n; ++dx) {
                    // Kernel rows run downwards while grid rows count upwards, hence the minus: dy
                    // = -1 is the row above the sample. The sign matters at level 3, whose table
                    // is not symmetric from top to bottom.
                    const int r = row - dy, c = g + dx;
                    // A position outside the grid leaves both sums, so the divisor shrinks with
                    // the window: a corner sample at level 1 divides by 4 + 2 + 2 + 1 = 9 instead
                    // of 16.
                    if (r < 0 || r >= gh || c < 0 || c >= gw) continue;
                    weights += k[size_t(dy + n)][size_t(dx + n)];
                    sum += white(c, r, gw, gh) ? k[size_t(dy + n)][size_t(dx + n)] : 0;
                }
            }
            // Colour and alpha are each cut to an integer on their own and need not add up to 255.
            // At level 1, pixel (1, 0) has weights 12 and sum 3: v = 765 / 12 = 63 and a = 2295 /
            // 12 = 191.
            const int v = sum * 255 / weights, a = (weights - sum) * 255 / weights;
            ASSERT_EQ(pic.at(x, y), (pixel32{uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(a)})) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(levels, final_filter, ::testing::Values(1, 2, 3));

// Level 3 weighs the rows above a sample more than those below it (10 + 22 + 40 against 22 + 10 + 0 + 0):
// the bottom row, white above its black sample row, and the top row, white below its black sample row.
TEST_F(final_filter, at_level_3_the_kept_table_weighs_the_rows_above_more) {
    const final_picture pic = render_rectangle(3);
    ASSERT_EQ(pic.result, 1);
    // The sample is on grid row 0, so the window keeps kernel rows 0 to 3, 94 in weight, of which
    // the 72 above the sample are white: 195.
    EXPECT_EQ(pic.at(w / 2, h - 1).r, 255 * 72 / 94);
    // Here the sample is on the top grid row and kernel rows 3 to 6 remain, 32 in weight, with 10
    // of it white: 79.
    EXPECT_EQ(pic.at(w / 2, 0).r, 255 * 10 / 32);
}

// A face boundary between two samples of similar colour: a strip one grid column wide between two sample
// columns, 3 levels off the colour around it.
struct boundary_case {
    const char* name;
    bool behind; // a face behind the strip, else the background
    bool same_material;
    // Whether the strip's pixels must be shaded exactly instead of being filled in from the
    // samples.
    bool forced;
};

class final_boundary : public final_sampling, public ::testing::WithParamInterface<boundary_case> {};

TEST_P(final_boundary, forces_exact_shading_when_the_materials_differ_or_one_side_is_background) {
    const boundary_case& c = GetParam();
    // The grid is that of level 1: 2 * 20 - 1 by 2 * 15 - 1. Samples lie on even columns, so
    // column 19 falls between samples 18 and 20.
    constexpr int w = 20, h = 15, gw = 39, gh = 29;
    // The background has the same colour as the face behind the strip, so colour differences are
    // equally small in all cases and what decides is the boundary itself.
    bg_top = bg_bottom = {100, 100, 100};
    const int32_t around = flat({100, 100, 100});
    if (c.behind) {
        build_triangle(around, build_vertex({-3000, -1000, 100}), build_vertex({3000, -1000, 100}),
                       build_vertex({0, 3000, 100}));
    }
    const int32_t strip = c.same_material ? around : flat({103, 103, 103});
    // Columns 18.6 to 19.4 hold just the centre of column 19, and rows 5.3 to 20.6 hold those of 6
    // to 20, the 15 pixels counted below. No sample hits the strip.
    facing_grid(strip, 18.6, 5.3, 19.4, 20.6, 0, gw, gh, double(w) / h);
    build_finish();
    const final_picture pic = final_picture_render(w, h, 1);
    ASSERT_EQ(pic.result, 1);
    const auto shaded = shaded_pixels();
    int strip_shaded = 0;
    for (int r = 6; r <= 20; ++r) strip_shaded += shaded.count({19, r}) > 0;
    EXPECT_EQ(strip_shaded, c.forced ? 15 : 0);
}

INSTANTIATE_TEST_SUITE_P(cases, final_boundary,
                         ::testing::Values(boundary_case{"over_the_background", false, false, true},
                                           boundary_case{"other_material", true, false, true},
                                           boundary_case{"same_material", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- stopping

enum class stop { writer_fails, abort_in_writer, abort_while_shading };

class final_stop : public final_sampling, public ::testing::WithParamInterface<std::tuple<int, stop>> {};

TEST_P(final_stop, ends_after_the_current_row_with_nothing_more_written) {
    const auto [level, how] = GetParam();
    constexpr int w = 20, h = 15;
    fill_view(flat(grey));
    build_finish();
    const int s = level + 1, gh = s * h - level;
    // One row below the sample row of the sixth output row. At level 1, gh is 29 and this is 28 -
    // 10 - 1 = 17.
    const int stop_row = gh - 1 - 5 * s - 1; // a grid row that is no sample row at levels 1 to 3
    int rows = 0;
    size_t calls_at_stop = 0;
    // -1 means that the abort has not been raised yet.
    int rows_at_stop = -1;
    render_row_observer = [&](const pixel32*, int count) {
        EXPECT_EQ(count, w);
        ++rows;
        // Returning 1 lets the render go on and 0 reports a failed write. The writer cases act on
        // the third row; the shading case accepts all rows here and stops from the hook below.
        if (rows < 3 || how == stop::abort_while_shading) return 1;
        calls_at_stop = stand_in().calls.size();
        if (how == stop::writer_fails) return 0;
        render_abort = 1;
        return 1;
    };
    if (how == stop::abort_while_shading) {
        stand_in().after = [&](const ray& r) {
            // Rows are shaded from the top down, so this fires at the first shading on or below
            // stop_row; the test on rows_at_stop keeps the first row count from being overwritten
            // by later calls.
            if (r.py <= stop_row && rows_at_stop < 0) {
                render_abort = 1;
                rows_at_stop = rows;
            }
        };
    }
    const final_picture pic = final_picture_render(w, h, level);
    EXPECT_EQ(pic.result, 0);
    if (how == stop::abort_while_shading) {
        ASSERT_GE(rows_at_stop, 0);
        // The row in progress may still be written, but none after it.
        EXPECT_LE(rows, rows_at_stop + 1);
        // At levels 1 to 3 the abort comes on the next sample row, s - 1 below stop_row; the one
        // after that would break the bound. At level 3 that is row 32 with stop_row 35: 31 is the
        // limit and 28 would fail.
        for (const shade_call& c : stand_in().calls) ASSERT_GE(c.py, stop_row - s) << "no row after the one stopped in";
    } else {
        EXPECT_EQ(rows, 3);
        EXPECT_EQ(stand_in().calls.size(), calls_at_stop) << "nothing shaded after the stop";
    }
    // An early end must give the edges and transparency records back to their pools just as a full
    // render does.
    EXPECT_TRUE(all_returned(final_edge_pool));
    EXPECT_TRUE(all_returned(final_trans_pool));
}

// Four levels times three ways to stop: 12 cases.
INSTANTIATE_TEST_SUITE_P(levels, final_stop,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3),
                                            ::testing::Values(stop::writer_fails, stop::abort_in_writer,
                                                              stop::abort_while_shading)));

} // namespace
