// Evaluating texture trees: region splits, shaped and smoothed regions, blends, turbulent nodes, the
// normal tilt and the colour mix. Image maps are in tree_eval_map_test.cpp.
#include "shading/tree_eval.h"

#include <cmath>
#include <memory>

#include "core/math.h"
#include "quilvar_test.h"
#include "render/ray.h"
#include "shading/noise.h"

namespace {

struct tree_deleter {
    void operator()(tree_node* n) const { tree_free(n); }
};
using owned_tree = std::unique_ptr<tree_node, tree_deleter>;

tree_leaf* leaf_of(rgb_triple d) {
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    e->shade.diffuse = d;
    e->shade.flags = SHADE_DIFFUSE;
    return e;
}

constexpr rgb_triple A{200, 0, 0}, B{0, 0, 200};

// A split over unit cells with identity axes and the given thresholds.
tree_checker* split(tree_node* first, tree_node* second, vec3 threshold = {0.5, 0.5, 0.5}) {
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = first;
    c->child2 = second;
    c->cell = {1, 1, 1};
    c->cell_inv = {1, 1, 1};
    c->threshold = threshold;
    return c;
}

ray at(const vec3& p, const vec3& n = {0, 0, 1}) {
    ray r{};
    r.hit = p;
    r.normal = n;
    r.max_dist = 1e30;
    return r;
}

bool is(const shading* s, const rgb_triple& c) {
    return s && s->diffuse.red == c.red && s->diffuse.green == c.green && s->diffuse.blue == c.blue;
}

float* table_of(float value, int32_t n = 25) {
    auto* v = static_cast<float*>(mem_alloc(sizeof(float) * static_cast<size_t>(n)));
    for (int32_t i = 0; i < n; ++i) v[i] = value;
    return v;
}

// 0, 1/24, ..., 1: a lookup at x reads x / 24 at whole x.
float* ramp_table() {
    float* v = table_of(0);
    for (int i = 0; i < 25; ++i) v[i] = static_cast<float>(i) / 24;
    return v;
}

void set_tables(tree_checker* c, float* t0, float* t1, float* t2, int32_t n = 25) {
    float* t[3] = {t0, t1, t2};
    for (int i = 0; i < 3; ++i) c->table[i] = {n, t[i], 0};
}

// A turbulent node whose evaluation is seen: it sets the table noise's period.
tree_node* period_probe() {
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    t->amplitude = 1;
    t->table_count = 6;
    t->table = table_of(0.5, 6);
    t->child = leaf_of(A);
    return t;
}

using tree_eval_test = quilvar_test;

} // namespace

// Below a threshold of one half the parity of the coordinates' half-unit cells decides: the first child
// where an odd number of them lie in the lower half of their cell.
TEST_F(tree_eval_test, the_checker_alternates_over_half_cells_in_every_direction) {
    owned_tree tree(split(leaf_of(A), leaf_of(B)));
    for (double x = -2.375; x < 2; x += 0.25)
        for (double y = -1.125; y < 1.5; y += 0.5)
            for (double z = -0.625; z < 1; z += 0.75) {
                ray r = at({x, y, z});
                auto lower = [](double c) { return static_cast<int>(std::floor(2 * c)) % 2 == 0; };
                const bool first = (lower(x) + lower(y) + lower(z)) % 2 == 1;
                EXPECT_TRUE(is(tree_eval(&r, tree.get()), first ? A : B)) << x << " " << y << " " << z;
            }
}

TEST_F(tree_eval_test, points_on_cell_faces_go_with_the_cell_above_by_the_shift) {
    // Only the first axis decides: a < 0.5 gives the first child.
    owned_tree tree(split(leaf_of(A), leaf_of(B), {0.5, 0, 0}));
    static_cast<tree_checker*>(tree.get())->cell_inv = {1, 0, 0};
    const struct {
        double x;
        bool first;
    } cases[] = {{0.0, true}, {0.5, false}, {0.499995, false}, {0.49998, true}, {1.0, true}, {-1.0, true},
                 {-0.5, false}, {0.999995, true}, {0.99998, false}, {-0.000005, true}};
    for (const auto& c : cases) {
        ray r = at({c.x, 7.3, -2.1});
        EXPECT_TRUE(is(tree_eval(&r, tree.get()), c.first ? A : B)) << c.x;
    }
}

TEST_F(tree_eval_test, the_box_rule_takes_the_first_child_on_any_band) {
    owned_tree tree(split(leaf_of(A), leaf_of(B), {0.1, 0.2, -1}));
    static_cast<tree_checker*>(tree.get())->rule = SPLIT_BOX;
    const struct {
        vec3 p;
        bool first;
    } cases[] = {{{0.5, 0.5, 0.5}, false}, {{0.05, 0.5, 0.5}, true}, {{0.5, 3.15, 0.5}, true},
                 {{0.0999, 0.5, 0.5}, true}, {{0.1, 0.5, 0.5}, false}, {{-0.95, -0.85, 9}, true},
                 {{-0.8, -0.7, 9}, false}};
    for (const auto& c : cases) {
        ray r = at(c.p);
        EXPECT_TRUE(is(tree_eval(&r, tree.get()), c.first ? A : B)) << c.p.x << " " << c.p.y;
    }
}

namespace {

// Cells of 2 with the centre (cell - origin) / 2.
tree_checker* shaped(uint8_t region, vec3 origin, vec3 threshold) {
    tree_checker* c = split(leaf_of(A), leaf_of(B), threshold);
    c->region = region;
    c->origin = origin;
    c->cell = {2, 2, 2};
    c->cell_inv = {0.5, 0.5, 0.5};
    c->half_span = {(2 - origin.x) / 2, (2 - origin.y) / 2, (2 - origin.z) / 2};
    return c;
}

} // namespace

TEST_F(tree_eval_test, spheres_lie_in_every_cell_around_the_half_span) {
    owned_tree tree(shaped(1, {0, 0, 0}, {0.5, 0.7, 0.9})); // radius 0.5 of 1
    const struct {
        vec3 p;
        bool first;
    } cases[] = {{{1, 1, 1.3}, true},  {{1, 1, 1.6}, false}, {{3, 1, 1.3}, true},  {{-1, 1, 1.3}, true},
                 {{1, -3, 0.7}, true}, {{1, 1, 1.5}, false}, {{1.4, 1.4, 1}, false}, {{0.6, 1.2, 0.8}, true}};
    for (const auto& c : cases) {
        ray r = at(c.p);
        EXPECT_TRUE(is(tree_eval(&r, tree.get()), c.first ? A : B)) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    // The centre is (cell - origin) / 2, not the cell's middle: moved by the origin the other way.
    owned_tree moved(shaped(1, {0.5, 0, 0}, {0.5, 0.5, 0.5}));
    ray centre = at({0.5 + 0.75, 1, 1.3}), middle = at({0.5 + 1.0, 1, 1.45});
    EXPECT_TRUE(is(tree_eval(&centre, moved.get()), A));
    EXPECT_TRUE(is(tree_eval(&middle, moved.get()), B));
}

TEST_F(tree_eval_test, smoothed_spheres_blend_by_distance_with_the_seven_digit_third) {
    tree_checker* c = shaped(1, {0, 0, 0}, {0.5, 0.5, 0.5});
    c->smoothed = 1;
    set_tables(c, ramp_table(), ramp_table(), ramp_table());
    tree_free(c->child);
    c->child = leaf_of({0, 0, 0});
    owned_tree tree(c);
    // At half the radius each table is read at 6: 1/4 each, times 0.3333333 (not a third): 49, not 50.
    ray half = at({1, 1, 1.5});
    EXPECT_EQ(tree_eval(&half, c)->diffuse.blue, 49);
    // Outside the sphere the distance counts as the radius.
    ray out = at({1.9, 1.9, 1.9});
    EXPECT_EQ(tree_eval(&out, c)->diffuse.blue, 99);
    ray centre = at({1, 1, 1});
    EXPECT_TRUE(is(tree_eval(&centre, c), {0, 0, 0}));
}

TEST_F(tree_eval_test, tubes_run_along_v_with_a_third_threshold_and_along_w_without) {
    owned_tree along_v(shaped(2, {0, 0, 0}, {0.5, 0.5, 0.5}));
    owned_tree along_w(shaped(2, {0, 0, 0}, {0.5, 0.5, 0}));
    const struct {
        vec3 p;
        bool first_v, first_w;
    } cases[] = {{{1, 7.9, 1.3}, true, false}, {{1, 1.3, 7.9}, false, true}, {{1, 1, 1.6}, false, true},
                 {{1.3, 1, 1}, true, true},    {{-1.3, 5.6, -0.7}, true, false}};
    for (const auto& c : cases) {
        ray r = at(c.p);
        EXPECT_TRUE(is(tree_eval(&r, along_v.get()), c.first_v ? A : B)) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_TRUE(is(tree_eval(&r, along_w.get()), c.first_w ? A : B)) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST_F(tree_eval_test, smoothed_tubes_read_the_tables_of_their_orientation) {
    // Table 1 a ramp, table 2 zeros, table 3 ones.
    auto make = [](vec3 threshold) {
        tree_checker* c = shaped(2, {0, 0, 0}, threshold);
        c->smoothed = 1;
        tree_free(c->child);
        c->child = leaf_of({0, 0, 0});
        set_tables(c, ramp_table(), table_of(0), table_of(1));
        return c;
    };
    owned_tree along_v(make({0.5, 0.5, 0.5})), along_w(make({0.5, 0.5, 0}));
    // A quarter from the axis: half the widest radius, table 1 read at 6 (1/4).
    ray r = at({1.25, 1, 1});
    EXPECT_EQ(tree_eval(&r, along_v.get())->diffuse.blue, 125); // (1/4 + 1) / 2
    EXPECT_EQ(tree_eval(&r, along_w.get())->diffuse.blue, 25);  // (1/4 + 0) / 2
    // Beyond the tube the larger radius counts.
    ray out = at({1.9, 1, 1});
    EXPECT_EQ(tree_eval(&out, along_v.get())->diffuse.blue, 150); // (1/2 + 1) / 2
}

TEST_F(tree_eval_test, smoothed_cells_average_the_axes_that_have_cells) {
    tree_checker* c = split(leaf_of({0, 0, 0}), leaf_of(B));
    c->smoothed = 1;
    c->cell_inv = {0.5, 0, 0.25};
    c->threshold = {1, 1, 1};
    set_tables(c, ramp_table(), table_of(1), ramp_table());
    owned_tree tree(c);
    // s = 0.75 / 2 and 3 / 4: tables read at 9 and 18 (3/8 and 3/4), the middle axis left out.
    ray r = at({0.75, 5, 3});
    EXPECT_EQ(tree_eval(&r, c)->diffuse.blue, 112); // 200 x 9/16
    // Without any cell the factor is 0: only the first child is evaluated.
    c->cell_inv = {0, 0, 0};
    tree_free(c->child2);
    c->child2 = period_probe();
    turb_table_period = -7;
    EXPECT_TRUE(is(tree_eval(&r, c), {0, 0, 0}));
    EXPECT_EQ(turb_table_period, -7);
}

TEST_F(tree_eval_test, blends_of_factor_0_or_1_evaluate_one_child) {
    owned_tree first(split(leaf_of(A), period_probe()));
    owned_tree second(split(period_probe(), leaf_of(B)));
    ray r = at({0.2, 0.2, 0.2});
    turb_table_period = -7;
    EXPECT_TRUE(is(tree_blend_children(0, &r, static_cast<tree_checker*>(first.get())), A));
    EXPECT_TRUE(is(tree_blend_children(1, &r, static_cast<tree_checker*>(second.get())), B));
    EXPECT_EQ(turb_table_period, -7);
    tree_blend_children(0.5, &r, static_cast<tree_checker*>(second.get()));
    EXPECT_EQ(turb_table_period, 6); // the probe runs once both are needed
}

TEST_F(tree_eval_test, blends_truncate_toward_zero_and_keep_only_the_groups_present) {
    tree_leaf* a = leaf_of({100, 0, 7});
    tree_leaf* b = leaf_of({0, 100, 8});
    a->shade.specular = b->shade.specular = {90, 90, 90}; // no SHADE_SPECULAR: not blended
    owned_tree tree(split(a, b));
    ray r = at({0, 0, 0});
    const shading* s = tree_blend_children(0.333, &r, static_cast<tree_checker*>(tree.get()));
    EXPECT_EQ(s->diffuse.red, 67); // 100 + trunc(-33.3)
    EXPECT_EQ(s->diffuse.green, 33);
    EXPECT_EQ(s->diffuse.blue, 7);
    EXPECT_EQ(s->specular.red, 0);
    EXPECT_EQ(s->spec_exponent, 0);
    EXPECT_EQ(s->flags, SHADE_DIFFUSE);
    EXPECT_EQ(s, &static_cast<tree_checker*>(tree.get())->blend);
}

namespace {

tree_leaf* glass(double index, int32_t flags) {
    tree_leaf* e = leaf_of({20, 20, 20});
    e->shade.transmission = {200, 200, 200};
    e->shade.reflection = {50, 50, 50};
    e->shade.refr_index = index;
    e->shade.refr_inverse = 1 / index;
    e->shade.flags = flags;
    return e;
}

} // namespace

// Left at 0, as the groups rule would have it for transmission alone, the index would send every
// refracted ray along -N and make the re-shading divide by zero.
TEST_F(tree_eval_test, a_blended_glass_keeps_a_blended_refraction_index) {
    const struct {
        int32_t flags;
        double index, inverse;
    } cases[] = {
        {SHADE_DIFFUSE | SHADE_TRANSMIT, 1.375, 1 / 1.375},
        {SHADE_DIFFUSE | SHADE_REFLECT, 1.375, 1 / 1.375},
        {SHADE_DIFFUSE, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        owned_tree tree(split(glass(1.5, c.flags), glass(1.25, c.flags)));
        ray r = at({0, 0, 0});
        const shading* s = tree_blend_children(0.5, &r, static_cast<tree_checker*>(tree.get()));
        EXPECT_EQ(s->refr_index, c.index) << c.flags;
        EXPECT_EQ(s->refr_inverse, c.inverse) << c.flags;
        EXPECT_EQ(s->transmission.red, c.flags & SHADE_TRANSMIT ? 200 : 0) << c.flags;
        EXPECT_EQ(s->reflection.red, c.flags & SHADE_REFLECT ? 50 : 0) << c.flags;
    }
}

namespace {

// A split that gives A where the coordinate along `axis` lies below `boundary` (within half a unit) and B
// from it on: the cell rule's shift is taken out of the origin.
tree_checker* boundary_at(const vec3& axis, double boundary) {
    tree_checker* c = split(leaf_of(A), leaf_of(B), {0.5, 0, 0});
    c->axis_u = axis;
    c->cell = {1, 0, 0};
    c->cell_inv = {1, 0, 0};
    const double o = boundary + 0.00001 - 0.5;
    c->origin = {axis.x * o, axis.y * o, axis.z * o};
    return c;
}

tree_turbulent* turbulent() {
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    t->offset = {0.1, 0.2, 0.3};
    t->scale = {2, 3, 0.5};
    t->displace = {0.5, -1, 2};
    t->amplitude = 0.8;
    return t;
}

// Checks that the child sees P at `want` on every axis, to a billionth.
void expect_child_sees(tree_turbulent* t, const vec3& p, const vec3& want) {
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double at_axis[3] = {want.x, want.y, want.z};
    for (int i = 0; i < 3; ++i)
        for (double side : {-1e-9, 1e-9}) {
            t->child = boundary_at(axes[i], at_axis[i] + side);
            ray r = at(p);
            EXPECT_TRUE(is(tree_eval(&r, t), side > 0 ? A : B)) << "axis " << i << " side " << side;
            EXPECT_EQ(r.hit.x, p.x);
            EXPECT_EQ(r.hit.y, p.y);
            EXPECT_EQ(r.hit.z, p.z);
            tree_free(t->child);
            t->child = nullptr;
        }
}

} // namespace

TEST_F(tree_eval_test, a_turbulent_node_of_amplitude_0_passes_its_child_the_point_untouched) {
    tree_turbulent* t = turbulent();
    t->amplitude = 0;
    t->child = split(leaf_of(A), leaf_of(B));
    owned_tree tree(t);
    ray r = at({0.3, -0.4, 1.7});
    ray same = r;
    EXPECT_EQ(tree_eval(&r, t), tree_eval(&same, t->child));
    EXPECT_EQ(r.hit.x, 0.3);
    tree_free(t->child);
    t->child = nullptr;
    expect_child_sees(t, {0.3, -0.4, 1.7}, {0.3, -0.4, 1.7});
}

TEST_F(tree_eval_test, a_turbulent_node_displaces_the_point_for_its_child_only) {
    const vec3 p{0.3, -0.4, 1.7};
    tree_turbulent* t = turbulent();
    owned_tree tree(t);
    const vec3 q{(p.x - 0.1) * 2, (p.y - 0.2) * 3, (p.z - 0.3) * 0.5};

    const double h = noise_turbulence(q.x, q.y, q.z) * 0.8;
    ASSERT_GT(std::fabs(h), 0.01);
    expect_child_sees(t, p, {p.x + 0.5 * h, p.y + -1 * h, p.z + 2 * h});

    // A table of three thirds, one per axis.
    t->table_count = 9;
    t->table = table_of(0, 9);
    for (int i = 0; i < 9; ++i) t->table[i] = 0.1f * static_cast<float>(i * i % 7);
    t->table_dims = 1;
    turb_table_period = 3;
    const double hx = tree_turbulence_noise(q.x, t->table) * 0.8;
    const double hy = tree_turbulence_noise(q.y, t->table + 3) * 0.8;
    const double hz = tree_turbulence_noise(q.z, t->table + 6) * 0.8;
    ASSERT_NE(hx, hy);
    ASSERT_NE(hy, hz);
    expect_child_sees(t, p, {p.x + 0.5 * hx, p.y + -1 * hy, p.z + 2 * hz});
    EXPECT_EQ(turb_table_period, 3);

    // The whole table on every axis, averaged.
    t->table_dims = 0;
    turb_table_period = 9;
    const double a = (tree_turbulence_noise(q.x, t->table) * 0.8 + tree_turbulence_noise(q.y, t->table) * 0.8 +
                      tree_turbulence_noise(q.z, t->table) * 0.8) *
                     0.3333333333333333;
    expect_child_sees(t, p, {p.x + 0.5 * a, p.y + -1 * a, p.z + 2 * a});
    EXPECT_EQ(turb_table_period, 9);
}

TEST_F(tree_eval_test, the_tilt_turns_by_whole_degrees_from_the_table_without_renormalising) {
    const struct {
        int32_t degrees, used;
    } cases[] = {{30, 30}, {-30, -30}, {120, 90}, {-400, -90}, {0, 0}};
    for (const auto& c : cases) {
        vec3 n{0, 0, 2};
        tree_tilt_normal(n, {1, 0, 0}, c.degrees);
        double s, co;
        math_sincos_deg(c.used < 0 ? -c.used : c.used, &s, &co);
        if (c.used < 0) s = -s;
        EXPECT_EQ(n.x, 0) << c.degrees;
        EXPECT_EQ(n.y, s * 2) << c.degrees;
        EXPECT_EQ(n.z, co * 2) << c.degrees;
    }
    // About a slanted axis, by the formula's own terms.
    vec3 n{0.6, 0, 0.8};
    const vec3 k{0, 0.6, 0.8};
    tree_tilt_normal(n, k, 7);
    double s, c;
    math_sincos_deg(7, &s, &c);
    const double t = 1 - c;
    EXPECT_EQ(n.x, (c + t * 0 * 0) * 0.6 + (t * 0 * 0.6 + s * 0.8) * 0 + (t * 0 * 0.8 - s * 0.6) * 0.8);
    EXPECT_EQ(n.y, (t * 0 * 0.6 - s * 0.8) * 0.6 + (c + t * 0.6 * 0.6) * 0 + (t * 0.6 * 0.8 + s * 0) * 0.8);
    EXPECT_EQ(n.z, (t * 0 * 0.8 + s * 0.6) * 0.6 + (t * 0.6 * 0.8 - s * 0) * 0 + (c + t * 0.8 * 0.8) * 0.8);
}

TEST_F(tree_eval_test, the_colour_mix_adds_a_share_of_the_base_and_stops_at_255) {
    rgb_triple out;
    const rgb_triple add{10, 200, 0}, base{100, 255, 3}, factor{128, 255, 255};
    EXPECT_EQ(shade_mix(&out, &add, base, factor), 1);
    EXPECT_EQ(out.red, 60);    // 10 + (100 x 128 >> 8)
    EXPECT_EQ(out.green, 255); // 200 + 254, cut
    EXPECT_EQ(out.blue, 2);
    EXPECT_EQ(shade_mix(&out, nullptr, {3, 3, 3}, {100, 100, 100}), 0);
    EXPECT_EQ(out.red, 1);
}

TEST_F(tree_eval_test, malformed_trees_evaluate_safely) {
    ray r = at({0.25, 0.3, 0.35});
    // A null child under a blend counts as a black record with flags 0.
    tree_checker* c = split(nullptr, leaf_of(B));
    c->smoothed = 1;
    c->cell_inv = {0.5, 0, 0};
    set_tables(c, table_of(0.5), table_of(0.5), table_of(0.5));
    owned_tree blend(c);
    const shading* s = tree_eval(&r, c);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->diffuse.blue, 100);
    EXPECT_EQ(s->flags, SHADE_DIFFUSE);
    std::swap(c->child, c->child2);
    EXPECT_EQ(tree_blend_children(1, &r, c)->flags, 0);
    // A table of three values read up to 5 x 24: confined to its last value.
    tree_checker* big = shaped(1, {0, 0, 0}, {5, 5, 5});
    big->smoothed = 1;
    set_tables(big, ramp_table(), ramp_table(), table_of(0.75, 3), 3);
    big->table[0].count = 3;
    big->table[1].count = 0;
    owned_tree sphere(big);
    ray far = at({1.9, 1.9, 1.9});
    EXPECT_EQ(tree_eval(&far, big)->diffuse.blue, static_cast<int32_t>((static_cast<double>(2.0f / 24) + 0.75) * 0.3333333 * 200));
    // A map with a texture index that names nothing shows its child.
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    m->texture = 9999;
    m->size_u = m->size_v = 1;
    m->child = leaf_of(A);
    owned_tree map(m);
    EXPECT_TRUE(is(tree_eval(&r, m), A));
    // Null children and unknown letters give nothing.
    owned_tree empty(split(nullptr, nullptr));
    EXPECT_EQ(tree_eval(&r, empty.get()), nullptr);
    tree_leaf odd{};
    odd.kind = 'q';
    EXPECT_EQ(tree_eval(&r, &odd), nullptr);
    EXPECT_EQ(tree_eval(&r, nullptr), nullptr);
}
