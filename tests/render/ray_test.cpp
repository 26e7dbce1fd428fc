// The ray-triangle test, the hit on a face under a pixel, and smooth normals with their cache.
#include "render/ray.h"

#include <cmath>
#include <numbers>
#include <random>

#include "app/scene_reset.h"
#include "built_scene_test.h"

namespace {

// A ray that has met nothing yet. Value-initialising clears the remaining fields, so face is null
// and flags is 0. The direction is taken as given, so distances count in lengths of dir and equal
// world distances when dir is a unit vector.
ray ray_from(const vec3& origin, const vec3& dir) {
    ray r{};
    r.origin = origin;
    r.dir = dir;
    r.max_dist = 1e30;
    r.face_index = -1;
    return r;
}

// Returns the face by value, so a test can pass it on and compare it without touching the element
// in the scene array. The index must name an existing face.
scene_face face_copy(int32_t i) { return *vm_elem<scene_face>(scene_face_array, i); }

double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The vector must not be zero, or the division gives NaN in all three components.
vec3 unit(vec3 v) {
    const double l = std::sqrt(dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

// The arguments need not be unit length. Rounding can push the dot product of two nearly equal
// directions just past 1, where acos returns NaN, hence the clamp.
double angle_deg(const vec3& a, const vec3& b) {
    return std::acos(std::clamp(dot(unit(a), unit(b)), -1.0, 1.0)) * 180 / std::numbers::pi;
}

// The closest face along the ray by testing every face, with its normal.
int32_t cast(ray& r, scene_face& keep) {
    int32_t hit = -1;
    for (int32_t i = 0; i <= vm_last(scene_face_array); ++i) {
        scene_face f = face_copy(i);
        // A hit lowers r.max_dist to its own distance, so the last face accepted is the closest.
        // With faces at 7, 5 and 6 along the ray, 7 is accepted, then 5, and 6 is refused. At
        // equal distance the later face wins, as the limit itself still counts as a hit.
        if (rt_intersect_triangle(&f, &r)) {
            hit = i;
            // The local copy dies with this pass of the loop, while r.face has to point at
            // something that lasts.
            keep = f;
        }
    }
    // The face and its index go into the ray before the normal is asked for. The ray then points
    // into the caller's keep, which must outlive it. On a miss the ray keeps its null face and no
    // normal is computed.
    if (hit >= 0) {
        r.face = &keep;
        r.face_index = hit;
        rt_hit_normal(&r);
    }
    return hit;
}

using ray_test = built_scene_test;

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct hit_case {
    const char* name;
    vec3 v0, v1, v2; // the face's corners in this order
    vec3 origin, dir;
    double max_dist;
    // The expected answer, worked out by hand from the rules and not by a second algorithm.
    bool hits;
};

// In the plane z = 0 unless stated; rays come down from z = 1.
const hit_case hit_cases[] = {
    {"inside", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.25, 0.25, 1}, {0, 0, -1}, 1e30, true},
    {"inside_other_sign_of_S", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25, 0.25, 1}, {0, 0, -1}, 1e30, true},
    {"outside", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.75, 0.75, 1}, {0, 0, -1}, 1e30, false},
    {"outside_other_sign_of_S", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.75, 0.75, 1}, {0, 0, -1}, 1e30, false},
    {"parallel", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0.25, 0}, {1, 0, 0}, 1e30, false},
    {"too_close", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.25, 0.25, 0.000009}, {0, 0, -1}, 1e30, false},
    {"just_far_enough", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.25, 0.25, 0.0000101}, {0, 0, -1}, 1e30, true},
    {"behind", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.25, 0.25, -1}, {0, 0, -1}, 1e30, false},
    {"at_max_dist", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.25, 0.25, 1}, {0, 0, -1}, 1.0, true},
    {"beyond_max_dist", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.25, 0.25, 1}, {0, 0, -1}, 0.9999999999, false},
    // Edge values of exactly +0 are inside.
    {"on_edge_opposite_V0", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.5, 0.5, 1}, {0, 0, -1}, 1e30, true},
    {"on_edge_opposite_V1", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0.25, 0, 1}, {0, 0, -1}, 1e30, true},
    {"on_edge_opposite_V2", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0.5, 1}, {0, 0, -1}, 1e30, true},
    {"at_a_vertex_with_plus_zero", {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, -1}, 1e30, true},
    // At V1 here e1 = (-1) x (+0) - 1 x (+0) = -0.0, and at V2 below e2 = -0.0: outside, as S >= 0.
    {"e1_minus_zero", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, -1}, 1e30, false},
    {"e2_minus_zero", {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, -1}, 1e30, false},
    // With S negative, -0.0 satisfies e <= 0.
    {"e1_minus_zero_S_negative", {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, -1}, 1e30, true},
    // Each dominant axis, slanted faces.
    {"drop_x", {2, 0, 0}, {2.5, 0, 1}, {2.25, 1, 0}, {-3, 0.3, 0.3}, {1, 0, 0}, 1e30, true},
    {"drop_y", {0, -1, 0}, {1, -1.5, 0}, {0, -1.25, 1}, {0.3, 4, 0.3}, {0, -1, 0}, 1e30, true},
    {"drop_z", {0, 0, 3}, {1, 0, 3.5}, {0, 1, 3.25}, {0.3, 0.3, -5}, {0, 0, 1}, 1e30, true},
    {"drop_x_outside", {2, 0, 0}, {2.5, 0, 1}, {2.25, 1, 0}, {-3, 0.8, 0.8}, {1, 0, 0}, 1e30, false},
};

class hit_table : public built_scene_test, public ::testing::WithParamInterface<hit_case> {};

} // namespace

TEST_P(hit_table, the_test_accepts_what_the_rules_accept) {
    const hit_case& c = GetParam();
    const int32_t m = build_material("m", rgb_triple{200, 200, 200});
    const int32_t f = build_triangle(m, build_vertex(c.v0), build_vertex(c.v1), build_vertex(c.v2));
    // Index 0 shows that the triangle was accepted and that the scene held no face before this
    // row.
    ASSERT_EQ(f, 0);
    scene_face face = face_copy(f);
    ray r = ray_from(c.origin, c.dir);
    r.max_dist = c.max_dist;
    // A copy from before the call, to show which fields the intersection test leaves alone.
    const ray before = r;
    // The scratch record is shared by all calls, so it is cleared to keep values of an earlier hit
    // from passing for this one's.
    rt_hit_scratch = {};
    const int got = rt_intersect_triangle(&face, &r);
    EXPECT_EQ(got, c.hits ? 1 : 0);
    // Only these change, and only on a hit.
    EXPECT_EQ(r.face, before.face);
    EXPECT_EQ(r.face_index, before.face_index);
    EXPECT_EQ(r.dist, before.dist);
    EXPECT_EQ(r.flags, before.flags);
    // A miss must leave the limit as it was, or a search over many faces would lose closer hits
    // later on.
    if (!got) {
        EXPECT_EQ(r.max_dist, before.max_dist);
        return;
    }
    const double t = rt_hit_scratch.dist;
    EXPECT_EQ(r.max_dist, t);
    EXPECT_EQ(r.hit.x, rt_hit_scratch.hit.x);
    // The comparison is exact, so the expression has to round just as the tested code does.
    // Writing the same sum in another order could change the last bit and fail the test.
    EXPECT_EQ(r.hit.x, c.origin.x + t * c.dir.x);
    EXPECT_EQ(r.hit.y, c.origin.y + t * c.dir.y);
    EXPECT_EQ(r.hit.z, c.origin.z + t * c.dir.z);
    // The divisor of the distance is the direction dotted with the stored normal. In the row
    // "inside" the normal is +z and the ray runs along -z, so it is -1.
    EXPECT_EQ(rt_hit_scratch.denom, c.dir.x * face.normal[0] + c.dir.y * face.normal[1] + c.dir.z * face.normal[2]);
}

INSTANTIATE_TEST_SUITE_P(cases, hit_table, ::testing::ValuesIn(hit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards the table itself: if rows are changed so that an axis or a sign drops out, this fails
// although each remaining row still passes.
TEST_F(ray_test, the_cases_cover_both_signs_of_S_and_every_axis) {
    const int32_t m = build_material("m", rgb_triple{200, 200, 200});
    int seen_axis[3] = {0, 0, 0}, seen_sign[2] = {0, 0};
    for (const hit_case& c : hit_cases) {
        const int32_t f = build_triangle(m, build_vertex(c.v0), build_vertex(c.v1), build_vertex(c.v2));
        const scene_face face = face_copy(f);
        // The masked bits are used as an index, so they must be 0, 1 or 2.
        ++seen_axis[face.flags & FACE_AXIS_MASK];
        // signbit gives 0 or 1, so negative areas are counted in the second slot.
        ++seen_sign[std::signbit(face.proj_area)];
    }
    // A product of counts is zero as soon as one of them is zero, so one comparison demands that
    // each was seen.
    EXPECT_GT(seen_axis[0] * seen_axis[1] * seen_axis[2], 0);
    EXPECT_GT(seen_sign[0] * seen_sign[1], 0);
}

// An independent test: the plane from the stored float normal and offset, the inside test by
// Moeller-Trumbore barycentrics in long double.
TEST_F(ray_test, random_rays_agree_with_barycentric_coordinates_away_from_edges) {
    // The fixed seed repeats the same triangles and rays on every run with the same standard
    // library, so a reported triangle number can be found again.
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-10, 10);
    const int32_t m = build_material("m", rgb_triple{200, 200, 200});
    int hits = 0, misses = 0;
    for (int n = 0; n < 4000; ++n) {
        const vec3 p[3] = {{u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)}};
        const int32_t f = build_triangle(m, build_vertex(p[0]), build_vertex(p[1]), build_vertex(p[2]));
        if (f < 0) continue;
        const scene_face face = face_copy(f);
        // Origins lie up to 30 from the centre on each axis and aims within 6, so rays cross the
        // region of the triangles and both hits and misses are common.
        const vec3 o{u(gen) * 3, u(gen) * 3, u(gen) * 3};
        const vec3 aim{u(gen) * 0.6, u(gen) * 0.6, u(gen) * 0.6};
        const vec3 dir = unit({aim.x - o.x, aim.y - o.y, aim.z - o.z});

        using L = long double;
        const L nx = face.normal[0], ny = face.normal[1], nz = face.normal[2];
        const L den = dir.x * nx + dir.y * ny + dir.z * nz;
        // Both vectors have unit length, so this is the cosine of the angle between them. Below
        // 0.05 the ray is within about 3 degrees of the plane, and dividing by so small a number
        // magnifies rounding.
        if (std::fabs(static_cast<double>(den)) < 0.05) continue; // grazing
        // Solves normal · (o + t · dir) = offset for t. With normal +z, offset 0, origin at z = 5
        // and den = -1, this is (0 - 5) / -1 = 5.
        const L t_ref = (static_cast<L>(face.offset) - (nx * o.x + ny * o.y + nz * o.z)) / den;
        // Converting the first operand makes the subtraction itself run in long double. Converting
        // the finished difference would keep the rounding of double.
        const L e1[3] = {L(p[1].x) - p[0].x, L(p[1].y) - p[0].y, L(p[1].z) - p[0].z};
        const L e2[3] = {L(p[2].x) - p[0].x, L(p[2].y) - p[0].y, L(p[2].z) - p[0].z};
        const L d[3] = {dir.x, dir.y, dir.z};
        const L pv[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const L det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
        const L s[3] = {L(o.x) - p[0].x, L(o.y) - p[0].y, L(o.z) - p[0].z};
        // The weight of corner 1 at the crossing point. bv below is that of corner 2, and corner 0
        // has the rest, 1 - bu - bv. The point is inside when all three are positive.
        const L bu = (s[0] * pv[0] + s[1] * pv[1] + s[2] * pv[2]) / det;
        const L q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const L bv = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const L margin = 1e-4L;
        // t_ref * den is the signed distance of the origin from the plane, up to sign convention.
        if (std::fabs(static_cast<double>(bu)) < margin || std::fabs(static_cast<double>(bv)) < margin ||
            std::fabs(static_cast<double>(1 - bu - bv)) < margin || std::fabs(static_cast<double>(t_ref * den)) < 0.1)
            continue; // near an edge, or an origin so near the plane that its distance cancels
        // Comparing with 0 is enough here, although the tested code also refuses tiny distances.
        // The origin is at least 0.1 from the plane, so a positive t_ref is at least about 0.1,
        // far above the limit near 0.00001 that the table probes.
        const bool inside = bu > 0 && bv > 0 && bu + bv < 1 && t_ref > 0;

        ray r = ray_from(o, dir);
        scene_face mine = face;
        const int got = rt_intersect_triangle(&mine, &r);
        ASSERT_EQ(got, inside ? 1 : 0) << "triangle " << n;
        if (got) {
            // The tolerance is relative: at a distance of 20 the two may differ by 2e-11.
            EXPECT_NEAR(rt_hit_scratch.dist, static_cast<double>(t_ref), 1e-12 * static_cast<double>(t_ref));
            ++hits;
        } else {
            ++misses;
        }
    }
    // So many rays are skipped above that the loop could pass while testing little. These floors
    // make sure both answers were really exercised.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
}

TEST_F(ray_test, a_hit_under_a_pixel_is_the_hit_the_test_finds_without_the_range) {
    const int32_t m = build_material("m", rgb_triple{200, 200, 200}, 0.5);
    build_sphere(m, {0, 0, 0}, 1, 6, 8);
    build_finish();
    ray r = ray_from({0.3, 0.2, 5}, unit({-0.05, 0.02, -1}));
    scene_face keep;
    const int32_t f = cast(r, keep);
    ASSERT_GE(f, 0);
    ray p = ray_from(r.origin, r.dir);
    // rt_hit_on_polygon does no search: it works on the face and index already in the ray, so both
    // are set first.
    p.face = &keep;
    p.face_index = f;
    rt_hit_on_polygon(&p);
    // Exact equality, since both ways should compute the hit from the same plane and ray.
    EXPECT_EQ(p.dist, r.dist);
    EXPECT_EQ(p.hit.x, r.hit.x);
    EXPECT_EQ(p.hit.z, r.hit.z);
    EXPECT_EQ(p.normal.x, r.normal.x);
    EXPECT_EQ(p.normal.y, r.normal.y);
    EXPECT_EQ(p.normal.z, r.normal.z);
    EXPECT_EQ(p.flags, r.flags);
    // Without this the comparison could pass with two flat normals and say nothing about
    // interpolation.
    EXPECT_EQ(p.flags & RAY_SMOOTH, RAY_SMOOTH);
    // No test on the distance: the face behind the origin is met behind it.
    ray back = ray_from({0.3, 0.2, 5}, {0, 0, 1});
    back.face = &keep;
    back.face_index = f;
    rt_hit_on_polygon(&back);
    EXPECT_LT(back.dist, 0);
    // A ray in the face's plane meets it at its origin instead of dividing by zero.
    ray flat = ray_from({0, 0, 0}, {0, 0, 0});
    // A zero direction makes the divisor 0 for whatever normal the face has, so the case does not
    // depend on which face was hit.
    flat.face = &keep;
    flat.face_index = f;
    rt_hit_on_polygon(&flat);
    EXPECT_EQ(flat.dist, 0);
}

TEST_F(ray_test, a_smooth_face_among_coplanar_neighbours_shades_flat) {
    const int32_t m = build_material("floor", rgb_triple{200, 200, 200}, 0.5);
    build_quad(m, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, true);
    // A folded neighbour of another material does not count.
    const int32_t other = build_material("wall", rgb_triple{200, 0, 0}, 0.5);
    // The numbers rely on the quad being the first thing built, with its vertices numbered from 0
    // in corner order. Building anything before it would break them.
    const int32_t a = 1, b = 2; // the quad's corners (1, 0, 0) and (1, 1, 0)
    build_triangle(other, a, b, build_vertex({1.5, 0.5, 1}), true);
    build_finish();
    // The point is close to the edge x = 1 that the folded triangle shares. If that triangle
    // counted, the normal would lean clearly here.
    ray r = ray_from({0.9, 0.2, 1}, {0, 0, -1});
    scene_face keep;
    const int32_t f = cast(r, keep);
    ASSERT_GE(f, 0);
    // Rules out that the face shades flat merely because it was not marked smooth.
    ASSERT_TRUE(keep.flags & FACE_SMOOTH);
    // State '1' marks a face whose vertex normals need no interpolation. A face with averaged
    // normals has '0', as the fold test below expects.
    EXPECT_EQ(rt_smooth_normal(&keep, f)->state, '1');
    EXPECT_EQ(r.normal.x, keep.normal[0]);
    EXPECT_EQ(r.normal.y, keep.normal[1]);
    EXPECT_EQ(r.normal.z, keep.normal[2]);
    EXPECT_EQ(r.flags, 0);
}

namespace {

vec3 face_normal(const scene_face& f) { return {f.normal[0], f.normal[1], f.normal[2]}; }

// A face stores two of its corner angles in radians. The third follows from their sum being pi: 50
// and 70 degrees leave 60.
double stored_corner(const scene_face& f, int k) {
    return k == 0 ? f.angle_a : k == 1 ? f.angle_b : std::numbers::pi - f.angle_a - f.angle_b;
}

// v must be a corner of the face, as an index that matches neither of the first two is reported as
// position 2. Callers check this first.
int position_in(const scene_face& f, int32_t v) { return v == f.v[0] ? 0 : v == f.v[1] ? 1 : 2; }

} // namespace

TEST_F(ray_test, a_neighbour_facing_the_other_way_contributes_its_normal_negated) {
    const int32_t m = build_material("fold", rgb_triple{200, 200, 200}, 0.5);
    const int32_t a = build_vertex({0, 0, 0}), b = build_vertex({1, 0, 0}), c = build_vertex({0, 1, 0});
    const int32_t d = build_vertex({1, 1, 0.4});
    const int32_t f = build_triangle(m, a, c, b, true);  // normal +z
    const int32_t g = build_triangle(m, b, d, c, true);  // turned against its neighbour: normal about -z
    ASSERT_GE(f, 0);
    ASSERT_GE(g, 0);
    const scene_face F = face_copy(f), G = face_copy(g);
    const vec3 n = face_normal(F), k = face_normal(G);
    // The second normal has z of about -0.87, so the dot product is about -0.87. Its size is past
    // the 0.5 given to the material, so the neighbour counts, but turned round.
    ASSERT_LE(dot(n, k), -0.5);
    // Copied, because the pointer leads into a cache whose slots are reused for other faces.
    const smooth_normals s = *rt_smooth_normal(&F, f);
    EXPECT_EQ(s.state, '0');
    for (int i = 0; i < 3; ++i) {
        const int32_t v = F.v[static_cast<size_t>(i)];
        const double own = stored_corner(F, i);
        vec3 want{own * n.x, own * n.y, own * n.z};
        if (v == b || v == c) {
            const double theirs = stored_corner(G, position_in(G, v));
            // At b the face adds 0.785 along +z and the neighbour's corner is about 0.855 radians,
            // so z becomes 0.785 + 0.855 × 0.87, about 1.53. Adding the normal without negating it
            // would nearly cancel the sum, to about 0.04.
            want = {want.x - theirs * k.x, want.y - theirs * k.y, want.z - theirs * k.z};
        }
        // The stored vertex normals are plain weighted sums, not scaled to unit length.
        EXPECT_EQ(s.n[static_cast<size_t>(i)].x, want.x) << i;
        EXPECT_EQ(s.n[static_cast<size_t>(i)].y, want.y) << i;
        EXPECT_EQ(s.n[static_cast<size_t>(i)].z, want.z) << i;
    }
}

// The first stored angle is the corner at the first vertex, the second at the second: the weights of a
// face with three different corners tell this from the reading that takes the first as the third's.
TEST_F(ray_test, vertex_normals_weigh_each_face_by_its_corner_at_that_vertex) {
    const int32_t m = build_material("roof", rgb_triple{200, 200, 200}, 0.3);
    // Corners of about 50, 60 and 70 degrees at V0, V1 and V2.
    const double A = 50 * std::numbers::pi / 180, B = 60 * std::numbers::pi / 180;
    // By the sine rule: the side from V0 to V1 has length 1 and faces the 70 degree corner, so the
    // side from V0 to V2, facing the 60 degree corner, is sin 60 / sin 70, about 0.92.
    const double len = std::sin(B) / std::sin(std::numbers::pi - A - B);
    const int32_t v0 = build_vertex({0, 0, 0}), v1 = build_vertex({1, 0, 0});
    const int32_t v2 = build_vertex({len * std::cos(A), len * std::sin(A), 0});
    const int32_t f = build_triangle(m, v0, v2, v1, true); // corners at v0, v2, v1: 50, 70, 60
    const int32_t w = build_vertex({0.5, -1, 0.6});
    const int32_t g = build_triangle(m, v0, v1, w, true);
    const int32_t h = build_vertex({-0.8, 0.9, 0.5});
    const int32_t k = build_triangle(m, v2, v0, h, true);
    ASSERT_GE(f, 0);
    ASSERT_GE(g, 0);
    ASSERT_GE(k, 0);
    const scene_face F = face_copy(f);
    // The tolerance is about 2.9 degrees, which still separates corners that lie 10 degrees apart.
    EXPECT_NEAR(F.angle_a, A, 0.05);
    EXPECT_NEAR(F.angle_b, 70 * std::numbers::pi / 180, 0.05);

    // Builds the three vertex sums for a given way of reading the corner angles, so both readings
    // go through the same arithmetic. Neighbours are added in the order g, k after the face
    // itself, which matters for the exact comparison below.
    auto expected = [&](auto corner) {
        std::array<vec3, 3> N;
        for (int i = 0; i < 3; ++i) {
            const int32_t v = F.v[static_cast<size_t>(i)];
            const vec3 n = face_normal(F);
            const double a = corner(F, i);
            N[static_cast<size_t>(i)] = {a * n.x, a * n.y, a * n.z};
            for (int32_t nb : {g, k}) {
                const scene_face G = face_copy(nb);
                // A neighbour counts just at the vertices it shares: v0 gets both g and k, v1 gets
                // g and v2 gets k.
                if (G.v[0] != v && G.v[1] != v && G.v[2] != v) continue;
                const vec3 mm = face_normal(G);
                // Confirms that the neighbour is within the 0.3 given to the material and faces
                // the same way, so its normal is added as it is.
                EXPECT_GE(dot(n, mm), 0.3);
                const double b = corner(G, position_in(G, v));
                vec3& e = N[static_cast<size_t>(i)];
                e = {e.x + b * mm.x, e.y + b * mm.y, e.z + b * mm.z};
            }
        }
        return N;
    };
    const auto ours = expected(stored_corner);
    // The rejected reading. For this face it gives 60 instead of 50 degrees at the first vertex
    // and 50 instead of 60 at the third. The second keeps its 70, so there the difference comes
    // from neighbour k.
    const auto other = expected([](const scene_face& G, int i) {
        return i == 2 ? G.angle_a : i == 1 ? G.angle_b : std::numbers::pi - G.angle_a - G.angle_b;
    });
    const smooth_normals s = *rt_smooth_normal(&F, f);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.n[i].x, ours[i].x) << i;
        EXPECT_EQ(s.n[i].y, ours[i].y) << i;
        EXPECT_EQ(s.n[i].z, ours[i].z) << i;
        EXPECT_GT(angle_deg(ours[i], other[i]), 0.5) << "the fixture must tell the readings apart at " << i;
    }
}

TEST_F(ray_test, interpolated_normals_over_a_sphere_stay_close_to_the_true_normal) {
    const int32_t m = build_material("ball", rgb_triple{200, 200, 200}, 0.5);
    build_sphere(m, {1, 2, 3}, 2, 12, 24);
    build_finish();
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> u(-1, 1);
    double worst_smooth = 0, worst_flat = 0;
    int n = 0;
    while (n < 2000) {
        const vec3 d = unit({u(gen), u(gen), u(gen)});
        // Origins lie 10 from the centre (1, 2, 3), well outside the radius of 2.
        const vec3 o{1 + 10 * d.x, 2 + 10 * d.y, 3 + 10 * d.z};
        const vec3 target{1 + 1.5 * u(gen), 2 + 1.5 * u(gen), 3 + 1.5 * u(gen)};
        ray r = ray_from(o, unit({target.x - o.x, target.y - o.y, target.z - o.z}));
        scene_face keep;
        // The corners of the target cube are about 2.6 from the centre, outside the sphere, so
        // some rays miss. They are not counted, and the loop goes on until it has 2000 hits.
        if (cast(r, keep) < 0) continue;
        ++n;
        ASSERT_EQ(r.flags & RAY_SMOOTH, RAY_SMOOTH);
        if (r.flags & RAY_BENT) continue; // a grazing ray near the outline: turned across the ray
        // On a sphere the true normal runs from the centre through the hit. Its length does not
        // matter to angle_deg.
        const vec3 truth{r.hit.x - 1, r.hit.y - 2, r.hit.z - 3};
        worst_smooth = std::max(worst_smooth, angle_deg(r.normal, truth));
        worst_flat = std::max(worst_flat, angle_deg(face_normal(keep), truth));
    }
    // Measured over these 2000 rays: at most 0.63 degrees interpolated, 10.1 flat, on 12 x 24 faces.
    EXPECT_LT(worst_smooth, 1.0);
    // Guards against a mesh so fine that flat normals would pass as well.
    EXPECT_GT(worst_flat, 4 * worst_smooth);
}

TEST_F(ray_test, the_cache_keeps_five_faces_and_a_sixth_evicts_the_oldest) {
    const int32_t m = build_material("ball", rgb_triple{200, 200, 200}, 0.5);
    build_sphere(m, {0, 0, 0}, 1, 4, 6);
    std::array<scene_face, 7> F;
    for (int32_t i = 0; i < 7; ++i) F[static_cast<size_t>(i)] = face_copy(i);
    // The returned addresses identify the cache slots.
    const smooth_normals* first[5];
    for (int32_t i = 0; i < 5; ++i) first[i] = rt_smooth_normal(&F[static_cast<size_t>(i)], i);
    // Asking again must find each face in the slot it first got, so a lookup that succeeds moves
    // nothing.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(rt_smooth_normal(&F[static_cast<size_t>(i)], i), first[i]) << i;
    rt_smooth_normal(&F[5], 5);
    EXPECT_EQ(std::count(rt_normal_cache.face.begin(), rt_normal_cache.face.end(), 0), 0);
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(std::count(rt_normal_cache.face.begin(), rt_normal_cache.face.end(), i), 1) << i;
    // The slot of face 0 now answers for face 5, so slots are refilled in turn.
    EXPECT_EQ(rt_smooth_normal(&F[5], 5), first[0]); // the sixth took the oldest slot
    rt_clear_normal_cache();
    for (int32_t f : rt_normal_cache.face) EXPECT_EQ(f, -1);
    EXPECT_EQ(rt_normal_cache.pos, 0);
    // Puts an entry back after the clear above. Without it the last loop would pass even if the
    // scene reset left the cache alone.
    rt_smooth_normal(&F[6], 6);
    // Entries are matched by face index, and an index can name a different face in the next scene,
    // so a reset must empty the cache.
    app_scene_reset();
    for (int32_t f : rt_normal_cache.face) EXPECT_EQ(f, -1);
}

namespace {

// A floor face whose far edge folds up into a steep roof, seen by a ray that grazes the floor.
struct fold_scene {
    int32_t floor_face;
};

fold_scene build_fold(bool smooth) {
    const int32_t m = build_material("fold", rgb_triple{200, 200, 200}, 0.2);
    const int32_t a = build_vertex({0, 0, 0}), b = build_vertex({1, 0, 0}), c = build_vertex({1, 1, 0}),
                  d = build_vertex({2, 0.5, -1.2});
    const int32_t floor = build_triangle(m, a, c, b, smooth);            // normal +z
    // This normal is about (0.77, 0, 0.64). Its dot product with the floor's +z is 0.64, above the
    // material's 0.2, so smooth normals at b and c lean towards +x.
    build_triangle(m, b, c, d, smooth);                                  // tilted towards +x
    build_finish();
    return {floor};
}

} // namespace

struct bend_case {
    const char* name;
    bool installer;
    bool smooth;
};

class bend_table : public built_scene_test, public ::testing::WithParamInterface<bend_case> {};

TEST_P(bend_table, a_normal_on_the_far_side_of_the_ray_is_turned_across_it) {
    const bend_case& c = GetParam();
    // Switched before the scene is built, so building and tracing run under the same setting.
    if (c.installer) use_installer();
    const fold_scene s = build_fold(c.smooth);
    // Grazing at 5 degrees, travelling towards +x, near the fold.
    const double e = 5 * std::numbers::pi / 180;
    // The direction is about (0.996, 0, -0.087). It meets the flat floor from the front, but a
    // normal whose x exceeds about 0.087 times its z already points along the ray, and the
    // interpolated one does so near the fold.
    const vec3 dir{std::cos(e), 0, -std::sin(e)};
    const vec3 at{0.95, 0.3, 0};
    // Starts one unit back from the chosen point, so the hit lies at a distance of about 1.
    ray r = ray_from({at.x - dir.x, at.y, at.z - dir.z}, dir);
    scene_face keep;
    ASSERT_EQ(cast(r, keep), s.floor_face);
    const double len = std::sqrt(dot(r.normal, r.normal));
    EXPECT_NEAR(len, 1, 1e-7);
    // A flat face takes its stored normal and gets no flag, with either setting.
    if (!c.smooth) {
        EXPECT_EQ(r.flags, 0);
        EXPECT_EQ(r.normal.z, keep.normal[2]);
        return;
    }
    const int32_t bent = c.installer ? RAY_BENT_INSTALLER : RAY_BENT;
    const int32_t smooth = c.installer ? RAY_SMOOTH_INSTALLER : RAY_SMOOTH;
    EXPECT_EQ(r.flags, bent | smooth);
    // The turned normal is perpendicular to the ray, which is the nearest it can come to its old
    // direction without lying on the far side.
    EXPECT_NEAR(dot(r.normal, dir), 0, 1e-7);
    // The same face seen from above keeps its interpolated normal.
    ray top = ray_from({0.95, 0.3, 1}, {0, 0, -1});
    ASSERT_EQ(cast(top, keep), s.floor_face);
    EXPECT_EQ(top.flags, smooth);
    // Shows that the lean was really there. At 5 degrees an x of 0.1 is enough to put the normal
    // on the far side, so the case above did need turning.
    EXPECT_GT(top.normal.x, 0.1);
}

INSTANTIATE_TEST_SUITE_P(cases, bend_table,
                         ::testing::Values(bend_case{"smooth", false, true}, bend_case{"flat", false, false},
                                           bend_case{"installer_smooth", true, true},
                                           bend_case{"installer_flat", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });
