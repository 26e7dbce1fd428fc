// The ray shading of the final renderer through the test tracer: lights of every kind, shadows and their
// filters, mirrors, glass, the child rays' weights and depth limits, and the shading record kept while the
// same tree is evaluated again. Expected colours follow the shading's integer formulas from the rays the
// tracer used.
#include "render/ray_shading.h"

#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "shading_fixture.h"

namespace {

constexpr double degree = std::numbers::pi / 180;
constexpr int W = 24, H = 18;

// A white plane across the view at z = 0 under one light.
void white_plane_under(const built_light& l) {
    build_wall(build_material("white", rgb_triple{255, 255, 255}), 0, 400);
    build_light(l);
    build_finish();
}

} // namespace

// ---- lights

struct lambert_case {
    const char* name;
    double degrees; // between the light and the plane's normal
    int switches;   // 0: the simple shading, 1: the full one
};

class lambert_plane : public shading_test, public ::testing::WithParamInterface<lambert_case> {};

// The direction the light record derives (scaled by math_rsqrt) falls short of unit length by about 1e-11,
// so that along the normal trunc(cos x 256) is 255 and the plane 253; an exactly unit direction gives 254,
// and at 60 degrees 126.
TEST_P(lambert_plane, a_directional_light_gives_every_pixel_the_formula_of_its_cosine) {
    const lambert_case& c = GetParam();
    built_light l;
    l.kind = LIGHT_DIRECTIONAL;
    const double a = c.degrees * degree;
    l.pos = {100 * std::sin(a), 0, -100 * std::cos(a)};
    white_plane_under(l);
    all_switches(c.switches);
    const shading white = build_shade({255, 255, 255});
    const struct {
        vec3 dir;
        int32_t along_normal, at_60;
    } cases[] = {{light_table[0].dir, 253, 125}, {{std::sin(a), 0, -std::cos(a)}, 254, 126}};
    for (const auto& k : cases) {
        light_table[0].dir = k.dir;
        const traced_image img = tracer_render(W, H);
        EXPECT_NEAR(dot(img.at(0, 0).r.normal, k.dir), std::cos(a), 1e-7);
        for (const traced_pixel& p : img.pixels) {
            ASSERT_GE(p.face, 0);
            EXPECT_EQ(p.r.colour, expected_lit(p.r, white));
            const int32_t want = c.degrees == 0 ? k.along_normal : c.degrees == 60 ? k.at_60 : -1;
            if (want >= 0) {
                EXPECT_EQ(p.r.colour, (rgb_triple{want, want, want}));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(angles, lambert_plane,
                         ::testing::Values(lambert_case{"along_the_normal", 0, 0}, lambert_case{"along_the_normal_full", 0, 1},
                                           lambert_case{"at_60", 60, 0}, lambert_case{"at_60_full", 60, 1},
                                           lambert_case{"at_85", 85, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(shading_test, under_a_point_light_each_pixel_follows_its_cosine) {
    built_light l;
    l.pos = {0, 0, -50};
    white_plane_under(l);
    const traced_image img = tracer_render(W, H);
    const shading white = build_shade({255, 255, 255});
    for (const traced_pixel& p : img.pixels) {
        const vec3 L = l.pos - p.r.hit;
        EXPECT_NEAR(dot(p.r.normal, L) * math_rsqrt(static_cast<float>(dot(L, L))), 50 / length(L), 1e-7);
        EXPECT_EQ(p.r.colour, expected_lit(p.r, white));
    }
    // Brighter below the light than at the corner.
    EXPECT_GT(img.colour(W / 2, H / 2).red, img.colour(0, 0).red + 40);
}

// The window by the distance the shading measures (1 / math_rsqrt of the squared distance).
TEST_F(shading_test, the_distance_window_lights_fully_at_near_and_not_at_far) {
    built_light l;
    l.pos = {0, 0, -50};
    white_plane_under(l);
    const shading white = build_shade({255, 255, 255});
    const ray ref = tracer_render(W, H, "window_reference").at(W / 2 + 3, H / 2).r;
    const rgb_triple unwindowed = expected_lit(ref, white);
    const vec3 L = l.pos - ref.hit;
    const double dist = 1 / math_rsqrt(static_cast<float>(dot(L, L)));
    light_table[0].flags |= LIGHT_ATTEN;
    const struct {
        double near, far;
        int want; // -1: by the formula
    } cases[] = {{dist, dist + 100, unwindowed.red}, {dist - 100, dist, 0}, {dist - 10, dist + 10, -1},
                 {dist - 30, dist + 1, -1}};
    for (const auto& c : cases) {
        light_table[0].atten_near = c.near;
        light_table[0].atten_far = c.far;
        const traced_image img = tracer_render(W, H);
        for (const traced_pixel& p : img.pixels) EXPECT_EQ(p.r.colour, expected_lit(p.r, white));
        const rgb_triple got = img.colour(W / 2 + 3, H / 2);
        if (c.want >= 0) { EXPECT_EQ(got.red, c.want) << c.near << " " << c.far; }
        if (c.want < 0) { EXPECT_TRUE(got.red > 0 && got.red < unwindowed.red) << got; }
    }
}

TEST_F(shading_test, a_spot_adds_nothing_on_its_cone_edge_and_full_light_in_its_core) {
    built_light l;
    l.kind = LIGHT_SPOT;
    l.pos = {0, 0, -100};
    l.cone_deg = 20;
    l.cone_soft = 0.5;
    white_plane_under(l);
    const shading white = build_shade({255, 255, 255});
    // The edge through one pixel's hit, as the shading measures it.
    const ray edge = tracer_render(W, H, "spot_reference").at(W / 2 + 4, H / 2).r;
    vec3 L = l.pos - edge.hit;
    L = math_rsqrt(static_cast<float>(dot(L, L))) * L;
    light& s = light_table[0];
    s.cone_cos = dot(s.dir, L);
    const traced_image img = tracer_render(W, H);
    EXPECT_EQ(img.colour(W / 2 + 4, H / 2), (rgb_triple{0, 0, 0}));
    int core = 0, soft = 0;
    for (const traced_pixel& p : img.pixels) {
        EXPECT_EQ(p.r.colour, expected_lit(p.r, white));
        vec3 Lp = l.pos - p.r.hit;
        Lp = math_rsqrt(static_cast<float>(dot(Lp, Lp))) * Lp;
        const double x = 1 - dot(s.dir, Lp), w = 1 - s.cone_cos;
        if (x <= w * s.cone_soft) {
            // In the core the spot is a point light.
            s.kind = LIGHT_POINT;
            EXPECT_EQ(p.r.colour, expected_lit(p.r, white));
            s.kind = LIGHT_SPOT;
            ++core;
        } else if (x < w) {
            ++soft;
        }
    }
    EXPECT_GT(core, 4);
    EXPECT_GT(soft, 4);
}

TEST_F(shading_test, a_light_without_its_on_bit_adds_nothing) {
    build_wall(build_material("white", rgb_triple{255, 255, 255}), 0, 400);
    built_light black;
    black.pos = {0, 0, -50};
    black.colour = {0, 0, 0}; // loaded without the on bit
    build_light(black);
    built_light off;
    off.pos = {0, 0, -50};
    build_light(off);
    light_table[1].flags &= static_cast<uint8_t>(~LIGHT_ON);
    build_finish();
    ambient = {40, 40, 40};
    for (int switches : {0, 1}) {
        all_switches(switches);
        for (const traced_pixel& p : tracer_render(W, H).pixels) EXPECT_EQ(p.r.colour, (rgb_triple{39, 39, 39}));
    }
}

TEST_F(shading_test, highlights_and_glow_follow_math_pow) {
    shading s = build_shade({120, 60, 30});
    s.specular = {200, 220, 240};
    s.spec_exponent = 13.5;
    s.glow = {80, 40, 20};
    s.glow_exponent = 2.5;
    db_shading_flags(s);
    build_wall(build_material("shiny", s), 0, 400);
    built_light l;
    l.pos = {20, 10, -60};
    build_light(l);
    build_finish();
    ambient = {-30, 10, 300};
    int highlights = 0;
    for (const traced_pixel& p : tracer_render(W, H).pixels) {
        EXPECT_EQ(p.r.colour, expected_lit(p.r, s));
        highlights += p.r.colour.blue > expected_lit(p.r, build_shade({120, 60, 30})).blue + 50;
    }
    EXPECT_GT(highlights, 3);
}

// What a person looks at is what was traced: netpbm reads the picture back as the image, top row first.
TEST_F(shading_test, the_traced_picture_reads_back_in_netpbm_as_traced) {
    if (!exists("/usr/bin/tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
    build_wall(build_material("orange", rgb_triple{250, 120, 30}), 0, 400);
    built_light l;
    l.pos = {40, 30, -60}; // up and to the right of the middle
    build_light(l);
    build_finish();
    const traced_image img = tracer_render(W, H);
    ASSERT_EQ(std::system(("/usr/bin/tgatoppm '" + tracer_picture_path() + "' > back.ppm 2>/dev/null").c_str()), 0);
    const std::string b = read_file("back.ppm");
    int w = 0, h = 0, maxval = 0, used = 0;
    ASSERT_EQ(std::sscanf(b.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &used), 3);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    ASSERT_EQ(b.size(), size_t(used) + 1 + size_t(W * H * 3));
    const auto* px = reinterpret_cast<const uint8_t*>(b.data()) + used + 1;
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < W; ++i, px += 3)
            EXPECT_EQ((rgb_triple{px[0], px[1], px[2]}), img.colour(i, H - 1 - y)) << i << " " << y;
    // The brightest pixel lies in the upper right quarter of the picture.
    EXPECT_GT(img.colour(W / 2 + 3, H / 2 + 2).red, img.colour(W / 2 - 3, H / 2 - 2).red);
}

// The simple shading takes a hit whose normal was bent across the ray as seen from behind: the normal turns
// over and mu is 0.001.
TEST_F(shading_test, the_simple_shading_turns_a_bent_normal_over) {
    shading s = build_shade({200, 200, 200});
    s.glow = {200, 100, 50};
    s.glow_exponent = 1;
    db_shading_flags(s);
    const int32_t m = build_material("glowing", s);
    built_light l;
    l.pos = {0, 0, -50};
    build_light(l);
    for (const bool bent : {false, true}) {
        ray r{};
        r.dir = {0, 0, 1};
        r.normal = {0, 0, -1};
        r.tree = material_table[m].tree;
        r.flags = bent ? rt_flag_bent() : 0;
        rt_shade_simple(&r);
        EXPECT_EQ(r.normal.z, bent ? 1 : -1);
        const double mu = bent ? 0.001 : 1;
        const rgb_triple glow{trunc_i(math_pow(mu, 1) * 200), trunc_i(math_pow(mu, 1) * 100), trunc_i(math_pow(mu, 1) * 50)};
        // Turned away from the light, the bent hit keeps only its glow.
        const rgb_triple lit = bent ? rgb_triple{0, 0, 0} : expected_lit(r, build_shade({200, 200, 200}));
        EXPECT_EQ(r.colour, (rgb_triple{std::min(255, glow.red + lit.red), std::min(255, glow.green + lit.green),
                                        std::min(255, glow.blue + lit.blue)}));
    }
}

// ---- shadows

// A light at (300, 0, -100) out of sight throws the shadow of a square in the plane z = z0 about (cx, 0)
// onto the plane z = 0: the square grows by 100 / (z0 + 100) about the light.
struct shadow_square {
    double z0, cx, half;

    // Where the segment from the hit to the light crosses the square's plane, and how far inside the
    // square that lies (negative outside), in the plane z = 0.
    double inside_by(const vec3& hit) const {
        const vec3 light{300, 0, -100};
        const double s = (z0 - light.z) / (hit.z - light.z);
        const vec3 q = light + s * (hit - light);
        return (half - std::max(std::fabs(q.x - cx), std::fabs(q.y))) / s;
    }
};

class shadow_test : public shading_test {
protected:
    // A white plane, the light, and the squares of these materials; gives the plane's material.
    int32_t build(const std::vector<std::pair<int32_t, shadow_square>>& squares, rgb_triple colour, double density) {
        const int32_t white = build_material("white", rgb_triple{255, 255, 255});
        build_wall(white, 0, 400);
        for (const auto& [m, q] : squares) build_wall(m, q.z0, q.half, q.cx, 0);
        built_light l;
        l.pos = {300, 0, -100};
        l.colour = colour;
        l.shadows = true;
        l.shadow_density = density;
        build_light(l);
        build_finish();
        view_shadows = view_transparency = 1;
        return white;
    }
    // More than a pixel from the outline: 1 inside, 0 outside, -1 near it.
    static int side(const ray& r, const shadow_square& q) {
        const double k = q.inside_by(r.hit), pixel = 2 * 200 * std::tan(25 * degree) / W;
        return k > pixel ? 1 : k < -pixel ? 0 : -1;
    }
};

struct density_case {
    const char* name;
    double density;
};

class shadow_density : public shadow_test, public ::testing::WithParamInterface<density_case> {};

// Inside the outline the light is scaled by 1 - density with transparent shadows, or left out.
TEST_P(shadow_density, a_square_occluder_shadows_the_outline_it_projects) {
    const shadow_square q{-80, 250, 4};
    build({{build_material("opaque", rgb_triple{90, 90, 90}), q}}, {255, 255, 255}, GetParam().density);
    EXPECT_EQ((light_table[0].flags & LIGHT_DENSITY) != 0, GetParam().density < 1);
    const shading white = build_shade({255, 255, 255});
    int in = 0, out = 0;
    for (const traced_pixel& p : tracer_render(W, H).pixels) {
        const int s = side(p.r, q);
        if (s < 0) continue;
        shadow_seen sh;
        sh.blocked = s == 1;
        EXPECT_EQ(p.r.colour, expected_lit(p.r, white, sh)) << p.r.px << " " << p.r.py;
        (s ? in : out) += 1;
    }
    EXPECT_GT(in, 10);
    EXPECT_GT(out, 100);
}

INSTANTIATE_TEST_SUITE_P(densities, shadow_density,
                         ::testing::Values(density_case{"transparent_shadows", 0.5}, density_case{"full_shadows", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct occluder_case {
    const char* name;
    rgb_triple transmission;
    bool filters;
};

class coloured_occluder : public shadow_test, public ::testing::WithParamInterface<occluder_case> {};

// A grey light lights in the colour of a transparent occluder; glass of 254 and above lets it through whole.
TEST_P(coloured_occluder, a_grey_light_behind_a_transparent_occluder_lights_in_its_colour) {
    const occluder_case& c = GetParam();
    const shadow_square q{-80, 250, 4};
    build({{build_material("tinted", glass_shade(c.transmission, 1.0)), q}}, {255, 255, 255}, 1);
    ASSERT_TRUE(light_table[0].flags & LIGHT_GREY);
    const shading white = build_shade({255, 255, 255});
    int in = 0;
    for (const traced_pixel& p : tracer_render(W, H).pixels) {
        const int s = side(p.r, q);
        if (s < 0) continue;
        shadow_seen sh;
        sh.filtered = s == 1 && c.filters;
        sh.filter = c.transmission;
        EXPECT_EQ(p.r.colour, expected_lit(p.r, white, sh));
        if (s == 1 && c.filters) {
            EXPECT_GT(p.r.colour.red, p.r.colour.green);
            EXPECT_GT(p.r.colour.green, p.r.colour.blue);
        }
        in += s;
    }
    EXPECT_GT(in, 10);
}

INSTANTIATE_TEST_SUITE_P(occluders, coloured_occluder,
                         ::testing::Values(occluder_case{"tinted", {200, 100, 50}, true},
                                           occluder_case{"clear_at_254", {254, 255, 254}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(shadow_test, occluders_of_128_filter_to_128_and_two_to_64) {
    const int32_t grey = build_material("grey glass", glass_shade({128, 128, 128}, 1.0));
    const shadow_square small{-80, 250, 4}, large{-60, 200, 20};
    build({{grey, small}, {grey, large}}, {255, 255, 255}, 1);
    const shading white = build_shade({255, 255, 255});
    int both = 0, one = 0;
    for (const traced_pixel& p : tracer_render(W, H).pixels) {
        const int s1 = side(p.r, small), s2 = side(p.r, large);
        if (s1 < 0 || s2 < 0) continue;
        const int32_t want = s1 && s2 ? 64 : s2 ? 128 : 255;
        // The filter the shadow ray leaves, toward the light from just this hit.
        ray sr{};
        sr.origin = p.r.hit;
        sr.dir = light_table[0].pos - p.r.hit;
        sr.max_dist = length(sr.dir);
        sr.dir = (1 / sr.max_dist) * sr.dir;
        sr.face_index = -1;
        shadow_filter.in_use = 0;
        EXPECT_EQ(rt_shadow_ray(&sr, 0, p.face), 0);
        EXPECT_EQ(shadow_filter.in_use != 0, want != 255);
        if (want != 255) { EXPECT_EQ(shadow_filter.r, want); }
        shadow_seen sh;
        sh.filtered = want != 255;
        sh.filter = {want, want, want};
        EXPECT_EQ(p.r.colour, expected_lit(p.r, white, sh));
        both += want == 64;
        one += want == 128;
    }
    EXPECT_GT(both, 10);
    EXPECT_GT(one, 5);
}

// On a smooth face the shadow ray starts 0.005 x sqrt(|projected area|) off the hit along the turned
// normal; on a flat face at the hit.
TEST_F(shading_test, shadow_rays_start_off_smooth_faces) {
    build_sphere(build_material("ball", rgb_triple{255, 255, 255}, 0.5), {0, 0, 0}, 50, 12, 24);
    build_wall(build_material("floor", rgb_triple{255, 255, 255}), 60, 400);
    built_light l;
    l.pos = {-100, 80, -150};
    l.shadows = true;
    build_light(l);
    build_finish();
    view_shadows = 1;
    int smooth = 0, flat = 0;
    for (const vec3& d : {vec3{0.05, 0.1, 1}, vec3{-0.1, 0.05, 1}, vec3{0.4, 0.3, 1}, vec3{-0.35, -0.3, 1}}) {
        ray r = sample_ray(cam_eye, d);
        recording_policy p;
        const int32_t f = tracer_shade_with(r, p);
        ASSERT_GE(f, 0);
        ASSERT_EQ(p.shadow_rays.size(), 1u);
        const ray& sr = p.shadow_rays[0];
        if (r.flags & RAY_SMOOTH) {
            const double lift = 0.005 * std::sqrt(std::fabs(double(vm_elem<scene_face>(scene_face_array, f)->proj_area)));
            ASSERT_GT(lift, 0);
            EXPECT_EQ(sr.origin.x, r.hit.x + lift * r.normal.x);
            EXPECT_EQ(sr.origin.y, r.hit.y + lift * r.normal.y);
            EXPECT_EQ(sr.origin.z, r.hit.z + lift * r.normal.z);
            ++smooth;
        } else {
            EXPECT_EQ(sr.origin.x, r.hit.x);
            EXPECT_EQ(sr.origin.y, r.hit.y);
            EXPECT_EQ(sr.origin.z, r.hit.z);
            ++flat;
        }
        const vec3 L = l.pos - r.hit;
        EXPECT_EQ(sr.max_dist, 1 / math_rsqrt(static_cast<float>(dot(L, L))));
    }
    EXPECT_EQ(smooth, 2);
    EXPECT_EQ(flat, 2);
}

// The shadow ray of a directional light ends at the light's position: an occluder beyond it casts nothing.
TEST_F(shading_test, a_directional_light_shines_from_its_position) {
    build_wall(build_material("white", rgb_triple{255, 255, 255}), 0, 400);
    // Out of sight, with its shadow about the middle of the view.
    build_quad(build_material("occluder", rgb_triple{90, 90, 90}), {120, -30, -150}, {120, 30, -150},
               {180, 30, -150}, {180, -30, -150});
    built_light l;
    l.kind = LIGHT_DIRECTIONAL;
    l.shadows = true;
    l.shadow_density = 1;
    l.pos = {100, 0, -100}; // nearer than the occluder along the light's direction
    build_light(l);
    build_finish();
    view_shadows = 1;
    const shading white = build_shade({255, 255, 255});
    const traced_pixel lit = tracer_render(W, H, "directional_near").at(W / 2, H / 2);
    EXPECT_EQ(lit.r.colour, expected_lit(lit.r, white));
    EXPECT_GT(lit.r.colour.red, 100);
    light_table[0].pos = {300, 0, -300}; // the same direction, beyond the occluder
    EXPECT_EQ(tracer_render(W, H, "directional_far").colour(W / 2, H / 2), (rgb_triple{0, 0, 0}));
}

// ---- mirrors

TEST_F(shading_test, a_mirror_shows_the_gradient_along_each_reflected_direction) {
    build_wall(build_material("mirror", mirror_shade({255, 255, 255})), 0, 400);
    build_finish();
    view_raytracing = 1;
    bg_top = {250, 200, 100};
    bg_bottom = {10, 50, 0};
    const traced_image img = tracer_render(W, H);
    for (const traced_pixel& p : img.pixels)
        EXPECT_EQ(p.r.colour, product({255, 255, 255}, background_along(reflected_dir(p.r), 1)));
    EXPECT_NE(img.colour(W / 2, 0), img.colour(W / 2, H - 1));
    // Over white: 254, the reflected channel is not raised before its product.
    bg_top = bg_bottom = {255, 255, 255};
    for (const traced_pixel& p : tracer_render(W, H, "mirror_over_white").pixels)
        EXPECT_EQ(p.r.colour, (rgb_triple{254, 254, 254}));
}

class refmap_test : public shading_test, public ::testing::WithParamInterface<int> {
protected:
    // A 16 x 8 picture whose every pixel differs.
    static void write_map(const char* name) {
        image_file* f = img_open_write("utga24", name, nullptr, 16, 8, 0, nullptr);
        ASSERT_NE(f, nullptr);
        std::vector<pixel32> row(16);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) row[size_t(x)] = {uint8_t(30 * y), uint8_t(15 * x), uint8_t(200 - 10 * x), 0};
            img_write_rows(f, row.data(), 16);
        }
        ASSERT_EQ(img_close(f), 1);
    }
};

// With ray tracing off a mirror reads the reflection map in its unnormalised reflected direction, in the
// simple shading (all switches off) and in the full one (shadows on).
TEST_P(refmap_test, without_ray_tracing_a_mirror_shows_the_reflection_map) {
    const shading mirror = mirror_shade({255, 200, 100});
    build_wall(build_material("mirror", mirror), 0, 400);
    build_finish();
    view_shadows = GetParam();
    // No map, no reflection.
    for (const traced_pixel& p : tracer_render(W, H, "no_map").pixels) EXPECT_EQ(p.r.colour, (rgb_triple{0, 0, 0}));
    write_map("env.tga");
    bg_load_refmap("env.tga");
    ASSERT_TRUE(refmap_loaded);
    const traced_image img = tracer_render(W, H);
    for (const traced_pixel& p : img.pixels) {
        ray q{};
        q.dir = reflected_dir(p.r, false);
        bg_refmap_colour(&q);
        EXPECT_EQ(p.r.colour, product(mirror.reflection, q.colour));
    }
    EXPECT_NE(img.colour(0, 0), img.colour(W - 1, H - 1));
}

INSTANTIATE_TEST_SUITE_P(shadings, refmap_test, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("full") : std::string("simple"); });

// Fifteen mirror hits between two facing mirrors, each child traced while the limit is above its parent's
// depth: the hit caches take no entry beyond their ten levels.
TEST_F(shading_test, mirrors_facing_each_other_recurse_to_the_depth_limit) {
    const int32_t m = build_material("mirror", mirror_shade({255, 255, 255}));
    build_wall(m, 0, 5000);
    build_wall(m, -300, 5000);
    build_finish();
    view_raytracing = 1;
    cur_render_settings.reflection_depth = 14;
    bg_top = bg_bottom = {100, 150, 200};
    rgb_triple want = bg_top;
    for (int k = 0; k < 15; ++k) want = product({255, 255, 255}, want);
    for (const traced_pixel& p : tracer_render(8, 6).pixels) EXPECT_EQ(p.r.colour, want);
    EXPECT_EQ(reshade_state.level, 0);
}

// ---- glass

class glass_test : public shading_test {
protected:
    void SetUp() override {
        shading_test::SetUp();
        view_raytracing = view_transparency = 1;
    }
};

double sine_to_z(const vec3& d) { return std::sqrt(d.x * d.x + d.y * d.y) / length(d); }

TEST_F(glass_test, refracted_directions_obey_snell_on_entry_and_exit) {
    build_box(build_material("glass", glass_shade({255, 255, 255}, 1.5)), {-1000, -1000, 0}, {1000, 1000, 20});
    build_finish();
    for (double deg : {0.0, 10.0, 40.0, 70.0}) {
        ray r = sample_ray({0, 0, -50}, {std::sin(deg * degree), 0, std::cos(deg * degree)});
        recording_policy p;
        ASSERT_GE(tracer_shade_with(r, p), 0);
        ASSERT_GE(p.events.size(), 2u) << deg;
        const vec3 in = p.events[0].child.dir, out = p.events[1].child.dir;
        EXPECT_EQ(p.events[0].kind, 't');
        EXPECT_EQ(p.events[1].kind, 't');
        EXPECT_NEAR(sine_to_z(r.dir), 1.5 * sine_to_z(in), 1e-6) << deg;
        // As written: eta d + (eta mu - sqrt(k)) N, not normalised again.
        const double eta = 1 / 1.5, mu = -dot(r.dir, r.normal), k = 1 - eta * eta * (1 - mu * mu);
        const vec3 want = eta * r.dir + (eta * mu - std::sqrt(k)) * r.normal;
        EXPECT_TRUE(in.x == want.x && in.y == want.y && in.z == want.z) << deg;
        EXPECT_NEAR(in.y, 0, 1e-12);
        for (double k : {out.x - r.dir.x, out.y - r.dir.y, out.z - r.dir.z}) EXPECT_NEAR(k, 0, 1e-6) << deg;
        EXPECT_EQ(p.events[1].child.trans_depth, 2);
    }
}

// Inside, 60 degrees from the normal is past the critical angle of 1.5: the transmission colour goes to the
// reflection and nothing is transmitted.
TEST_F(glass_test, a_grazing_ray_inside_the_glass_is_totally_reflected) {
    build_box(build_material("glass", glass_shade({255, 255, 255}, 1.5)), {-100, -100, 0}, {100, 100, 20});
    build_finish();
    cur_render_settings.reflection_depth = 1;
    ray r = sample_ray({0, 0, 10}, {std::sin(60 * degree), 0, std::cos(60 * degree)});
    recording_policy p;
    ASSERT_GE(tracer_shade_with(r, p), 0);
    ASSERT_FALSE(p.events.empty());
    const cast_event& first = p.events[0];
    EXPECT_EQ(first.kind, 'r');
    EXPECT_EQ(first.child.weight, (rgb_triple{254, 254, 254}));
    vec3 want{r.dir.x, 0, -r.dir.z};
    vec3_normalize(want);
    for (double k : {first.child.dir.x - want.x, first.child.dir.y, first.child.dir.z - want.z}) EXPECT_NEAR(k, 0, 1e-7);
}

// Glass of thickness t turned by a about y shifts a ray along z by t sin(a - b) / cos b toward +x, with
// sin b = sin a / 1.5: the ray through the middle of the view lands on an edge placed at that offset.
TEST_F(glass_test, an_edge_seen_through_a_turned_slab_moves_by_the_lateral_offset) {
    const double a = 30 * degree, b = std::asin(std::sin(a) / 1.5), t = 60;
    const double offset = t * std::sin(a - b) / std::cos(b);
    const int32_t white = build_material("white", rgb_triple{255, 255, 255});
    const int32_t black = build_material("black", rgb_triple{0, 0, 0});
    build_quad(white, {-500, -500, 100}, {-500, 500, 100}, {offset, 500, 100}, {offset, -500, 100});
    build_quad(black, {offset, -500, 100}, {offset, 500, 100}, {500, 500, 100}, {500, -500, 100});
    ambient = {255, 255, 255};
    cam_focal_angle = 20;
    constexpr int w = 48, h = 8;
    auto edge_columns = [&](const traced_image& img) {
        std::vector<int> cols;
        for (int y = 0; y < h; ++y) {
            int changes = 0, at = -1;
            for (int i = 1; i < w; ++i)
                if (!(img.colour(i, y) == img.colour(i - 1, y))) {
                    ++changes;
                    at = i;
                }
            EXPECT_EQ(changes, 1) << y;
            cols.push_back(at);
        }
        return cols;
    };
    build_finish();
    for (int col : edge_columns(tracer_render(w, h, "edge_without_slab"))) EXPECT_GE(std::abs(col - w / 2), 3);
    build_frame_box(build_material("glass", glass_shade({255, 255, 255}, 1.5)), {0, 0, 0},
                    {std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}, {200, 200, t / 2});
    build_finish();
    bsp_free();
    for (int col : edge_columns(tracer_render(w, h))) EXPECT_LE(std::abs(col - w / 2), 1);
}

// Through a slab in front of a coloured plane: each transmitted child is traced while the limit is above
// its parent's transmission depth, else it takes the background.
TEST_F(glass_test, at_the_refraction_depth_limit_the_child_takes_the_background) {
    const rgb_triple T{250, 250, 250};
    build_box(build_material("glass", glass_shade(T, 1.5)), {-1000, -1000, 0}, {1000, 1000, 20});
    build_wall(build_material("plane", rgb_triple{200, 100, 50}), 50, 2000);
    build_finish();
    ambient = {255, 255, 255};
    bg_top = bg_bottom = {30, 60, 90};
    const rgb_triple plane{199, 99, 49};
    const struct {
        int depth;
        rgb_triple want;
    } cases[] = {{0, through(T, bg_top)},
                 {1, through(T, through(T, bg_top))},
                 {2, through(T, through(T, plane))},
                 {6, through(T, through(T, plane))}};
    for (const auto& c : cases) {
        cur_render_settings.refraction_depth = c.depth;
        for (const traced_pixel& p : tracer_render(8, 6).pixels) EXPECT_EQ(p.r.colour, c.want) << c.depth;
    }
}

// A child whose weight ((parent weight x channel) >> 8) is at most 3 in every channel is not cast and adds
// nothing.
TEST_F(glass_test, children_of_weight_3_or_less_are_not_cast) {
    const struct {
        char kind;
        int32_t channel, weight;
        bool cast;
    } cases[] = {{'t', 4, 255, false}, {'t', 5, 255, true}, {'t', 10, 100, false}, {'t', 11, 100, true},
                 {'r', 4, 255, false}, {'r', 5, 255, true}, {'r', 11, 100, true}};
    bg_top = bg_bottom = {250, 250, 250};
    cur_render_settings.reflection_depth = 6;
    for (const auto& c : cases) {
        shading s = c.kind == 't' ? glass_shade({c.channel, c.channel, c.channel}, 1.0)
                                  : mirror_shade({c.channel, c.channel, c.channel});
        build_wall(build_material("pane", s), 0, 400);
        build_finish();
        ray r = sample_ray({0, 0, -50}, {0.1, 0, 1}, 1); // reflected once: not a primary ray
        r.weight = {c.weight, c.weight, c.weight};
        recording_policy p;
        tracer_shade_with(r, p);
        EXPECT_EQ(p.events.size(), c.cast ? 1u : 0u) << c.kind << c.channel;
        const int32_t w = (c.weight * c.channel) >> 8;
        if (c.cast) { EXPECT_EQ(p.events[0].child.weight, (rgb_triple{w, w, w})); }
        const int32_t seen = c.kind == 't' ? (c.channel * 251) >> 8 : (c.channel * 250) >> 8;
        EXPECT_EQ(r.colour.red, c.cast ? seen : 0) << c.kind << c.channel;
        bsp_free();
        material_table[material_count - 1].flags |= MAT_HIDDEN;
    }
}

// A non-refracting pane: a primary ray records its pass colour and casts nothing (what lies behind is
// composited); any other ray sees through it, a clear pane passing the colour behind unchanged.
TEST_F(glass_test, a_clear_pane_passes_its_colour_or_what_lies_behind) {
    build_wall(build_material("plane", rgb_triple{200, 100, 50}), 50, 2000);
    const int32_t clear = build_material("clear", glass_shade({255, 255, 255}, 1.0));
    build_wall(clear, 0, 400);
    const int32_t grey = build_material("grey", glass_shade({200, 200, 200}, 1.0));
    build_wall(grey, -10, 400);
    material_table[grey].flags |= MAT_HIDDEN;
    build_finish();
    ambient = {255, 255, 255};
    const rgb_triple plane{199, 99, 49};

    ray primary = sample_ray({0, 0, -50}, {0.1, 0.05, 1});
    recording_policy p;
    rt_atm_blend = 1;
    tracer_shade_with(primary, p);
    EXPECT_TRUE(p.events.empty());
    EXPECT_EQ(primary.pass_colour, (rgb_triple{255, 255, 255}));
    EXPECT_EQ(primary.colour, (rgb_triple{0, 0, 0}));
    EXPECT_EQ(rt_atm_blend, 0);

    ray secondary = sample_ray({0, 0, -50}, {0.1, 0.05, 1}, 1);
    tracer_shade(secondary);
    EXPECT_EQ(secondary.colour, plane);

    material_table[grey].flags &= ~MAT_HIDDEN;
    bsp_free();
    ray tinted = sample_ray({0, 0, -50}, {0.1, 0.05, 1}, 0, 1);
    tracer_shade(tinted);
    EXPECT_EQ(tinted.colour, through({200, 200, 200}, plane));
    EXPECT_EQ(rt_atm_blend, 1);
}

// ---- the shading record, kept while the same tree is evaluated again

// A blended glass block with a record that changes along z, seen by a reflected ray: the child meets the
// back face of the same material, whose evaluation rewrites the blend's scratch.
TEST_F(glass_test, glass_seen_through_its_own_back_face_keeps_its_own_record) {
    shading a = glass_shade({240, 240, 240}, 1.0), b = glass_shade({60, 60, 60}, 1.0);
    tree_node* tree = blend_along_z(leaf_of(a), leaf_of(b), -5.4, 0.05);
    build_box(build_material_with_tree("blended glass", tree), {-100, -100, 0}, {100, 100, 10});
    build_finish();
    bg_top = bg_bottom = {200, 200, 200};
    const rgb_triple front = record_at(tree, {0, 0, 0}).transmission, back = record_at(tree, {0, 0, 10}).transmission;
    ASSERT_NE(front.red, back.red);
    ray r = sample_ray({0, 0, -50}, {0, 0, 1}, 1);
    tracer_shade(r);
    EXPECT_EQ(r.colour, through(front, through(back, bg_top)));
}

// A blend lit through a transparent part of itself: the shadow ray's occluder rewrites the scratch before
// the hit's diffuse colour is used.
TEST_F(shadow_test, a_blend_shadowing_itself_keeps_its_own_record) {
    shading a = glass_shade({100, 100, 100}, 1.0), b = glass_shade({200, 200, 200}, 1.0);
    a.diffuse = {200, 200, 200};
    b.diffuse = {50, 50, 50};
    db_shading_flags(a);
    db_shading_flags(b);
    tree_node* tree = blend_along_z(leaf_of(a), leaf_of(b), 41.3, 0.01);
    const int32_t m = build_material_with_tree("blend", tree);
    material_table[m].flags |= MAT_TRANSPARENT;
    const shadow_square q{-80, 250, 4};
    const int32_t white = build({{m, q}}, {255, 255, 255}, 1);
    material_table[white].flags |= MAT_HIDDEN; // the blend is the floor too
    build_wall(m, 0, 400);
    build_finish();
    const shading floor = record_at(tree, {0, 0, 0}), occluder = record_at(tree, {250, 0, -80});
    ASSERT_NE(floor.diffuse.red, occluder.diffuse.red);
    int in = 0;
    for (const traced_pixel& p : tracer_render(W, H).pixels) {
        const int s = side(p.r, q);
        if (s < 0) continue;
        shadow_seen sh;
        sh.filtered = s == 1;
        sh.filter = occluder.transmission;
        EXPECT_EQ(p.r.colour, expected_lit(p.r, floor, sh));
        in += s;
    }
    EXPECT_GT(in, 10);
}

// Blended from two glass children, the glass refracts by their index.
TEST_F(glass_test, a_blended_glass_refracts_like_its_children) {
    const double a = 30 * degree;
    const shading glass = glass_shade({250, 250, 250}, 1.5);
    const int32_t white = build_material("white", rgb_triple{255, 255, 255});
    build_quad(white, {-500, -500, 100}, {-500, 500, 100}, {5, 500, 100}, {5, -500, 100});
    build_quad(build_material("black", rgb_triple{0, 0, 0}), {5, -500, 100}, {5, 500, 100}, {500, 500, 100},
               {500, -500, 100});
    ambient = {255, 255, 255};
    cam_focal_angle = 20;
    const int32_t plain = build_material("glass", glass);
    const int32_t blended = build_material_with_tree("blended glass", blend_along_z(leaf_of(glass), leaf_of(glass), -7, 0.01));
    for (int32_t m : {plain, blended})
        build_frame_box(m, {0, 0, 0}, {std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)},
                        {200, 200, 30});
    material_table[blended].flags |= MAT_HIDDEN;
    build_finish();
    const traced_image one = tracer_render(48, 8, "plain_glass");
    material_table[plain].flags |= MAT_HIDDEN;
    material_table[blended].flags &= ~MAT_HIDDEN;
    bsp_free();
    const traced_image two = tracer_render(48, 8, "blended_glass");
    for (size_t k = 0; k < one.pixels.size(); ++k) EXPECT_EQ(two.pixels[k].r.colour, one.pixels[k].r.colour) << k;
}
