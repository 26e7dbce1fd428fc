// Image maps in the tree evaluation, over a generated picture: projections, sizes, repeats and gaps,
// mirroring, keys, bumps and the colour laid over the map's shading or its child.
#include <cmath>
#include <numbers>
#include <string>

#include "picture_fixture.h"
#include "render/ray.h"
#include "shading/tree_eval.h"

namespace {

constexpr int W = 16, H = 12;

// Texel (x, y), row 0 at the top; every texel differs.
rgb_triple texel_at(int x, int y) { return {x * 16, y * 20, 77}; }

// An uncompressed 24-bit Targa written top row first, byte by byte.
void write_picture(const std::string& name) {
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = static_cast<char>(W);
    s[14] = static_cast<char>(H);
    s[16] = 24;
    s[17] = 0x20;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const rgb_triple c = texel_at(x, y);
            s += static_cast<char>(c.blue);
            s += static_cast<char>(c.green);
            s += static_cast<char>(c.red);
        }
    write_file(name, s);
}

constexpr rgb_triple CHILD{1, 2, 250};

struct tree_deleter {
    void operator()(tree_node* n) const { tree_free(n); }
};
using owned_tree = std::unique_ptr<tree_node, tree_deleter>;

bool is(const shading* s, const rgb_triple& c) {
    return s && s->diffuse.red == c.red && s->diffuse.green == c.green && s->diffuse.blue == c.blue;
}

ray at(const vec3& p, const vec3& n = {0, 0, 1}) {
    ray r{};
    r.hit = p;
    r.normal = n;
    return r;
}

class tree_eval_map_test : public picture_fixture {
protected:
    void SetUp() override {
        picture_fixture::SetUp();
        in_shadow_test = 0;
        write_picture("grid.tga");
        texture_index = load("grid.tga");
        ASSERT_TRUE(tex_record(texture_index)->flags & TEX_LOADED);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const rgb_triple c = tex_texel(*tex_record(texture_index), x, y);
                ASSERT_TRUE(c.red == texel_at(x, y).red && c.green == texel_at(x, y).green) << x << " " << y;
            }
    }

    // A plane map over z = 0, the image 16 by 12 units centred on the origin, u not mirrored; a leaf
    // below it. The node takes one more reference on the picture.
    tree_map* map(int32_t projection, int32_t flags = MAP_KEEP_U) {
        auto* m = static_cast<tree_map*>(tree_new_node('m'));
        m->texture = texture_index;
        ++tex_record(texture_index)->refs;
        m->projection = projection;
        m->map_flags = flags;
        m->normal = {0, 0, 1};
        m->u_axis = m->rot_u = {1, 0, 0};
        m->v_axis = m->rot_v = {0, 1, 0};
        m->size_u = W;
        m->size_v = H;
        auto* leaf = static_cast<tree_leaf*>(tree_new_node('e'));
        leaf->shade.diffuse = CHILD;
        leaf->shade.flags = SHADE_DIFFUSE;
        m->child = leaf;
        return m;
    }

    int32_t texture_index = -1;
};

struct projection_case {
    const char* name;
    int32_t projection;
    vec3 p, n;
    int column, row; // -1: the child shows
};

// Columns trunc(15 (u / 16 + 1/2)), rows trunc(11 (v / 12 + 1/2)) of the raw (u, v) worked out by hand.
const projection_case projection_cases[] = {
    // (3.3, -2.2)
    {"plane", 16, {3.3, -2.2, 5}, {0.6, 0, 0.8}, 10, 3},
    // On the plane's face: as the plane.
    {"spread_face", 8, {3.3, -2.2, 0}, {0, 0, 1}, 10, 3},
    {"spread_face_off_the_plane", 8, {3.3, -2.2, 0.5}, {0, 0, 1}, -1, -1},
    // Side: v pushed away from zero by |h| = 2, to -4.2.
    {"spread_side", 8, {3.3, -2.2, 2}, {0, 1, 0}, 10, 1},
    // Slanted: s = 0.2 x 1.5 + (|d| - |e|) x 0.8 = 0.5078, v = 2.6 + 0.6 s = 2.9047 (the plain 2.6 gives row 7).
    {"spread_general", 8, {3.3, 2.6, 1.5}, {0, 0.6, 0.8}, 10, 8},
    // N along the axis: s = r = 5, at 3 and 4.
    {"sphere", 4, {3, 4, 0}, {0, 0, 1}, 10, 9},
    // On a cylinder of radius 4 about v, 60 degrees round: u = 4 (pi / 3) / (2 sin 30) = 4.1888 (not 3.4641).
    {"cylinder_v", 1, {4 * 0.8660254037844386, 1, 4 * 0.5}, {0.8660254037844386, 0, 0.5}, 11, 6},
    {"cylinder_v_other_side", 1, {-4 * 0.8660254037844386, 1, 4 * 0.5}, {-0.8660254037844386, 0, 0.5}, 3, 6},
    // The same about u: v = 4.1888 (not 3.4641, row 8).
    {"cylinder_u", 2, {-5.1, 4 * 0.8660254037844386, 4 * 0.5}, {0, 0.8660254037844386, 0.5}, 2, 9},
};

class projection_table : public tree_eval_map_test, public ::testing::WithParamInterface<projection_case> {};

} // namespace

TEST_P(projection_table, each_projection_sends_the_point_to_its_texel) {
    const projection_case& c = GetParam();
    owned_tree tree(map(c.projection));
    ray r = at(c.p, c.n);
    const shading* s = tree_eval(&r, tree.get());
    if (c.column < 0) {
        EXPECT_TRUE(is(s, CHILD));
        return;
    }
    EXPECT_TRUE(is(s, texel_at(c.column, c.row))) << s->diffuse.red << " " << s->diffuse.green;
}

INSTANTIATE_TEST_SUITE_P(cases, projection_table, ::testing::ValuesIn(projection_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(tree_eval_map_test, the_sphere_projection_stretches_by_the_slant_of_the_normal) {
    owned_tree tree(map(4));
    auto* m = static_cast<tree_map*>(tree.get());
    map_uv uv;
    // k = 0.8: theta = acos 0.8, the radius 5 stretched by theta / (2 sin(theta / 2)).
    ray r = at({-3, 4, 0}, {0, 0.6, 0.8});
    ASSERT_TRUE(map_project_sphere(&r, m, &uv));
    const double theta = std::acos(0.8), s = 5 * theta / (2 * std::sin(theta / 2));
    EXPECT_NEAR(uv.u, -0.6 * s, 1e-12);
    EXPECT_NEAR(uv.v, 0.8 * s, 1e-12);
    // Nearly edge-on the angle is a right angle; on an axis one coordinate is the whole stretched radius.
    r = at({0, -2, 0}, {1, 0, 0});
    ASSERT_TRUE(map_project_sphere(&r, m, &uv));
    EXPECT_EQ(uv.u, 0);
    EXPECT_NEAR(uv.v, 2 * (std::numbers::pi / 2) / (2 * std::sin(std::numbers::pi / 4)), 1e-12);
}

TEST_F(tree_eval_map_test, front_only_maps_stay_off_faces_that_do_not_face_the_axis) {
    owned_tree tree(map(8, MAP_KEEP_U | MAP_FRONT_ONLY));
    ray side = at({3.3, -2.2, 2}, {0, 1, 0}), front = at({3.3, -2.2, 0}, {0, 0, -1});
    EXPECT_TRUE(is(tree_eval(&side, tree.get()), CHILD));
    EXPECT_TRUE(is(tree_eval(&front, tree.get()), texel_at(10, 3)));
    // A face off the plane shows the map once it repeats.
    owned_tree repeated(map(8, MAP_KEEP_U | MAP_REPEAT_V));
    ray off = at({3.3, -2.2, 0.5});
    EXPECT_TRUE(is(tree_eval(&off, repeated.get()), texel_at(10, 3)));
}

TEST_F(tree_eval_map_test, repeats_leave_their_gaps_to_the_child) {
    owned_tree tree(map(16, MAP_KEEP_U | MAP_REPEAT_U));
    static_cast<tree_map*>(tree.get())->gap_u = 4; // period 20
    const struct {
        double u;
        int column; // -1: the child
    } cases[] = {{0, 7}, {10, -1}, {13, 0}, {-15, 12}, {-27.9, 0}, {-28, -1}, {8, 15}, {8.5, -1}};
    for (const auto& c : cases) {
        ray r = at({c.u, -2.2, 0});
        const shading* s = tree_eval(&r, tree.get());
        EXPECT_TRUE(is(s, c.column < 0 ? CHILD : texel_at(c.column, 3))) << c.u;
    }
    // Without the repeat nothing lies beyond the image.
    owned_tree once(map(16));
    ray r = at({13, -2.2, 0});
    EXPECT_TRUE(is(tree_eval(&r, once.get()), CHILD));
}

TEST_F(tree_eval_map_test, u_is_mirrored_unless_kept_and_v_when_asked) {
    const struct {
        int32_t flags;
        int column, row;
    } cases[] = {{MAP_KEEP_U, 10, 3}, {0, 4, 3}, {MAP_KEEP_U | MAP_MIRROR_V, 10, 7}, {MAP_MIRROR_V, 4, 7}};
    for (const auto& c : cases) {
        owned_tree tree(map(16, c.flags));
        ray r = at({3.3, -2.2, 0});
        EXPECT_TRUE(is(tree_eval(&r, tree.get()), texel_at(c.column, c.row))) << c.flags;
    }
}

TEST_F(tree_eval_map_test, key_colours_and_the_key_range_let_the_child_through) {
    const rgb_triple here = texel_at(10, 3); // (160, 60, 77)
    const struct {
        int32_t flags;
        rgb_triple key1, key2;
        bool keyed;
    } cases[] = {
        {MAP_KEY1, here, {0, 0, 0}, true},
        {MAP_KEY2, {0, 0, 0}, here, true},
        {MAP_KEY2, here, {0, 0, 0}, false},
        {MAP_KEY1 | MAP_KEY2 | MAP_KEY_RANGE, {100, 0, 0}, {200, 100, 80}, true},
        {MAP_KEY1 | MAP_KEY2 | MAP_KEY_RANGE, {200, 100, 80}, {100, 0, 0}, true}, // either order
        {MAP_KEY1 | MAP_KEY2 | MAP_KEY_RANGE, {100, 0, 0}, {200, 100, 76}, false},
        {MAP_KEY1 | MAP_KEY2 | MAP_KEY_RANGE, {160, 60, 77}, {160, 60, 77}, true},
        {MAP_KEY1 | MAP_KEY2, {100, 0, 0}, {200, 100, 80}, false},
        {MAP_KEY1 | MAP_KEY_RANGE, {100, 0, 0}, {200, 100, 80}, false},
    };
    for (const auto& c : cases) {
        owned_tree tree(map(16, MAP_KEEP_U | c.flags));
        auto* m = static_cast<tree_map*>(tree.get());
        m->key1 = c.key1;
        m->key2 = c.key2;
        ray r = at({3.3, -2.2, 0});
        EXPECT_TRUE(is(tree_eval(&r, tree.get()), c.keyed ? CHILD : here)) << c.flags << " " << c.key2.blue;
    }
}

TEST_F(tree_eval_map_test, bumps_tilt_the_normal_by_the_whole_degrees_of_the_gradient) {
    // At (10, 3) the brightness rises by 32 to the right and not at all downwards: 32 x 2 / 255 x 90 =
    // 22.6 degrees about v. At (2, 6) it rises by 40 downwards only: 28.2 degrees about u.
    const struct {
        vec3 p;
        vec3 axis;
        int degrees;
    } cases[] = {{{3.3, -2.2, 0}, {0, 1, 0}, 22}, {{-5.4, 0.6, 0}, {1, 0, 0}, 28}};
    for (const auto& c : cases) {
        owned_tree tree(map(16));
        static_cast<tree_map*>(tree.get())->bump = 2;
        ray r = at(c.p);
        tree_eval(&r, tree.get());
        vec3 want{0, 0, 1};
        tree_tilt_normal(want, c.axis, c.degrees);
        EXPECT_EQ(r.normal.x, want.x);
        EXPECT_EQ(r.normal.y, want.y);
        EXPECT_EQ(r.normal.z, want.z);
    }
    // Too shallow to tilt: 32 x 0.1 / 255 is below 0.02.
    owned_tree shallow(map(16));
    static_cast<tree_map*>(shallow.get())->bump = 0.1;
    ray r = at({3.3, -2.2, 0});
    tree_eval(&r, shallow.get());
    EXPECT_EQ(r.normal.z, 1);
    EXPECT_EQ(r.normal.x, 0);
    // A bump-only map bends the normal and lets the child shade the point.
    owned_tree only(map(16, MAP_KEEP_U | MAP_BUMP_ONLY));
    static_cast<tree_map*>(only.get())->bump = 2;
    ray b = at({3.3, -2.2, 0});
    EXPECT_TRUE(is(tree_eval(&b, only.get()), CHILD));
    EXPECT_LT(b.normal.z, 0.95);
    static_cast<tree_map*>(only.get())->bump = 0;
    ray none = at({3.3, -2.2, 0});
    EXPECT_TRUE(is(tree_eval(&none, only.get()), CHILD));
    EXPECT_EQ(none.normal.z, 1);
}

TEST_F(tree_eval_map_test, the_map_colour_is_the_texel_or_the_shading_tinted_by_it) {
    const struct {
        rgb_triple diffuse;
        rgb_triple want;
        bool lit;
    } cases[] = {{{127, 127, 127}, {160, 60, 77}, true},   // the texel itself
                 {{200, 100, 50}, {250, 46, 30}, true},    // c x t x 2 >> 8
                 {{255, 255, 255}, {255, 119, 153}, true}, // cut at 255
                 {{1, 1, 1}, {1, 0, 0}, false}};           // nothing above 1: not diffuse
    for (const auto& c : cases) {
        owned_tree tree(map(16));
        auto* m = static_cast<tree_map*>(tree.get());
        m->shade.diffuse = c.diffuse;
        m->shade.flags = SHADE_DIFFUSE | SHADE_SPECULAR;
        m->shade.specular = {9, 9, 9};
        ray r = at({3.3, -2.2, 0});
        const shading* s = tree_eval(&r, tree.get());
        ASSERT_EQ(s, &m->result);
        EXPECT_TRUE(is(s, c.want)) << s->diffuse.red << " " << s->diffuse.green << " " << s->diffuse.blue;
        EXPECT_EQ(s->flags, (c.lit ? SHADE_DIFFUSE : 0) | SHADE_SPECULAR);
        EXPECT_EQ(s->specular.red, 9);
    }
}

TEST_F(tree_eval_map_test, a_transmitting_map_mixes_the_tinted_texel_with_its_child) {
    for (int shadow : {0, 1}) {
        owned_tree tree(map(16));
        auto* m = static_cast<tree_map*>(tree.get());
        m->shade.flags = SHADE_DIFFUSE | SHADE_TRANSMIT;
        m->shade.transmission = {128, 64, 255}; // the mix factor
        m->shade.specular = {5, 5, 5};
        auto* q = static_cast<tree_leaf*>(m->child);
        q->shade = {{100, 100, 100}, {50, 60, 70}, {10, 10, 10}, {40, 40, 40}, 9.0, 1.4, 1 / 1.4,
                    SHADE_DIFFUSE | SHADE_TRANSMIT | SHADE_SPECULAR | SHADE_REFLECT, {0, 0, 0}, 3.0};
        in_shadow_test = shadow;
        ray r = at({3.3, -2.2, 0});
        const shading* s = tree_eval(&r, tree.get());
        // Texel (160, 60, 77) x 127 x 2 >> 8 = (158, 59, 76); the child's share is channel x factor >> 8.
        EXPECT_TRUE(is(s, {158 + 50, 59 + 25, 76 + 99}));
        const rgb_triple through = shadow ? rgb_triple{158 + 25, 59 + 15, 76 + 69} : rgb_triple{25, 15, 69};
        EXPECT_EQ(s->transmission.red, through.red) << shadow;
        EXPECT_EQ(s->transmission.green, through.green) << shadow;
        EXPECT_EQ(s->transmission.blue, through.blue) << shadow;
        EXPECT_EQ(s->specular.red, 5 + 5);
        EXPECT_EQ(s->specular.green, 5 + 2);
        EXPECT_EQ(s->reflection.blue, 39);
        EXPECT_EQ(s->glow.red, 0);
        EXPECT_EQ(s->spec_exponent, 9.0);
        EXPECT_EQ(s->refr_index, 1.4);
        EXPECT_EQ(s->glow_exponent, 3.0);
        EXPECT_EQ(s->flags, SHADE_DIFFUSE | SHADE_TRANSMIT | SHADE_SPECULAR | SHADE_REFLECT | SHADE_REFRACT);
    }
    in_shadow_test = 0;
    // A missing child counts as black.
    owned_tree lone(map(16));
    auto* m = static_cast<tree_map*>(lone.get());
    tree_free(m->child);
    m->child = nullptr;
    m->shade.flags = SHADE_TRANSMIT;
    m->shade.transmission = {128, 128, 128};
    ray r = at({3.3, -2.2, 0});
    EXPECT_TRUE(is(tree_eval(&r, m), {158, 59, 76}));
}

TEST_F(tree_eval_map_test, a_map_without_its_picture_or_without_size_shows_its_child) {
    owned_tree sized(map(16));
    static_cast<tree_map*>(sized.get())->size_u = 0;
    ray r = at({3.3, -2.2, 0});
    EXPECT_TRUE(is(tree_eval(&r, sized.get()), CHILD));
    static_cast<tree_map*>(sized.get())->size_u = -3;
    EXPECT_TRUE(is(tree_eval(&r, sized.get()), CHILD));

    const int32_t missing = load("missing.tga");
    ASSERT_TRUE(tex_record(missing)->flags & TEX_FAILED);
    const int32_t waiting = tex_add("waiting.tga", 0, folder().c_str()); // registered, never loaded
    for (int32_t t : {missing, waiting, -1}) {
        owned_tree tree(map(16));
        auto* m = static_cast<tree_map*>(tree.get());
        tex_release(m->texture);
        m->texture = t;
        m->map_flags |= MAP_NO_TEXREF;
        EXPECT_TRUE(is(tree_eval(&r, m), CHILD)) << t;
    }
}
