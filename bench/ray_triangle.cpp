// The ray-triangle test on faces of the paged scene arrays against the same rays and triangles tested by a
// plain Moeller-Trumbore loop over flat arrays of doubles (the least a test costs), pair by pair; and the
// closest hit among groups of 8 faces, the length of an octree leaf's chain, against the same loop and,
// where Debian's Embree is installed, Embree's own intersection of a scene holding just those 8 triangles.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "render/ray.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"

#ifdef QUILVAR_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

// Powers of two throughout: 65536 pairs for the single test, and 512 x 64 = 32768 rays for the
// groups, which makes 262144 face tests a pass at 8 faces a ray.
constexpr int pair_count = 1 << 16;
constexpr int group_size = 8;
constexpr int group_count = 512;
constexpr int rays_per_group = 64;

struct flat_triangle {
    vec3 v0, v1, v2;
};

// The face number serves both sides: it indexes scene_face_array for the renderer's test and flat
// for the plain loop.
struct ray_pair {
    ray r;
    int32_t face;
};

// The plain test: no stored plane, edges and determinant from the vertices each time.
bool moeller_trumbore(const flat_triangle& t, const vec3& o, const vec3& d, double max_dist, double* out) {
    // Worked case: triangle (0,0,0), (1,0,0), (0,1,0), origin (0.25,0.25,1), direction (0,0,-1).
    // Then p = (1,0,0), det = 1, u = 0.25, q = (0,1,-0.25), v = 0.25 and the distance is 1.
    const vec3 e1{t.v1.x - t.v0.x, t.v1.y - t.v0.y, t.v1.z - t.v0.z};
    const vec3 e2{t.v2.x - t.v0.x, t.v2.y - t.v0.y, t.v2.z - t.v0.z};
    const vec3 p{d.y * e2.z - d.z * e2.y, d.z * e2.x - d.x * e2.z, d.x * e2.y - d.y * e2.x};
    const double det = e1.x * p.x + e1.y * p.y + e1.z * p.z;
    // Zero means a ray parallel to the plane or a triangle without area. The sign is not looked
    // at, so both sides of a triangle can be hit.
    if (det == 0) return false;
    const double inv = 1 / det;
    const vec3 s{o.x - t.v0.x, o.y - t.v0.y, o.z - t.v0.z};
    const double u = (s.x * p.x + s.y * p.y + s.z * p.z) * inv;
    // Leaving here saves the second cross product for rays that miss on u alone.
    if (u < 0 || u > 1) return false;
    const vec3 q{s.y * e1.z - s.z * e1.y, s.z * e1.x - s.x * e1.z, s.x * e1.y - s.y * e1.x};
    const double v = (d.x * q.x + d.y * q.y + d.z * q.z) * inv;
    if (v < 0 || u + v > 1) return false;
    const double dist = (e2.x * q.x + e2.y * q.y + e2.z * q.z) * inv;
    // Measured in lengths of d, hence a true distance for unit directions. Both ends are
    // inclusive, so a hit exactly at max_dist counts; on a miss *out keeps its old value.
    if (dist < 0.00001 || dist > max_dist) return false;
    *out = dist;
    return true;
}

// The vector must not have zero length, as the division would then give no usable direction.
vec3 unit(const vec3& v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// 1e30 stands for no hit yet; the fields not set here start at zero.
ray new_ray(const vec3& o, const vec3& d) {
    ray r{};
    r.origin = o;
    r.dir = d;
    r.max_dist = 1e30;
    return r;
}

// Holds the same triangles in two forms, paged faces and flat doubles, plus the rays shot at them.
// The face numbers agree only if scene_face_array is empty when this is constructed, since flat
// starts empty too.
struct scene_fixture {
    std::vector<flat_triangle> flat; // face i of the scene
    std::vector<ray_pair> pairs;
    std::vector<ray> group_rays; // rays_per_group for each group, group g's faces g x 8 .. g x 8 + 7
#ifdef QUILVAR_HAVE_EMBREE
    RTCDevice device = nullptr;
    std::vector<RTCScene> scenes;
#endif

    // Adds a triangle to both forms and returns its face number, or -1 if no face was added. A
    // refused triangle is left out of flat as well, which keeps the numbering in step; its three
    // vertices stay in the vertex array.
    int32_t add_triangle(const vec3& a, const vec3& b, const vec3& c) {
        for (const vec3& p : {a, b, c}) {
            scene_vertex v{};
            v.pos = p;
            // Set to -1 because the zero left by the braces would be a valid face number.
            v.faces.fill(-1);
            v.next_block = v.last_block = -1;
            vm_append_copy(scene_vertex_array, &v);
        }
        // The corners are the three newest vertices: on the first call last is 2 and the face uses
        // 0, 1 and 2.
        const int32_t last = vm_last(scene_vertex_array);
        const int32_t before = vm_last(scene_face_array);
        db_add_facet(0, last - 2, last - 1, last, a, b, c, 0);
        if (vm_last(scene_face_array) == before) return -1;
        flat.push_back({a, b, c});
        return vm_last(scene_face_array);
    }

    // The fixed seed makes repeated runs of one build test the same triangles and rays.
    scene_fixture() {
        std::mt19937_64 gen(5);
        std::uniform_real_distribution<double> u(-1, 1);
        auto point = [&](double scale, const vec3& at) {
            return vec3{at.x + scale * u(gen), at.y + scale * u(gen), at.z + scale * u(gen)};
        };
        // Pairs: a ray aimed near a point of its triangle, so that about half of them hit.
        while (static_cast<int>(pairs.size()) < pair_count) {
            const vec3 c = point(50, {0, 0, 0});
            const int32_t f = add_triangle(point(2, c), point(2, c), point(2, c));
            // A refused triangle costs only its random draws: the loop counts pairs, so it goes on
            // until there are 65536.
            if (f < 0) continue;
            const flat_triangle& t = flat.back();
            // The centroid shifted by up to 1 along each axis, while the corners lie within 2 of
            // c: near enough to hit often, far enough to miss often.
            const vec3 aim{(t.v0.x + t.v1.x + t.v2.x) / 3 + u(gen), (t.v0.y + t.v1.y + t.v2.y) / 3 + u(gen),
                           (t.v0.z + t.v1.z + t.v2.z) / 3 + u(gen)};
            const vec3 o = point(20, aim);
            pairs.push_back({new_ray(o, unit({aim.x - o.x, aim.y - o.y, aim.z - o.z})), f});
        }
        // Groups: 8 faces in a box of 2, with rays into the box.
        for (int g = 0; g < group_count; ++g) {
            const vec3 c = point(50, {0, 0, 0});
            // Groups follow the pairs' faces, so group 0 starts at face 65536 and group 3 at
            // 65560. Refused triangles are retried by the loop below, which gives a group exactly
            // 8 consecutive faces.
            const int32_t first = vm_last(scene_face_array) + 1;
            while (vm_last(scene_face_array) + 1 - first < group_size) add_triangle(point(1, c), point(1, c), point(1, c));
            for (int k = 0; k < rays_per_group; ++k) {
                // Aiming within 0.7 of the centre sends the ray through the inner part of the box,
                // whose half side is 1.
                const vec3 aim = point(0.7, c), o = point(15, c);
                group_rays.push_back(new_ray(o, unit({aim.x - o.x, aim.y - o.y, aim.z - o.z})));
            }
            first_of_group.push_back(first);
        }
#ifdef QUILVAR_HAVE_EMBREE
        device = rtcNewDevice(nullptr);
        for (int g = 0; g < group_count; ++g) {
            RTCScene scene = rtcNewScene(device);
            RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            // Embree takes single precision, so the corners are rounded to float. Triangles share
            // no vertices: 8 x 3 = 24 of them.
            auto* v = static_cast<float*>(
                rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * group_size));
            auto* idx = static_cast<unsigned*>(
                rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), group_size));
            for (int k = 0; k < group_size; ++k) {
                const flat_triangle& t = flat[static_cast<size_t>(first_of_group[static_cast<size_t>(g)] + k)];
                const vec3 p[3] = {t.v0, t.v1, t.v2};
                for (int j = 0; j < 3; ++j) {
                    v[(k * 3 + j) * 3 + 0] = static_cast<float>(p[j].x);
                    v[(k * 3 + j) * 3 + 1] = static_cast<float>(p[j].y);
                    v[(k * 3 + j) * 3 + 2] = static_cast<float>(p[j].z);
                    // Corner j of triangle k is vertex k x 3 + j: for k = 2, j = 1 that is vertex
                    // 7, at floats 21 to 23.
                    idx[k * 3 + j] = static_cast<unsigned>(k * 3 + j);
                }
            }
            rtcCommitGeometry(geom);
            rtcAttachGeometry(scene, geom);
            // The attached scene keeps its own reference, so the geometry outlives this release.
            rtcReleaseGeometry(geom);
            // Builds the search structure; a scene must be committed before rays are traced in it.
            rtcCommitScene(scene);
            scenes.push_back(scene);
        }
#endif
    }

    // Indexed by group; the value indexes both scene_face_array and flat.
    std::vector<int32_t> first_of_group;
};

// Built on the first call, which must come after the scene arrays are created.
scene_fixture& scene() {
    static scene_fixture f;
    return f;
}

// ---- One ray against one face

template <class Test>
void over_pairs(benchmark::State& state, Test test) {
    // The test returns 1 or 0. Hits restart at zero in each pass, so the counter shows one pass's
    // hits and can be compared between the two tests.
    scene_fixture& s = scene();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (ray_pair& p : s.pairs) hits += test(p);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * pair_count);
}

// The face is looked up through the paged array inside the timed loop, so the cost of that access
// is part of the result.
void rt_intersect_pairs(benchmark::State& state) {
    over_pairs(state, [](ray_pair& p) {
        p.r.max_dist = 1e30; // all that a test changes besides the hit point
        return rt_intersect_triangle(vm_elem<scene_face>(scene_face_array, p.face), &p.r);
    });
}

void moeller_trumbore_pairs(benchmark::State& state) {
    const scene_fixture& s = scene();
    over_pairs(state, [&](const ray_pair& p) {
        double t;
        return moeller_trumbore(s.flat[static_cast<size_t>(p.face)], p.r.origin, p.r.dir, 1e30, &t) ? 1 : 0;
    });
}

// ---- The closest of 8 faces

// closest(group, first face, ray) gives the distance of the nearest hit, 1e30 for none.
template <class Closest>
void over_groups(benchmark::State& state, Closest closest) {
    // Sums the nearest distances of one pass as a check that the methods agree. Misses are left
    // out, since a single 1e30 would swamp the sum.
    scene_fixture& s = scene();
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int g = 0; g < group_count; ++g) {
            const int32_t first = s.first_of_group[static_cast<size_t>(g)];
            for (int k = 0; k < rays_per_group; ++k) {
                // Rays lie group after group: ray 5 of group 2 is at 2 x 64 + 5 = 133.
                const double d = closest(g, first, s.group_rays[static_cast<size_t>(g * rays_per_group + k)]);
                if (d < 1e30) sum += d;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["distance_sum"] = sum;
    state.SetItemsProcessed(state.iterations() * group_count * rays_per_group);
}

void rt_intersect_groups(benchmark::State& state) {
    over_groups(state, [](int, int32_t first, ray& r) {
        // Undoes what the previous pass left. From here each hit lowers max_dist, so a later face
        // counts only if it is no farther, and the final value is the nearest distance.
        r.max_dist = 1e30;
        for (int32_t f = first; f < first + group_size; ++f)
            rt_intersect_triangle(vm_elem<scene_face>(scene_face_array, f), &r);
        return r.max_dist;
    });
}

void moeller_trumbore_groups(benchmark::State& state) {
    const scene_fixture& s = scene();
    over_groups(state, [&](int, int32_t first, const ray& r) {
        // The best distance so far is the next test's limit: with hits at 7, 9 and 4 the 9 is
        // rejected and 4 is returned.
        double best = 1e30, t;
        for (int32_t f = first; f < first + group_size; ++f)
            if (moeller_trumbore(s.flat[static_cast<size_t>(f)], r.origin, r.dir, best, &t)) best = t;
        return best;
    });
}

#ifdef QUILVAR_HAVE_EMBREE
void embree_groups(benchmark::State& state) {
    const scene_fixture& s = scene();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    over_groups(state, [&](int g, int32_t, const ray& r) {
        RTCRayHit h{};
        h.ray.org_x = static_cast<float>(r.origin.x);
        h.ray.org_y = static_cast<float>(r.origin.y);
        h.ray.org_z = static_cast<float>(r.origin.z);
        h.ray.dir_x = static_cast<float>(r.dir.x);
        h.ray.dir_y = static_cast<float>(r.dir.y);
        h.ray.dir_z = static_cast<float>(r.dir.z);
        // The same near limit as in the plain test.
        h.ray.tnear = 0.00001f;
        h.ray.tfar = 1e30f;
        h.ray.mask = ~0u;
        // Embree writes the hit fields only when something is met, so this value surviving the
        // call means a miss.
        h.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(s.scenes[static_cast<size_t>(g)], &context, &h);
        // On a hit Embree has put the distance in tfar. A miss returns the double 1e30, which the
        // float 1e30 does not equal exactly.
        return h.hit.geomID != RTC_INVALID_GEOMETRY_ID ? static_cast<double>(h.ray.tfar) : 1e30;
    });
}
BENCHMARK(embree_groups)->Unit(benchmark::kMicrosecond);
#endif

// The function names registered here are the ones the ratio lines in main refer to.
BENCHMARK(rt_intersect_pairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(moeller_trumbore_pairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(rt_intersect_groups)->Unit(benchmark::kMicrosecond);
BENCHMARK(moeller_trumbore_groups)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    // Copied after mkdtemp, which writes the real name over the X's in place.
    const std::string folder = tmpl;
    folder_init();
    vm_init(nullptr);
    // Opened first because the three arrays below are created on it.
    main_swap = vm_swap_open();
    scene_vertex_array = vm_create(1000, sizeof(scene_vertex), main_swap);
    scene_face_array = vm_create(1000, sizeof(scene_face), main_swap);
    vertex_block_array = vm_create(100, sizeof(vertex_facet_block), main_swap);
    db_new_materials(1);
    material_count = 1;
    db_angle_table_init();
    // Builds the fixture now, with the arrays ready, so that its construction falls outside the
    // timed loops.
    scene();
    // Over 65536 pairs a test reads a face of 40 bytes and three vertex records of 64 (their facet lists
    // included) where the plain loop reads 72 bytes, and waits for memory; 8 faces at a time stay cached.
    std::vector<ratio_line> lines = {{"rt_intersect_pairs", "moeller_trumbore_pairs", 3},
                                     {"rt_intersect_groups", "moeller_trumbore_groups", 1.5}};
#ifdef QUILVAR_HAVE_EMBREE
    // Added only where embree_groups is registered, and without a limit figure, unlike the two
    // lines above.
    lines.push_back({"rt_intersect_groups", "embree_groups"});
#else
    std::printf("Embree not found: no Embree line (scripts/deps.sh --bench installs libembree-dev)\n");
#endif
    const int rc = run_with_ratios(argc, argv, lines);
    // Comes after the benchmarks, which read the paged faces; the folder is removed once the
    // storage is shut down.
    vm_shutdown();
    std::filesystem::remove_all(folder);
    return rc;
}
