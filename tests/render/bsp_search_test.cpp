// The searches through the boxes and octrees: closest hits and shadow rays against the plain search over
// every face, and the rules at their edges (the origin face, ties, the slab exit, filters, material flags,
// the caches and their indices).
#include "render/bsp_search.h"

#include <cstdio>
#include <limits>
#include <string>

#include "app/scene_reset.h"
#include "bench/support/room_scene.h"
#include "bsp_fixture.h"
#include "scene/tree_lines.h"

namespace {

// origin_face is the face the ray starts on, which casts and plain search alike must pass over; -1
// means none.
struct ray_case {
    ray r;
    int32_t origin_face;
};

// Rays from outside and inside, along the axes, from points on faces, and from the far planes of the
// clusters' boxes (built already).
std::vector<ray_case> soup_rays(int count, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1), w(0, 1);
    // Draws from the cube and keeps what falls inside the unit ball, which favours no direction.
    // The lower bound of 0.01 on the squared length avoids scaling up a vector close to zero.
    auto dir = [&] {
        for (;;) {
            const vec3 d{u(gen), u(gen), u(gen)};
            const double l = d.x * d.x + d.y * d.y + d.z * d.z;
            if (l > 0.01 && l <= 1) return unit(d);
        }
    };
    const int32_t faces = vm_last(scene_face_array) + 1;
    std::vector<ray_case> rays;
    for (int k = 0; k < count; ++k) {
        // k % 5 chooses the kind of ray and k / 5 % 3 the axis, so each kind runs through all
        // three axes: 60 rays give 12 of each kind and 4 for each axis.
        switch (k % 5) {
        case 0: {
            // Toward a point near some face.
            const vec3 o{16 * u(gen), 16 * u(gen), 16 * u(gen)};
            // The remainder keeps the index valid should rounding bring the draw up to 1. Both
            // weights stay at or below 0.5, so the third cannot become negative.
            const vec3 p = point_on(int32_t(w(gen) * faces) % faces, w(gen) * 0.5, w(gen) * 0.5);
            rays.push_back({ray_from(o, unit({p.x - o.x + 0.05 * u(gen), p.y - o.y, p.z - o.z})), -1});
            break;
        }
        case 1: rays.push_back({ray_from({6 * u(gen), 6 * u(gen), 6 * u(gen)}, dir()), -1}); break;
        case 2: {
            // Two components stay exactly 0, which exercises the slab tests for axes the ray runs
            // parallel to.
            vec3 d{0, 0, 0};
            const double s = w(gen) < 0.5 ? -1 : 1;
            (k / 5 % 3 == 0 ? d.x : k / 5 % 3 == 1 ? d.y : d.z) = s;
            rays.push_back({ray_from({12 * u(gen), 12 * u(gen), 12 * u(gen)}, d), -1});
            break;
        }
        case 3: {
            const int32_t f = int32_t(w(gen) * faces) % faces;
            // Limiting b to 1 - a keeps the point within the triangle. The face itself goes along
            // as the origin face, since the ray starts on it.
            const double a = w(gen), b = w(gen) * (1 - a);
            rays.push_back({ray_from(point_on(f, a, b), dir()), f});
            break;
        }
        default: {
            // On a far plane of a cluster's box, travelling in or along it.
            int n = 0;
            // Needs a built structure with at least one cluster, as the list's head is read
            // without a test. The clusters are counted first so that one can be drawn at random.
            for (bsp_node* c = bsp_cluster_list; c; c = c->next) ++n;
            bsp_node* c = bsp_cluster_list;
            for (int j = int(w(gen) * n); j > 0 && c->next; --j) c = c->next;
            // A random point in the box, of which one coordinate is then moved onto the far plane.
            vec3 o{c->min.x + (c->max.x - c->min.x) * w(gen), c->min.y + (c->max.y - c->min.y) * w(gen),
                   c->min.z + (c->max.z - c->min.z) * w(gen)};
            vec3 d = dir();
            switch (k / 5 % 3) {
            case 0:
                o.x = c->max.x;
                // Made negative so that the ray enters the box from its far plane instead of
                // leaving at once.
                d.x = -std::fabs(d.x);
                break;
            case 1:
                o.y = c->max.y;
                // Without a y component the ray stays in the far plane for its whole length; it
                // must then be brought back to unit length.
                d.y = 0;
                d = unit(d);
                break;
            default:
                o.z = c->max.z;
                d.z = 0;
                d.x = 0;
                // Leaves a ray along y, positive or negative, that both lies in the far z plane
                // and runs parallel to an axis.
                d = unit({0, d.y, 0});
                break;
            }
            rays.push_back({ray_from(o, d), -1});
        }
        }
    }
    return rays;
}

// The cast is passed in, so reflected and transmitted rays go through the same comparison. Each
// search gets its own copy, because a cast writes its result into the ray.
void expect_same_closest(const ray_case& rc, int (*cast)(ray*, int32_t), const char* what) {
    const plain_hit want = plain_closest(rc.r, rc.origin_face);
    ray r = rc.r;
    const int got = cast(&r, rc.origin_face);
    SCOPED_TRACE(what);
    // A failed ASSERT returns from this helper alone; the calling test goes on with its next ray.
    ASSERT_EQ(got, want.face >= 0 ? 1 : 0) << "from " << rc.r.origin.x << " " << rc.r.origin.y << " " << rc.r.origin.z
                                           << " along " << rc.r.dir.x << " " << rc.r.dir.y << " " << rc.r.dir.z;
    if (!got) return;
    // Compared exactly and without a tolerance: the tree may change which faces are tested, but
    // not the distance found.
    EXPECT_EQ(r.dist, want.dist);
    // Among faces at the same distance the winner depends on the order of testing, which differs
    // between the two searches, so the face is compared only when no other ties with it.
    if (want.unique) {
        EXPECT_EQ(r.face_index, want.face);
    }
    EXPECT_NE(r.face_index, rc.origin_face);
}

void expect_same_shadow(const ray_case& rc) {
    ray r = rc.r;
    // The filter is global and keeps what earlier rays left in it, so it is cleared before each
    // ray.
    shadow_filter.in_use = 0;
    // The same index 3 is passed each time, so a ray may find the cache as the previous one left
    // it; a remembered blocker must not change the answer.
    EXPECT_EQ(rt_shadow_ray(&r, 3, rc.origin_face) != 0, plain_blocked(rc.r, rc.origin_face))
        << "from " << rc.r.origin.x << " " << rc.r.origin.y << " " << rc.r.origin.z << " along " << rc.r.dir.x << " "
        << rc.r.dir.y << " " << rc.r.dir.z << " within " << rc.r.max_dist;
}

// The limits handed to bsp_set_depth and bsp_set_split before the structure is built.
struct setting {
    int depth, split;
};

void PrintTo(const setting& s, std::ostream* os) { *os << "depth " << s.depth << ", split " << s.split; }

class soup_search : public bsp_test, public ::testing::WithParamInterface<setting> {};

TEST_P(soup_search, casts_and_shadows_agree_with_every_face_tested) {
    build_soup(11);
    bsp_set_depth(GetParam().depth);
    bsp_set_split(GetParam().split);
    // Built here and not at the first cast, because soup_rays reads the cluster boxes to place its
    // rays.
    bsp_build();
    // Both lists must hold something, or the comparison would leave out either the octree walk or
    // the plain face lists.
    ASSERT_NE(bsp_cluster_list, nullptr);
    ASSERT_NE(bsp_small_list, nullptr);
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> w(0.5, 30);
    for (const ray_case& rc : soup_rays(400, 7)) {
        expect_same_closest(rc, rt_cast_reflected, "reflected");
        expect_same_closest(rc, rt_cast_transmitted, "transmitted");
        // The rays come with a range of 1e30; shadow rays get one between 0.5 and 30 so that some
        // end before the first face and others beyond it.
        ray_case shadow = rc;
        shadow.r.max_dist = w(gen);
        expect_same_shadow(shadow);
    }
}

// The settings reach for the extremes: depth 2 stops at cells a quarter of the box wide, split 1
// divides as early as possible here, and split 100 keeps chains of up to 101 blocks whole.
INSTANTIATE_TEST_SUITE_P(settings, soup_search,
                         ::testing::Values(setting{7, 2}, setting{2, 2}, setting{4, 1}, setting{7, 1}, setting{5, 8},
                                           setting{7, 100}),
                         [](const auto& info) {
                             return "depth_" + std::to_string(info.param.depth) + "_split_" +
                                    std::to_string(info.param.split);
                         });

} // namespace

namespace {

class room_search : public bsp_test, public ::testing::WithParamInterface<setting> {};

// Rays of a view of the room: the first hits, the reflections there and shadow rays toward the lights.
TEST_P(room_search, casts_and_shadows_agree_with_every_face_tested) {
    const room_view view = room_scene_build({});
    // Nothing is built explicitly, so the limits must be set before the first cast, which builds
    // with them.
    bsp_set_depth(GetParam().depth);
    bsp_set_split(GetParam().split);
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> u(-1, 1);
    const vec3 ahead = unit({view.target.x - view.eye.x, view.target.y - view.eye.y, view.target.z - view.eye.z});
    for (int k = 0; k < 24; ++k) {
        const ray_case primary{ray_from(view.eye, unit({ahead.x + 0.6 * u(gen), ahead.y + 0.45 * u(gen), ahead.z})),
                               -1};
        expect_same_closest(primary, rt_cast_reflected, "primary");
        // The helper worked on a copy of its own, so the cast is repeated to get the hit point,
        // the normal and the face. A ray that misses has none of them and is left out.
        ray first = primary.r;
        if (!rt_cast_reflected(&first, -1)) continue;
        // Mirrors the direction by subtracting twice its part along the normal. For (0, -1, 0) on
        // a floor with normal (0, 1, 0), q is -2 and the result is (0, 1, 0).
        const double q =
            2 * (first.dir.x * first.normal.x + first.dir.y * first.normal.y + first.dir.z * first.normal.z);
        const vec3 d = unit(
            {first.dir.x - q * first.normal.x, first.dir.y - q * first.normal.y, first.dir.z - q * first.normal.z});
        // The new ray starts exactly on the face just hit, so that face is named as its origin;
        // otherwise the ray could find it again at a distance near 0.
        expect_same_closest({ray_from(first.hit, d), first.face_index}, rt_cast_reflected, "reflected");
        // Takes the lights in turn, one for each primary ray that hits.
        const light& l = light_table[size_t(k % light_count)];
        const vec3 to{l.pos.x - first.hit.x, l.pos.y - first.hit.y, l.pos.z - first.hit.z};
        const double dist = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        // The range ends at the light, so that whatever stands behind it casts no shadow here.
        expect_same_shadow({ray_from(first.hit, unit(to), dist), first.face_index});
    }
}

INSTANTIATE_TEST_SUITE_P(settings, room_search, ::testing::Values(setting{7, 2}, setting{3, 1}), [](const auto& info) {
    return "depth_" + std::to_string(info.param.depth) + "_split_" + std::to_string(info.param.split);
});

} // namespace

namespace {

using bsp_search_test = bsp_test;

// A quad in the plane y = h over x, z in -1..1, facing up.
void floor_quad(int32_t m, double h, double size = 1) {
    build_quad(m, {-size, h, -size}, {-size, h, size}, {size, h, size}, {size, h, -size});
}

// A grid of 4 x 4 cells (32 faces, enough for a cluster) in the plane y = h.
void floor_grid(int32_t m, double h) {
    // Together the cells cover the same square as floor_quad does with its default size, so a test
    // can swap one for the other and keep its rays.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double x = -1 + 0.5 * i, z = -1 + 0.5 * j;
            build_quad(m, {x, h, z}, {x, h, z + 0.5}, {x + 0.5, h, z + 0.5}, {x + 0.5, h, z});
        }
}

// All three channels get the same transmission, so a test may read the filter in any one of them.
int32_t glass(const char* name, int32_t t) {
    shading s = build_shade({20, 20, 20});
    s.transmission = {t, t, t};
    return build_material(name, s);
}

const vec3 down{0, -1, 0};

TEST_F(bsp_search_test, the_face_a_ray_starts_from_is_never_hit) {
    const int32_t m = build_material("m", rgb_triple{200, 200, 200});
    floor_quad(m, 0);
    floor_quad(m, -1);
    build_finish();
    // The point x = 0.3, z = 0.2 lies off both diagonals of the square, so just one of the quad's
    // two triangles is under the ray.
    ray r = ray_from({0.3, 0.01, 0.2}, down);
    ASSERT_EQ(rt_cast_reflected(&r, -1), 1);
    const int32_t top = r.face_index;
    EXPECT_DOUBLE_EQ(r.dist, 0.01);
    r = ray_from({0.3, 0.01, 0.2}, down);
    // With the upper face passed over, the quad at y = -1 comes next, 0.01 + 1 away.
    ASSERT_EQ(rt_cast_transmitted(&r, top), 1);
    EXPECT_NE(r.face_index, top);
    EXPECT_DOUBLE_EQ(r.dist, 1.01);
    // A range of 2 reaches the lower quad at 1.01 and is blocked; the range of 0.5 below ends
    // before it, and the upper face must not count there either.
    ray s = ray_from({0.3, 0.01, 0.2}, down, 2);
    EXPECT_EQ(rt_shadow_ray(&s, 0, top), 1);
    s = ray_from({0.3, 0.01, 0.2}, down, 0.5);
    EXPECT_EQ(rt_shadow_ray(&s, 0, top), 0);
}

// A face carries the stamp of the cast that last tested it, so that meeting it again in another
// cell costs nothing. Once the counter wraps, old stamps could equal new ones, and an untested
// face would be passed over as already done.
TEST_F(bsp_search_test, the_stamps_forget_nothing_over_many_casts_and_when_the_counter_wraps) {
    build_soup(31);
    bsp_build();
    const std::vector<ray_case> rays = soup_rays(600, 32);
    for (size_t k = 0; k < 300; ++k) expect_same_closest(rays[k], rt_cast_reflected, "reflected");
    // A cast stamps its faces 2 after the wrap, as the first cast of the build did.
    bsp_build();
    ray first = rays[1].r;
    const int hit = rt_cast_reflected(&first, rays[1].origin_face);
    // From here the third cast is the one that works under stamp 2, which the check after the loop
    // confirms.
    bsp_mailbox.stamp = std::numeric_limits<uint32_t>::max() - 1;
    for (size_t k = 2; k < 5; ++k) {
        ray r = rays[k].r;
        rt_cast_reflected(&r, rays[k].origin_face);
    }
    EXPECT_EQ(bsp_mailbox.stamp, 2u);
    // This time just two casts are spent, so the repeat of the first ray is itself the third. It
    // meets faces once marked with the very same number, and it must still test them.
    bsp_mailbox.stamp = std::numeric_limits<uint32_t>::max() - 1;
    for (size_t k = 2; k < 4; ++k) {
        ray r = rays[k].r;
        rt_cast_reflected(&r, rays[k].origin_face);
    }
    ray again = rays[1].r;
    EXPECT_EQ(rt_cast_reflected(&again, rays[1].origin_face), hit);
    if (hit) {
        EXPECT_EQ(again.dist, first.dist);
    }
}

TEST_F(bsp_search_test, a_box_whose_exit_is_closer_than_0_001_is_missed) {
    const int32_t m = build_material("m", rgb_triple{200, 200, 200});
    floor_quad(m, 0);
    build_finish();
    // The quad's box is 2 x 0.00001 x its half extent (1.001) thick.
    for (const auto& [height, hits] : {std::pair{0.0009, false}, std::pair{0.0011, true}, std::pair{0.5, true}}) {
        ray r = ray_from({0.2, height, 0.1}, down);
        EXPECT_EQ(rt_cast_reflected(&r, -1), hits ? 1 : 0) << height;
        ray s = ray_from({0.2, height, 0.1}, down, 1);
        EXPECT_EQ(rt_shadow_ray(&s, 0, -1), hits ? 1 : 0) << height;
    }
    const bsp_node& box = *bsp_small_list;
    // A value no hit would give. On success bsp_ray_box writes the entry distance here and the
    // exit distance into max_dist; a miss must leave max_dist as it was.
    double entry = -1;
    ray r = ray_from({0.2, 0.0009, 0.1}, down);
    EXPECT_FALSE(bsp_ray_box(&r, box, &entry, 1e30, bsp_ray_octant(&r)));
    EXPECT_EQ(r.max_dist, 1e30);
    r = ray_from({0.2, 0.5, 0.1}, down);
    ASSERT_TRUE(bsp_ray_box(&r, box, &entry, 1e30, bsp_ray_octant(&r)));
    // The half thickness is 0.00001 times the half extent of 1.001, taken off for the entry and
    // added for the exit.
    EXPECT_DOUBLE_EQ(entry, 0.5 - 1.001e-5);
    EXPECT_DOUBLE_EQ(r.max_dist, 0.5 + 1.001e-5);
    // A parallel axis needs the origin inside that slab; one already past the box misses at once.
    r = ray_from({-3, 0.5, 0.1}, {1, 0, 0});
    EXPECT_FALSE(bsp_ray_box(&r, box, &entry, 1e30, bsp_ray_octant(&r)));
    // Starts at x = 3, beyond the box's end at 1.001, and moves further away.
    r = ray_from({3, 0, 0.1}, {1, 0, 0});
    EXPECT_FALSE(bsp_ray_box(&r, box, &entry, 1e30, bsp_ray_octant(&r)));
    // At y = 0 the origin lies within the slab's thickness, so the parallel axes let it through,
    // and x alone gives the entry, 3 - 1.001 = 1.999.
    r = ray_from({-3, 0, 0.1}, {1, 0, 0});
    EXPECT_TRUE(bsp_ray_box(&r, box, &entry, 1e30, bsp_ray_octant(&r)));
    EXPECT_DOUBLE_EQ(entry, 3 - 1.001);
}

TEST_F(bsp_search_test, of_two_faces_at_the_same_distance_the_one_tested_later_wins) {
    const int32_t a = build_material("a", rgb_triple{200, 200, 200});
    const int32_t b = build_material("b", rgb_triple{200, 200, 200});
    floor_quad(a, 0);
    floor_quad(a, 0);
    floor_quad(b, 0);
    build_finish();
    // The small objects are tested from the head of the list, the last made first; a list in face order:
    // b's faces, then a's four, of which the two copies of the face under the ray come second and fourth.
    ray r = ray_from({0.3, 1, 0.2}, down);
    ASSERT_EQ(rt_cast_reflected(&r, -1), 1);
    const int32_t second = r.face_index;
    EXPECT_EQ(face_at(second).material, a);
    // Object a owns faces 0 to 3, so an odd number of at least 2 leaves only face 3, the later
    // copy of face 1.
    EXPECT_EQ(second % 2, 1);
    EXPECT_GE(second, 2);
    // The cached face is tried first, so that the earlier copy is now the one tested last.
    r = ray_from({0.3, 1, 0.2}, down);
    ASSERT_EQ(rt_cast_reflected(&r, -1), 1);
    EXPECT_EQ(r.face_index, second - 2);
    EXPECT_EQ(r.dist, 1);
}

TEST_F(bsp_search_test, transparent_faces_filter_the_light_and_opaque_or_dark_ones_block) {
    view_transparency = 1;
    const int32_t clear = glass("clear", 255), half = glass("half", 128), dark = glass("dark", 2);
    floor_quad(clear, 1);
    floor_quad(half, 2);
    floor_quad(half, 3);
    floor_quad(dark, 5);
    build_finish();
    // Casts straight up from one height to another, so each call chooses which of the panes at 1,
    // 2, 3 and 5 lie in range. The filter is cleared first, since it would otherwise carry over
    // from the call before.
    auto shadow = [](double from, double to) {
        shadow_filter.in_use = 0;
        ray s = ray_from({0.1, from, 0.2}, {0, 1, 0}, to - from);
        return rt_shadow_ray(&s, 1, -1);
    };
    // Full transmission takes nothing from the light, so the filter is not even put to use.
    EXPECT_EQ(shadow(0, 1.5), 0);
    EXPECT_EQ(shadow_filter.in_use, 0);
    EXPECT_EQ(shadow(0, 2.5), 0);
    EXPECT_EQ(shadow_filter.in_use, 1);
    EXPECT_EQ(shadow_filter.r, 128);
    EXPECT_EQ(shadow(0, 4), 0);
    EXPECT_EQ(shadow_filter.in_use, 1);
    // The filters of both panes multiply: 128 of 255 is about a half, and a half of 128 is 64.
    EXPECT_EQ(shadow_filter.r, 64);
    EXPECT_EQ(shadow_filter.g, 64);
    EXPECT_EQ(shadow_filter.b, 64);
    // A transmission of 2 lets so little through that the pane counts as a blocker, although
    // transparency is on.
    EXPECT_EQ(shadow(4, 6), 1);
    EXPECT_EQ(shadow(0, 6), 1);
    // With transparency off every transparent face blocks.
    view_transparency = 0;
    EXPECT_EQ(shadow(0, 1.5), 1);
    EXPECT_EQ(shadow(1.5, 2.5), 1);
}

// The flags are the materials list's to change between casts, without a rebuild: each cast judges the
// faces as they are now, cached ones too.
struct flag_case {
    const char* name;
    bool cluster; // the near object large enough for an octree
    uint32_t flag;
};

void PrintTo(const flag_case& c, std::ostream* os) { *os << c.name; }

class material_flags : public bsp_test, public ::testing::WithParamInterface<flag_case> {};

TEST_P(material_flags, hold_for_every_cast_also_with_warm_caches) {
    view_transparency = 1;
    const int32_t near = build_material("near", rgb_triple{200, 200, 200});
    const int32_t far = build_material("far", rgb_triple{200, 200, 200});
    // The grid's 32 faces go into an octree, while the quad's 2 stay a plain face list.
    GetParam().cluster ? floor_grid(near, 1) : floor_quad(near, 1);
    // Lies 1 below the near object and is wider, so the downward ray finds it as soon as the near
    // one is hidden.
    floor_quad(far, 0, 2);
    build_finish();
    auto cast = [&](int (*how)(ray*, int32_t)) {
        ray r = ray_from({0.3, 3, 0.2}, down);
        EXPECT_EQ(how(&r, -1), 1);
        return face_at(r.face_index).material;
    };
    auto blocked = [] {
        shadow_filter.in_use = 0;
        // Starts at y = 0.5 and goes up, so the far object at y = 0 is behind it and only the near
        // one can block.
        ray s = ray_from({0.3, 0.5, 0.2}, {0, 1, 0}, 2);
        return rt_shadow_ray(&s, 2, -1);
    };
    EXPECT_EQ(cast(rt_cast_reflected), near);
    EXPECT_EQ(cast(rt_cast_transmitted), near);
    EXPECT_EQ(blocked(), 1);
    // Makes sure a blocker is remembered for light 2; without it the checks after the flag change
    // would not touch a warm cache.
    EXPECT_NE(bsp_shadow_cache[2][0].last_face, -1);

    const uint32_t flag = GetParam().flag;
    material_table[size_t(near)].flags |= flag;
    // MAT_HIDDEN takes the faces away from casts and shadow rays alike, MAT_NO_SHADOW from shadow
    // rays alone, so in that case the near object is still seen.
    const int32_t seen = flag == MAT_HIDDEN ? far : near;
    EXPECT_EQ(cast(rt_cast_reflected), seen);
    EXPECT_EQ(cast(rt_cast_transmitted), seen);
    EXPECT_EQ(blocked(), 0);
    material_table[size_t(near)].flags &= ~flag;
    EXPECT_EQ(cast(rt_cast_reflected), near);
    EXPECT_EQ(blocked(), 1);
}

INSTANTIATE_TEST_SUITE_P(cases, material_flags,
                         ::testing::Values(flag_case{"hidden_list", false, MAT_HIDDEN},
                                           flag_case{"hidden_octree", true, MAT_HIDDEN},
                                           flag_case{"no_shadow_list", false, MAT_NO_SHADOW},
                                           flag_case{"no_shadow_octree", true, MAT_NO_SHADOW}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(bsp_search_test, a_material_made_transparent_lets_a_cached_occluders_light_through) {
    view_transparency = 1;
    const int32_t m = glass("glass", 200);
    floor_grid(m, 1);
    build_finish();
    // With the flag taken off, the glass blocks as an opaque face would, and the first ray leaves
    // it behind as the remembered blocker.
    material_table[size_t(m)].flags &= ~MAT_TRANSPARENT;
    ray s = ray_from({0.3, 0.5, 0.2}, {0, 1, 0}, 2);
    EXPECT_EQ(rt_shadow_ray(&s, 4, -1), 1);
    material_table[size_t(m)].flags |= MAT_TRANSPARENT;
    shadow_filter.in_use = 0;
    s = ray_from({0.3, 0.5, 0.2}, {0, 1, 0}, 2);
    // The remembered face must be judged by its flags as they are now: the light passes and takes
    // on the glass's transmission of 200.
    EXPECT_EQ(rt_shadow_ray(&s, 4, -1), 0);
    EXPECT_EQ(shadow_filter.in_use, 1);
    EXPECT_EQ(shadow_filter.r, 200);
}

TEST_F(bsp_search_test, casts_at_depths_and_levels_beyond_the_caches_use_no_entry) {
    build_soup(41);
    bsp_build();
    // 20 and 10 lie past the end of the caches and -1 before their start. Casts must give right
    // answers there and neither read nor write an entry.
    for (const int32_t depth : {20, 10, -1}) {
        reshade_state = {depth, depth, depth};
        for (const ray_case& rc : soup_rays(60, 42)) {
            expect_same_closest(rc, rt_cast_reflected, "reflected");
            expect_same_closest(rc, rt_cast_transmitted, "transmitted");
            ray_case shadow = rc;
            shadow.r.max_dist = 6;
            expect_same_shadow(shadow);
        }
    }
    // The build left the entries at -1, so any other value would mean that one of the casts above
    // wrote to the caches.
    for (const auto& set : {bsp_refl_cache, bsp_trans_cache})
        for (const bsp_hit_cache& e : set) {
            EXPECT_EQ(e.last_face, -1);
            EXPECT_EQ(e.leaf, -1);
        }
    // Three different values show which one is the index: the reflection cache is read below at 5,
    // the second.
    reshade_state = {3, 5, 9};
    // Declared outside the loop so that the ray of the first hit is still at hand for the
    // comparison; its first value is replaced at once.
    ray r = soup_rays(1, 43)[0].r;
    for (const ray_case& rc : soup_rays(40, 44)) {
        r = rc.r;
        if (rt_cast_reflected(&r, rc.origin_face)) break;
    }
    EXPECT_EQ(bsp_refl_cache[5].last_face, r.face_index);
    // A build leaves no entry behind.
    bsp_build();
    EXPECT_EQ(bsp_refl_cache[5].last_face, -1);
}

TEST_F(bsp_search_test, a_shadow_walk_moves_the_blocking_object_to_the_head_of_its_list) {
    const int32_t a = build_material("a", rgb_triple{200, 200, 200});
    const int32_t b = build_material("b", rgb_triple{200, 200, 200});
    floor_quad(a, 1);
    build_quad(b, {4, 1, -1}, {4, 1, 1}, {6, 1, 1}, {6, 1, -1});
    build_finish();
    bsp_build();
    // Object b was made last and therefore stands at the head, although the ray at x = 0.3 passes
    // nowhere near its x range of 4 to 6.
    ASSERT_EQ(bsp_small_list->object, b);
    ray s = ray_from({0.3, 0.5, 0.2}, {0, 1, 0}, 2);
    ASSERT_EQ(rt_shadow_ray(&s, 0, -1), 1);
    EXPECT_EQ(bsp_small_list->object, a);
    EXPECT_EQ(bsp_small_list->next->object, b);
    // The move has to mend the links in both directions, and the null below shows that the list
    // still holds just the two nodes.
    EXPECT_EQ(bsp_small_list->next->prev, bsp_small_list);
    EXPECT_EQ(bsp_small_list->next->next, nullptr);
}

TEST_F(bsp_search_test, an_origin_on_the_far_plane_of_a_box_walks_the_cells_inside_it) {
    std::mt19937_64 gen(51);
    build_scattered(build_material("m", rgb_triple{200, 200, 200}), {0, 0, 0}, 1, 400, gen);
    build_finish();
    bsp_build();
    const bsp_node& c = *bsp_cluster_list;
    // The number of finest cells along an axis; valid cell coordinates run from 0 to N - 1. The
    // 400 faces give depth 5, so N is 32.
    const int32_t N = 1 << c.depth;
    // On the far plane (max - min) / cell comes to exactly N, one past the last cell, so the
    // coordinate must be brought back to N - 1. Each origin lies in one far plane and starts at
    // -5, outside the box, on the axis of travel.
    for (const vec3& o : {vec3{-5, c.max.y, 0.3}, vec3{0.3, -5, c.max.z}, vec3{c.max.x, 0.2, -5}}) {
        const vec3 d = o.x == -5 ? vec3{1, 0, 0} : o.y == -5 ? vec3{0, 1, 0} : vec3{0, 0, 1};
        const ray_case rc{ray_from(o, d), -1};
        expect_same_closest(rc, rt_cast_reflected, "along a far plane");
        // The prefix the walk ended with; a field of N or more would mean that it had stepped into
        // cells outside the box.
        const int32_t p = bsp_walk_state.cur_prefix;
        for (const int shift : {20, 10, 0}) EXPECT_LT((p >> shift) & 0x3FF, N);
    }
}

} // namespace
