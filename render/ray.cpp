#include "render/ray.h"

#include <cmath>
#include <numbers>

#include "core/paged_array.h"
#include "core/program.h"
#include "scene/scene_model.h"

rt_hit_scratch_rec rt_hit_scratch{};
rt_normal_cache_rec rt_normal_cache{{}, {-1, -1, -1, -1, -1}, 0};

int32_t rt_flag_bent() { return g_profile.installer ? RAY_BENT_INSTALLER : RAY_BENT; }
int32_t rt_flag_smooth() { return g_profile.installer ? RAY_SMOOTH_INSTALLER : RAY_SMOOTH; }

namespace {

// The fields of a face that the geometry reads, widened to double, taken before any other paged access.
struct face_view {
    uint16_t material;
    uint8_t axis;
    bool smooth;
    std::array<int32_t, 3> v;
    vec3 n;
    double d, S;
    double angle_a, angle_b;
};

face_view view_of(const scene_face& f) {
    return {f.material,
            static_cast<uint8_t>(f.flags & FACE_AXIS_MASK),
            (f.flags & FACE_SMOOTH) != 0,
            f.v,
            {f.normal[0], f.normal[1], f.normal[2]},
            f.offset,
            f.proj_area,
            f.angle_a,
            f.angle_b};
}

double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Inlined: the test fetches three vertices, and the call would cost a third of it.
[[gnu::always_inline]] inline vec3 vertex_pos(int32_t v) { return vm_elem<scene_vertex>(scene_vertex_array, v)->pos; }

// The two coordinates left when the dominant axis K is dropped, in the order (y, z), (z, x), (x, y).
struct plane_point {
    double a, b;
};

template <int K>
plane_point in_plane(const vec3& p) {
    if constexpr (K == 0) return {p.y, p.z};
    if constexpr (K == 1) return {p.z, p.x};
    return {p.x, p.y};
}

// e1 belongs to V0, e2 to V1, S - e1 - e2 to V2.
double edge(const plane_point& from, const plane_point& to, const plane_point& p) {
    return (from.a - to.a) * (p.b - from.b) - (from.b - to.b) * (p.a - from.a);
}

// The edge values of P, and whether they put it inside the face (sign bits, not comparisons: -0.0
// counts as negative where S is not). With `test` clear both are computed whatever they are. Fixed per
// axis, so that the coordinates are chosen once.
template <int K>
bool edge_values(const face_view& f, const vec3& P, bool test, double* e1_out, double* e2_out) {
    const plane_point p = in_plane<K>(P);
    const plane_point v1 = in_plane<K>(vertex_pos(f.v[1]));
    const plane_point v2 = in_plane<K>(vertex_pos(f.v[2]));
    const double e1 = edge(v1, v2, p);
    const bool S_neg = std::signbit(f.S);
    if (test && (!S_neg ? (std::signbit(e1) || !(e1 <= f.S)) : !(e1 <= 0 && e1 >= f.S))) return false;
    const plane_point v0 = in_plane<K>(vertex_pos(f.v[0]));
    const double e2 = edge(v2, v0, p);
    if (test && (!S_neg ? (std::signbit(e2) || !(e1 + e2 <= f.S)) : !(e2 <= 0 && e1 + e2 >= f.S))) return false;
    *e1_out = e1;
    *e2_out = e2;
    return true;
}

bool edge_values(const face_view& f, const vec3& P, bool test, double* e1, double* e2) {
    switch (f.axis) {
    case 0: return edge_values<0>(f, P, test, e1, e2);
    case 1: return edge_values<1>(f, P, test, e1, e2);
    default: return edge_values<2>(f, P, test, e1, e2);
    }
}

const smooth_normals* smooth_normals_of(const face_view& f, int32_t face_index);

// The shading normal and flags of a hit from its edge values; denom is the ray's dot with the face normal.
void set_normal(ray* r, const face_view& f, int32_t face_index, double e1, double e2, double denom) {
    vec3 normal = f.n;
    int32_t flags = 0;
    if (f.smooth) {
        const smooth_normals* s = smooth_normals_of(f, face_index);
        if (s->state == '0') {
            double w0 = e1, w1 = e2, w2 = f.S - (e1 + e2);
            if (std::signbit(f.S)) {
                w0 = -w0;
                w1 = -w1;
                w2 = -w2;
            }
            const auto& N = s->n;
            normal = {w0 * N[0].x + w1 * N[1].x + w2 * N[2].x, w0 * N[0].y + w1 * N[1].y + w2 * N[2].y,
                      w0 * N[0].z + w1 * N[1].z + w2 * N[2].z};
            vec3_normalize(normal);
            flags = rt_flag_smooth();
        }
    }
    // An interpolated normal on the other side of the ray than the face is turned to lie across the ray.
    const double q = dot(r->dir, normal);
    if ((q > 0) != (denom > 0)) {
        normal = {normal.x - q * r->dir.x, normal.y - q * r->dir.y, normal.z - q * r->dir.z};
        vec3_normalize(normal);
        flags |= rt_flag_bent();
    }
    r->normal = normal;
    r->flags = flags;
}

} // namespace

int rt_intersect_triangle(const scene_face* face, ray* r) {
    const face_view f = view_of(*face);
    const double denom = dot(r->dir, f.n);
    if (denom == 0) return 0;
    const double t = (f.d - dot(f.n, r->origin)) / denom;
    if (t < 0.00001 || t > r->max_dist) return 0;
    const vec3 P{r->origin.x + t * r->dir.x, r->origin.y + t * r->dir.y, r->origin.z + t * r->dir.z};
    double e1, e2;
    if (!edge_values(f, P, true, &e1, &e2)) return 0;
    rt_hit_scratch = {e1, e2, denom, P, t};
    r->max_dist = t;
    r->hit = P;
    return 1;
}

void rt_hit_normal(ray* r) {
    const face_view f = view_of(*r->face);
    r->dist = rt_hit_scratch.dist;
    r->hit = rt_hit_scratch.hit;
    set_normal(r, f, r->face_index, rt_hit_scratch.e1, rt_hit_scratch.e2, rt_hit_scratch.denom);
}

void rt_hit_on_polygon(ray* r) {
    const face_view f = view_of(*r->face);
    const double denom = dot(r->dir, f.n);
    const double t = denom == 0 ? 0 : (f.d - dot(f.n, r->origin)) / denom;
    r->dist = t;
    r->hit = {r->origin.x + t * r->dir.x, r->origin.y + t * r->dir.y, r->origin.z + t * r->dir.z};
    double e1, e2;
    edge_values(f, r->hit, false, &e1, &e2);
    set_normal(r, f, r->face_index, e1, e2, denom);
}

namespace {

// A face's corner angles at its first and second vertex are stored; the third is what is left of pi.
double corner(const face_view& f, int k) {
    if (k == 0) return f.angle_a;
    if (k == 1) return f.angle_b;
    return std::numbers::pi - f.angle_a - f.angle_b;
}

double corner_at(const face_view& f, int32_t vertex) { return corner(f, vertex == f.v[0] ? 0 : vertex == f.v[1] ? 1 : 2); }

// Adds the same-material neighbours of `vertex` within the threshold to N; gives whether one differed.
bool add_neighbours(const face_view& f, int32_t face_index, int32_t vertex, double threshold, vec3& N) {
    bool differs = false;
    auto take = [&](int32_t nb) {
        if (nb == -1 || nb == face_index) return;
        const face_view g = view_of(*vm_elem<scene_face>(scene_face_array, nb));
        if (g.material != f.material) return;
        const double w = dot(f.n, g.n);
        const double a = corner_at(g, vertex);
        if (w >= threshold) {
            N = {N.x + a * g.n.x, N.y + a * g.n.y, N.z + a * g.n.z};
            differs |= w < 1;
        }
        if (w <= -threshold) {
            N = {N.x - a * g.n.x, N.y - a * g.n.y, N.z - a * g.n.z};
            differs |= w > -1;
        }
    };
    // Each list is copied before its faces are fetched, which may move it.
    const scene_vertex v = *vm_elem<scene_vertex>(scene_vertex_array, vertex);
    for (int32_t nb : v.faces) take(nb);
    for (int32_t b = v.next_block; b != -1;) {
        const vertex_facet_block blk = *vm_elem<vertex_facet_block>(vertex_block_array, b);
        for (int32_t nb : blk.faces) take(nb);
        b = blk.next_block;
    }
    return differs;
}

const smooth_normals* smooth_normals_of(const face_view& f, int32_t face_index) {
    rt_normal_cache_rec& c = rt_normal_cache;
    for (int32_t k = 0, i = c.pos; k < rt_normal_cache_size; ++k, i = (i + 1) % rt_normal_cache_size)
        if (c.face[i] == face_index) return &c.entry[i];

    const double threshold = material_table[f.material].smooth_threshold;
    smooth_normals s;
    bool differs = false;
    for (int k = 0; k < 3; ++k) {
        const double a = corner(f, k);
        s.n[k] = {a * f.n.x, a * f.n.y, a * f.n.z};
        differs |= add_neighbours(f, face_index, f.v[k], threshold, s.n[k]);
    }
    s.state = differs ? '0' : '1';

    c.pos = (c.pos + 1) % rt_normal_cache_size;
    c.face[c.pos] = face_index;
    c.entry[c.pos] = s;
    return &c.entry[c.pos];
}

} // namespace

const smooth_normals* rt_smooth_normal(const scene_face* face, int32_t face_index) {
    return smooth_normals_of(view_of(*face), face_index);
}

void rt_clear_normal_cache() {
    rt_normal_cache.face.fill(-1);
    rt_normal_cache.pos = 0;
}
