// The visible-surface pass: the z-buffer's first face of every pixel against a brute-force search along
// the exact pixel directions, hidden materials, equal depths, faces seen edge-on and a camera standing in
// a floor's plane, a view size written after the buffers were made; the root records, the masks and the
// outline picture.
#include <algorithm>
#include <random>
#include <string>

#include "visibility_fixture.h"

namespace {

// The outline picture's value for a pixel that is not on a boundary; a boundary pixel is 0. The
// tests compare the whole 32-bit word, so the top byte has to be zero too.
constexpr uint32_t grey = 0xCCCCCC;

// One pixel of the picture as it stands. The outline has to be read after rt_visibility_pass
// alone, since render() goes on to shade the marked pixels.
uint32_t shown(int x, int y) { return reinterpret_cast<const uint32_t*>(vm_at(render_image, y))[x]; }

// The direction from the eye through a point of the view, in pixels (centres at integers, row 0 at the
// bottom), as view_pixel_dir makes it for the centres.
vec3 dir_through(double x, double y) {
    // Maps the view to -1..1 from pixel edge to pixel edge. At a width of 192, x = 0 gives 1/192 -
    // 1 = -0.995, x = 191 gives +0.995, and the outer edge x = -0.5 gives exactly -1. Fractions of
    // a pixel are valid input.
    const double u = (2 * x + 1) / view_width - 1, v = (2 * y + 1) / view_height - 1;
    const auto& w = view_to_world;
    // The matrix applied to (u, v, 1): the third column enters unscaled as the forward part.
    vec3 d{w[0][0] * u + w[0][1] * v + w[0][2], w[1][0] * u + w[1][1] * v + w[1][2],
           w[2][0] * u + w[2][1] * v + w[2][2]};
    // With a unit direction the ray parameter is a distance, which is what the tie limit in the
    // comparison below is a fraction of.
    vec3_normalize(d);
    return d;
}

// The result of one search. When nothing is hit, face stays -1 and both distances stay at 1e30, so
// their difference is 0 and says nothing about ties; callers test face as well.
struct nearest_hits {
    int32_t face = -1;
    double t = 1e30;
    double next_t = 1e30; // the nearest hit on any other face
};

// A loop of rt_intersect_triangle over every face not hidden.
nearest_hits brute_force(const vec3& dir) {
    nearest_hits n;
    // Faces are taken in index order and a later one must be strictly nearer to win, so the lowest
    // index keeps an exact tie.
    for (int32_t f = 0; f <= vm_last(scene_face_array); ++f) {
        const scene_face face = *vm_elem<scene_face>(scene_face_array, f);
        if (material_table[face.material].flags & MAT_HIDDEN) continue;
        ray r{};
        r.origin = cam_eye;
        r.dir = dir;
        // The intersection leaves the hit's distance in max_dist, so each face gets a new ray with
        // the limit reset. Carrying the limit over would reject farther faces, and next_t could
        // not be found.
        r.max_dist = 1e30;
        if (!rt_intersect_triangle(&face, &r)) continue;
        const double t = r.max_dist;
        // The old nearest becomes the runner-up. Distances 300, 250, 270 in that order give t =
        // 300, then t = 250 with next_t = 300, then next_t = 270.
        if (t < n.t) {
            n.next_t = n.t;
            n.t = t;
            n.face = f;
        } else if (t < n.next_t) {
            n.next_t = t;
        }
    }
    return n;
}

// Scatters points over a width that grows with the distance from the eye at z = -200. At depth 0
// the spread is 200, so x and y lie within 100 of the axis; at or behind the eye it is held at 20.
vec3 random_point(std::mt19937& rng, double z_lo, double z_hi) {
    std::uniform_real_distribution<double> z(z_lo, z_hi), s(-0.5, 0.5);
    const double depth = z(rng);
    const double spread = std::max(depth + 200, 20.0);
    // Elements in braces are evaluated left to right, so x is drawn before y with any compiler; as
    // function arguments their order would be open.
    return {s(rng) * spread, s(rng) * spread, depth};
}

// Boxes and triangles in and around the view, some with corners behind the eye; material 3 hidden.
void random_scene(uint32_t seed) {
    // One generator feeds the whole scene in sequence, so an added or moved draw changes
    // everything built after it for the same seed.
    std::mt19937 rng(seed);
    for (int m = 0; m < 4; ++m) build_material("m", rgb_triple{60 * m, 100, 200});
    std::uniform_int_distribution<int> material(0, 3);
    std::uniform_real_distribution<double> size(5, 40);
    for (int k = 0; k < 25; ++k) {
        // A centre no nearer than z = -120 and a half-size of at most 40 keep the boxes beyond z =
        // -160, in front of the eye. Only the triangles below reach behind it.
        const vec3 c = random_point(rng, -120, 250);
        const double a = size(rng), b = size(rng), d = size(rng);
        build_box(material(rng), {c.x - a, c.y - b, c.z - d}, {c.x + a, c.y + b, c.z + d});
    }
    for (int k = 0; k < 60; ++k) {
        // Every sixth triangle, ten of the sixty, may have two corners as far back as z = -400
        // while the third stays at -150 or beyond. Such a triangle can cross the eye's plane and
        // has to be clipped.
        const bool around_eye = k % 6 == 0;
        const vec3 p = random_point(rng, around_eye ? -400 : -150, 250);
        const vec3 q = random_point(rng, around_eye ? -400 : -150, 250);
        const vec3 r = random_point(rng, -150, 250);
        build_triangle(material(rng), build_vertex(p), build_vertex(q), build_vertex(r));
    }
    build_finish();
    // The hidden faces stay in scene_face_array and keep their indices, so brute_force and the
    // pass still number the faces alike.
    material_table[3].flags |= MAT_HIDDEN;
}

struct view_case {
    int width, height;
    uint32_t seed;
};

class zbuffer_against_rays : public visibility_test, public ::testing::WithParamInterface<view_case> {};

TEST_P(zbuffer_against_rays, the_root_face_of_every_pixel_is_the_first_face_along_its_ray) {
    const view_case c = GetParam();
    // SetUp has already made a 192 x 144 view, so the case's own size is applied before the scene
    // is drawn.
    size_view(c.width, c.height);
    random_scene(c.seed);
    rt_visibility_pass();
    // Away from edges by a twentieth of a pixel, and from other faces by a millionth of the distance.
    constexpr double edge = 0.05, tie = 1e-6;
    int checked = 0, skipped = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const nearest_hits n = brute_force(dir_through(x, y));
            // At a distance of 300 the runner-up must be more than 0.0003 behind. A miss has both
            // distances at 1e30 and would fail that test, hence the second condition.
            bool clear = n.next_t - n.t > tie * n.t || n.face < 0;
            // Four more searches around the centre must find the same face, or the pixel lies too
            // near an edge for rounding to be ruled out. The first pair gives the list its type,
            // and once clear is false the remaining searches are not run.
            for (const auto& [dx, dy] : {std::pair{edge, edge}, {-edge, edge}, {edge, -edge}, {-edge, -edge}})
                clear = clear && brute_force(dir_through(x + dx, y + dy)).face == n.face;
            if (!clear) {
                ++skipped;
                continue;
            }
            ++checked;
            EXPECT_EQ(root_face(x, y), n.face) << "pixel " << x << ", " << y;
            if (const auto h = root(x, y)) {
                EXPECT_NE(h->material, 3) << "a hidden material has a root";
            }
        }
    // Keeps the test from passing on a handful of pixels. Of 64 x 48 = 3072 pixels at most 614 may
    // be skipped.
    EXPECT_GT(checked, 4 * skipped) << "the scene leaves too little to compare";
    EXPECT_EQ(material_masks[3], nullptr);
}

INSTANTIATE_TEST_SUITE_P(views, zbuffer_against_rays,
                         ::testing::Values(view_case{64, 48, 11}, view_case{192, 144, 12}),
                         [](const auto& info) {
                             // Gives names such as 64x48; googletest takes only letters, digits
                             // and underscores here.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(visibility_test, a_hidden_wall_leaves_no_trace_and_what_lies_behind_is_seen) {
    const int32_t front = build_material("front", rgb_triple{255, 0, 0});
    const int32_t back = build_material("back", rgb_triple{0, 255, 0});
    // Seen from z = -200, the front wall covers the back one completely, so a single pixel lost to
    // the hidden wall would show in the count below.
    build_wall(front, 0, 300);
    build_wall(back, 100, 300);
    build_finish();
    material_table[static_cast<size_t>(front)].flags |= MAT_HIDDEN;
    rt_visibility_pass();
    EXPECT_EQ(material_masks[static_cast<size_t>(front)], nullptr);
    EXPECT_EQ(material_table[static_cast<size_t>(front)].flags & MAT_ON_SCREEN, 0u);
    EXPECT_EQ(pixels_of(material_masks[static_cast<size_t>(back)]).size(), size_t(view_pixels));
    EXPECT_NE(material_table[static_cast<size_t>(back)].flags & MAT_ON_SCREEN, 0u);
}

TEST_F(visibility_test, of_two_identical_faces_the_first_keeps_the_pixels) {
    const int32_t first = build_material("first", rgb_triple{255, 0, 0});
    const int32_t second = build_material("second", rgb_triple{0, 255, 0});
    // Each wall is two faces, so the first holds indices 0 and 1 and the second 2 and 3. That is
    // what the limit of 2 in the loop at the end relies on.
    build_wall(first, 50, 60);
    build_wall(second, 50, 60);
    build_finish();
    rt_visibility_pass();
    const std::vector<int> seen = pixels_of(material_masks[static_cast<size_t>(first)]);
    EXPECT_GT(seen.size(), 1000u);
    EXPECT_EQ(material_masks[static_cast<size_t>(second)], nullptr);
    for (int p : seen) EXPECT_LT(root_face(p % view_width, p / view_width), 2);
}

// Faces whose plane passes through the eye project to lines: nothing of them is drawn, and the near plane
// keeps 1 / z finite where they reach the eye itself.
TEST_F(visibility_test, faces_in_a_plane_through_the_eye_draw_nothing) {
    const int32_t floor = build_material("floor", rgb_triple{255, 255, 255});
    const int32_t edge_on = build_material("edge", rgb_triple{255, 0, 0});
    const int32_t wall = build_material("wall", rgb_triple{0, 0, 255});
    // The camera stands on the floor, inside its outline.
    build_quad(floor, {-300, 0, -400}, {-300, 0, 400}, {300, 0, 400}, {300, 0, -400});
    // This triangle lies in the plane y = 0 and the next one in x = 0, both of which hold the eye.
    // The next one also has a corner at z = -200, the eye's own depth, where 1 / z has no value.
    build_triangle(edge_on, build_vertex({-40, 0, 50}), build_vertex({0, 0, 120}), build_vertex({40, 0, 60}));
    build_triangle(edge_on, build_vertex({0, -30, -200}), build_vertex({0, 40, 90}), build_vertex({0, -50, 80}));
    // The wall fills the view behind them, so a pixel drawn by any of the other faces would be
    // missing from its mask.
    build_wall(wall, 300, 1000);
    build_finish();
    render();
    EXPECT_EQ(material_masks[static_cast<size_t>(floor)], nullptr);
    EXPECT_EQ(material_masks[static_cast<size_t>(edge_on)], nullptr);
    EXPECT_EQ(pixels_of(material_masks[static_cast<size_t>(wall)]).size(), size_t(view_pixels));
}

// A command file's "taille" writes the size alone; the pass applies it before indexing anything.
class size_after_start : public visibility_test, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(size_after_start, a_size_written_after_the_buffers_were_made_is_applied_by_the_pass) {
    const auto [w, h] = GetParam();
    const int32_t m = build_material("wall", rgb_triple{200, 100, 50});
    build_wall(m, 0, 1000);
    build_finish();
    render();
    // Written directly, without size_view, so the buffers still have the 192 x 144 layout of the
    // first render when the second pass begins.
    view_width = w;
    view_height = h;
    render();
    EXPECT_EQ(view_pixels, w * h);
    EXPECT_EQ(view_last_col, w - 1);
    EXPECT_EQ(view_last_row, h - 1);
    EXPECT_EQ(view_row_bytes, 4 * w);
    // One bit for each pixel: 512 x 384 / 8 = 24576 bytes.
    EXPECT_EQ(view_mask_bytes, w * h / 8);
    // The last index is h and not h - 1: the image holds one row more than the view shows.
    EXPECT_EQ(vm_last(render_image), h);
    EXPECT_EQ(pixels_of(material_masks[static_cast<size_t>(m)]).size(), size_t(w * h));
    EXPECT_EQ(vm_last(pixel_hits), w * h - 1);
    EXPECT_EQ(test_image_colour(w - 1, h - 1), test_image_colour(0, 0));
}

// One size above the 192 x 144 of the start and one below it, so the buffers have to grow in one
// case and shrink in the other.
INSTANTIATE_TEST_SUITE_P(sizes, size_after_start, ::testing::Values(std::pair{512, 384}, std::pair{64, 48}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_F(visibility_test, roots_hold_the_hit_as_floats_and_smooth_faces_say_so) {
    const int32_t flat = build_material("flat", rgb_triple{200, 200, 200});
    const int32_t round = build_material("round", rgb_triple{200, 0, 0}, 0.5);
    build_wall(flat, 100, 1000);
    build_sphere(round, {0, 0, 0}, 50, 12, 16, true);
    build_finish();
    rt_visibility_pass();
    int smooth = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const auto h = root(x, y);
            // The flat wall fills the view behind the sphere, so a pixel without a root is an
            // error; the assertion also stops the test before the empty value is read.
            ASSERT_TRUE(h.has_value());
            ray r{};
            r.origin = cam_eye;
            view_primary_dir(x, y, r.dir);
            scene_face face = *vm_elem<scene_face>(scene_face_array, h->face);
            r.face = &face;
            r.face_index = h->face;
            // Works out the hit again from the face index in the record alone, along the pixel's
            // own primary direction.
            rt_hit_on_polygon(&r);
            // The same double results are narrowed to float in the same way, so the records can be
            // compared exactly, without a tolerance.
            const std::array<float, 3> hit{float(r.hit.x), float(r.hit.y), float(r.hit.z)};
            const std::array<float, 3> normal{float(r.normal.x), float(r.normal.y), float(r.normal.z)};
            const std::array<float, 3> dir{float(r.dir.x), float(r.dir.y), float(r.dir.z)};
            EXPECT_EQ(h->hit, hit);
            EXPECT_EQ(h->normal, normal);
            EXPECT_EQ(h->dir, dir);
            EXPECT_EQ(h->flags, (r.flags & RAY_SMOOTH) ? HIT_SMOOTH : 0);
            EXPECT_EQ(h->material, face.material);
            EXPECT_EQ(h->shadow_bits, 0);
            // The pass stores primary hits only, so both child links still hold -1, the value for
            // none.
            EXPECT_EQ(h->trans_child, -1);
            EXPECT_EQ(h->refl_child, -1);
            if (h->material == round) {
                smooth += h->flags & HIT_SMOOTH;
            } else {
                EXPECT_EQ(h->flags, 0);
            }
        }
    EXPECT_GT(smooth, 100);
}

TEST_F(visibility_test, the_masks_and_the_background_mask_partition_the_view) {
    random_scene(21);
    rt_visibility_pass();
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            int holders = mask_test(background_mask, x, y) ? 1 : 0;
            // Material 3 is hidden and has no mask, so mask_test is given a null pointer here and
            // has to answer that the pixel is not held.
            for (int32_t m = 0; m < material_count; ++m) holders += mask_test(material_masks[size_t(m)], x, y);
            // A sum of 0 would be a pixel nobody shades, 2 a pixel claimed twice.
            EXPECT_EQ(holders, 1) << "pixel " << x << ", " << y;
            const auto h = root(x, y);
            if (h)
                EXPECT_TRUE(mask_test(material_masks[h->material], x, y));
            else
                EXPECT_TRUE(mask_test(background_mask, x, y));
        }
}

TEST_F(visibility_test, without_faces_there_are_no_roots_and_the_outline_is_uniform_grey) {
    build_material("unused", rgb_triple{1, 2, 3});
    rt_visibility_pass();
    // A last index of -1 is an empty array: background pixels take no record.
    EXPECT_EQ(vm_last(pixel_hits), -1);
    EXPECT_EQ(pixels_of(background_mask).size(), size_t(view_pixels));
    for (uint32_t* m : material_masks) EXPECT_EQ(m, nullptr);
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            EXPECT_EQ(root_face(x, y), -1);
            EXPECT_EQ(shown(x, y), grey);
        }
    EXPECT_EQ(prepass_running, 0);
    EXPECT_EQ(view_dirty, 1);
    // The whole view is marked for shading, background included, although no face was drawn.
    EXPECT_EQ(pixels_of(view_redo_mask).size(), size_t(view_pixels));
}

TEST_F(visibility_test, two_materials_meet_in_a_black_outline) {
    const int32_t left = build_material("left", rgb_triple{255, 0, 0});
    const int32_t right = build_material("right", rgb_triple{0, 0, 255});
    // Meeting a little left of the middle column's centre, over the whole height of the view.
    build_wall(left, 0, 500, -500 - 1.3);
    // The last argument moves the wall's centre in x. The left wall ends at -501.3 + 500 = -1.3
    // and this one begins at 498.7 - 500 = -1.3, so they share the seam without gap or overlap.
    build_wall(right, 0, 500, 500 - 1.3);
    build_finish();
    rt_visibility_pass();
    int boundary = -1;
    // Finds the last column before the material changes. Row 0 is enough because the seam is
    // vertical; the outline is one pixel wide and lies on this side of it.
    for (int x = 0; x + 1 < view_width; ++x)
        if (root(x, 0)->material != root(x + 1, 0)->material) boundary = x;
    ASSERT_GT(boundary, 0);
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x)
            EXPECT_EQ(shown(x, y), x == boundary ? 0u : grey) << "pixel " << x << ", " << y;
}

TEST_F(visibility_test, discarding_without_a_pass_only_clears_the_masks_and_flags) {
    const int32_t m = build_material("m", rgb_triple{1, 2, 3});
    // A mask and a flag set by hand, with no pass behind them, so there are no hit records to
    // discard and the swap file must stay the same one.
    material_masks[size_t(m)] = pixel_mask_new(true);
    material_table[size_t(m)].flags |= MAT_ON_SCREEN;
    swap_file* swap = hit_swap;
    app_discard_hit_records();
    EXPECT_EQ(material_masks[size_t(m)], nullptr);
    EXPECT_EQ(material_table[size_t(m)].flags & MAT_ON_SCREEN, 0u);
    EXPECT_EQ(material_stamps[size_t(m)], -1);
    EXPECT_EQ(hit_swap, swap);

    // The second half has real records: discarding them has to release pixel_hits as well.
    build_wall(m, 0, 100);
    build_finish();
    rt_visibility_pass();
    ASSERT_NE(pixel_hits, nullptr);
    app_discard_hit_records();
    EXPECT_EQ(pixel_hits, nullptr);
    EXPECT_NE(hit_swap, nullptr) << "a fresh swap file for the next records";
}

} // namespace
