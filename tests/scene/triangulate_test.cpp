#include "scene/triangulate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "quilvar_test.h"
#include "tri_reference.h"

namespace {

// A polygon in the plane z = 0 (projected onto x and y): rings[0] is the outline, the others holes.
using ring = std::vector<vec3>;
using polygon = std::vector<ring>;

struct input {
    std::vector<vec3> pos;
    heap_vector<tri_list> contours;
};

input make_input(const polygon& p) {
    input in;
    for (const ring& r : p) {
        tri_list c;
        for (const vec3& v : r) {
            c.push_back(static_cast<int32_t>(in.pos.size()));
            in.pos.push_back(v);
        }
        in.contours.push_back(std::move(c));
    }
    return in;
}

std::vector<int32_t> cut(input in) {
    std::vector<int32_t> out(static_cast<size_t>(std::max<int64_t>(0, tri_triangle_bound(in.contours)) * 3));
    int32_t t = tri_triangulate(in.contours, in.pos, out);
    EXPECT_TRUE(in.contours.empty());
    out.resize(static_cast<size_t>(t) * 3);
    return out;
}

std::vector<int32_t> cut(const polygon& p) { return cut(make_input(p)); }

double cross2(const vec3& o, const vec3& a, const vec3& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double ring_area(const ring& r) {
    double s = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const vec3& p = r[i];
        const vec3& q = r[(i + 1) % r.size()];
        s += p.x * q.y - q.x * p.y;
    }
    return s / 2;
}

bool inside(const polygon& p, double x, double y) {
    bool in = false;
    for (const ring& r : p)
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
            if ((r[i].y > y) != (r[j].y > y) && x < (r[j].x - r[i].x) * (y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
                in = !in;
    return in;
}

uint64_t lcg(uint64_t& s) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 11;
}
double unit(uint64_t& s) { return static_cast<double>(lcg(s)) / 9007199254740992.0; }

// The triangles cover the polygon exactly once: all turn the outline's way, their areas add up to the
// polygon's, and sample points inside lie in exactly one triangle, points outside in none.
void expect_covers_once(const polygon& p, const std::vector<int32_t>& tris, int samples = 300) {
    std::vector<vec3> pos;
    for (const ring& r : p) pos.insert(pos.end(), r.begin(), r.end());
    const double outline = ring_area(p[0]);
    double want = std::fabs(outline);
    for (size_t i = 1; i < p.size(); ++i) want -= std::fabs(ring_area(p[i]));
    double sum = 0;
    for (size_t k = 0; k < tris.size(); k += 3) {
        double a = cross2(pos[tris[k]], pos[tris[k + 1]], pos[tris[k + 2]]) / 2;
        ASSERT_GT(a * outline, 0) << "triangle " << k / 3 << " turns the wrong way or is flat";
        sum += std::fabs(a);
    }
    EXPECT_NEAR(sum, want, 1e-9 * std::fabs(outline));
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const vec3& v : p[0]) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    uint64_t seed = 12345;
    for (int s = 0; s < samples; ++s) {
        double x = x0 + (x1 - x0) * unit(seed), y = y0 + (y1 - y0) * unit(seed);
        int covered = 0;
        for (size_t k = 0; k < tris.size(); k += 3) {
            const vec3 &a = pos[tris[k]], &b = pos[tris[k + 1]], &c = pos[tris[k + 2]];
            vec3 q{x, y, 0};
            double d1 = cross2(a, b, q), d2 = cross2(b, c, q), d3 = cross2(c, a, q);
            if ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0)) ++covered;
        }
        EXPECT_EQ(covered, inside(p, x, y) ? 1 : 0) << "at " << x << ", " << y;
    }
}

ring square(double x, double y, double s, bool ccw = true) {
    ring r{{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}};
    if (!ccw) std::reverse(r.begin(), r.end());
    return r;
}

// A star of n points around (cx, cy) whose radius waves between r and r (1 + depth).
ring wavy_star(int n, double r, double depth, int waves, double cx = 0, double cy = 0, uint64_t seed = 0) {
    ring out;
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        double k = 1 + depth * (0.5 + 0.5 * std::sin(waves * t));
        if (seed) k *= 0.8 + 0.2 * unit(seed);
        out.push_back({cx + r * k * std::cos(t), cy + r * k * std::sin(t), 0});
    }
    return out;
}

class triangulate_test : public quilvar_test {
protected:
    void TearDown() override {
        tri_free_work();
        quilvar_test::TearDown();
    }
};

} // namespace

TEST_F(triangulate_test, a_convex_quadrilateral_is_cut_around_its_leftmost_vertex) {
    // Vertices 0 and 3 share the smallest x; the first in the list is the cutting vertex.
    EXPECT_EQ(cut(polygon{square(0, 0, 10)}), (std::vector<int32_t>{3, 0, 1, 2, 3, 1}));
}

TEST_F(triangulate_test, convex_concave_and_collinear_outlines_are_covered_once) {
    const polygon cases[] = {
        {wavy_star(7, 100, 0, 1)},                                                        // convex
        {{{0, 0, 0}, {40, 0, 0}, {40, 10, 0}, {10, 10, 0}, {10, 40, 0}, {0, 40, 0}}},     // an L
        {{{0, 0, 0}, {50, 0, 0}, {50, 50, 0}, {40, 50, 0}, {40, 10, 0}, {30, 10, 0}, {30, 50, 0},
          {20, 50, 0}, {20, 10, 0}, {10, 10, 0}, {10, 50, 0}, {0, 50, 0}}},              // a comb
        {wavy_star(60, 100, 0.8, 5)},                                                     // a wavy star
        {{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}, {0, 20, 0}}}, // collinear
    };
    for (const polygon& p : cases) {
        SCOPED_TRACE(p[0].size());
        expect_covers_once(p, cut(p));
    }
}

TEST_F(triangulate_test, collinear_vertices_are_dropped_and_too_few_left_give_nothing) {
    polygon p{{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}}};
    std::vector<int32_t> t = cut(p);
    EXPECT_EQ(t.size(), 6u);
    EXPECT_EQ(std::count(t.begin(), t.end(), 1), 0);
    // The sine of the corner must be above 1e-5: a vertex 0.00004 off a line of 20 is dropped too.
    EXPECT_TRUE(cut(polygon{{{0, 0, 0}, {10, 0.00004, 0}, {20, 0, 0}}}).empty());
    EXPECT_TRUE(cut(polygon{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}).empty());
    EXPECT_TRUE(cut(polygon{{{0, 0, 0}, {1, 1, 0}}}).empty());
}

// What is straight is straight and what has an angle is kept, whatever the unit: from a thousandth to a
// million times its size each polygon gives as many triangles, covering it once, small geometry included;
// scaled by a power of two, exactly the same triangles (other factors round the coordinates differently, and
// a tie for the leftmost vertex may then fall the other way).
TEST_F(triangulate_test, straightness_and_corners_are_measured_against_the_edges_at_every_scale) {
    ring circle = wavy_star(64, 0.05, 0, 1);
    ring L{{0, 0, 0}, {1, 0, 0}, {1, 0.25, 0}, {0.25, 0.25, 0}, {0.25, 1, 0}, {0, 1, 0}};
    const struct {
        const char* what;
        polygon p;
        size_t triangles;
    } cases[] = {
        // A face of three corners given with four, the last one repeated.
        {"a triangle of legs 0.03", {{{0, 0, 0}, {0.03, 0, 0}, {0, 0.03, 0}, {0, 0.03, 0}}}, 1},
        {"a circle of radius 0.05", {circle}, 62},
        {"a sliver of an angle of 0.001", {{{0, 0, 0}, {1, 0, 0}, {1, 0.001, 0}}}, 1},
        {"a square with a vertex amid each edge",
         {{{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}, {1, 0.5, 0}, {1, 1, 0}, {0.5, 1, 0}, {0, 1, 0}, {0, 0.5, 0}}}, 2},
        {"an L, cut around its inner corner", {L}, 4},
        {"a hole touching the outline's edge", {square(0, 0, 1), {{0.4, 0.2, 0}, {0.5, 0, 0}, {0.6, 0.2, 0}}}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<int32_t> unit = cut(k.p);
        if (k.triangles) {
            EXPECT_EQ(unit.size(), 3 * k.triangles);
        }
        expect_covers_once(k.p, unit);
        for (double scale : {1e-3, 1e3, 1e6, 0x1p-10, 0x1p20}) {
            SCOPED_TRACE(scale);
            polygon big = k.p;
            for (ring& r : big)
                for (vec3& v : r) v = {v.x * scale, v.y * scale, v.z * scale};
            const std::vector<int32_t> t = cut(big);
            if (std::exp2(std::round(std::log2(scale))) == scale) {
                EXPECT_EQ(t, unit);
            } else {
                EXPECT_EQ(t.size(), unit.size());
                expect_covers_once(big, t);
            }
        }
    }
}

// The collinear pass drops what dropping one vertex at a time and stepping back does, in the same order.
TEST_F(triangulate_test, the_collinear_pass_drops_what_the_plain_one_does) {
    uint64_t seed = 3;
    for (int round = 0; round < 300; ++round) {
        // Points on a coarse grid: runs on one line, repeated points and spikes, at the ends as well.
        const int n = 1 + static_cast<int>(lcg(seed) % (round < 280 ? 12 : 400));
        std::vector<tri_point> proj;
        tri_list c;
        for (int i = 0; i < n; ++i) {
            proj.push_back({static_cast<double>(lcg(seed) % 3), static_cast<double>(lcg(seed) % 3)});
            c.push_back(i);
        }
        tri_list plain = c;
        ref_drop_collinear(plain, proj, ref_current_rules);
        tri_drop_collinear(c, proj.data());
        ASSERT_EQ(c, plain) << "round " << round;
    }
}

TEST_F(triangulate_test, a_hole_inside_is_bridged_and_one_touching_the_outline_is_merged) {
    // Strictly inside: one bridge, so 4 + 1 + 4 + 1 contour vertices and 8 triangles.
    polygon bridged{square(0, 0, 100), square(30, 30, 40, false)};
    std::vector<int32_t> t = cut(bridged);
    EXPECT_EQ(t.size(), 8u * 3);
    expect_covers_once(bridged, t);
    // A hole with a vertex on the outline's bottom edge joins the outline before any cut.
    polygon touching{square(0, 0, 100), {{40, 20, 0}, {50, 0, 0}, {60, 20, 0}}};
    t = cut(touching);
    expect_covers_once(touching, t);
}

TEST_F(triangulate_test, two_holes_and_a_hole_turned_the_outline_way) {
    polygon p{square(0, 0, 100), square(10, 10, 20, false), square(60, 50, 30, false)};
    std::vector<int32_t> t = cut(p);
    expect_covers_once(p, t);
    // The same holes given turned the outline's way are reversed first: the same triangles.
    polygon same_way{square(0, 0, 100), square(10, 10, 20, true), square(60, 50, 30, true)};
    std::vector<int32_t> u = cut(same_way);
    ASSERT_EQ(u.size(), t.size());
    // The positions are numbered differently: compare what the triangles' corners are.
    std::vector<vec3> pa, pb;
    for (const ring& r : p) pa.insert(pa.end(), r.begin(), r.end());
    for (const ring& r : same_way) pb.insert(pb.end(), r.begin(), r.end());
    for (size_t k = 0; k < t.size(); ++k) {
        EXPECT_EQ(pa[t[k]].x, pb[u[k]].x);
        EXPECT_EQ(pa[t[k]].y, pb[u[k]].y);
    }
}

TEST_F(triangulate_test, the_projection_follows_the_outline_normal) {
    int a, b;
    tri_axes({0, 1, 1}, &a, &b); // |N.y| = |N.z| > |N.x|: onto x and y
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    tri_axes({3, 1, 2}, &a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    tri_axes({1, 3, 2}, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    // A wall in the plane x = 5 is cut in y and z and covered once.
    polygon wall{{{5, 0, 0}, {5, 10, 0}, {5, 10, 10}, {5, 0, 10}}};
    std::vector<int32_t> t = cut(wall);
    EXPECT_EQ(t.size(), 6u);
}

TEST_F(triangulate_test, a_generated_polygon_of_thousands_of_vertices_is_covered_once) {
    // Large coordinates so that no vertex counts as collinear; no recursion per triangle either.
    polygon p{wavy_star(3000, 1e6, 0.6, 37, 0, 0, 99), wavy_star(40, 5e4, 0.2, 3, -2e5, 0),
              wavy_star(25, 4e4, 0.3, 2, 3e5, 1e5)};
    std::reverse(p[1].begin(), p[1].end());
    std::reverse(p[2].begin(), p[2].end());
    std::vector<int32_t> t = cut(p);
    EXPECT_EQ(t.size() / 3, 3000u + 40 + 25 + 2 * 2 - 2);
    expect_covers_once(p, t, 200);
}

TEST_F(triangulate_test, bad_polygons_give_no_triangles) {
    input empty;
    EXPECT_TRUE(cut(std::move(empty)).empty());
    input out_of_range = make_input(polygon{square(0, 0, 1)});
    out_of_range.contours[0][2] = 7;
    EXPECT_TRUE(cut(std::move(out_of_range)).empty());
    input infinite = make_input(polygon{square(0, 0, 1)});
    infinite.pos[1].x = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(cut(std::move(infinite)).empty());
    // An empty outline with a hole: the hole is cut as a polygon of its own.
    EXPECT_EQ(cut(polygon{{}, square(0, 0, 1)}).size(), 6u);
}

// The cutter gives exactly the triangles, in exactly the order, of the plain one.
TEST_F(triangulate_test, gives_the_triangles_of_the_plain_cutter) {
    uint64_t seed = 7;
    int compared = 0;
    for (int round = 0; round < 500; ++round) {
        polygon p;
        const int kind = round % 5;
        const int n = 4 + static_cast<int>(lcg(seed) % (round < 480 ? 120 : 1500));
        if (kind == 4) {
            // Rings of points on a small grid anywhere: crossing, repeated, outside one another.
            int rings = 1 + static_cast<int>(lcg(seed) % 4);
            for (int k = 0; k < rings; ++k) {
                ring r;
                int m = 3 + static_cast<int>(lcg(seed) % 12);
                for (int i = 0; i < m; ++i)
                    r.push_back({static_cast<double>(lcg(seed) % 8), static_cast<double>(lcg(seed) % 8), 0});
                p.push_back(r);
            }
        } else if (kind == 0) {
            // Random star, small coordinates: near-ties happen.
            p.push_back(wavy_star(n, 10 + 90 * unit(seed), unit(seed), 1 + static_cast<int>(lcg(seed) % 9), 0, 0,
                                  lcg(seed) | 1));
        } else if (kind == 1) {
            // A grid polygon: equal coordinates everywhere, touching and collinear edges.
            ring r;
            int w = 2 + static_cast<int>(lcg(seed) % 12);
            for (int i = 0; i <= w; ++i) r.push_back({static_cast<double>(i), static_cast<double>(lcg(seed) % 4), 0});
            for (int i = w; i >= 0; --i)
                r.push_back({static_cast<double>(i), 6 + static_cast<double>(lcg(seed) % 4), 0});
            p.push_back(r);
            if (lcg(seed) % 2) p.push_back({{1, 5, 0}, {1, 4, 0}, {2, 4, 0}, {2, 5, 0}});
        } else {
            // Stars with holes, some turned the outline's way, some touching each other's corners.
            p.push_back(wavy_star(n, 1000, 0.5 * unit(seed), 2 + static_cast<int>(lcg(seed) % 5)));
            int holes = 1 + static_cast<int>(lcg(seed) % 3);
            for (int h = 0; h < holes; ++h) {
                double t = 2 * M_PI * h / holes + 0.3;
                ring hole = wavy_star(3 + static_cast<int>(lcg(seed) % 12), 80, 0.4, 2, 600 * std::cos(t),
                                      600 * std::sin(t), lcg(seed) | 1);
                if (lcg(seed) % 3) std::reverse(hole.begin(), hole.end());
                p.push_back(hole);
            }
            if (kind == 3) p.push_back(square(-100, -100, 100, false)), p.push_back(square(0, 0, 100, false));
        }
        input in = make_input(p);
        std::vector<int32_t> want = ref_triangulate(in.contours, in.pos);
        // On grids, where straight is exactly straight, the tolerances in drawing units decided the same.
        if (kind == 1 || kind == 4) {
            EXPECT_EQ(ref_triangulate(in.contours, in.pos, ref_absolute_rules), want) << "round " << round;
        }
        // Scaled by powers of two every test decides exactly as before.
        for (double scale : {0x1p-10, 0x1p20}) {
            input scaled = in;
            for (vec3& v : scaled.pos) v = {v.x * scale, v.y * scale, v.z * scale};
            EXPECT_EQ(cut(std::move(scaled)), want) << "round " << round << ", scale " << scale;
        }
        std::vector<int32_t> got = cut(std::move(in));
        ASSERT_EQ(got, want) << "round " << round << ", kind " << kind;
        ++compared;
    }
    EXPECT_EQ(compared, 500);
}

TEST_F(triangulate_test, the_bound_counts_contours_and_vertices) {
    heap_vector<tri_list> c(3);
    c[0].resize(10);
    c[1].resize(4);
    c[2].resize(3);
    EXPECT_EQ(tri_triangle_bound(c), 10 + 4 + 3 + 6 - 4);
}

namespace {

// The general cutter on one outline of the given corners.
std::vector<int32_t> cut_outline(const std::vector<vec3>& corners) {
    input in;
    in.pos = corners;
    in.contours.emplace_back();
    for (size_t i = 0; i < corners.size(); ++i) in.contours[0].push_back(static_cast<int32_t>(i));
    return cut(std::move(in));
}

// The direct path's triangles, or nothing and false where it leaves the outline to the general cutter.
bool cut_direct(const std::vector<vec3>& corners, std::vector<int32_t>& got) {
    std::array<int32_t, 6> out{};
    const int32_t t = tri_cut_small(corners, out);
    got.assign(out.begin(), out.begin() + std::max(t, 0) * 3);
    return t >= 0;
}

} // namespace

// Wherever the direct path settles a triangle or a quadrilateral, it gives the general cutter's
// triangles in its order; where it cannot tell, it says so. Named cases first, then corners on a coarse
// grid in space, where ties, repeats, straight runs, crossings and every projection plane come up.
TEST_F(triangulate_test, small_outlines_cut_directly_as_the_general_cutter_cuts_them) {
    const struct {
        const char* what;
        std::vector<vec3> corners;
        bool settled; // the direct path must take it
    } cases[] = {
        {"a triangle", {{0, 0, 0}, {4, 1, 0}, {1, 3, 0}}, true},
        {"a triangle turned the other way", {{0, 0, 0}, {1, 3, 0}, {4, 1, 0}}, true},
        {"a flat triangle", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}, true},
        {"a triangle with a repeated corner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, true},
        {"a square: two corners tie for the left", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true},
        {"a square given clockwise", {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, true},
        {"a dart cut along its diagonal", {{0, 0, 0}, {10, -1, 0}, {3, 1, 0}, {10, 4, 0}}, true},
        {"a deep dart cut along its diagonal", {{0, 0, 0}, {10, -5, 0}, {8, 0, 0}, {10, 5, 0}}, true},
        {"a dart, its reflex corner beside the left", {{0, 0, 0}, {10, -5, 0}, {10, 5, 0}, {6, 0, 0}}, true},
        {"a crossed quadrilateral", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, true},
        {"a wall in a plane of x", {{5, 0, 0}, {5, 10, 0}, {5, 10, 10}, {5, 0, 10}}, true},
        {"a floor in a plane of y", {{0, 2, 0}, {0, 2, 7}, {9, 2, 7}, {9, 2, 0}}, true},
        {"a bent quadrilateral", {{0, 0, 0}, {25, 3, 0}, {25, -2, 25}, {0, 1, 25}}, true},
        {"a sliver", {{0, 0, 0}, {1000, 0, 0}, {1000, 0.001, 0}, {0, 0.001, 0}}, true},
        // Corners that pass in the quadrilateral but lie on a line in the triangle left after a cut.
        {"an ear leaving a sliver", {{-1000, -1e5, 0}, {1e6, 0, 0}, {0, 1, 0}, {0, 0, 0}}, true},
        {"a diagonal whose first half is a sliver", {{0, 0, 0}, {1e6, 0, 0}, {1e6 - 1, 1, 0}, {1e6, 1e5, 0}}, true},
        {"a diagonal whose second half is a sliver", {{0, 0, 0}, {1e6, -1e5, 0}, {1e6 - 1, -1, 0}, {1e6, 0, 0}}, true},
        {"a triangle given with its last corner twice", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {0, 3, 0}}, false},
        {"a corner amid an edge", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 10, 0}}, false},
        {"all corners on one line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false},
        {"a spike folded back on an edge", {{0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {0, 10, 0}}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<int32_t> got;
        const bool settled = cut_direct(k.corners, got);
        if (k.settled) {
            EXPECT_TRUE(settled);
        }
        if (settled) {
            EXPECT_EQ(got, cut_outline(k.corners));
        }
    }

    uint64_t seed = 11;
    for (int round = 0; round < 4000; ++round) {
        const size_t n = round % 4 == 0 ? 3 : 4;
        std::vector<vec3> corners;
        for (size_t i = 0; i < n; ++i) {
            // Mostly a plane of z = 0, sometimes tilted or any: the projection then changes plane. Every
            // other round takes any coordinates, where darts and crossings come without ties.
            const bool grid = round % 2 == 0;
            auto pick = [&](uint64_t k) { return grid ? static_cast<double>(lcg(seed) % k) : 1000 * unit(seed); };
            const double x = pick(4), y = pick(4);
            corners.push_back({x, y, round % 3 == 0 ? pick(3) : 0});
        }
        if (round % 7 == 0)
            for (vec3& v : corners) v = {v.x * 1e-3, v.y * 1e-3, v.z * 1e-3};
        std::vector<int32_t> got;
        if (!cut_direct(corners, got)) {
            ASSERT_EQ(n, 4u) << "round " << round;
            continue;
        }
        const std::vector<int32_t> want = cut_outline(corners);
        ASSERT_EQ(got, want) << "round " << round;
        input in;
        in.pos = corners;
        in.contours.emplace_back();
        for (size_t i = 0; i < n; ++i) in.contours[0].push_back(static_cast<int32_t>(i));
        ASSERT_EQ(ref_triangulate(in.contours, in.pos), want) << "round " << round;
    }
}

TEST_F(triangulate_test, small_outlines_with_a_corner_at_infinity_give_nothing) {
    std::array<int32_t, 6> out{};
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(tri_cut_small(std::vector<vec3>{{0, 0, 0}, {1, 0, 0}, {inf, 1, 0}, {0, 1, 0}}, out), 0);
    EXPECT_EQ(tri_cut_small(std::vector<vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {2, 2, 0}}, out), -1);
}
