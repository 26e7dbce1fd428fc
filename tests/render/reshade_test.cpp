// Pixel re-shading through the test re-shader: the first shading after a pass against the test tracer on
// analytic scenes, re-shades after edits that cast nothing, the kept shadow answers and children, the
// masks of materials seen in a mirror, fog boxes and the atmosphere, ray tracing off, the shading record
// kept while the same tree is evaluated again, and images made with paged-out records.
#include <cstdlib>
#include <numbers>

#include "materials/selection.h"
#include "visibility_fixture.h"

namespace {

constexpr double degree = std::numbers::pi / 180;

int channel_gap(const rgb_triple& a, const rgb_triple& b) {
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

shading& leaf_shade(int32_t m) { return static_cast<tree_leaf*>(material_table[size_t(m)].tree)->shade; }

// ---- the first re-shade against the tracer

struct scene_case {
    const char* name;
    void (*build)();
};

void lambert() {
    build_wall(build_material("white", rgb_triple{255, 255, 255}), 0, 400);
    built_light l;
    l.kind = LIGHT_DIRECTIONAL;
    l.pos = {0, std::sin(60 * degree) * 100, -std::cos(60 * degree) * 100};
    build_light(l);
}

void point_light() {
    build_wall(build_material("white", rgb_triple{255, 200, 100}), 0, 400);
    built_light l;
    l.pos = {30, 40, -100};
    build_light(l);
}

void spot_light() {
    build_wall(build_material("white", rgb_triple{255, 255, 255}), 0, 400);
    built_light l;
    l.kind = LIGHT_SPOT;
    l.pos = {0, 0, -150};
    l.cone_deg = 15;
    build_light(l);
}

void shadow_box() {
    build_wall(build_material("floor", rgb_triple{220, 220, 220}), 50, 400);
    build_box(build_material("box", rgb_triple{200, 40, 40}), {-20, -20, -20}, {20, 20, 20});
    built_light l;
    l.pos = {60, 80, -150};
    l.shadows = true;
    l.shadow_density = 1;
    build_light(l);
    view_shadows = 1;
}

void mirror_sky() {
    build_wall(build_material("mirror", mirror_shade({255, 255, 255})), 0, 400);
    // A gradient gentle enough that neighbours stay within the edge threshold.
    bg_top = {200, 150, 100};
    bg_bottom = {120, 110, 60};
    view_raytracing = 1;
}

void ball_in_a_mirror() {
    const vec3 c{0, 0, 100};
    build_frame_box(build_material("mirror", mirror_shade({200, 200, 255})), c, {std::cos(20 * degree), 0, -std::sin(20 * degree)},
                    {0, 1, 0}, {std::sin(20 * degree), 0, std::cos(20 * degree)}, {300, 300, 1});
    build_sphere(build_material("ball", rgb_triple{255, 255, 255}, 0.5), {-40, 0, -20}, 30, 10, 16);
    built_light l;
    l.pos = {-100, 100, -200};
    l.shadows = true;
    build_light(l);
    ambient = {20, 20, 20};
    bg_top = bg_bottom = {40, 60, 80};
    view_raytracing = view_shadows = 1;
}

class first_reshade : public visibility_test, public ::testing::WithParamInterface<scene_case> {};

// Off silhouettes and off the edges of shadows and highlights (any neighbour of another face or more
// than 4 levels away in the traced picture), within 1 level: the records keep the hit as floats.
TEST_P(first_reshade, equals_the_tracer_within_one_level_off_silhouettes) {
    size_view(64, 48);
    GetParam().build();
    build_finish();
    const traced_image traced = tracer_render(view_width, view_height);
    render();
    int checked = 0, skipped = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const traced_pixel& p = traced.at(x, y);
            bool edge = root_face(x, y) != p.face;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= view_width || ny >= view_height) continue;
                    edge = edge || traced.at(nx, ny).face != p.face ||
                           channel_gap(traced.colour(nx, ny), p.r.colour) > 4;
                }
            if (edge) {
                ++skipped;
                continue;
            }
            ++checked;
            EXPECT_LE(channel_gap(test_image_colour(x, y), p.r.colour), 1)
                << "pixel " << x << ", " << y << ": " << test_image_colour(x, y) << " traced " << p.r.colour;
        }
    EXPECT_GT(checked, 3 * skipped);
}

INSTANTIATE_TEST_SUITE_P(scenes, first_reshade,
                         ::testing::Values(scene_case{"lambert", lambert}, scene_case{"point", point_light},
                                           scene_case{"spot", spot_light}, scene_case{"shadow", shadow_box},
                                           scene_case{"mirror", mirror_sky}, scene_case{"ball", ball_in_a_mirror}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- edits

TEST_F(visibility_test, a_colour_edit_reshades_its_mask_without_a_ray_and_as_a_new_pass_would) {
    size_view(64, 48);
    ball_in_a_mirror();
    build_finish();
    const int32_t mirror = 0, ball = 1;
    render();
    // The mirror's pixels that show the ball are the ball's too.
    int reflected = 0;
    for (int p : pixels_of(material_masks[size_t(ball)])) reflected += root(p % view_width, p / view_width)->material == mirror;
    EXPECT_GT(reflected, 20);

    leaf_shade(ball).diffuse = {30, 220, 90};
    render_redo_mask(material_masks[size_t(ball)]);
    EXPECT_EQ(view_dirty, 1);
    const uint32_t before = casts();
    const int shaded = test_reshade_marked();
    EXPECT_EQ(casts(), before) << "no ray is cast";
    EXPECT_EQ(shaded, int(pixels_of(material_masks[size_t(ball)]).size()));
    const std::vector<rgb_triple> edited = image();
    render();
    EXPECT_EQ(image(), edited);
}

TEST_F(visibility_test, a_light_moved_keeps_its_old_shadow_until_the_next_pass) {
    size_view(64, 48);
    shadow_box();
    build_finish();
    render();
    auto dark = [] {
        std::vector<int> out;
        for (int y = 0; y < view_height; ++y)
            for (int x = 0; x < view_width; ++x)
                if (root(x, y)->material == 0 && test_image_colour(x, y) == rgb_triple{0, 0, 0}) out.push_back(y * view_width + x);
        return out;
    };
    const std::vector<int> shadow = dark();
    ASSERT_GT(shadow.size(), 30u);
    const std::vector<rgb_triple> first = image();
    light_table[0].pos = {-90, -50, -150};
    render_redo_all();
    const uint32_t before = casts();
    test_reshade_marked();
    EXPECT_EQ(casts(), before);
    EXPECT_EQ(dark(), shadow);
    EXPECT_NE(image(), first) << "the light itself has moved";
    render();
    EXPECT_NE(dark(), shadow);
}

// Two clear panes in front of a wall that covers only the left of the view: each pixel's tree is the
// first pane, the second, and the wall or nothing.
TEST_F(visibility_test, a_miss_is_not_cast_again_until_forced_and_a_forced_recast_reuses_the_records) {
    size_view(64, 48);
    const int32_t pane = build_material("pane", glass_shade({200, 200, 200}, 1.0));
    build_wall(pane, 0, 400);
    build_wall(pane, 20, 400);
    build_quad(build_material("wall", rgb_triple{255, 255, 255}), {-400, -400, 100}, {-400, 400, 100}, {0, 400, 100},
               {0, -400, 100});
    build_finish();
    ambient = {255, 255, 255};
    bg_top = bg_bottom = {50, 100, 150};
    view_transparency = 1;
    bsp_build();
    uint32_t before = casts();
    render();
    EXPECT_EQ(casts() - before, uint32_t(2 * view_pixels));
    const int32_t records = vm_last(pixel_hits);
    EXPECT_EQ(records, 2 * view_pixels - 1 + view_pixels / 2) << "roots, second panes, the wall's hits";
    int misses = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const hit_record second = *vm_elem<hit_record>(pixel_hits, root(x, y)->trans_child);
            const bool miss = (second.flags & HIT_TRANS_NONE) != 0;
            EXPECT_EQ(miss, x >= view_width / 2);
            misses += miss;
        }
    EXPECT_TRUE(mask_test(background_mask, view_width - 1, 0)) << "the background is seen through the panes";
    const std::vector<rgb_triple> first = image();

    render_redo_all();
    before = casts();
    test_reshade_marked();
    EXPECT_EQ(casts(), before);
    EXPECT_EQ(image(), first);

    sel_set_material(pane);
    render_recast_current_material();
    render_redo_current_material();
    before = casts();
    test_reshade_marked();
    EXPECT_EQ(casts() - before, uint32_t(2 * view_pixels)) << "every secondary ray of every tree";
    EXPECT_EQ(vm_last(pixel_hits), records) << "into the records they had";
    EXPECT_EQ(image(), first);
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x)
            EXPECT_EQ(root(x, y)->flags & (HIT_RECAST_REFL | HIT_RECAST_TRANS), HIT_RECAST_REFL)
                << "the transmitted ray was cast again; no reflected ray was";
    EXPECT_GT(misses, 0);
}

// A transparent occluder's filter counts as a shadow: glass casts a plain shadow here, where the final
// renderer lets its colour through.
TEST_F(visibility_test, a_light_filtered_by_glass_counts_as_shadowed) {
    size_view(64, 48);
    const int32_t floor = build_material("floor", rgb_triple{255, 255, 255});
    build_wall(floor, 50, 400);
    build_box(build_material("glass", glass_shade({128, 128, 128}, 1.0)), {-20, -20, -20}, {20, 20, 20});
    built_light l;
    l.pos = {100, 0, -100};
    l.shadows = true;
    l.shadow_density = 1;
    build_light(l);
    build_finish();
    view_shadows = view_transparency = 1;
    const traced_image traced = tracer_render(view_width, view_height);
    render();
    int filtered = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const auto h = root(x, y);
            if (!h || h->material != floor || !(h->shadow_bits & 0x100)) continue;
            if (h->shadow_bits & 1) {
                EXPECT_EQ(test_image_colour(x, y), (rgb_triple{0, 0, 0}));
                filtered += traced.colour(x, y).red > 0;
            }
        }
    EXPECT_GT(filtered, 20) << "the tracer lets the glass's colour through there";
}

// ---- fog and atmosphere

// Child records are loaded with the eye as their origin, so the fog of a reflected hit is measured from
// the eye; the final renderer measures it from the mirror.
TEST_F(visibility_test, the_atmosphere_of_a_reflected_hit_is_measured_from_the_eye) {
    size_view(64, 48);
    build_wall(build_material("mirror", mirror_shade({255, 255, 255})), 0, 1000);
    build_wall(build_material("wall", rgb_triple{200, 200, 200}), -250, 2000);
    build_finish();
    ambient = {255, 255, 255};
    view_raytracing = 1;
    atm_enabled = 1;
    atm_colour = {0, 0, 255};
    // The mirror 200 from the eye, lightly fogged; the wall 250 from the mirror and 50 from the eye.
    atm_near = 39000;
    atm_far = 50000;
    const traced_image traced = tracer_render(view_width, view_height);
    render();
    const int x = view_width / 2, y = view_height / 2;
    EXPECT_EQ(traced.colour(x, y).red, 0) << "the wall beyond the far distance from the mirror";
    EXPECT_GT(test_image_colour(x, y).red, 150) << "the wall nearer than the near distance from the eye";
}

TEST_F(visibility_test, a_box_of_density_1_shows_its_colour_and_leaves_the_hit_out_of_its_mask) {
    size_view(64, 48);
    const int32_t wall = build_material("wall", rgb_triple{255, 255, 255});
    build_wall(wall, 100, 1000);
    build_finish();
    ambient = {255, 255, 255};
    const vec3 a{-20, -1000, -50}, b{1000, 1000, 50};
    fog_box* box = shade_fog_box_new(&a, &b);
    shade_fog_box_set_density(box, 1);
    const int32_t blue[3] = {0, 0, 255};
    shade_fog_box_set_colour(box, blue);
    const traced_image traced = tracer_render(view_width, view_height);
    render();
    int hidden = 0;
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const bool behind_fog = traced.colour(x, y) == rgb_triple{0, 0, 255};
            hidden += behind_fog;
            if (x > 2 && x + 2 < view_width) {
                EXPECT_EQ(test_image_colour(x, y), traced.colour(x, y)) << x << ", " << y;
            }
            ASSERT_TRUE(root(x, y).has_value());
            if (behind_fog) {
                EXPECT_FALSE(mask_test(material_masks[size_t(wall)], x, y));
                EXPECT_FALSE(mask_test(background_mask, x, y));
            }
        }
    EXPECT_GT(hidden, view_pixels / 4);
    EXPECT_GT(pixels_of(material_masks[size_t(wall)]).size(), size_t(view_pixels / 4));
}

TEST_F(visibility_test, a_hit_beyond_the_far_distance_is_the_atmosphere_colour_and_stamped) {
    size_view(64, 48);
    const int32_t wall = build_material("wall", rgb_triple{255, 255, 255});
    build_wall(wall, 0, 1000);
    build_finish();
    ambient = {255, 255, 255};
    render();
    const std::vector<rgb_triple> clear = image();
    atm_enabled = 1;
    atm_colour = {9, 8, 7};
    atm_near = 0;
    atm_far = 100; // squared: every hit lies farther
    render();
    for (const rgb_triple& c : image()) EXPECT_EQ(c, (rgb_triple{9, 8, 7}));
    EXPECT_EQ(pixels_of(material_masks[size_t(wall)]).size(), size_t(view_pixels));
    // A negative far distance is fog off.
    atm_far = -100;
    render();
    EXPECT_EQ(image(), clear);
}

// ---- ray tracing off

TEST_F(visibility_test, without_ray_tracing_glass_is_seen_straight_through) {
    size_view(64, 48);
    build_wall(build_material("wall", rgb_triple{255, 255, 255}), 100, 1000);
    built_light l;
    l.pos = {60, 30, -50};
    build_light(l);
    build_finish();
    view_transparency = 1;
    render();
    const std::vector<rgb_triple> bare = image();
    // Clear glass of index 1.5 at a slant: with ray tracing it would refract, here it passes what lies behind.
    build_frame_box(build_material("glass", glass_shade({255, 255, 255}, 1.5)), {0, 0, 0},
                    {std::cos(40 * degree), 0, -std::sin(40 * degree)}, {0, 1, 0},
                    {std::sin(40 * degree), 0, std::cos(40 * degree)}, {400, 400, 20});
    build_finish();
    bsp_free();
    render();
    const std::vector<rgb_triple> through_glass = image();
    for (size_t k = 0; k < bare.size(); ++k) EXPECT_LE(channel_gap(through_glass[k], bare[k]), 1) << k;
}

TEST_F(visibility_test, without_ray_tracing_a_mirror_shows_the_reflection_map_or_nothing) {
    size_view(64, 48);
    const shading mirror = mirror_shade({255, 200, 100});
    build_wall(build_material("mirror", mirror), 0, 1000);
    build_finish();
    view_shadows = 1;
    render();
    for (const rgb_triple& c : image()) EXPECT_EQ(c, (rgb_triple{0, 0, 0}));
    {
        image_file* f = img_open_write("utga24", "env.tga", nullptr, 16, 8, 0, nullptr);
        ASSERT_NE(f, nullptr);
        std::vector<pixel32> row(16);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) row[size_t(x)] = {uint8_t(30 * y), uint8_t(15 * x), uint8_t(200 - 10 * x), 0};
            img_write_rows(f, row.data(), 16);
        }
        ASSERT_EQ(img_close(f), 1);
    }
    bg_load_refmap("env.tga");
    ASSERT_TRUE(refmap_loaded);
    render();
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const hit_record h = *root(x, y);
            const vec3 d{h.dir[0], h.dir[1], h.dir[2]}, n{h.normal[0], h.normal[1], h.normal[2]};
            const double mu = -dot(d, n);
            ray q{};
            q.dir = d + (2 * mu) * n;
            bg_refmap_colour(&q);
            EXPECT_EQ(test_image_colour(x, y), product(mirror.reflection, q.colour)) << x << ", " << y;
        }
}

// ---- the shading record kept

// A blended glass block seen straight on: the transmitted child meets the back face of the same material,
// whose evaluation rewrites the blend's scratch before the front's transmission is used.
TEST_F(visibility_test, glass_seen_through_its_own_back_face_keeps_its_own_record) {
    size_view(32, 8);
    cam_focal_angle = 2;
    shading a = glass_shade({240, 240, 240}, 1.0), b = glass_shade({60, 60, 60}, 1.0);
    tree_node* tree = blend_along_z(leaf_of(a), leaf_of(b), -5.4, 0.05);
    build_box(build_material_with_tree("blended glass", tree), {-100, -100, 0}, {100, 100, 10});
    build_finish();
    view_transparency = 1;
    bg_top = bg_bottom = {200, 200, 200};
    const rgb_triple front = record_at(tree, {0, 0, 0}).transmission, back = record_at(tree, {0, 0, 10}).transmission;
    ASSERT_NE(front.red, back.red);
    render();
    const rgb_triple want = through(front, through(back, bg_top));
    EXPECT_LE(channel_gap(test_image_colour(16, 4), want), 1) << test_image_colour(16, 4) << " want " << want;
}

// Inside a slab of index 1.5 a ray 60 degrees from the normal is totally reflected: the transmission is
// added to the reflection of a copy, so shading the pixel again gives the same and the material keeps its
// record.
TEST_F(visibility_test, total_internal_reflection_changes_no_record_of_the_material) {
    size_view(32, 8);
    cam_eye = {0, 0, 10};
    cam_target = {std::sin(60 * degree), 0, 10 + std::cos(60 * degree)};
    cam_focal_angle = 2;
    const int32_t glass = build_material("glass", glass_shade({200, 200, 200}, 1.5));
    build_box(glass, {-1000, -1000, 0}, {1000, 1000, 20});
    build_finish();
    view_raytracing = view_transparency = 1;
    cur_render_settings.reflection_depth = 2;
    bg_top = bg_bottom = {100, 150, 200};
    const shading kept = leaf_shade(glass);
    render();
    const std::vector<rgb_triple> first = image();
    EXPECT_NE(test_image_colour(16, 4), (rgb_triple{0, 0, 0}));
    for (int k = 0; k < 3; ++k) {
        render_redo_all();
        test_reshade_marked();
        EXPECT_EQ(image(), first);
    }
    EXPECT_EQ(leaf_shade(glass).reflection, kept.reflection);
    EXPECT_EQ(leaf_shade(glass).flags, kept.flags);
}

// ---- paged out

// With a budget that holds a fraction of the faces and records, every array pages in and out while the
// pass draws and the re-shading appends children; the image is the one a roomy budget gives.
TEST_F(visibility_test, paged_out_faces_and_records_give_the_same_image) {
    ball_in_a_mirror();
    build_sphere(build_material("glass", glass_shade({180, 220, 180}, 1.3), 0.5), {40, 10, -60}, 25, 24, 32);
    build_finish();
    view_transparency = 1;
    render();
    const std::vector<rgb_triple> roomy = image();
    const int32_t records = vm_last(pixel_hits);
    ASSERT_GT(int64_t{records} * int64_t{sizeof(hit_record)}, 100 * int64_t{vm_page_size});
    mem_set_budget(mem_live_bytes() - 60 * int64_t{vm_page_size});
    const int64_t swapped = vm_swap_bytes;
    bsp_free();
    render();
    EXPECT_GT(vm_swap_bytes, swapped) << "pages went out";
    EXPECT_EQ(vm_last(pixel_hits), records);
    EXPECT_EQ(image(), roomy);
    mem_set_budget(int64_t{1} << 40);
}

} // namespace
