// Secondary rays through the boxes and octrees, on one set of 10^5 reflected and shadow rays taken from the
// first hits of a 320 x 240 view of the generated room, the structure warm (its lazy splits done by a
// first pass, timed apart with the builds). Peers on the same rays: a compact binned-SAH bounding volume
// hierarchy written here (4 triangles a leaf, ordered stack traversal, Moeller-Trumbore in double), Embree
// where Debian's libembree-dev is installed (one thread), and the plain loop over every face with the
// scene model's own test, which is also the gate: the run fails when a closest distance or a shadow answer
// differs from it (faces nearer than 0.001 excepted, whose thin boxes are missed by design). Embree works in
// floats, so its hits are only required to agree away from edges.
//
// The plain loop costs a few milliseconds a ray: it runs on every 25th ray (--full_gate: all of them).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "render/bsp_build.h"
#include "render/bsp_search.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"
#include "support/room_scene.h"

#ifdef QUILVAR_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

constexpr int view_w = 320, view_h = 240;
constexpr int ray_count = 100000;
constexpr int gate_stride = 25;

struct bench_ray {
    vec3 origin, dir;
    double max_dist; // the light's distance for a shadow ray
    int32_t origin_face;
    int32_t light; // -1 for a reflected ray
};

struct answer {
    int32_t face = -1; // the closest face; for a shadow ray 1 when blocked
    double dist = 0;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

vec3 sub(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 unit(const vec3& v) {
    const double l = std::sqrt(dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

ray to_ray(const bench_ray& b) {
    ray r{};
    r.origin = b.origin;
    r.dir = b.dir;
    r.max_dist = b.light < 0 ? 1e30 : b.max_dist;
    r.face_index = -1;
    return r;
}

// ---- ours

answer ours(const bench_ray& b) {
    ray r = to_ray(b);
    if (b.light >= 0) {
        shadow_filter.in_use = 0;
        return {rt_shadow_ray(&r, b.light, b.origin_face) ? 1 : 0, 0};
    }
    if (!rt_cast_reflected(&r, b.origin_face)) return {};
    return {r.face_index, r.dist};
}

// ---- the plain loop, the gate

// A shadow ray counts only blockers from `from` on.
answer brute(const bench_ray& b, double from = 0) {
    ray r = to_ray(b);
    const int32_t last = vm_last(scene_face_array);
    answer a;
    for (int32_t f = 0; f <= last; ++f) {
        if (f == b.origin_face) continue;
        if (b.light >= 0) r.max_dist = b.max_dist;
        if (rt_intersect_triangle(vm_elem<scene_face>(scene_face_array, f), &r)) {
            if (b.light >= 0 && r.max_dist >= from) return {1, 0};
            if (b.light < 0) a.face = f;
        }
    }
    if (b.light >= 0) return {0, 0};
    if (a.face >= 0) a.dist = r.max_dist;
    return a;
}

// Whether another face lies at exactly the distance found.
bool unique_distance(const bench_ray& b, const answer& a) {
    int same = 0;
    for (int32_t f = 0; f <= vm_last(scene_face_array); ++f) {
        ray r = to_ray(b);
        r.max_dist = a.dist;
        if (f != b.origin_face && rt_intersect_triangle(vm_elem<scene_face>(scene_face_array, f), &r) &&
            r.max_dist == a.dist)
            ++same;
    }
    return same == 1;
}

// ---- the bounding volume hierarchy

struct bvh_tri {
    vec3 v0, e1, e2;
    int32_t face;
};

struct bvh_node {
    float lo[3], hi[3];
    int32_t first; // a leaf's first triangle, else its left child (the right one follows it)
    int32_t count; // triangles of a leaf; 0 for an inner node
};

struct bvh {
    std::vector<bvh_node> nodes;
    std::vector<bvh_tri> tris;
};

struct bbox {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    void grow(const double* p) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    void grow(const bbox& b) {
        if (b.lo[0] > b.hi[0]) return; // empty
        grow(b.lo);
        grow(b.hi);
    }
    double area() const {
        const double x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
        return x < 0 ? 0 : 2 * (x * y + y * z + z * x);
    }
};

struct build_item {
    bbox box;
    double centre[3];
    int32_t face;
};

void set_node_box(bvh_node& n, const bbox& b) {
    for (int k = 0; k < 3; ++k) {
        // Rounded outward, so that the float box holds the double one.
        n.lo[k] = std::nextafter(float(b.lo[k]), -INFINITY);
        n.hi[k] = std::nextafter(float(b.hi[k]), INFINITY);
    }
}

void bvh_split(bvh& h, std::vector<build_item>& items, int32_t node, int32_t begin, int32_t end) {
    constexpr int bins = 16;
    bbox box, centres;
    for (int32_t i = begin; i < end; ++i) {
        box.grow(items[size_t(i)].box);
        centres.grow(items[size_t(i)].centre);
    }
    set_node_box(h.nodes[size_t(node)], box);
    const int32_t n = end - begin;
    if (n <= 4) {
        h.nodes[size_t(node)].first = begin;
        h.nodes[size_t(node)].count = n;
        return;
    }
    int best_axis = -1, best_bin = 0;
    double best_cost = 1e300;
    for (int k = 0; k < 3; ++k) {
        const double extent = centres.hi[k] - centres.lo[k];
        if (!(extent > 0)) continue;
        bbox bin_box[bins];
        int bin_count[bins] = {};
        for (int32_t i = begin; i < end; ++i) {
            const int b = std::min(bins - 1, int((items[size_t(i)].centre[k] - centres.lo[k]) / extent * bins));
            bin_box[b].grow(items[size_t(i)].box);
            ++bin_count[b];
        }
        double right_area[bins];
        int right_count[bins];
        bbox acc;
        int cnt = 0;
        for (int b = bins - 1; b > 0; --b) {
            acc.grow(bin_box[b]);
            cnt += bin_count[b];
            right_area[b] = acc.area();
            right_count[b] = cnt;
        }
        acc = bbox{};
        cnt = 0;
        for (int b = 0; b < bins - 1; ++b) {
            acc.grow(bin_box[b]);
            cnt += bin_count[b];
            if (cnt == 0 || right_count[b + 1] == 0) continue;
            const double cost = acc.area() * cnt + right_area[b + 1] * right_count[b + 1];
            if (cost < best_cost) {
                best_cost = cost;
                best_axis = k;
                best_bin = b;
            }
        }
    }
    int32_t mid;
    if (best_axis < 0) {
        mid = begin + n / 2; // every centre in one point
    } else {
        const double extent = centres.hi[best_axis] - centres.lo[best_axis];
        auto* split = std::partition(items.data() + begin, items.data() + end, [&](const build_item& it) {
            return std::min(bins - 1, int((it.centre[best_axis] - centres.lo[best_axis]) / extent * bins)) <= best_bin;
        });
        mid = int32_t(split - items.data());
    }
    const int32_t left = int32_t(h.nodes.size());
    h.nodes.push_back({});
    h.nodes.push_back({});
    h.nodes[size_t(node)].first = left;
    h.nodes[size_t(node)].count = 0;
    bvh_split(h, items, left, begin, mid);
    bvh_split(h, items, left + 1, mid, end);
}

void bvh_build(bvh& h) {
    const int32_t faces = vm_last(scene_face_array) + 1;
    std::vector<build_item> items(static_cast<size_t>(faces));
    for (int32_t f = 0; f < faces; ++f) {
        const scene_face s = *vm_elem<scene_face>(scene_face_array, f);
        build_item& it = items[size_t(f)];
        it.face = f;
        for (int k = 0; k < 3; ++k) {
            const vec3 p = vm_elem<scene_vertex>(scene_vertex_array, s.v[size_t(k)])->pos;
            const double c[3] = {p.x, p.y, p.z};
            it.box.grow(c);
        }
        for (int k = 0; k < 3; ++k) it.centre[k] = (it.box.lo[k] + it.box.hi[k]) * 0.5;
    }
    h.nodes.clear();
    h.nodes.reserve(size_t(2 * faces));
    h.nodes.push_back({});
    bvh_split(h, items, 0, 0, faces);
    h.tris.resize(size_t(faces));
    for (int32_t i = 0; i < faces; ++i) {
        const scene_face s = *vm_elem<scene_face>(scene_face_array, items[size_t(i)].face);
        const vec3 a = vm_elem<scene_vertex>(scene_vertex_array, s.v[0])->pos;
        const vec3 b = vm_elem<scene_vertex>(scene_vertex_array, s.v[1])->pos;
        const vec3 c = vm_elem<scene_vertex>(scene_vertex_array, s.v[2])->pos;
        h.tris[size_t(i)] = {a, sub(b, a), sub(c, a), items[size_t(i)].face};
    }
}

// Moeller-Trumbore: the distance when the ray meets the triangle within [0.00001, max_dist].
bool mt_hit(const bvh_tri& t, const vec3& o, const vec3& d, double max_dist, double* out) {
    const vec3 p = cross(d, t.e2);
    const double det = dot(t.e1, p);
    if (det == 0) return false;
    const double inv = 1 / det;
    const vec3 s = sub(o, t.v0);
    const double u = dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    const vec3 q = cross(s, t.e1);
    const double v = dot(d, q) * inv;
    if (v < 0 || u + v > 1) return false;
    const double dist = dot(t.e2, q) * inv;
    if (dist < 0.00001 || dist > max_dist) return false;
    *out = dist;
    return true;
}

struct float_ray {
    float o[3], inv[3];
};

float_ray float_of(const vec3& o, const vec3& d) {
    float_ray f;
    const double dd[3] = {d.x, d.y, d.z}, oo[3] = {o.x, o.y, o.z};
    for (int k = 0; k < 3; ++k) {
        f.o[k] = float(oo[k]);
        const float c = float(dd[k]);
        f.inv[k] = 1.0f / (c == 0 ? 1e-30f : c);
    }
    return f;
}

// The entry distance into the node's box within [0, max_dist], or a negative value for a miss.
float box_entry(const bvh_node& n, const float_ray& r, float max_dist) {
    float t0 = 0, t1 = max_dist;
    for (int k = 0; k < 3; ++k) {
        float a = (n.lo[k] - r.o[k]) * r.inv[k], b = (n.hi[k] - r.o[k]) * r.inv[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b * 1.0000004f);
    }
    return t0 <= t1 ? t0 : -1;
}

// The closest hit, or with `any` the first one found within the range.
answer bvh_trace(const bvh& h, const bench_ray& b, bool any) {
    const float_ray fr = float_of(b.origin, b.dir);
    double best = any ? b.max_dist : 1e30;
    answer a;
    int32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const bvh_node& n = h.nodes[size_t(stack[--top])];
        if (box_entry(n, fr, float(best) * 1.0000004f) < 0) continue;
        if (n.count > 0) {
            for (int32_t i = n.first; i < n.first + n.count; ++i) {
                const bvh_tri& t = h.tris[size_t(i)];
                double dist;
                if (t.face == b.origin_face || !mt_hit(t, b.origin, b.dir, best, &dist)) continue;
                if (any) return {1, dist};
                best = dist;
                a = {t.face, dist};
            }
            continue;
        }
        // The nearer child first.
        const float near_l = box_entry(h.nodes[size_t(n.first)], fr, float(best) * 1.0000004f);
        const float near_r = box_entry(h.nodes[size_t(n.first + 1)], fr, float(best) * 1.0000004f);
        if (near_l >= 0 && near_r >= 0) {
            stack[top++] = near_l <= near_r ? n.first + 1 : n.first;
            stack[top++] = near_l <= near_r ? n.first : n.first + 1;
        } else if (near_l >= 0) {
            stack[top++] = n.first;
        } else if (near_r >= 0) {
            stack[top++] = n.first + 1;
        }
    }
    return any ? answer{0, 0} : a;
}

// ---- the scene and the rays

struct bench_scene {
    std::vector<bench_ray> rays;
    std::vector<answer> ours; // of the warm-up pass
    bvh hierarchy;
    double build_ours = 0, first_pass = 0, build_bvh = 0, build_embree = 0;
#ifdef QUILVAR_HAVE_EMBREE
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
#endif
};

bench_scene& the_scene() {
    static bench_scene s;
    return s;
}

// The first hits of the view, each giving a reflected ray and a shadow ray toward one of the lights.
void make_rays(bench_scene& s, const room_view& view) {
    const vec3 w = unit(sub(view.target, view.eye));
    const vec3 u = unit(cross({0, 1, 0}, w)), v = cross(w, u);
    const double half = std::tan(view.focal_angle * 0.5 * 3.14159265358979 / 180);
    // Pixels spread evenly over the view, in the order the renderers cast them: along rows.
    constexpr int pixels = view_w * view_h, wanted = ray_count / 2;
    for (int p = 0; p < pixels && int(s.rays.size()) < ray_count; ++p) {
        if (int64_t(p) * wanted / pixels == int64_t(p + 1) * wanted / pixels) continue;
        const double sx = (2 * ((p % view_w) + 0.5) / view_w - 1) * half;
        const double sy = (2 * ((p / view_w) + 0.5) / view_h - 1) * half * view_h / view_w;
        ray r{};
        r.origin = view.eye;
        r.dir = unit({w.x + sx * u.x + sy * v.x, w.y + sx * u.y + sy * v.y, w.z + sx * u.z + sy * v.z});
        r.max_dist = 1e30;
        if (!rt_cast_reflected(&r, -1)) continue;
        vec3 n = r.normal;
        const double q = dot(r.dir, n);
        vec3 d{r.dir.x - 2 * q * n.x, r.dir.y - 2 * q * n.y, r.dir.z - 2 * q * n.z};
        vec3_normalize(d);
        s.rays.push_back({r.hit, d, 1e30, r.face_index, -1});
        // Toward the light, from just off a smooth face, as the shading does.
        const int32_t l = int32_t(s.rays.size() / 2) % light_count;
        vec3 o = r.hit;
        if (r.flags & RAY_SMOOTH) {
            const double k = (q > 0 ? -0.005 : 0.005) * std::sqrt(std::fabs(double(r.face->proj_area)));
            o = {o.x + k * n.x, o.y + k * n.y, o.z + k * n.z};
        }
        const vec3 to = sub(light_table[size_t(l)].pos, o);
        const double dist = std::sqrt(dot(to, to));
        s.rays.push_back({o, {to.x / dist, to.y / dist, to.z / dist}, dist, r.face_index, l});
    }
}

#ifdef QUILVAR_HAVE_EMBREE
void embree_build(bench_scene& s) {
    s.device = rtcNewDevice("threads=1");
    s.scene = rtcNewScene(s.device);
    rtcSetSceneBuildQuality(s.scene, RTC_BUILD_QUALITY_HIGH);
    const int32_t faces = vm_last(scene_face_array) + 1;
    RTCGeometry geom = rtcNewGeometry(s.device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), size_t(3 * faces)));
    auto* idx = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), size_t(faces)));
    for (int32_t f = 0; f < faces; ++f) {
        const scene_face sf = *vm_elem<scene_face>(scene_face_array, f);
        for (int j = 0; j < 3; ++j) {
            const vec3 p = vm_elem<scene_vertex>(scene_vertex_array, sf.v[size_t(j)])->pos;
            v[(f * 3 + j) * 3 + 0] = float(p.x);
            v[(f * 3 + j) * 3 + 1] = float(p.y);
            v[(f * 3 + j) * 3 + 2] = float(p.z);
            idx[f * 3 + j] = unsigned(f * 3 + j);
        }
    }
    rtcSetGeometryBuildQuality(geom, RTC_BUILD_QUALITY_HIGH);
    rtcCommitGeometry(geom);
    rtcAttachGeometry(s.scene, geom);
    rtcReleaseGeometry(geom);
    rtcCommitScene(s.scene);
}

struct embree_answer {
    answer a;
    float u = 0, v = 0;
};

// The origin face cannot be left out without a filter: the ray starts a little further instead.
embree_answer embree_trace(const bench_scene& s, const bench_ray& b) {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit h{};
    h.ray.org_x = float(b.origin.x);
    h.ray.org_y = float(b.origin.y);
    h.ray.org_z = float(b.origin.z);
    h.ray.dir_x = float(b.dir.x);
    h.ray.dir_y = float(b.dir.y);
    h.ray.dir_z = float(b.dir.z);
    h.ray.tnear = 0.0001f;
    h.ray.tfar = b.light < 0 ? INFINITY : float(b.max_dist);
    h.ray.mask = ~0u;
    h.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    if (b.light >= 0) {
        rtcOccluded1(s.scene, &context, &h.ray);
        return {{h.ray.tfar < 0 ? 1 : 0, 0}};
    }
    rtcIntersect1(s.scene, &context, &h);
    if (h.hit.geomID == RTC_INVALID_GEOMETRY_ID) return {};
    return {{int32_t(h.hit.primID), double(h.ray.tfar)}, h.hit.u, h.hit.v};
}
#endif

// ---- the timed passes

template <class Trace> void over_rays(benchmark::State& state, int stride, Trace trace) {
    const bench_scene& s = the_scene();
    int64_t rays = 0;
    for (auto _ : state) {
        int hits = 0;
        for (size_t i = 0; i < s.rays.size(); i += size_t(stride)) {
            hits += trace(s.rays[i]).face >= 0;
            ++rays;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(rays);
}

void octree(benchmark::State& state) { over_rays(state, 1, ours); }
void plain_loop(benchmark::State& state) {
    over_rays(state, gate_stride, [](const bench_ray& b) { return brute(b); });
}
void binned_sah_bvh(benchmark::State& state) {
    over_rays(state, 1, [](const bench_ray& b) { return bvh_trace(the_scene().hierarchy, b, b.light >= 0); });
}
BENCHMARK(octree)->Unit(benchmark::kMillisecond);
BENCHMARK(binned_sah_bvh)->Unit(benchmark::kMillisecond);
#ifdef QUILVAR_HAVE_EMBREE
void embree(benchmark::State& state) {
    over_rays(state, 1, [](const bench_ray& b) { return embree_trace(the_scene(), b).a; });
}
BENCHMARK(embree)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the checks

// Every stride-th ray against the plain loop; the number of differences. Boxes whose exit lies closer
// than 0.001 are missed by design, so faces nearer than that may be passed over.
int gate(const bench_scene& s, int stride) {
    int differ = 0, checked = 0, near = 0;
    for (size_t i = 0; i < s.rays.size(); i += size_t(stride), ++checked) {
        const bench_ray& b = s.rays[i];
        const answer want = brute(b), got = s.ours[i];
        bool same = want.face >= 0 ? got.face >= 0 : got.face < 0;
        if (same && b.light < 0 && want.face >= 0)
            same = got.dist == want.dist && (got.face == want.face || !unique_distance(b, want));
        if (same) continue;
        const bool passed_near = b.light < 0
                                     ? want.face >= 0 && want.dist < 0.001 && (got.face < 0 || got.dist > want.dist)
                                     : got.face < 0 && brute(b, 0.001).face < 0;
        if (passed_near) {
            ++near;
            continue;
        }
        if (++differ <= 10)
            std::printf("gate: ray %zu (%s) gives face %d at %.17g, every face tested gives %d at %.17g\n", i,
                        b.light < 0 ? "reflected" : "shadow", got.face, got.dist, want.face, want.dist);
    }
    std::printf("gate: %d rays checked against every face, %d differ, %d pass over faces nearer than the "
                "slab exit of 0.001\n",
                checked, differ, near);
    return differ;
}

// How near the hit at distance t of face f lies to an edge: the least barycentric weight.
double edge_weight(int32_t f, const bench_ray& b, double t) {
    const scene_face s = *vm_elem<scene_face>(scene_face_array, f);
    const vec3 a = vm_elem<scene_vertex>(scene_vertex_array, s.v[0])->pos;
    const vec3 e1 = sub(vm_elem<scene_vertex>(scene_vertex_array, s.v[1])->pos, a);
    const vec3 e2 = sub(vm_elem<scene_vertex>(scene_vertex_array, s.v[2])->pos, a);
    const vec3 p = sub({b.origin.x + t * b.dir.x, b.origin.y + t * b.dir.y, b.origin.z + t * b.dir.z}, a);
    const vec3 n = cross(e1, e2);
    const double nn = dot(n, n);
    const double v = dot(cross(p, e2), n) / nn, w = dot(cross(e1, p), n) / nn;
    return std::min({1 - v - w, v, w});
}

// Agreement of a peer with our answers: hits at the same distance within float precision, the same shadow
// answers; what differs only near an edge (or the ends of a shadow ray) is counted apart.
template <class Peer> int agree(const char* name, const bench_scene& s, Peer peer) {
    int same = 0, edges = 0, differ = 0;
    for (size_t i = 0; i < s.rays.size(); ++i) {
        const bench_ray& b = s.rays[i];
        const answer got = s.ours[i];
        const answer want = peer(b);
        const bool hit_got = got.face >= 0, hit_want = want.face >= 0;
        if (hit_got == hit_want &&
            (b.light >= 0 || !hit_got || std::fabs(got.dist - want.dist) <= 1e-4 * std::max(1.0, got.dist))) {
            ++same;
            continue;
        }
        // Near an edge or the origin (where boxes are missed by design and the peers' floats may meet the
        // neighbours of the face the ray leaves), or a shadow ray whose nearest face lies near its ends.
        bool edge = false;
        if (b.light < 0) {
            edge = (hit_got && (got.dist < 1e-3 || edge_weight(got.face, b, got.dist) < 1e-3)) ||
                   (hit_want && (want.dist < 1e-3 || edge_weight(want.face, b, want.dist) < 1e-3));
        } else {
            const answer near = bvh_trace(s.hierarchy, {b.origin, b.dir, 1e30, b.origin_face, -1}, false);
            edge = near.face >= 0 && (edge_weight(near.face, b, near.dist) < 1e-3 || near.dist < 1e-3 ||
                                      std::fabs(near.dist - b.max_dist) < 1e-3 * b.max_dist);
        }
        if (edge) {
            ++edges;
            continue;
        }
        if (++differ <= 10)
            std::printf("%s: ray %zu (%s) gives %d at %.9g, ours %d at %.9g\n", name, i,
                        b.light < 0 ? "reflected" : "shadow", want.face, want.dist, got.face, got.dist);
    }
    std::printf("%s: %d of %zu rays agree, %d differ only near an edge or the origin, %d differ\n", name, same,
                s.rays.size(), edges, differ);
    return differ;
}

} // namespace

int main(int argc, char** argv) {
    bool full_gate = false;
    std::vector<char*> args;
    for (int k = 0; k < argc; ++k) {
        if (std::strcmp(argv[k], "--full_gate") == 0)
            full_gate = true;
        else
            args.push_back(argv[k]);
    }
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    const std::string folder = tmpl;
    folder_init();
    vm_init(nullptr);
    app_alloc_scene_arrays();
    db_angle_table_init();
    const room_view view = room_scene_build({});
    std::printf("room: %d faces, %d objects, %d lights\n", vm_last(scene_face_array) + 1, material_count, light_count);

    bench_scene& s = the_scene();
    view_transparency = 0; // every face blocks light, as for the peers
    reshade_state = {};
    make_rays(s, view);
    // A structure as new for the timed build and the first pass.
    bsp_free();
    auto t0 = std::chrono::steady_clock::now();
    bsp_build();
    s.build_ours = seconds_since(t0);
    int clusters = 0, small = 0;
    for (bsp_node* c = bsp_cluster_list; c; c = c->next) ++clusters;
    for (bsp_node* n = bsp_small_list; n; n = n->next) ++small;
    t0 = std::chrono::steady_clock::now();
    for (const bench_ray& b : s.rays) s.ours.push_back(ours(b));
    s.first_pass = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    bvh_build(s.hierarchy);
    s.build_bvh = seconds_since(t0);
#ifdef QUILVAR_HAVE_EMBREE
    t0 = std::chrono::steady_clock::now();
    embree_build(s);
    s.build_embree = seconds_since(t0);
#endif
    int reflected = 0;
    for (const bench_ray& b : s.rays) reflected += b.light < 0;
    std::printf("rays: %zu (%d reflected, %zu shadow)\n", s.rays.size(), reflected, s.rays.size() - size_t(reflected));
    std::printf("octree: %d clusters, %d small objects; build %.1f ms, first pass with the lazy splits %.1f ms\n",
                clusters, small, s.build_ours * 1e3, s.first_pass * 1e3);
    std::printf("bvh build %.1f ms, %zu nodes\n", s.build_bvh * 1e3, s.hierarchy.nodes.size());
#ifdef QUILVAR_HAVE_EMBREE
    std::printf("embree build %.1f ms\n", s.build_embree * 1e3);
#endif

    int failures = gate(s, full_gate ? 1 : gate_stride);
    failures += agree("bvh", s, [&](const bench_ray& b) { return bvh_trace(s.hierarchy, b, b.light >= 0); });
#ifdef QUILVAR_HAVE_EMBREE
    failures += agree("embree", s, [&](const bench_ray& b) { return embree_trace(s, b).a; });
#else
    std::printf("Embree not found: no Embree line (scripts/deps.sh --bench installs libembree-dev)\n");
#endif

    int n = int(args.size());
    const int rc = run_with_ratios(n, args.data(), {}, [&](const ratio_reporter& rep) {
        const double mine = rep.counter_of("octree", "items_per_second");
        const double plain = rep.counter_of("plain_loop/iterations:1", "items_per_second");
        const double tree = rep.counter_of("binned_sah_bvh", "items_per_second");
        const double emb = rep.counter_of("embree", "items_per_second");
        std::printf("rays per second: octree %.0f, plain loop %.0f, binned-SAH BVH %.0f", mine, plain, tree);
        if (emb > 0) std::printf(", Embree %.0f", emb);
        std::printf("\n");
        if (plain > 0) std::printf("octree / plain loop = %.1f\n", mine / plain);
        if (tree > 0) std::printf("octree / binned-SAH BVH = %.3f\n", mine / tree);
        if (emb > 0) std::printf("octree / Embree = %.3f\n", mine / emb);
        const double best = std::max(tree, emb);
        if (best > 0)
            std::printf("goal: at least 1/3 of the faster BVH's rate (%.0f): %s\n", best / 3,
                        mine >= best / 3 ? "met" : "missed");
    });
#ifdef QUILVAR_HAVE_EMBREE
    rtcReleaseScene(s.scene);
    rtcReleaseDevice(s.device);
#endif
    vm_shutdown();
    std::filesystem::remove_all(folder);
    if (failures) std::printf("FAILED: %d rays differ\n", failures);
    return rc ? rc : failures ? 1 : 0;
}
