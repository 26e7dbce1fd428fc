// Scenes for the tests of the ray-acceleration structure, and the plain search over every face that its
// answers must equal.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "built_scene_test.h"
#include "render/bsp_build.h"
#include "render/bsp_search.h"
#include "render/pixel_reshade.h"
#include "render/ray.h"

class bsp_test : public built_scene_test {
protected:
    void SetUp() override {
        built_scene_test::SetUp();
        reshade_state = {};
        view_transparency = 0;
    }
    void TearDown() override {
        bsp_free();
        built_scene_test::TearDown();
    }
};

inline ray ray_from(const vec3& origin, const vec3& dir, double max_dist = 1e30) {
    ray r{};
    r.origin = origin;
    r.dir = dir;
    r.max_dist = max_dist;
    r.face_index = -1;
    return r;
}

inline vec3 unit(const vec3& v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

inline scene_face face_at(int32_t f) { return *vm_elem<scene_face>(scene_face_array, f); }
inline uint32_t flags_of_face(int32_t f) { return material_table[face_at(f).material].flags; }
inline vec3 vertex_at(int32_t v) { return vm_elem<scene_vertex>(scene_vertex_array, v)->pos; }

// A point inside face f at barycentric weights (u, v, 1 - u - v).
inline vec3 point_on(int32_t f, double u, double v) {
    const scene_face s = face_at(f);
    const vec3 a = vertex_at(s.v[0]), b = vertex_at(s.v[1]), c = vertex_at(s.v[2]);
    const double w = 1 - u - v;
    return {u * a.x + v * b.x + w * c.x, u * a.y + v * b.y + w * c.y, u * a.z + v * b.z + w * c.z};
}

struct plain_hit {
    int32_t face = -1;
    double dist = 0;
    bool unique = true; // no other face lies at exactly that distance
};

// Every face not hidden, in face order, with the plain test.
inline plain_hit plain_closest(const ray& r0, int32_t origin_face) {
    ray r = r0;
    plain_hit h;
    const int32_t last = vm_last(scene_face_array);
    for (int32_t f = 0; f <= last; ++f) {
        if (f == origin_face || (flags_of_face(f) & MAT_HIDDEN)) continue;
        scene_face s = face_at(f);
        if (rt_intersect_triangle(&s, &r)) h.face = f;
    }
    if (h.face < 0) return h;
    h.dist = r.max_dist;
    int at_same = 0;
    for (int32_t f = 0; f <= last; ++f) {
        if (f == origin_face || (flags_of_face(f) & MAT_HIDDEN)) continue;
        ray q = r0;
        q.max_dist = h.dist;
        scene_face s = face_at(f);
        if (rt_intersect_triangle(&s, &q) && q.max_dist == h.dist) ++at_same;
    }
    h.unique = at_same == 1;
    return h;
}

// Whether an opaque face that casts shadows lies within the range.
inline bool plain_blocked(const ray& r0, int32_t origin_face) {
    const int32_t last = vm_last(scene_face_array);
    for (int32_t f = 0; f <= last; ++f) {
        const uint32_t flags = flags_of_face(f);
        if (f == origin_face || (flags & (MAT_HIDDEN | MAT_NO_SHADOW))) continue;
        if (view_transparency && (flags & MAT_TRANSPARENT)) continue;
        ray q = r0;
        scene_face s = face_at(f);
        if (rt_intersect_triangle(&s, &q)) return true;
    }
    return false;
}

// An object of `count` small triangles scattered in the cube of half side `half` about c, the first of
// them spanning the whole cube, so that the object's box is that cube.
inline void build_scattered(int32_t m, const vec3& c, double half, int count, std::mt19937_64& gen) {
    std::uniform_real_distribution<double> u(-1, 1);
    const vec3 lo{c.x - half, c.y - half, c.z - half}, hi{c.x + half, c.y + half, c.z + half};
    build_triangle(m, build_vertex(lo), build_vertex({hi.x, lo.y, lo.z}), build_vertex({lo.x, hi.y, hi.z}));
    const double size = half * 0.3;
    for (int k = 1; k < count;) {
        const vec3 p{c.x + 0.8 * half * u(gen), c.y + 0.8 * half * u(gen), c.z + 0.8 * half * u(gen)};
        auto near = [&] {
            return vec3{p.x + size * 0.2 * u(gen), p.y + size * 0.2 * u(gen), p.z + size * 0.2 * u(gen)};
        };
        if (build_triangle(m, build_vertex(near()), build_vertex(near()), build_vertex(near())) >= 0) ++k;
    }
}

// A soup of objects of every kind: small ones, ones that merge into clusters, large ones; one hidden, one
// that casts no shadow.
inline void build_soup(uint64_t seed) {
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
