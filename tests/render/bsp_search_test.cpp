// The searches through the boxes and octrees: closest hits and shadow rays against the plain search over
// every face, and the rules at their edges (the origin face, ties, the slab exit, filters, material flags,
// the caches and their indices).
#include "render/bsp_search.h"

#include <cstdio>
#include <string>

#include "app/scene_reset.h"
#include "bench/support/room_scene.h"
#include "bsp_fixture.h"
#include "scene/tree_lines.h"

namespace {

// A soup of objects of every kind: small ones, ones that merge into clusters, large ones; one hidden, one
// that casts no shadow.
void build_soup(uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    const int sizes[] = {5, 9, 12, 15, 3, 20, 40, 150, 300, 700, 1500, 1500, 14, 60};
    int i = 0;
    for (int count : sizes) {
        const int32_t m = build_material(("soup " + std::to_string(i++)).c_str(), rgb_triple{200, 200, 200});
        const double half = 0.5 + 4 * (u(gen) + 1) / 2;
        build_scattered(m, {8 * u(gen), 8 * u(gen), 8 * u(gen)}, half, count, gen);
    }
    material_table[3].flags |= MAT_HIDDEN;
    material_table[6].flags |= MAT_HIDDEN;
    material_table[7].flags |= MAT_NO_SHADOW;
    build_finish();
}

struct ray_case {
    ray r;
    int32_t origin_face;
};

// Rays from outside and inside, along the axes, from points on faces, and from the far planes of the
// clusters' boxes (built already).
std::vector<ray_case> soup_rays(int count, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1), w(0, 1);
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
        switch (k % 5) {
        case 0: {
            // Toward a point near some face.
            const vec3 o{16 * u(gen), 16 * u(gen), 16 * u(gen)};
            const vec3 p = point_on(int32_t(w(gen) * faces) % faces, w(gen) * 0.5, w(gen) * 0.5);
            rays.push_back({ray_from(o, unit({p.x - o.x + 0.05 * u(gen), p.y - o.y, p.z - o.z})), -1});
            break;
        }
        case 1: rays.push_back({ray_from({6 * u(gen), 6 * u(gen), 6 * u(gen)}, dir()), -1}); break;
        case 2: {
            vec3 d{0, 0, 0};
            const double s = w(gen) < 0.5 ? -1 : 1;
            (k / 5 % 3 == 0 ? d.x : k / 5 % 3 == 1 ? d.y : d.z) = s;
            rays.push_back({ray_from({12 * u(gen), 12 * u(gen), 12 * u(gen)}, d), -1});
            break;
        }
        case 3: {
            const int32_t f = int32_t(w(gen) * faces) % faces;
            const double a = w(gen), b = w(gen) * (1 - a);
            rays.push_back({ray_from(point_on(f, a, b), dir()), f});
            break;
        }
        default: {
            // On a far plane of a cluster's box, travelling in or along it.
            int n = 0;
            for (bsp_node* c = bsp_cluster_list; c; c = c->next) ++n;
            bsp_node* c = bsp_cluster_list;
            for (int j = int(w(gen) * n); j > 0 && c->next; --j) c = c->next;
            vec3 o{c->min.x + (c->max.x - c->min.x) * w(gen), c->min.y + (c->max.y - c->min.y) * w(gen),
                   c->min.z + (c->max.z - c->min.z) * w(gen)};
            vec3 d = dir();
            switch (k / 5 % 3) {
            case 0: o.x = c->max.x; d.x = -std::fabs(d.x); break;
            case 1: o.y = c->max.y; d.y = 0; d = unit(d); break;
            default: o.z = c->max.z; d.z = 0; d.x = 0; d = unit({0, d.y, 0}); break;
            }
            rays.push_back({ray_from(o, d), -1});
        }
        }
    }
    return rays;
}

void expect_same_closest(const ray_case& rc, int (*cast)(ray*, int32_t), const char* what) {
    const plain_hit want = plain_closest(rc.r, rc.origin_face);
    ray r = rc.r;
    const int got = cast(&r, rc.origin_face);
    SCOPED_TRACE(what);
    ASSERT_EQ(got, want.face >= 0 ? 1 : 0) << "from " << rc.r.origin.x << " " << rc.r.origin.y << " " << rc.r.origin.z
                                           << " along " << rc.r.dir.x << " " << rc.r.dir.y << " " << rc.r.dir.z;
    if (!got) return;
    EXPECT_EQ(r.dist, want.dist);
    if (want.unique) {
        EXPECT_EQ(r.face_index, want.face);
    }
    EXPECT_NE(r.face_index, rc.origin_face);
}

void expect_same_shadow(const ray_case& rc) {
    ray r = rc.r;
    shadow_filter.in_use = 0;
    EXPECT_EQ(rt_shadow_ray(&r, 3, rc.origin_face) != 0, plain_blocked(rc.r, rc.origin_face))
        << "from " << rc.r.origin.x << " " << rc.r.origin.y << " " << rc.r.origin.z << " along " << rc.r.dir.x
        << " " << rc.r.dir.y << " " << rc.r.dir.z << " within " << rc.r.max_dist;
}

struct setting {
    int depth, split;
};

class soup_search : public bsp_test, public ::testing::WithParamInterface<setting> {};

TEST_P(soup_search, casts_and_shadows_agree_with_every_face_tested) {
    build_soup(11);
    bsp_set_depth(GetParam().depth);
    bsp_set_split(GetParam().split);
    bsp_build();
    ASSERT_NE(bsp_cluster_list, nullptr);
    ASSERT_NE(bsp_small_list, nullptr);
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> w(0.5, 30);
    for (const ray_case& rc : soup_rays(400, 7)) {
        expect_same_closest(rc, rt_cast_reflected, "reflected");
        expect_same_closest(rc, rt_cast_transmitted, "transmitted");
        ray_case shadow = rc;
        shadow.r.max_dist = w(gen);
        expect_same_shadow(shadow);
    }
}

INSTANTIATE_TEST_SUITE_P(settings, soup_search,
                         ::testing::Values(setting{7, 2}, setting{2, 2}, setting{4, 1}, setting{7, 1}, setting{5, 8},
                                           setting{7, 100}),
                         [](const auto& info) {
                             return "depth_" + std::to_string(info.param.depth) + "_split_" +
                                    std::to_string(info.param.split);
                         });

} // namespace
