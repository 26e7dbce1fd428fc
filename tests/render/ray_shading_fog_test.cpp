// The atmosphere and the fog boxes in the ray shading, through the test tracer: the factor by squared
// distance, boxes that hide, boxes blended farthest first, boxes given by either pair of corners, the fog
// on a mirror that sees through the same box, and the settings that leave the fog off or undefined as
// written ("atm_density", equal distances).
#include <numbers>

#include "shading_fixture.h"

namespace {

constexpr int W = 24, H = 18;

class fog_test : public shading_test {
protected:
    // A grey plane lit by the ambient light alone: 199 in every channel.
    void SetUp() override {
        shading_test::SetUp();
        ambient = {255, 255, 255};
    }
    static void grey_plane(double half = 400) { build_wall(build_material("grey", rgb_triple{200, 200, 200}), 0, half); }
    static constexpr rgb_triple grey{199, 199, 199};

    static double squared(const ray& r) { return dot(r.hit - r.origin, r.hit - r.origin); }
    static fog_box* box(vec3 a, vec3 b, double density, rgb_triple c) {
        fog_box* f = shade_fog_box_new(&a, &b);
        shade_fog_box_set_density(f, density);
        const int32_t colour[3] = {c.red, c.green, c.blue};
        shade_fog_box_set_colour(f, colour);
        return f;
    }
    // The factor of a box spanning everything across, between z = lo and z = hi, for a ray from o along d.
    static double factor_of(const fog_box* b, const vec3& o, const vec3& d) {
        double t1 = (b->min.z - o.z) / d.z, t2 = (b->max.z - o.z) / d.z;
        if (t1 > t2) std::swap(t1, t2);
        const double t = (t2 - t1) / b->falloff;
        return t >= 1 ? 1 : t * t;
    }
    static rgb_triple box_colour(const fog_box* b) { return {b->colour[0], b->colour[1], b->colour[2]}; }
};

} // namespace

// f = (d2 - near) / (far - near) for the squared distance d2 of each hit; beyond far exactly the colour.
TEST_F(fog_test, the_atmosphere_grows_with_the_squared_distance) {
    grey_plane();
    build_finish();
    double lo = 1e30, hi = 0;
    for (const traced_pixel& p : tracer_render(W, H, "atmosphere_reference").pixels) {
        lo = std::min(lo, squared(p.r));
        hi = std::max(hi, squared(p.r));
    }
    atm_enabled = 1;
    atm_colour = {10, 100, 250};
    atm_near = lo + 0.3 * (hi - lo);
    atm_far = lo + 0.7 * (hi - lo);
    int clear = 0, part = 0, full = 0;
    for (int switches : {0, 1}) {
        all_switches(switches);
        for (const traced_pixel& p : tracer_render(W, H).pixels) {
            const double d2 = squared(p.r);
            if (d2 > atm_far) {
                EXPECT_EQ(p.r.colour, atm_colour);
                ++full;
            } else {
                const double f = d2 < atm_near ? 0 : (d2 - atm_near) / (atm_far - atm_near);
                EXPECT_EQ(p.r.colour, fogged(grey, f, atm_colour)) << d2;
                ++(f == 0 ? clear : part);
            }
        }
    }
    EXPECT_GT(clear, 20);
    EXPECT_GT(part, 20);
    EXPECT_GT(full, 20);
}

TEST_F(fog_test, a_box_of_density_1_hides_what_lies_behind) {
    grey_plane();
    build_finish();
    box({-300, -300, -50}, {0, 300, -40}, 1, {0, 255, 0});
    int hidden = 0;
    for (const traced_pixel& p : tracer_render(W, H).pixels) {
        const bool behind = p.r.hit.x < 0;
        EXPECT_EQ(p.r.colour, behind ? (rgb_triple{0, 255, 0}) : grey);
        hidden += behind;
    }
    EXPECT_EQ(hidden, W * H / 2);
}

TEST_F(fog_test, two_crossed_boxes_blend_farthest_first) {
    grey_plane();
    build_finish();
    const fog_box* far = box({-300, -300, -60}, {300, 300, -40}, 0.25, {200, 0, 90});
    const fog_box* near = box({-300, -300, -120}, {300, 300, -100}, 0.2, {0, 250, 90});
    for (const traced_pixel& p : tracer_render(W, H).pixels) {
        const rgb_triple once = fogged(grey, factor_of(far, p.r.origin, p.r.dir), box_colour(far));
        EXPECT_EQ(p.r.colour, fogged(once, factor_of(near, p.r.origin, p.r.dir), box_colour(near)));
        EXPECT_EQ(far->entry, -1.0);
        EXPECT_EQ(near->entry, -1.0);
    }
}

TEST_F(fog_test, a_box_given_by_its_other_corners_shows_the_same) {
    grey_plane();
    build_finish();
    const traced_image none = tracer_render(W, H, "no_box");
    box({-300, -300, -60}, {300, 300, -40}, 0.3, {200, 0, 90});
    const traced_image sorted = tracer_render(W, H, "sorted_corners");
    shade_fog_boxes_free();
    box({300, -300, -40}, {-300, 300, -60}, 0.3, {200, 0, 90});
    const traced_image swapped = tracer_render(W, H);
    for (size_t k = 0; k < sorted.pixels.size(); ++k) {
        EXPECT_EQ(swapped.pixels[k].r.colour, sorted.pixels[k].r.colour);
        EXPECT_NE(swapped.pixels[k].r.colour, none.pixels[k].r.colour);
    }
}

// A box of density 0 changes no colour, yet counts as crossed: the atmosphere then measures to its entry.
TEST_F(fog_test, a_box_of_density_0_darkens_nothing_but_counts_as_crossed) {
    grey_plane();
    build_finish();
    const fog_box* clear = box({-300, -300, -100}, {300, 300, -80}, 0, {255, 0, 0});
    for (const traced_pixel& p : tracer_render(W, H).pixels) EXPECT_EQ(p.r.colour, grey);
    atm_enabled = 1;
    atm_colour = {10, 100, 250};
    atm_near = 5000;
    atm_far = 20000; // every hit lies farther
    for (const traced_pixel& p : tracer_render(W, H, "clear_box_in_the_atmosphere").pixels) {
        const double entry = (clear->min.z - p.r.origin.z) / p.r.dir.z;
        const double f = (entry * entry - atm_near) / (atm_far - atm_near);
        ASSERT_GT(f, 0);
        EXPECT_EQ(p.r.colour, fogged(grey, f, atm_colour));
    }
}

// "atm_density" leaves a negative far distance, which counts as fog off, for hits and the background
// alike; equal distances fog nothing at that distance and everything beyond it.
TEST_F(fog_test, atm_density_and_equal_distances_give_defined_images) {
    grey_plane(40);
    build_finish();
    bg_top = bg_bottom = {30, 40, 50};
    const traced_image off = tracer_render(W, H, "fog_off");
    atm_enabled = 1;
    atm_colour = {10, 100, 250};
    atm_near = 0;
    atm_far = -2;
    int background = 0;
    for (int switches : {0, 1}) {
        all_switches(switches);
        const traced_image dense = tracer_render(W, H);
        for (size_t k = 0; k < off.pixels.size(); ++k) {
            EXPECT_EQ(dense.pixels[k].r.colour, off.pixels[k].r.colour) << k;
            background += off.pixels[k].face < 0;
        }
    }
    EXPECT_GT(background, 20);

    const ray ref = off.at(W / 2 + 1, H / 2).r;
    ASSERT_GE(off.at(W / 2 + 1, H / 2).face, 0);
    atm_near = atm_far = squared(ref);
    int nearer = 0, farther = 0;
    for (const traced_pixel& p : tracer_render(W, H, "equal_distances").pixels) {
        if (p.face < 0 || squared(p.r) > atm_far) {
            EXPECT_EQ(p.r.colour, atm_colour);
            ++farther;
        } else {
            EXPECT_EQ(p.r.colour, grey);
            ++nearer;
        }
    }
    EXPECT_GT(nearer, 0);
    EXPECT_GT(farther, 20);
}

// A mirror behind a fog box sees a wall through the same box: the wall's ray is fogged by its own crossing,
// and the mirror's hit still by the crossing of the ray that met it.
TEST_F(fog_test, a_box_before_a_mirror_fogs_the_mirror_and_what_it_shows) {
    build_wall(build_material("mirror", mirror_shade({255, 255, 255})), 0, 1000);
    build_wall(build_material("wall", rgb_triple{100, 150, 200}), -300, 1000);
    build_finish();
    view_raytracing = 1;
    const fog_box* b = box({-150, -150, -60}, {150, 150, -40}, 0.3, {250, 20, 20});
    const rgb_triple wall{99, 149, 199}, c = box_colour(b);
    for (const traced_pixel& p : tracer_render(W, H).pixels) {
        const vec3 d = reflected_dir(p.r);
        const rgb_triple seen = fogged(wall, factor_of(b, p.r.hit, d), c);
        EXPECT_EQ(p.r.colour, fogged(product({255, 255, 255}, seen), factor_of(b, p.r.origin, p.r.dir), c));
    }
}

// The atmosphere's flag is one for the whole recursion: a clear pane that a mirror shows clears it, and
// with nothing shaded after it neither the pane's ray nor the mirror's is fogged.
TEST_F(fog_test, the_atmosphere_flag_is_one_for_the_whole_recursion) {
    build_wall(build_material("mirror", mirror_shade({255, 255, 255})), 0, 1000);
    const int32_t clear = build_material("clear pane", glass_shade({255, 255, 255}, 1.0));
    const int32_t tinted = build_material("tinted pane", glass_shade({254, 254, 254}, 1.0));
    build_wall(clear, -300, 1000);
    build_wall(tinted, -300, 1000);
    material_table[tinted].flags |= MAT_HIDDEN;
    build_finish();
    all_switches(1);
    atm_enabled = 1;
    atm_colour = {60, 120, 180}; // also what a ray that leaves the scene sees
    atm_near = 30000;
    atm_far = 400000;
    const rgb_triple a = atm_colour;
    for (const traced_pixel& p : tracer_render(W, H, "clear_pane").pixels)
        EXPECT_EQ(p.r.colour, product({255, 255, 255}, through({255, 255, 255}, a)));

    material_table[clear].flags |= MAT_HIDDEN;
    material_table[tinted].flags &= ~MAT_HIDDEN;
    bsp_free();
    auto f = [](double d2) { return d2 < atm_near ? 0 : (d2 - atm_near) / (atm_far - atm_near); };
    for (const traced_pixel& p : tracer_render(W, H, "tinted_pane").pixels) {
        ray child = sample_ray(p.r.hit, reflected_dir(p.r));
        child.dir = reflected_dir(p.r);
        const int32_t pane = tracer_first_face(child);
        ASSERT_GE(pane, 0);
        const scene_face face = *vm_elem<scene_face>(scene_face_array, pane);
        ASSERT_TRUE(rt_intersect_triangle(&face, &child));
        const rgb_triple seen = fogged(through({254, 254, 254}, a), f(dot(child.hit - p.r.hit, child.hit - p.r.hit)), a);
        EXPECT_EQ(p.r.colour, fogged(product({255, 255, 255}, seen), f(squared(p.r)), a));
    }
}
