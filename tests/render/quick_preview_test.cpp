// The quick preview's frame: the projection's flags, the line drawer and its clipper, the filler's spans,
// the lighting of the face colours and its progress window, and mode 2 against the visible-surface pass.
#include <cmath>
#include <vector>

#include "app/navigation.h"
#include "app/viewpoints.h"
#include "render/camera.h"
#include "render/quick_preview.h"
#include "render/ray_shading.h"
#include "tests/support/scene_builder.h"
#include "ui/platform/test_input.h"
#include "ui/progress_window.h"
#include "visibility_fixture.h"

namespace {

// Colours here are built as 0x00RRGGBB, so a value with its top byte set can't be mistaken for a
// drawn pixel, not even a black one.
constexpr uint32_t cleared = 0xDDDDDDDDu;

// Tests set the lights, ambient and step hook first, then call look() and start(), because start()
// already runs the face colour pass. Only after start() do they touch the frame, the depth buffer
// or the material boxes.
class quick_preview_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        vp_reset_table();
        // With ambient and background black, a test gets only the light it adds itself, and an
        // empty mode 2 frame is all zeros.
        ambient = {0, 0, 0};
        bg_top = {0, 0, 0};
        preview_mode = 0;
    }
    void TearDown() override {
        // The hook goes first because one test's hook captures a local of its body by reference,
        // and that local is gone by now.
        test_set_step_hook({});
        nav_free_buffers();
        visibility_test::TearDown();
    }

    // The one viewpoint, current, at eye looking at target.
    static void look(const vec3& eye, const vec3& target, double focal = 50) {
        vp_reset_table();
        // Slot 0 of the reset table serves as a template, so fields not set below keep their reset
        // values. The added viewpoint must end up at index 0, which vp_select and the solid mode
        // test both use.
        viewpoint v = viewpoint_table.slots[0];
        v.flags = VP_CURRENT | VP_LISTED;
        v.eye = eye;
        v.target = target;
        v.focal = focal;
        vp_add(&v);
        vp_select(0);
    }
    // Navigation's buffers over the scene built, in the mode.
    static void start(int mode) {
        // The scene has to be finished before navigation starts, since the face colours are worked
        // out from it here. Geometry added after this call would not be covered.
        build_finish();
        preview_mode = mode;
        nav_start();
        nav_alloc_mode_buffers(mode);
    }
    // Needs the frame that start() provides, so it can't be called earlier.
    static void clear() { std::fill(preview_frame, preview_frame + view_pixels, cleared); }
    static uint32_t at(int x, int y) { return preview_frame[y * view_width + x]; }
    static int drawn() {
        return static_cast<int>(std::count_if(preview_frame, preview_frame + view_pixels, [](uint32_t p) { return p != cleared; }));
    }
    // The depth coordinate w of a point straight ahead.
    static double w_at(double z) {
        // This is the matrix row holding elements 8 to 11 applied to the point (0, 0, z). It is
        // the depth straight ahead only for an eye at the origin looking along +z, as the box test
        // sets up.
        mat4 m;
        EXPECT_TRUE(preview_view_matrix(m));
        return m.e[8] * 0 + m.e[9] * 0 + m.e[10] * z + m.e[11];
    }
    // The smallest z straight ahead whose w is at least w.
    static double z_for_w(double w) {
        // The first guess is off by rounding only, so the loops move one representable double at a
        // time: up until w is reached, then down while the next lower value still reaches it. This
        // relies on w growing with z; a poor guess would make the search extremely long.
        double z = w * preview_focal;
        while (w_at(z) < w) z = std::nextafter(z, 1e300);
        while (w_at(std::nextafter(z, -1e300)) >= w) z = std::nextafter(z, -1e300);
        return z;
    }
};

// The scene has no faces. The test writes the material's box straight into material_boxes after
// start(), which gives exact control over the depth of each corner.
TEST_F(quick_preview_test, box_corners_from_w_0_00001_are_used_and_beyond_10000_not_drawn) {
    const int32_t m = build_material("Box", rgb_triple{200, 100, 50});
    look({0, 0, 0}, {0, 0, 1}, 90);
    start(0);
    const double z0 = z_for_w(0.00001);
    // The limit is tested at equality, so the search must have hit 0.00001 exactly and not merely
    // the next double above it.
    ASSERT_EQ(w_at(z0), 0.00001);
    material_boxes[m] = {{-1, -1, z0}, {1, 1, 5}};
    clear();
    preview_draw_boxes();
    // Corners 0, 1, 4 and 5 lie on the near side. At this tiny depth, x and y of 1 project far off
    // the view, so they count as outside but are still usable for clipping lines.
    for (int k : {0, 1, 4, 5}) EXPECT_EQ(preview_vclip[k], PREVIEW_OUTSIDE) << "corner " << k;
    // z0 is the smallest z that reaches the limit, so one double nearer is certain to fall below
    // it.
    material_boxes[m].min.z = std::nextafter(z0, 0.0);
    preview_draw_boxes();
    EXPECT_EQ(preview_vclip[0], PREVIEW_UNUSABLE);

    // A box the view holds whole at w about 9000 is drawn; the same box with its far side at 10000.5 only
    // by its near quadrilateral.
    auto box_at = [&](double wn, double wf) {
        // The sides scale with the near depth: at a 90 degree angle a half-width of 0.2 zn stays
        // well inside the view at any distance.
        const double zn = z_for_w(wn), zf = z_for_w(wf);
        material_boxes[m] = {{-0.2 * zn, -0.2 * zn, zn}, {0.2 * zn, 0.2 * zn, zf}};
        clear();
        preview_draw_boxes();
        return std::vector<uint32_t>(preview_frame, preview_frame + view_pixels);
    };
    const auto whole = box_at(9000, 9500);
    EXPECT_GT(drawn(), 0);
    // 0xC86432 is the material's 200, 100, 50, so this says that every pixel drawn has the box's
    // colour.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 0xC86432u), drawn());
    const auto cut = box_at(9000, 10000.5);
    for (int k : {2, 3, 6, 7}) EXPECT_EQ(preview_vclip[k], PREVIEW_UNUSABLE) << "corner " << k;
    // With both sides at the same depth, the far quadrilateral falls on the near one and the four
    // joining edges shrink to points, which draw nothing. What remains is the near quadrilateral
    // alone, the picture the cut box must match.
    const auto near_side = [&] {
        const double zn = z_for_w(9000);
        material_boxes[m] = {{-0.2 * zn, -0.2 * zn, zn}, {0.2 * zn, 0.2 * zn, zn}};
        clear();
        preview_draw_boxes();
        return std::vector<uint32_t>(preview_frame, preview_frame + view_pixels);
    }();
    EXPECT_EQ(cut, near_side);
    box_at(10000.5, 10001);
    EXPECT_EQ(drawn(), 0);
}

// The expected pixel count includes both ends: the diagonal from column 10 to 20 gives 11, and the
// steep line from row 10 to 30 gives 21.
struct line_case {
    const char* name;
    int x0, y0, x1, y1;
    int pixels;
};

class lines : public quick_preview_test, public ::testing::WithParamInterface<line_case> {};

// Only the number of pixels is checked, not where they fall.
TEST_P(lines, draw_their_pixels) {
    const line_case& c = GetParam();
    look({0, 0, -10}, {0, 0, 0});
    start(1);
    clear();
    preview_line_clipped(c.x0, c.y0, c.x1, c.y1, 0x123456);
    EXPECT_EQ(drawn(), c.pixels);
}

// The minimum lengths differ by direction: a horizontal line of 2 draws nothing, while a vertical
// one of 2 draws its three pixels. In the last case each coordinate fits a 32-bit int, but their
// difference of 4000000000 does not, so the clipper can't subtract them as ints.
INSTANTIATE_TEST_SUITE_P(
    quick_preview, lines,
    ::testing::Values(line_case{"horizontal_of_2_nothing", 10, 5, 12, 5, 0},
                      line_case{"horizontal_of_3_four_pixels", 10, 5, 13, 5, 4},
                      line_case{"horizontal_on_row_0_nothing", 10, 0, 20, 0, 0},
                      line_case{"vertical_at_column_0_nothing", 0, 5, 0, 20, 0},
                      line_case{"vertical_of_1_nothing", 7, 5, 7, 6, 0},
                      line_case{"vertical_of_2_three_pixels", 7, 5, 7, 7, 3},
                      line_case{"a_point_nothing", 7, 5, 7, 5, 0},
                      line_case{"diagonal", 10, 10, 20, 15, 11},
                      line_case{"steep", 10, 10, 15, 30, 21},
                      // 100 columns in from -100: clipped to column 0 at row 50 and drawn to (100, 100).
                      line_case{"from_the_left_clipped", -100, 0, 100, 100, 101},
                      line_case{"wholly_above", 10, -5, 50, -1, 0},
                      line_case{"far_beyond_the_int_range", -2000000000, 70, 2000000000, 70, 192}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(quick_preview_test, a_span_whose_ends_truncate_to_one_column_draws_nothing_and_its_right_end_never) {
    look({0, 0, -10}, {0, 0, 0});
    start(2);
    clear();
    // Zero is the empty depth, which the edges' depth of 1000 must pass for the span to show.
    std::fill(preview_zbuf, preview_zbuf + view_pixels, 0u);
    // Edges are added to a running list, so it is emptied before a triangle is put in by hand.
    preview_edge_count = 0;
    preview_add_edge(10, 20, 1000, 10, 10, 1000);
    // This edge moves right by 5 columns over 10 rows, half a column per row below 20. At row 16
    // it stands at 12, so the span covers columns 10 and 11; at row 10 it stands at 15 and the
    // span ends at 14.
    preview_add_edge(10, 20, 1000, 15, 10, 1000);
    preview_add_edge(10, 10, 1000, 10, 10, 1000); // a flat edge is not added
    ASSERT_EQ(preview_edge_count, 2);
    preview_fill_triangle(0x00FF00, 0);
    auto row = [](int y) {
        std::vector<int> cols;
        for (int x = 0; x < view_width; ++x)
            if (at(x, y) != cleared) cols.push_back(x);
        return cols;
    };
    EXPECT_EQ(row(20), std::vector<int>{});
    EXPECT_EQ(row(19), std::vector<int>{}); // 10 and 10.5
    EXPECT_EQ(row(18), std::vector<int>{10});
    EXPECT_EQ(row(16), (std::vector<int>{10, 11}));
    EXPECT_EQ(row(10), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(row(9), std::vector<int>{});
}

TEST_F(quick_preview_test, a_face_behind_the_eye_is_not_filled) {
    const int32_t m = build_material("Back", rgb_triple{200, 200, 200});
    build_triangle(m, build_vertex({-50, -50, -20}), build_vertex({50, -50, -20}), build_vertex({0, 50, -20}));
    look({0, 0, 0}, {0, 0, 1});
    start(2);
    nav_redraw_preview();
    for (int k = 0; k < 3; ++k) EXPECT_LT(preview_vz[k], 0);
    // A depth buffer still all zero shows that no span was written, which the black frame alone
    // could not prove.
    EXPECT_EQ(std::count(preview_zbuf, preview_zbuf + view_pixels, 0u), view_pixels);
    EXPECT_EQ(std::count(preview_frame, preview_frame + view_pixels, 0u), view_pixels);
}

TEST_F(quick_preview_test, a_face_seen_edge_on_is_not_filled) {
    const int32_t m = build_material("Edge", rgb_triple{200, 200, 200});
    // The triangle lies in the plane y = 0, which also holds the eye, so it projects to a line
    // without area.
    build_triangle(m, build_vertex({-5, 0, 5}), build_vertex({5, 0, 5}), build_vertex({0, 0, 15}));
    look({0, 0, 0}, {0, 0, 1});
    start(2);
    nav_redraw_preview();
    EXPECT_EQ(std::count(preview_zbuf, preview_zbuf + view_pixels, 0u), view_pixels);
}

struct progress_case {
    const char* name;
    int faces;
    bool window;
};

class face_colour_pass : public quick_preview_test, public ::testing::WithParamInterface<progress_case> {};

TEST_P(face_colour_pass, opens_a_progress_window_above_1000_faces) {
    const int32_t m = build_material("Many", rgb_triple{200, 200, 200});
    const int32_t a = build_vertex({0, 0, 0}), b = build_vertex({1, 0, 0}), c = build_vertex({0, 1, 0});
    // All the faces share three vertices, since only their number matters to the threshold.
    for (int i = 0; i < GetParam().faces; ++i) build_triangle(m, a, b, c);
    look({0, 0, -10}, {0, 0, 0});
    bool seen = false;
    // The window is closed again by the time start() returns, so the hook has to catch it open
    // during the pass and remember that.
    test_set_step_hook([&] { seen = seen || progress_state.open; });
    start(0);
    EXPECT_EQ(seen, GetParam().window);
    EXPECT_FALSE(progress_state.open);
}

INSTANTIATE_TEST_SUITE_P(quick_preview, face_colour_pass,
                         ::testing::Values(progress_case{"of_1000_none", 1000, false},
                                           progress_case{"of_1001_one", 1001, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(quick_preview_test, a_cancelled_colour_pass_leaves_the_faces_it_did_not_reach_black) {
    const int32_t m = build_material("Many", rgb_triple{200, 200, 200});
    const int32_t a = build_vertex({0, 0, 0}), b = build_vertex({1, 0, 0}), c = build_vertex({0, 1, 0});
    for (int i = 0; i < 2000; ++i) build_triangle(m, a, b, c);
    // White ambient gives each face the pass reaches a colour other than 0, so 0 marks one it did
    // not reach.
    ambient = {255, 255, 255};
    look({0, 0, -10}, {0, 0, 0});
    // The cancel is raised at the first step and takes effect after one face: face 0 is coloured
    // and face 1 is not. The 2000 faces are above the 1000 that open the window.
    test_set_step_hook([] { progress_cancel = 1; });
    start(0);
    EXPECT_NE(preview_face_colours[0], 0);
    EXPECT_EQ(preview_face_colours[1], 0);
    EXPECT_EQ(preview_face_colours[1999], 0);
}

// The lit colour of the vertex at the origin of a face facing +z, grey 200, under one point light.
struct light_case {
    const char* name;
    vec3 pos;
    uint8_t flags;
    double near, far;
    bool black;
};

class vertex_light : public quick_preview_test, public ::testing::WithParamInterface<light_case> {};

TEST_P(vertex_light, adds_what_reaches_the_vertex) {
    const light_case& c = GetParam();
    const int32_t m = build_material("Grey", rgb_triple{200, 200, 200});
    build_triangle(m, build_vertex({0, 0, 0}), build_vertex({1, 0, 0}), build_vertex({0, 1, 0}));
    built_light l;
    l.pos = c.pos;
    build_light(l);
    // The flags are replaced as a whole, so a case holds exactly the bits it lists, and a case
    // with 0 is a light switched off.
    light_table[0].flags = c.flags;
    light_table[0].atten_near = c.near;
    light_table[0].atten_far = c.far;
    build_finish();
    // The start value of 9 makes a black result prove that the function wrote the bytes.
    uint8_t out[3] = {9, 9, 9};
    preview_light_vertex(*vm_elem<scene_face>(scene_face_array, 0), out, 0);
    if (c.black) {
        EXPECT_EQ(out[0] | out[1] | out[2], 0);
    } else {
        // 255 x 256 >> 8, then twice the diffuse 200: 199 x 200 >> 8 = 155 (154 when the reciprocal square
        // root leaves k just below 1).
        EXPECT_GE(out[0], 154);
        EXPECT_LE(out[0], 155);
        EXPECT_EQ(out[1], out[0]);
        EXPECT_EQ(out[2], out[0]);
    }
}

// The vertex is at the origin, so the z of the light is its distance. At distance 4 a far limit of
// 4 already gives nothing, while a near limit of 5 leaves the light at full strength. Without
// LIGHT_ATTEN the limits have no effect. A light on the vertex itself has no direction and adds
// nothing.
INSTANTIATE_TEST_SUITE_P(
    quick_preview, vertex_light,
    ::testing::Values(light_case{"at_the_vertex", {0, 0, 0}, LIGHT_ON, 0, 0, true},
                      light_case{"off", {0, 0, 4}, 0, 0, 0, true},
                      light_case{"exactly_far_away", {0, 0, 4}, LIGHT_ON | LIGHT_ATTEN, 1, 4, true},
                      light_case{"beyond_far", {0, 0, 5}, LIGHT_ON | LIGHT_ATTEN, 1, 4, true},
                      light_case{"nearer_than_near", {0, 0, 4}, LIGHT_ON | LIGHT_ATTEN, 5, 8, false},
                      light_case{"without_the_window", {0, 0, 4}, LIGHT_ON, 1, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(quick_preview_test, a_material_without_a_leaf_is_black) {
    const int32_t m = build_material_with_tree("Bare", nullptr);
    const int32_t lit = build_material("Lit", rgb_triple{10, 20, 30});
    build_triangle(m, build_vertex({0, 0, 0}), build_vertex({1, 0, 0}), build_vertex({0, 1, 0}));
    build_triangle(lit, build_vertex({0, 0, 1}), build_vertex({1, 0, 1}), build_vertex({0, 1, 1}));
    ambient = {255, 255, 255};
    look({0, 0, -10}, {0, 0, 0});
    start(0);
    EXPECT_EQ(preview_face_colours[0], 0);
    EXPECT_EQ(preview_material_colours[0], 0);
    EXPECT_NE(preview_face_colours[1], 0);
    // The material colour is the plain diffuse 10, 20, 30 in hex, without lighting.
    EXPECT_EQ(preview_material_colours[1], 0x0A141E);
}

TEST_F(quick_preview_test, without_a_current_viewpoint_nothing_is_drawn) {
    const int32_t m = build_material("Box", rgb_triple{200, 100, 50});
    build_box(m, {-1, -1, -1}, {1, 1, 1});
    look({0, 0, -10}, {0, 0, 0});
    start(1);
    // The viewpoint is taken away only after start(), so the buffers exist and the missing
    // viewpoint is all that stops the drawing.
    vp_reset_table();
    // Modes 0 and 1 must leave the frame's fill pattern alone, while mode 2 wipes it to the black
    // background, so it runs last.
    for (int mode : {0, 1, 2}) {
        preview_mode = mode;
        nav_alloc_mode_buffers(mode);
        nav_redraw_preview();
        EXPECT_EQ(std::count(preview_frame, preview_frame + view_pixels, mode == 2 ? 0u : cleared), view_pixels);
    }
}

// Mode 2 sees what the pass sees: at every pixel the colour of the face the pass found there, or the
// background, except on a band where the face seen changes. The band is two pixels wide: the preview
// takes pixel corners where the pass takes centres, truncates towards zero, and walks a new edge from
// the row after the one it starts on.
TEST_F(quick_preview_test, solid_mode_shows_the_faces_the_visible_surface_pass_finds) {
    const int32_t floor_m = build_material("Floor", rgb_triple{180, 180, 180});
    const int32_t box_m = build_material("Box", rgb_triple{200, 60, 60});
    const int32_t ball_m = build_material("Ball", rgb_triple{60, 200, 60});
    build_quad(floor_m, {-300, -50, -150}, {300, -50, -150}, {300, -50, 300}, {-300, -50, 300});
    build_box(box_m, {-60, -49, 20}, {0, 30, 80});
    build_sphere(ball_m, {50, 0, 0}, 35, 8, 12, false);
    built_light l;
    l.pos = {-100, 200, -200};
    build_light(l);
    ambient = {30, 30, 30};
    bg_top = {10, 20, 200};
    const vec3 eye{40, 60, -250}, target{0, 0, 40};
    look(eye, target, 50);
    // The preview reads the current viewpoint and the pass reads the camera, so the same viewpoint
    // is applied to both.
    vp_apply(viewpoint_table.slots[0]);
    start(2);
    rt_visibility_pass();
    nav_redraw_preview();

    const int band = 2;
    // The hit is tested first, so root_face is asked only about pixels that have one; the
    // background counts as face -1.
    auto face_seen = [](int x, int row) { return pixel_first_hit[row * view_width + x] < 0 ? -1 : root_face(x, row); };
    int compared = 0, differing = 0;
    // Leaving out a margin as wide as the band keeps the 5 x 5 neighbourhood below inside the
    // view.
    for (int row = band; row < view_height - band; ++row)
        for (int x = band; x < view_width - band; ++x) {
            const int f = face_seen(x, row);
            bool inner = true;
            for (int dy = -band; dy <= band && inner; ++dy)
                for (int dx = -band; dx <= band && inner; ++dx) inner = face_seen(x + dx, row + dy) == f;
            if (!inner) continue;
            ++compared;
            const uint32_t want = f < 0 ? 0x0A14C8u : static_cast<uint32_t>(preview_face_colours[f]);
            // The pass counts rows from the bottom and the preview frame from the top, hence the
            // flipped row.
            if (at(x, view_last_row - row) != want) ++differing;
        }
    // Makes sure the band did not swallow most of the view, which would leave the next check with
    // little to compare.
    EXPECT_GT(compared, view_pixels / 2);
    // Where a sliver's edge gives way to the next, the late walk can put a span end of a steep edge a few
    // columns out: a stray pixel or so, never a region.
    EXPECT_LE(differing, compared / 1000);
}

} // namespace
