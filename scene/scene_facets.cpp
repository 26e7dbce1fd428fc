// Triangles of the scene: their derived fields and their links from the vertices.
#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/convert.h"
#include "core/messages.h"
#include "scene/scene_model.h"

namespace {

vec3 sub(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - b.y * a.z, b.x * a.z - a.x * b.z, a.x * b.y - b.x * a.y};
}

double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool is_vertex(int32_t v) { return v >= 0 && v <= vm_last(scene_vertex_array); }

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A double outside the float range has no float form (the conversion is undefined).
bool fits_float(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

// A corner's sine from its squared cross product over the product of its edges' squared lengths, as the
// angle table's index.
int32_t corner_index(double den, double sine) {
    double s = den > 0 ? sine : 0;
    if (std::isnan(s)) s = 0;
    if (s < -1) s = -1;
    if (s > 1) s = 1;
    return double_to_i32((s + 1) * 500);
}

// The corners between e1 and e2 and between e1 and e3: both quotients and square roots in one go, each
// lane giving exactly the scalar operation's value.
[[gnu::always_inline]] inline void corner_indices(const vec3& e1, const vec3& e2, const vec3& e3, int32_t& i2,
                                                  int32_t& i3) {
    const double l1 = dot(e1, e1);
    const vec3 c2 = cross(e1, e2), c3 = cross(e1, e3);
    const double den2 = l1 * dot(e2, e2), den3 = l1 * dot(e3, e3);
#if defined(__SSE2__)
    const __m128d q = _mm_div_pd(_mm_set_pd(dot(c3, c3), dot(c2, c2)), _mm_set_pd(den3, den2));
    const __m128d r = _mm_sqrt_pd(q);
    i2 = corner_index(den2, _mm_cvtsd_f64(r));
    i3 = corner_index(den3, _mm_cvtsd_f64(_mm_unpackhi_pd(r, r)));
#else
    i2 = corner_index(den2, std::sqrt(dot(c2, c2) / den2));
    i3 = corner_index(den3, std::sqrt(dot(c3, c3) / den3));
#endif
}

// Appends a block holding only `face`; gives its index.
int32_t new_block(int32_t face) {
    vertex_facet_block blk;
    blk.faces.fill(-1);
    blk.faces[0] = face;
    blk.next_block = -1;
    vm_append_copy(vertex_block_array, &blk);
    return vm_last(vertex_block_array);
}

[[gnu::always_inline]] inline bool put_in_free_slot(std::array<int32_t, vertex_face_slots>& slots, int32_t face) {
    for (int32_t& s : slots)
        if (s == -1) {
            s = face;
            return true;
        }
    return false;
}

// Element pointers die at the next allocation, so each is fetched again after an append. The new face goes
// into the last block of the chain, which the vertex keeps: a vertex shared by many faces links each one
// in constant time.
[[gnu::always_inline]] inline void link_vertex_facet(int32_t face, int32_t vertex) {
    scene_vertex* v = vm_elem<scene_vertex>(scene_vertex_array, vertex);
    if (v->next_block == -1) {
        if (put_in_free_slot(v->faces, face)) return;
        int32_t made = new_block(face);
        v = vm_elem<scene_vertex>(scene_vertex_array, vertex);
        v->next_block = v->last_block = made;
        return;
    }
    const int32_t last = v->last_block;
    if (put_in_free_slot(vm_elem<vertex_facet_block>(vertex_block_array, last)->faces, face)) return;
    int32_t made = new_block(face);
    vm_elem<vertex_facet_block>(vertex_block_array, last)->next_block = made;
    vm_elem<scene_vertex>(scene_vertex_array, vertex)->last_block = made;
}

} // namespace

void db_add_facet(int32_t object, int32_t a, int32_t b, int32_t c, const vec3& P, const vec3& Q, const vec3& R,
                  int smooth) {
    if (object < 0 || object >= material_table_size) {
        err_fatal("db_add_facet: no such material");
        return;
    }
    if (!is_vertex(a) || !is_vertex(b) || !is_vertex(c)) {
        err_fatal("db_add_facet: no such vertex");
        return;
    }
    // Non-finite positions (a number that overflowed in a file) make no face.
    if (!finite(P) || !finite(Q) || !finite(R)) return;

    // Newell's sum over P->Q, Q->R, R->P.
    double nx = 0, ny = 0, nz = 0;
    const vec3* e[4] = {&P, &Q, &R, &P};
    for (int k = 0; k < 3; ++k) {
        const vec3& p = *e[k];
        const vec3& q = *e[k + 1];
        nx += (p.y + q.y) * (p.z - q.z);
        ny += (p.z + q.z) * (p.x - q.x);
        nz += (p.x + q.x) * (p.y - q.y);
    }
    double L = nx * nx + ny * ny + nz * nz;
    if (L == 0 || !fits_float(L)) return;
    double r = math_rsqrt(static_cast<float>(L));

    scene_face f{};
    f.material = static_cast<uint16_t>(object);
    f.flags = 0;
    f.normal = {static_cast<float>(nx * r), static_cast<float>(ny * r), static_cast<float>(nz * r)};
    // From the stored normal, so that points of the face satisfy the stored plane.
    vec3 n{f.normal[0], f.normal[1], f.normal[2]};
    double offset = dot(n, P);

    vec3 PQ = sub(Q, P), PR = sub(R, P), QR = sub(R, Q);
    vec3 area = cross(PQ, PR);
    double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    uint8_t axis;
    double proj;
    if (ax >= ay && ax >= az) {
        axis = 0;
        proj = -area.x;
    } else if (ay >= ax && ay >= az) {
        axis = 1;
        proj = -area.y;
    } else {
        axis = 2;
        proj = -area.z;
    }
    if (!fits_float(offset) || !fits_float(proj)) return;

    f.offset = static_cast<float>(offset);
    f.proj_area = static_cast<float>(proj);
    f.flags = axis;

    material& m = material_table[object];
    if (smooth && m.smooth_threshold < 1) {
        if (m.smooth_threshold == -1) m.smooth_threshold = 0.5;
        f.flags |= FACE_SMOOTH;
    }
    f.v = {a, b, c};

    if (!db_angle_table) db_angle_table_init();
    int32_t at_b, at_a;
    corner_indices(PQ, QR, PR, at_b, at_a);
    f.angle_b = static_cast<float>(db_angle_table[at_b]);
    f.angle_a = static_cast<float>(db_angle_table[at_a]);

    *reinterpret_cast<scene_face*>(vm_append(scene_face_array)) = f;
    ++material_face_counts[object];
    int32_t face = vm_last(scene_face_array);
    link_vertex_facet(face, a);
    link_vertex_facet(face, b);
    link_vertex_facet(face, c);
}

void db_link_vertex_facet(int32_t face, int32_t vertex) {
    if (!is_vertex(vertex)) {
        err_fatal("db_link_vertex_facet: no such vertex");
        return;
    }
    link_vertex_facet(face, vertex);
}
