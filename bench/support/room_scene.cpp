#include "room_scene.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "scene/tree_lines.h"
#include "tests/support/scene_builder.h"

namespace {

// Its own generator, so that the room is the same with every standard library.
struct room_random {
    uint64_t state = 0x2545F4914F6CDD1DULL;
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) * (1.0 / 9007199254740992.0);
    }
    double in(double lo, double hi) { return lo + (hi - lo) * next(); }
};

vec3 add(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 scale(const vec3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

struct look {
    rgb_triple diffuse{200, 200, 200};
    rgb_triple specular{0, 0, 0};
    rgb_triple reflection{0, 0, 0};
    rgb_triple transmission{0, 0, 0};
    double refr_index = 1.0;
    double smooth = -1.0; // the smoothing cosine; -1 flat
};

int32_t new_material(const char* name, const look& l) {
    shading s = build_shade(l.diffuse);
    s.specular = l.specular;
    s.reflection = l.reflection;
    s.transmission = l.transmission;
    s.refr_index = l.refr_index;
    s.spec_exponent = 20;
    db_shading_flags(s); // so that the builder's pass sees the transmission, and so the refraction
    return build_material(name, s, l.smooth);
}

bool smooth(int32_t m) {
    const double t = material_table[size_t(m)].smooth_threshold;
    return t >= 0 && t < 1;
}

// a, b, c counter-clockwise seen from the side the normal is to face.
void facing(int32_t m, int32_t a, int32_t b, int32_t c) { build_triangle(m, a, c, b, smooth(m)); }

// A grid of nu x nv quads over corner + s u + t v (s, t in 0..1) on shared vertices, facing the side from
// which u then v turn counter-clockwise.
void grid(int32_t m, const vec3& corner, const vec3& u, const vec3& v, int nu, int nv) {
    const int32_t first = vm_last(scene_vertex_array) + 1;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i)
            build_vertex(add(corner, add(scale(u, double(i) / nu), scale(v, double(j) / nv))));
    auto at = [&](int i, int j) { return first + j * (nu + 1) + i; };
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            facing(m, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            facing(m, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
}

// A ring of radius R around the vertical axis through c, tube radius r: 2 x around x tube faces.
void torus(int32_t m, const vec3& c, double R, double r, int around, int tube) {
    const int32_t first = vm_last(scene_vertex_array) + 1;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const double a = 2 * std::numbers::pi * i / around, b = 2 * std::numbers::pi * j / tube;
            const double w = R + r * std::cos(b);
            build_vertex({c.x + w * std::cos(a), c.y + r * std::sin(b), c.z + w * std::sin(a)});
        }
    auto at = [&](int i, int j) { return first + (i % around) * tube + (j % tube); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            facing(m, at(i, j), at(i, j + 1), at(i + 1, j + 1));
            facing(m, at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
}

// An upright cylinder on the floor point c: segments x stacks quads of side and a fan at each end.
void cylinder(int32_t m, const vec3& c, double radius, double height, int segments, int stacks) {
    const int32_t first = vm_last(scene_vertex_array) + 1;
    for (int k = 0; k <= stacks; ++k)
        for (int j = 0; j < segments; ++j) {
            const double a = 2 * std::numbers::pi * j / segments;
            build_vertex({c.x + radius * std::cos(a), c.y + height * k / stacks, c.z + radius * std::sin(a)});
        }
    auto at = [&](int k, int j) { return first + k * segments + (j % segments); };
    for (int k = 0; k < stacks; ++k)
        for (int j = 0; j < segments; ++j) {
            facing(m, at(k, j), at(k + 1, j), at(k + 1, j + 1));
            facing(m, at(k, j), at(k + 1, j + 1), at(k, j + 1));
        }
    const int32_t bottom = build_vertex(c), top = build_vertex({c.x, c.y + height, c.z});
    for (int j = 0; j < segments; ++j) {
        facing(m, bottom, at(0, j), at(0, j + 1));
        facing(m, top, at(stacks, j + 1), at(stacks, j));
    }
}

void add_light(uint8_t kind, const vec3& pos, const vec3& target, rgb_triple colour, double density) {
    built_light l;
    l.kind = kind;
    l.pos = pos;
    l.target = target;
    l.colour = colour;
    l.cone_deg = 35;
    l.shadow_density = density;
    l.shadows = true;
    build_light(l);
}

} // namespace

room_view room_scene_build(const room_options& options) {
    const bool subset = options.peer_subset;
    room_random rnd;
    char name[material_name_size];
    auto plain = [&](rgb_triple c) {
        look l;
        l.diffuse = c;
        if (!subset) l.specular = {60, 60, 60};
        return l;
    };

    // The room spans x -10..10, y 0..8, z -8..8, every side facing in.
    grid(new_material("floor", plain({180, 170, 150})), {-10, 0, -8}, {0, 0, 16}, {20, 0, 0}, 48, 60);
    grid(new_material("ceiling", plain({230, 230, 230})), {-10, 8, -8}, {20, 0, 0}, {0, 0, 16}, 40, 32);
    grid(new_material("wall back", plain({200, 180, 160})), {-10, 0, 8}, {0, 8, 0}, {20, 0, 0}, 16, 40);
    grid(new_material("wall front", plain({160, 180, 200})), {-10, 0, -8}, {20, 0, 0}, {0, 8, 0}, 40, 16);
    grid(new_material("wall left", plain({190, 200, 170})), {-10, 0, -8}, {0, 8, 0}, {0, 0, 16}, 16, 32);
    grid(new_material("wall right", plain({170, 190, 200})), {10, 0, -8}, {0, 0, 16}, {0, 8, 0}, 32, 16);
    look mirror;
    mirror.diffuse = {0, 0, 0};
    mirror.reflection = {255, 255, 255};
    grid(new_material("mirror", mirror), {-3, 1.5, 7.98}, {0, 3, 0}, {6, 0, 0}, 1, 1);

    // The three smooth objects of about 20000 faces; flat for the peer, which is given flat faces.
    const double smoothing = subset ? -1.0 : 0.5;
    look round = plain({200, 60, 50});
    round.smooth = smoothing;
    build_sphere(new_material("ball", round), {-5, 1.5, 2}, 1.5, 100, 100);
    look glass = plain({20, 20, 20});
    glass.smooth = smoothing;
    if (!subset) {
        glass.transmission = {230, 240, 255};
        glass.refr_index = 1.5;
    }
    build_sphere(new_material("glass ball", glass), {4, 1.2, -1}, 1.2, 100, 100);
    look ring = plain({60, 90, 200});
    ring.smooth = smoothing;
    torus(new_material("ring", ring), {0, 2.5, 4}, 1.6, 0.5, 140, 72);

    // Boxes small enough to stay plain face lists.
    for (int i = 0; i < 24; ++i) {
        const double s = rnd.in(0.2, 1.2), x = rnd.in(-9, 9 - s), z = rnd.in(-7, 7 - s);
        std::snprintf(name, sizeof name, "box %d", i);
        build_box(new_material(name, plain({int32_t(rnd.in(50, 250)), int32_t(rnd.in(50, 250)), 120})), {x, 0, z},
                  {x + s, rnd.in(0.2, 1.5), z + s});
    }
    // Tables of five boxes, each with a small sphere on its top.
    for (int i = 0; i < 8; ++i) {
        const double x = -8 + 2.2 * i, z = rnd.in(-6.5, -3.5), w = rnd.in(0.8, 1.4), h = rnd.in(0.7, 1.0);
        std::snprintf(name, sizeof name, "table %d", i);
        const int32_t m = new_material(name, plain({140, 100, 60}));
        build_box(m, {x, h - 0.06, z}, {x + w, h, z + w});
        for (const double dx : {0.0, w - 0.08})
            for (const double dz : {0.0, w - 0.08})
                build_box(m, {x + dx, 0, z + dz}, {x + dx + 0.08, h - 0.06, z + dz + 0.08});
        std::snprintf(name, sizeof name, "bowl %d", i);
        const double r = rnd.in(0.15, 0.35);
        build_sphere(new_material(name, plain({220, 200, int32_t(rnd.in(0, 255))})), {x + w / 2, h + r, z + w / 2}, r,
                     12, 16, false);
    }
    for (int i = 0; i < 2; ++i) {
        std::snprintf(name, sizeof name, "pebble %d", i);
        const double r = rnd.in(0.2, 0.5);
        build_sphere(new_material(name, plain({120, 120, 120})), {rnd.in(-8, 8), r, rnd.in(0, 6)}, r, 12, 16, false);
    }
    // Medium spheres and pillars.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "globe %d", i);
        const double r = rnd.in(0.5, 0.9);
        build_sphere(new_material(name, plain({int32_t(rnd.in(80, 250)), 180, int32_t(rnd.in(80, 250))})),
                     {rnd.in(-8.5, 8.5), rnd.in(r, 6), rnd.in(-1, 7)}, r, 30, 40, false);
    }
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "pillar %d", i);
        cylinder(new_material(name, plain({210, 210, 200})), {i < 2 ? -8.5 : 8.5, 0, i % 2 ? 6.5 : -6.5}, 0.4, 8, 64,
                 9);
    }

    // Four point lights under the ceiling and a spot on the ball (a parallel light for the peer). Our
    // diffuse light stops at full light where the peer's adds on without bound, so the peer's lights are
    // a third as bright: together they stay below full light and both renderers light alike.
    const double density = subset ? 1.0 : 0.8;
    auto bright = [&](rgb_triple c) { return subset ? rgb_triple{c.red / 3, c.green / 3, c.blue / 3} : c; };
    add_light(LIGHT_POINT, {-5, 7.5, -4}, {-5, 0, -4}, bright({180, 180, 180}), density);
    add_light(LIGHT_POINT, {5, 7.5, -4}, {5, 0, -4}, bright({170, 170, 150}), density);
    add_light(LIGHT_POINT, {-5, 7.5, 4}, {-5, 0, 4}, bright({150, 160, 180}), density);
    add_light(LIGHT_POINT, {5, 7.5, 4}, {5, 0, 4}, bright({160, 160, 160}), density);
    if (subset)
        add_light(LIGHT_DIRECTIONAL, {3, 10, -6}, {0, 0, 0}, bright({90, 90, 90}), density);
    else
        add_light(LIGHT_SPOT, {0, 7, -6}, {-5, 1.5, 2}, {255, 240, 200}, density);
    build_finish();
    return {{0, 3.8, -7.6}, {0, 1.6, 3}, 60};
}
