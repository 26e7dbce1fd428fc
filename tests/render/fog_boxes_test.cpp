// Fog boxes: corners in either order, the fall-off, the slab test on a ray's segment, the trace's bits and
// factors, the blend farthest first, and the marks a shading keeps across its children.
#include "render/fog_boxes.h"

#include <cmath>
#include <limits>

#include "quilvar_test.h"
#include "render/ray.h"

namespace {

class fog_boxes_test : public quilvar_test {
protected:
    void TearDown() override {
        shade_fog_boxes_free();
        quilvar_test::TearDown();
    }

    static fog_box* box(vec3 a, vec3 b, double density = 0.5, std::array<int32_t, 3> colour = {0, 0, 0}) {
        fog_box* f = shade_fog_box_new(&a, &b);
        shade_fog_box_set_density(f, density);
        shade_fog_box_set_colour(f, colour.data());
        return f;
    }
};

// The segment from o to h.
ray segment(vec3 o, vec3 h) {
    ray r{};
    r.origin = o;
    r.hit = h;
    const vec3 d{h.x - o.x, h.y - o.y, h.z - o.z};
    const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    r.dir = {d.x / l, d.y / l, d.z / l};
    return r;
}

bool same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

// Any two opposite corners give the same box; given the other way round on an axis it would have no
// inside there and never show.
TEST_F(fog_boxes_test, any_two_opposite_corners_give_the_same_box) {
    const struct {
        vec3 a, b;
    } cases[] = {{{0, 0, 0}, {2, 4, 8}}, {{2, 0, 0}, {0, 4, 8}}, {{0, 4, 0}, {2, 0, 8}},
                 {{0, 0, 8}, {2, 4, 0}}, {{2, 4, 8}, {0, 0, 0}}};
    for (const auto& c : cases) {
        const fog_box* f = box(c.a, c.b);
        EXPECT_TRUE(same(f->min, {0, 0, 0}) && same(f->max, {2, 4, 8}));
        EXPECT_EQ(f->falloff, 2); // the smallest extent, above 0.05 x the largest
        double entry, exit;
        const ray r = segment({-1, 1, 1}, {5, 1, 1});
        ASSERT_TRUE(shade_fog_box_hit(&r, f, &entry, &exit));
        EXPECT_DOUBLE_EQ(entry, 1);
        EXPECT_DOUBLE_EQ(exit, 3);
    }
}

TEST_F(fog_boxes_test, the_density_scales_the_falloff_and_1_makes_it_0) {
    fog_box* f = box({0, 0, 0}, {10, 20, 1}); // 0.05 x 20 is above the smallest extent
    EXPECT_EQ(f->falloff, 1);
    const struct {
        double density, falloff;
    } cases[] = {{1, 0}, {0.25, 3}, {0.5, 1}, {0, std::numeric_limits<double>::infinity()}};
    for (const auto& c : cases) {
        shade_fog_box_set_density(f, c.density);
        EXPECT_EQ(f->falloff, c.falloff) << c.density;
    }
}

TEST_F(fog_boxes_test, the_slab_test_takes_the_segment_from_origin_to_hit) {
    const fog_box* f = box({0, 0, 0}, {2, 4, 8});
    const struct {
        const char* name;
        ray r;
        bool hit;
        double entry, exit;
    } cases[] = {
        {"through", segment({-1, 1, 1}, {5, 1, 1}), true, 1, 3},
        {"ending inside", segment({-1, 1, 1}, {1, 1, 1}), true, 1, 2},
        {"starting inside", segment({1, 1, 1}, {5, 1, 1}), true, 0, 1},
        {"stopping before", segment({-3, 1, 1}, {-1, 1, 1}), false, 0, 0},
        {"behind the origin", segment({3, 1, 1}, {5, 1, 1}), false, 0, 0},
        {"parallel outside the slab", segment({-1, 5, 1}, {5, 5, 1}), false, 0, 0},
        {"parallel inside the slab", segment({1, -1, 1}, {1, 6, 1}), true, 1, 5},
        {"exit at 0.0005", segment({1.9995, 1, 1}, {5, 1, 1}), false, 0, 0},
        {"exit at 0.002", segment({1.998, 1, 1}, {5, 1, 1}), true, 0, 0.002},
        {"diagonal", segment({-1, -1, -1}, {3, 3, 3}), true, 1, 3},
    };
    for (const auto& c : cases) {
        double entry = -7, exit = -7;
        const double length = std::sqrt(3.0);
        EXPECT_EQ(shade_fog_box_hit(&c.r, f, &entry, &exit), c.hit) << c.name;
        if (!c.hit) continue;
        const double k = std::string(c.name) == "diagonal" ? length : 1;
        EXPECT_NEAR(entry, c.entry * k, 1e-12) << c.name;
        EXPECT_NEAR(exit, c.exit * k, 1e-12) << c.name;
    }
}

// A direction component below 0.00001 counts as parallel: the origin must lie in that slab.
TEST_F(fog_boxes_test, a_nearly_parallel_component_needs_the_origin_in_its_slab) {
    const fog_box* f = box({0, 0, 0}, {2, 4, 8});
    ray r = segment({-1, -0.00001, 1}, {5, -0.00001, 1});
    r.dir.y = 0.000009;
    double entry, exit;
    EXPECT_FALSE(shade_fog_box_hit(&r, f, &entry, &exit));
    r.dir.y = 0.00001;
    EXPECT_TRUE(shade_fog_box_hit(&r, f, &entry, &exit));
}

TEST_F(fog_boxes_test, the_trace_gives_its_bits_the_factors_and_the_nearest_entry) {
    fog_box* far = box({0, -1, -1}, {2, 1, 1}, 0.25);      // fall-off 6: thickness 2 gives (2 / 6)^2
    fog_box* near = box({-4, -1, -1}, {-3, 1, 1}, 1);      // fall-off 0: any crossing is full
    fog_box* clear = box({-8, -1, -1}, {-7, 1, 1}, 0);     // never opaque, darkens nothing
    fog_box* aside = box({-8, 5, -1}, {2, 6, 1}, 0.5);     // not crossed
    aside->entry = 3; // as a ray before this one left it
    double nearest = 0;
    const ray r = segment({-10, 0, 0}, {10, 0, 0});
    EXPECT_EQ(shade_fog_boxes_trace(&r, &nearest), FOG_FULL | FOG_PARTIAL);
    EXPECT_DOUBLE_EQ(nearest, 2);
    EXPECT_DOUBLE_EQ(far->entry, 10);
    EXPECT_DOUBLE_EQ(far->factor, (2.0 / 6) * (2.0 / 6));
    EXPECT_DOUBLE_EQ(near->entry, 6);
    EXPECT_EQ(near->factor, 1);
    EXPECT_DOUBLE_EQ(clear->entry, 2);
    EXPECT_EQ(clear->factor, 0);
    EXPECT_EQ(aside->entry, -1.0);

    const ray past = segment({-10, 3, 0}, {10, 3, 0});
    EXPECT_EQ(shade_fog_boxes_trace(&past, &nearest), FOG_NONE);
    EXPECT_EQ(nearest, fog_no_entry);
    for (const fog_box* b = fog_boxes; b; b = b->next) EXPECT_EQ(b->entry, -1.0);
    // Only a box of density 0 crossed: partly, and nothing changes colour.
    const ray only_clear = segment({-10, 0, 0}, {-6, 0, 0});
    EXPECT_EQ(shade_fog_boxes_trace(&only_clear, &nearest), FOG_PARTIAL);
    int32_t v[3] = {10, 20, 30};
    shade_fog_boxes_blend(&v[0], &v[1], &v[2]);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 20);
    EXPECT_EQ(v[2], 30);
}

// Each crossed box, farthest first: v := trunc((1 - f) v + trunc(f x colour)); its entry goes back to -1.
TEST_F(fog_boxes_test, crossed_boxes_blend_farthest_first) {
    fog_box* far = box({0, -1, -1}, {2, 1, 1}, 0.25, {200, 0, 90});
    fog_box* near = box({-4, -1, -1}, {-2, 1, 1}, 0.2, {0, 250, 90}); // fall-off 8: (2 / 8)^2
    double nearest;
    const ray r = segment({-10, 0, 0}, {10, 0, 0});
    shade_fog_boxes_trace(&r, &nearest);
    const double f1 = far->factor, f2 = near->factor;
    auto blend = [](int32_t v, double f, int32_t c) { return static_cast<int32_t>((1 - f) * v + static_cast<int32_t>(f * c)); };
    int32_t v[3] = {100, 100, 100};
    shade_fog_boxes_blend(&v[0], &v[1], &v[2]);
    EXPECT_EQ(v[0], blend(blend(100, f1, 200), f2, 0));
    EXPECT_EQ(v[1], blend(blend(100, f1, 0), f2, 250));
    EXPECT_EQ(v[2], blend(blend(100, f1, 90), f2, 90));
    EXPECT_NE(v[0], blend(blend(100, f2, 0), f1, 200)); // the other order gives another colour
    EXPECT_EQ(far->entry, -1.0);
    EXPECT_EQ(near->entry, -1.0);
    // Blended once: a second blend changes nothing.
    shade_fog_boxes_blend(&v[0], &v[1], &v[2]);
    EXPECT_EQ(v[0], blend(blend(100, f1, 200), f2, 0));
}

// The marks of one ray come back after other rays traced the boxes, however many boxes there are.
TEST_F(fog_boxes_test, marks_put_back_what_one_trace_gave) {
    for (int k = 0; k < 11; ++k) box({double(2 * k), -1, -1}, {2.0 * k + 1, 1, 1}, 0.1 + 0.05 * k);
    double nearest;
    const ray r = segment({-1, 0, 0}, {30, 0, 0});
    shade_fog_boxes_trace(&r, &nearest);
    std::vector<std::pair<double, double>> want;
    for (const fog_box* b = fog_boxes; b; b = b->next) want.push_back({b->entry, b->factor});
    fog_box_marks marks;
    marks.save();
    const ray other = segment({5, 0, 0}, {9.5, 0, 0});
    shade_fog_boxes_trace(&other, &nearest);
    int32_t v[3] = {1, 2, 3};
    shade_fog_boxes_blend(&v[0], &v[1], &v[2]);
    marks.restore();
    size_t i = 0;
    for (const fog_box* b = fog_boxes; b; b = b->next, ++i) {
        EXPECT_EQ(b->entry, want[i].first) << i;
        EXPECT_EQ(b->factor, want[i].second) << i;
    }
    EXPECT_EQ(i, want.size());
}
