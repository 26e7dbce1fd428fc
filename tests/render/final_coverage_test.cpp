// What the final renderer's scan conversion covers: facets against their analytic projections, facets that
// cover no pixel centre, facets behind and around the eye, equal depths, many facets in one row, the edges'
// steps down the rows, and the transparent lists.
#include <algorithm>
#include <cmath>
#include <set>

#include "final_fixture.h"

namespace {

constexpr int W = 40, H = 30;
constexpr double aspect = double(W) / H;
constexpr rgb_triple white{240, 240, 240};

class final_coverage : public final_render_fixture {};

// The edges project to columns 13.07 and 24.86 and to rows 10.21 and 17.72, so 11 columns and 7
// rows of centres lie inside. No edge falls exactly on a centre, so the test does not depend on
// which side owns a boundary.
TEST_F(final_coverage, a_square_covers_the_pixels_whose_centres_lie_inside_its_projection) {
    const int32_t m = flat(white);
    facing(m, -30, -20, 25, 15, 0);
    build_finish();
    const double left = column_at(-30, 0, W), right = column_at(25, 0, W);
    const double bottom = row_at(-20, 0, H, aspect), top = row_at(15, 0, H, aspect);
    const final_picture pic = final_picture_render(W, H, 0);
    ASSERT_EQ(pic.result, 1);
    ASSERT_EQ(pic.rows(), H);
    int covered = 0;
    for (int r = 0; r < H; ++r) {
        for (int i = 0; i < W; ++i) {
            const bool inside = i >= left && i < right && r >= bottom && r <= top;
            const pixel32& p = pic.at(i, H - 1 - r);
            ASSERT_EQ(!is_background(p), inside) << i << ", " << r;
            ASSERT_TRUE(inside ? same_colour(p, white) : same_colour(p, background)) << i << ", " << r;
            covered += inside;
        }
    }
    EXPECT_EQ(covered, 11 * 7) << "columns 14 to 24, rows 11 to 17";
}

TEST_F(final_coverage, faces_wholly_inside_skip_the_clipping_and_the_others_do_not) {
    const int32_t m = flat(white);
    facing(m, -30, -20, 25, 15, 0);   // inside
    facing(m, -300, -20, 25, 15, 0);  // across the left side
    build_finish();
    // Face 2 crosses the left side but carries the flag already, so setup has to clear the flag as
    // well as set it.
    vm_elem<scene_face>(scene_face_array, 2)->flags |= FACE_NO_CLIP; // left from an earlier view
    ASSERT_TRUE(final_picture_setup(W, H, 0));
    for (int32_t f = 0; f < 4; ++f)
        EXPECT_EQ((vm_elem<scene_face>(scene_face_array, f)->flags & FACE_NO_CLIP) != 0, f < 2) << f;
    final_picture_finish();
}

// A facet partly behind the eye: a floor below the camera reaching far behind it, seen only in front.
TEST_F(final_coverage, a_facet_partly_behind_the_eye_shows_only_where_it_lies_in_front) {
    const int32_t m = flat(white);
    // Corners a and b lie 400 behind the eye at z = -200 and cannot be projected directly; only c,
    // 600 ahead, is in front.
    const vec3 a{-400, -50, -600}, b{400, -50, -600}, c{0, -50, 400};
    build_triangle(m, build_vertex(a), build_vertex(b), build_vertex(c));
    build_finish();
    const final_picture pic = final_picture_render(W, H, 0);
    ASSERT_EQ(pic.result, 1);
    const double t = half_tangent();
    // Whether the ray through grid position (u, v) meets the floor inside the triangle.
    auto hits = [&](double col, double row) {
        const double u = (col + 0.5) * 2 / W - 1, v = (row + 0.5) * 2 / H - 1;
        // The direction has z = 1, so s below is also the distance travelled along z from the eye.
        const vec3 d{u * t, v * t / aspect, 1};
        // A level or rising ray never reaches the floor at y = -50; this also keeps the division
        // below from meeting zero.
        if (d.y >= 0) return false;
        // For the bottom row, v = -0.967 gives d.y = -0.338, so s is about 148 and the floor is
        // met at z = -52.
        const double s = -50 / d.y;
        const double x = s * d.x, z = -200 + s * d.z;
        // The sign tells on which side of the line p to q the floor point lies; a point inside has
        // one sign for all three edges, whichever way the triangle winds.
        auto side = [&](const vec3& p, const vec3& q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
        const double e0 = side(a, b), e1 = side(b, c), e2 = side(c, a);
        return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
    };
    int compared = 0, shown = 0;
    for (int r = 0; r < H; ++r) {
        for (int i = 0; i < W; ++i) {
            const bool in = hits(i, r);
            // Pixels whose centre lies near an edge are left out.
            bool clear = true;
            // The answer must be the same at four points 0.05 of a pixel around the centre, so
            // rounding at an edge cannot fail the test.
            for (double du : {-0.05, 0.05})
                for (double dv : {-0.05, 0.05}) clear &= hits(i + du, r + dv) == in;
            if (!clear) continue;
            ++compared;
            shown += in;
            EXPECT_EQ(!is_background(pic.at(i, H - 1 - r)), in) << i << ", " << r;
        }
    }
    // Guards against a test that passes by leaving out too much: over 1080 of the 1200 pixels must
    // be compared, and over 200 must show the floor.
    EXPECT_GT(compared, W * H * 9 / 10);
    EXPECT_GT(shown, W * 5);
}

// Corners in world coordinates of a triangle whose plane passes through the eye, so that it
// projects to a line with no area. The name becomes part of the test's name and may hold only
// letters, digits and underscores.
struct eye_plane_case {
    const char* name;
    vec3 a, b, c;
};

class final_eye_plane : public final_coverage, public ::testing::WithParamInterface<eye_plane_case> {};

// The eye at z = -200 lies in the plane of these faces, inside them.
TEST_P(final_eye_plane, a_camera_standing_in_a_face_plane_renders_the_rest) {
    const eye_plane_case& e = GetParam();
    const int32_t plane = flat(white);
    // Built first, so the plane is face 0 and the box behind it gets faces 1 and 2; the check on
    // the shading calls relies on this order.
    build_triangle(plane, build_vertex(e.a), build_vertex(e.b), build_vertex(e.c));
    const int32_t box = flat({200, 50, 50});
    facing(box, -60, -40, 60, 30, 100);
    build_finish();
    for (int level : {0, 2}) {
        // The log is shared by all renders of a test, so it is emptied to judge each level by its
        // own calls.
        stand_in().calls.clear();
        const final_picture pic = final_picture_render(W, H, level);
        ASSERT_EQ(pic.result, 1) << level;
        ASSERT_EQ(pic.rows(), H) << level;
        for (const shade_call& c : stand_in().calls) ASSERT_GE(c.face, 1) << "the plane's face shows nothing";
        int box_pixels = 0;
        for (const pixel32& p : pic.pixels) {
            ASSERT_FALSE(same_colour(p, white)) << level;
            box_pixels += same_colour(p, {200, 50, 50});
        }
        // The box spans about 18 columns by 10 rows, some 180 pixels; the lower bound leaves room
        // for blended borders when antialiasing.
        EXPECT_GT(box_pixels, 100) << level;
    }
}

INSTANTIATE_TEST_SUITE_P(planes, final_eye_plane,
                         ::testing::Values(eye_plane_case{"floor", {-500, 0, -500}, {500, 0, -500}, {0, 0, 800}},
                                           eye_plane_case{"wall", {0, -500, -500}, {0, 500, -500}, {0, 0, 800}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rectangles over grid positions that cover no pixel centre, or whose rows or columns keep one integer
// part (the slivers on the bottom row and the left column are lost, as the bucketing has it).
struct unfiled_case {
    // A rectangle in grid positions, with the number of pixels it is expected to cover. Zero also
    // means that no bucket may hold it after setup.
    const char* name;
    double col0, row0, col1, row1;
    int pixels;
};

class final_unfiled : public final_coverage, public ::testing::WithParamInterface<unfiled_case> {};

TEST_P(final_unfiled, a_facet_that_covers_no_pixel_centre_is_not_filed) {
    const unfiled_case& c = GetParam();
    facing_grid(flat(white), c.col0, c.row0, c.col1, c.row1, 0, W, H, aspect);
    build_finish();
    ASSERT_TRUE(final_picture_setup(W, H, 0));
    // A chain head is negative while its row has no bucket, so one head of 0 or more means that
    // something was filed.
    const bool filed = std::any_of(final_bucket_chain.begin(), final_bucket_chain.end(), [](int32_t b) { return b >= 0; });
    final_picture_finish();
    EXPECT_EQ(filed, c.pixels > 0);
    const final_picture pic = final_picture_render(W, H, 0);
    // Alpha is 0 on objects and 255 on the background, so this counts the covered pixels whatever
    // their colour.
    EXPECT_EQ(std::count_if(pic.pixels.begin(), pic.pixels.end(), [](const pixel32& p) { return p.a == 0; }),
              c.pixels);
}

// The slivers run from -0.3 to 0.4: both ends truncate to 0, so nothing is filed although centre 0
// lies between them. In one_centre, columns 3.3 to 4.6 and rows 7.1 to 8.2 hold just the centre
// (4, 8).
INSTANTIATE_TEST_SUITE_P(facets, final_unfiled,
                         ::testing::Values(unfiled_case{"between_centres", 10.2, 5.2, 10.8, 5.8, 0},
                                           unfiled_case{"between_two_rows", 3.5, 7.1, 30.5, 7.9, 0},
                                           unfiled_case{"between_two_columns", 7.1, 3.5, 7.9, 20.5, 0},
                                           unfiled_case{"bottom_row_sliver", 5.5, -0.3, 30.5, 0.4, 0},
                                           unfiled_case{"left_column_sliver", -0.3, 5.5, 0.4, 20.5, 0},
                                           unfiled_case{"above_the_view", 5.5, 31.2, 30.5, 35.5, 0},
                                           unfiled_case{"right_of_the_view", 40.2, 5.5, 45.5, 20.5, 0},
                                           unfiled_case{"one_centre", 3.3, 7.1, 4.6, 8.2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each square spans rows 10.3 to 12.6 and both its triangles reach the top, so all 36 facets are
// filed under row 12, where they first appear going down. Square k covers only column 2 + 2k,
// which leaves a background column between neighbours.
TEST_F(final_coverage, many_facets_of_one_row_chain_their_buckets) {
    constexpr int squares = 18;
    for (int k = 0; k < squares; ++k) {
        const int32_t m = flat({40 + 10 * k, 100, 100});
        facing_grid(m, 1.3 + 2 * k, 10.3, 2.6 + 2 * k, 12.6, 0, W, H, aspect);
    }
    build_finish();
    ASSERT_TRUE(final_picture_setup(W, H, 0));
    int blocks = 0, facets = 0;
    for (int32_t b = final_bucket_chain[12]; b >= 0; b = vm_elem<final_bucket>(final_bucket_blocks, b)->link) {
        ++blocks;
        // Unused slots of a block are negative and are not counted.
        for (int32_t f : vm_elem<final_bucket>(final_bucket_blocks, b)->facets) facets += f >= 0;
    }
    final_picture_finish();
    // Five blocks for 36 facets fit eight slots to a block: four full ones and a last one with
    // four.
    EXPECT_EQ(blocks, 5);
    EXPECT_EQ(facets, 2 * squares);
    const final_picture pic = final_picture_render(W, H, 0);
    for (int k = 0; k < squares; ++k) {
        for (int r : {11, 12}) EXPECT_TRUE(same_colour(pic.at(2 + 2 * k, H - 1 - r), {40 + 10 * k, 100, 100})) << k;
        EXPECT_TRUE(same_colour(pic.at(3 + 2 * k, H - 1 - 11), background)) << k;
    }
    EXPECT_TRUE(all_returned(final_edge_pool));
}

// Converts spans straight into row slot 0 of an empty scene, where -1 marks an uncovered column. A
// later span takes a pixel only when its depth value is strictly greater, so greater means nearer
// here.
TEST_F(final_coverage, of_two_spans_at_equal_depth_the_first_converted_keeps_the_pixel) {
    build_finish();
    ASSERT_TRUE(final_picture_setup(W, H, 0));
    final_row_slot& row = final_row_slots[0];
    auto facet = [](int32_t face, double x0, double x1) {
        final_edge e{};
        e.face = face;
        e.material = face;
        // The fields are x, depth, their steps per row, and the first and last row. The steps and
        // rows stay zero because only a single row is converted.
        e.edges[0] = {x0, 0.5, 0, 0, 0, 0};
        e.edges[1] = {x1, 0.5, 0, 0, 0, 0};
        return e;
    };
    final_span_opaque(facet(7, 2.5, 10.5), row);  // columns 3 to 10
    final_span_opaque(facet(8, 5.5, 20.5), row);  // 6 to 20 at the same depth
    // Column 3 already belongs to face 7 at the same depth, so this span gains only columns 1 and
    // 2.
    final_span_opaque(facet(9, 0.5, 3.5), row);   // 1 to 3
    std::vector<int32_t> want(W, -1);
    for (int i = 1; i <= 2; ++i) want[size_t(i)] = 9;
    for (int i = 3; i <= 10; ++i) want[size_t(i)] = 7;
    for (int i = 11; i <= 20; ++i) want[size_t(i)] = 8;
    EXPECT_EQ(row.face, want);
    final_edge nearer = facet(9, 0.5, 3.5);
    // At 0.75 against 0.5 the same span now wins column 3 too, and the depth row must record the
    // new value.
    nearer.edges[0].depth = nearer.edges[1].depth = 0.75;
    final_span_opaque(nearer, row);
    want[3] = 9;
    EXPECT_EQ(row.face, want);
    EXPECT_EQ(final_depth_row[3], 0.75);
    final_picture_finish();
}

TEST_F(final_coverage, coplanar_facets_give_each_pixel_to_one_of_them) {
    const int32_t a = flat({200, 0, 0}), b = flat({0, 200, 0});
    facing(a, -30, -20, 20, 10, 0);
    facing(b, -10, -10, 30, 20, 0);
    build_finish();
    const final_picture pic = final_picture_render(W, H, 0);
    std::set<int> overlap;
    for (int r = 0; r < H; ++r) {
        for (int i = 0; i < W; ++i) {
            const double x = x_at(i, 0, W), y = y_at(r, 0, H, aspect);
            // Stays one unit inside the common area, x from -10 to 20 and y from -10 to 10, so
            // border pixels do not count. Red is 200 for the first rectangle, 0 for the second and
            // 10 for the background, so the set shows who won.
            if (x > -9 && x < 19 && y > -9 && y < 9) overlap.insert(pic.at(i, H - 1 - r).r);
        }
    }
    // The first rectangle's facets were activated last, at a lower row, and so are converted first.
    EXPECT_EQ(overlap, std::set<int>{200}) << "no mixture where the two have equal depths";
}

// An edge ending exactly on a row hands over to the next queued edge, which starts on that row too: the
// next one is moved to the row below before it is used, and one that ends on the row done is passed by.
TEST_F(final_coverage, a_queued_edge_takes_over_at_the_row_below) {
    build_finish();
    ASSERT_TRUE(final_picture_setup(W, H, 0));
    const int32_t i = final_edge_pool.take();
    final_edge& e = final_edge_pool.at(i);
    e.face = 0;
    e.material = 0;
    // This edge ends on row 10 while the other runs on to row 2, so the facet must stay active
    // when the left side changes edges.
    e.edges[0] = {10, 0.5, 0, 0, 20, 10};
    e.edges[1] = {30, 0.5, 0, 0, 20, 2};
    // Appends a record to the paged array and returns its index. Records are linked by index, with
    // -1 ending the queue.
    auto queue = [](const final_edge_line& l, int32_t next) {
        vm_append(final_edge_segments);
        const int32_t s = vm_last(final_edge_segments);
        *vm_elem<final_edge_segment>(final_edge_segments, s) = {l, next};
        return s;
    };
    const int32_t lower = queue({10, 0.5, 5, 0.01, 10, 2}, -1);
    const int32_t only_row_10 = queue({10, 0.5, 1, 0, 10, 10}, lower);
    e.segment = only_row_10;
    e.next = -1;
    final_opaque_list = i;
    final_advance_facets(11);
    EXPECT_EQ(final_edge_pool.at(i).edges[0].x, 10) << "not yet at its last row";
    // Row 10 is done, so the edge is used up. The first queued record also ends on row 10 and is
    // passed by; the second steps down once, from x = 10 to 15 and from depth 0.5 to 0.51, and now
    // starts on row 9.
    final_advance_facets(10);
    const final_edge& after = final_edge_pool.at(i);
    EXPECT_EQ(after.edges[0].x, 15);
    EXPECT_DOUBLE_EQ(after.edges[0].depth, 0.51);
    EXPECT_EQ(after.edges[0].first_row, 9);
    EXPECT_EQ(after.edges[0].last_row, 2);
    EXPECT_EQ(after.segment, -1);
    // Records are freed by pushing them on the front, so the one used last heads the list and
    // links to the one passed by.
    EXPECT_EQ(final_segment_free, lower) << "both records back on the free list";
    EXPECT_EQ(vm_elem<final_edge_segment>(final_edge_segments, lower)->next, only_row_10);
    // Both edges now end on row 2, so the facet is dropped once that row is done.
    for (int32_t r = 9; r >= 2; --r) final_advance_facets(r);
    EXPECT_EQ(final_opaque_list, -1) << "finished, back to the pool";
    EXPECT_TRUE(all_returned(final_edge_pool));
    final_picture_finish();
}

TEST_F(final_coverage, buffers_need_the_render_swap_file) {
    // The sizes are set by hand because the buffers are allocated directly here, without
    // final_picture_setup.
    build_finish();
    cur_render_settings.width = W;
    cur_render_settings.height = H;
    view_subwindow = {H, W, 0, 0};
    final_setup_antialias();
    render_swap = nullptr;
    EXPECT_EQ(final_alloc(), 0);
    // Called even after the failed allocation, so releasing must cope with an incomplete set of
    // buffers.
    final_free();
}

// ---- transparency

class final_transparency : public final_coverage, public ::testing::WithParamInterface<int> {
protected:
    // The pass colour says how much of what lies behind comes through, per channel. The flag, not
    // the pass colour, is what sends the facets to the transparent list.
    static int32_t glass(rgb_triple c, rgb_triple pass) {
        const int32_t m = flat(c, pass);
        material_table[static_cast<size_t>(m)].flags |= MAT_TRANS_LIST;
        return m;
    }
};

TEST_F(final_transparency, a_transparent_facet_behind_an_opaque_one_adds_nothing) {
    const int32_t front = flat(white);
    facing(front, -20, -15, 20, 15, 0);
    const int32_t behind = glass({50, 0, 0}, {128, 128, 128});
    facing(behind, -60, -40, 60, 40, 100);
    build_finish();
    const final_picture pic = final_picture_render(W, H, 0);
    ASSERT_EQ(pic.result, 1);
    for (int r = 0; r < H; ++r) {
        for (int i = 0; i < W; ++i) {
            const pixel32& p = pic.at(i, H - 1 - r);
            const double x = x_at(i, 0, W), y = y_at(r, 0, H, aspect);
            if (std::abs(x) < 19 && std::abs(y) < 14) {
                EXPECT_TRUE(same_colour(p, white) && p.a == 0) << i << ", " << r;
            }
            // The pane is at 300 from the eye and the front at 200, so one pixel has coordinates
            // 1.5 times larger on the pane. The limits pick pixels clear of the front and well
            // inside the pane.
            if (std::abs(x) > 21 && std::abs(x_at(i, 100, W)) < 55 && std::abs(y_at(r, 100, H, aspect)) < 35) {
                // Over the background: ((v x 128) >> 8) + 50 and alpha (128 x 255) >> 8.
                EXPECT_EQ(p.r, (10 * 128 >> 8) + 50);
                EXPECT_EQ(p.g, 20 * 128 >> 8);
                EXPECT_EQ(p.b, 30 * 128 >> 8);
                EXPECT_EQ(p.a, 127);
            }
        }
    }
    // Faces 2 and 3 are the pane. A hidden part must not even reach the shader, so depth is tested
    // before shading; the absolute values make the direction of the rows irrelevant.
    for (const shade_call& c : stand_in().calls) {
        if (c.face < 2) continue;
        EXPECT_FALSE(std::abs(x_at(c.px, 0, W)) < 19 && std::abs(y_at(c.py, 0, H, aspect)) < 14) << c.px << ", " << c.py;
    }
    EXPECT_TRUE(all_returned(final_trans_pool));
    EXPECT_TRUE(all_returned(final_edge_pool));
}

TEST_F(final_transparency, active_facets_follow_their_materials_between_the_lists) {
    const int32_t a = flat(white), b = flat({50, 60, 70}), hidden = flat({1, 2, 3});
    facing_grid(a, 3.5, 5.5, 10.5, 20.6, 0, W, H, aspect);
    facing_grid(b, 12.5, 5.5, 20.5, 20.6, 0, W, H, aspect);
    facing_grid(hidden, 22.5, 5.5, 30.5, 20.6, 0, W, H, aspect);
    material_table[static_cast<size_t>(hidden)].flags |= MAT_HIDDEN;
    build_finish();
    ASSERT_TRUE(final_picture_setup(W, H, 0));
    final_activate_row(20);
    // A multiset, so that a facet linked into a list twice would show as a difference.
    auto faces_of = [](int32_t list) {
        std::multiset<int32_t> m;
        for (int32_t i = list; i >= 0; i = final_edge_pool.at(i).next) m.insert(final_edge_pool.at(i).face);
        return m;
    };
    EXPECT_EQ(faces_of(final_opaque_list), (std::multiset<int32_t>{0, 1, 2, 3})) << "hidden faces 4 and 5 stay out";
    EXPECT_TRUE(faces_of(final_trans_list).empty());
    material_table[static_cast<size_t>(b)].flags |= MAT_TRANS_LIST;
    // The flag was changed after the facets became active, so the split has to go by the
    // material's present flag.
    final_split_transparency();
    EXPECT_EQ(faces_of(final_opaque_list), (std::multiset<int32_t>{0, 1}));
    EXPECT_EQ(faces_of(final_trans_list), (std::multiset<int32_t>{2, 3}));
    material_table[static_cast<size_t>(b)].flags &= ~MAT_TRANS_LIST;
    material_table[static_cast<size_t>(a)].flags |= MAT_TRANS_LIST;
    // The same call must work both ways: faces 2 and 3 return to the opaque list while 0 and 1
    // leave it.
    final_split_transparency();
    EXPECT_EQ(faces_of(final_opaque_list), (std::multiset<int32_t>{2, 3}));
    EXPECT_EQ(faces_of(final_trans_list), (std::multiset<int32_t>{0, 1}));
    final_picture_finish();
    EXPECT_TRUE(all_returned(final_edge_pool)) << "the lists go back to the pool at the end";
}

// Two panes in front of a wall and of the background, composited farthest first:
// v := (v when the pass channel is 255, else (v x pass) >> 8) + the pane's channel; alpha := (largest pass
// channel x alpha) >> 8.
TEST_P(final_transparency, two_panes_composite_farthest_first) {
    const int level = GetParam();
    const int32_t wall = flat({100, 150, 200});
    facing(wall, -50, -300, 300, 300, 200);
    const int32_t near = glass({10, 20, 30}, {200, 100, 50});
    facing(near, -60, -40, 60, 40, 0);
    // Built after the nearer pane, so build order is the reverse of compositing order and the
    // result depends on sorting by depth.
    const int32_t far = glass({40, 50, 60}, {255, 128, 0});
    facing(far, -80, -60, 80, 60, 50);
    build_finish();
    const final_picture pic = final_picture_render(W, H, level);
    ASSERT_EQ(pic.result, 1);
    // On the wall: far (100 + 40, 75 + 50, 0 + 60), then near ((140 x 200 >> 8) + 10, ...); on the left,
    // where the wall is not, over the background with alpha 255 -> 254 -> 198.
    const pixel32 on_wall = pic.at(W / 2, H / 2);
    // Channels are listed blue, green, red, alpha. Far gives (140, 125, 60) in red, green, blue;
    // near then gives 109 + 10, 48 + 20 and 11 + 30. Alpha stays 0 because the wall is opaque.
    EXPECT_EQ(on_wall, (pixel32{41, 68, 119, 0}));
    // Column 8 lies left of the wall, which starts at column 15, but inside both panes, which
    // start at columns 7 and 6.
    const pixel32 on_sky = pic.at(W / 2 - 12, H / 2);
    EXPECT_EQ(on_sky, (pixel32{((((30 * 0) >> 8) + 60) * 50 >> 8) + 30, ((((20 * 128) >> 8) + 50) * 100 >> 8) + 20,
                               (((10 + 40) * 200) >> 8) + 10, 198}));
    EXPECT_TRUE(all_returned(final_trans_pool));
}

// Only the TEST_P runs once per level. The TEST_F tests on this class run once and must not call
// GetParam.
INSTANTIATE_TEST_SUITE_P(levels, final_transparency, ::testing::Values(0, 1, 3));

} // namespace
