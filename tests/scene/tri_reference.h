// The plain cutter: lists copied at every step, every step over the whole contour, a vertex dropped by
// erasing it and stepping back, the first sub-polygon of a split cut before the second. Slow, and the
// measure of the real one's results.
//
// Its straightness and corner tests are given as rules: the cutter's own, or the tolerances in drawing
// units that came before them (an area of 0.001, lengths of 0.00001), which decide alike wherever
// coordinates are above unit size and straight lines are straight.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/triangulate.h"

// Cuts a polygon with holes into triangles of vertex indices by working at the leftmost vertex
// again and again, with the geometric decisions passed in as three function pointers.
// ref_triangulate checks and projects the input, turns the holes against the outline and merges
// those that touch it. It then loops over a stack of sub-polygons, and each step clips an ear,
// splits the contour or joins a hole to it. The helpers edit the index lists in place, and all of
// them read the same projected points, so an index means the same vertex throughout.
struct ref_rules {
    bool (*drop)(tri_point v, tri_point p, tri_point n);    // v is dropped between p and n
    bool (*on_line)(tri_point v, tri_point p, tri_point n); // v, p and n lie on one line (measured at v)
    // True when p falls in the triangle of the corner at f, whose neighbours are prev and next.
    bool (*in_corner)(tri_point p, tri_point f, tri_point prev, tri_point next);
};

// With the cutter's own predicates, a difference in results comes from the order of the steps and
// not from a tolerance.
inline const ref_rules ref_current_rules{tri_collinear, tri_collinear, tri_point_in_corner};

// Twice the signed area of the triangle v, p, n: (0,0), (1,0), (0,1) gives 1. Swapping p and n
// flips the sign, so the rules below take the absolute value.
inline double ref_cross(tri_point v, tri_point p, tri_point n) {
    return (v.a - p.a) * (v.b - n.b) - (v.a - n.a) * (v.b - p.b);
}

// At exactly 0.001, or on NaN, the first rule drops the vertex while the second says the points
// are not on one line.
inline const ref_rules ref_absolute_rules{
    [](tri_point v, tri_point p, tri_point n) { return !(std::fabs(ref_cross(v, p, n)) > 0.001); },
    [](tri_point v, tri_point p, tri_point n) { return std::fabs(ref_cross(v, p, n)) < 0.001; },
    [](tri_point p, tri_point f, tri_point prev, tri_point next) {
        // Bridged and merged contours list some vertices twice, so copies of the corner's own
        // points turn up here and must not block it.
        if ((p.a == prev.a && p.b == prev.b) || (p.a == f.a && p.b == f.b) || (p.a == next.a && p.b == next.b))
            return false;
        double h, l;
        if (std::fabs(prev.a - f.a) >= 0.00001) {
            // Solves p - f = l (prev - f) + h (next - f). With f (0,0), prev (4,0), next (0,4) and
            // p (1,1), det is 16 and h and l are both 0.25, so p is inside.
            double det = (prev.a - f.a) * (next.b - f.b) - (next.a - f.a) * (prev.b - f.b);
            if (std::fabs(det) < 0.00001) return false;
            h = ((prev.a - f.a) * (p.b - f.b) - (prev.b - f.b) * (p.a - f.a)) / det;
            if (!(h > 0 && h < 1)) return false;
            l = ((p.a - f.a) - (next.a - f.a) * h) / (prev.a - f.a);
        } else {
            // Here prev is level with f in a, so a alone gives h and b then gives l.
            if (std::fabs(next.a - f.a) < 0.00001) return false;
            h = (p.a - f.a) / (next.a - f.a);
            if (std::fabs(prev.b - f.b) < 0.00001) return false;
            if (!(h > 0 && h < 1)) return false;
            l = ((p.b - f.b) - (next.b - f.b) * h) / (prev.b - f.b);
        }
        // A point on the side from f to next is out, but one on the closing side from prev to next
        // still counts as inside: h = l = 0.5 passes.
        return l > 1e-9 && l < 1.000000001 - h;
    }};

inline void ref_drop_collinear(tri_list& c, const std::vector<tri_point>& proj, const ref_rules& rules) {
    for (size_t j = 0; j < c.size();) {
        const size_t n = c.size();
        if (!rules.drop(proj[c[j]], proj[c[(j + n - 1) % n]], proj[c[(j + 1) % n]])) {
            ++j;
            continue;
        }
        // The erase moves the next vertex into j. Stepping back retests the one before it, whose
        // neighbour has just changed.
        c.erase(c.begin() + static_cast<std::ptrdiff_t>(j));
        if (j > 0) --j;
    }
}

// 1 when q and q2 both lie inside the edge prev-f, else 2 when both lie inside next-f, else 0.
inline int ref_edge_on_corner_edge(tri_point q, tri_point q2, tri_point f, tri_point prev, tri_point next,
                                   const ref_rules& rules) {
    auto on = [&](tri_point x, tri_point s) {
        if (!rules.on_line(s, f, x)) return false;
        // The position of x from s (0) to f (1), taken along the longer axis so that the divisor
        // is not zero. 100 stands for an edge without length and fails the range test.
        double t = std::fabs(f.a - s.a) > std::fabs(f.b - s.b) ? (x.a - s.a) / (f.a - s.a)
                   : f.b - s.b != 0                           ? (x.b - s.b) / (f.b - s.b)
                                                              : 100;
        return t > 0 && t < 1;
    };
    if (on(q, prev) && on(q2, prev)) return 1;
    if (on(q, next) && on(q2, next)) return 2;
    return 0;
}

inline void ref_merge_touching_holes(heap_vector<tri_list>& table, const std::vector<tri_point>& proj,
                                     const ref_rules& rules) {
    for (size_t i = 1; i < table.size();) {
        const tri_list outline = table[0], hole = table[i];
        const size_t n = outline.size(), m = hole.size();
        bool found = false;
        size_t k = 0, e = 0;
        for (k = 0; k < n && !found; ++k)
            for (e = 0; e < m && !found; ++e) {
                tri_point c = proj[outline[k]], d = proj[outline[(k + 1) % n]], p = proj[hole[e]];
                // The box includes its ends, so a hole vertex equal to an outline vertex also
                // counts as touching.
                found = p.a >= std::min(c.a, d.a) && p.a <= std::max(c.a, d.a) && p.b >= std::min(c.b, d.b) &&
                        p.b <= std::max(c.b, d.b) && rules.on_line(p, c, d);
            }
        if (!found) {
            ++i;
            continue;
        }
        --k, --e; // the loops stepped past the match
        tri_list merged(outline.begin(), outline.begin() + static_cast<std::ptrdiff_t>(k + 1));
        // The touching vertex goes in twice, to enter the hole and to leave it. With outline 0 1 2
        // 3 and hole 4 5 6, where 5 lies on edge 0-1, the result is 0 5 6 4 5 1 2 3.
        for (size_t j = 0; j <= m; ++j) merged.push_back(hole[(e + j) % m]);
        merged.insert(merged.end(), outline.begin() + static_cast<std::ptrdiff_t>(k + 1), outline.end());
        table[0] = merged;
        // i stays put, because the erase has moved the next contour into its place.
        table.erase(table.begin() + static_cast<std::ptrdiff_t>(i));
        ref_drop_collinear(table[0], proj, rules);
    }
}

// Takes the table by value because cutting uses it up. One index out of range or one used position
// that is not finite gives an empty result for the whole polygon.
inline std::vector<int32_t> ref_triangulate(heap_vector<tri_list> table, const std::vector<vec3>& positions,
                                            const ref_rules& rules = ref_current_rules) {
    std::vector<int32_t> out;
    if (table.empty()) return out;
    for (const tri_list& c : table)
        for (int32_t i : c)
            if (i < 0 || static_cast<size_t>(i) >= positions.size() || !std::isfinite(positions[i].x) ||
                !std::isfinite(positions[i].y) || !std::isfinite(positions[i].z))
                return out;
    const vec3 N = tri_newell_normal(table[0], positions);
    int ax, bx;
    tri_axes(N, &ax, &bx);
    auto coord = [](const vec3& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
    std::vector<tri_point> proj;
    for (const vec3& p : positions) proj.push_back({coord(p, ax), coord(p, bx)});
    if (table.size() > 1) {
        for (size_t i = 1; i < table.size(); ++i) {
            vec3 h = tri_newell_normal(table[i], positions);
            // A hole must run against the outline, so that joining the two lists keeps the
            // interior on the same side.
            if (h.x * N.x + h.y * N.y + h.z * N.z > 0) std::reverse(table[i].begin(), table[i].end());
        }
        ref_merge_touching_holes(table, proj, rules);
    }
    auto P = [&](int32_t i) { return proj[static_cast<size_t>(i)]; };

    while (!table.empty()) {
        // The contour with the leftmost vertex becomes the outline of this round, the others its
        // possible holes. On a tie the earlier contour wins.
        size_t best = 0;
        bool any = false;
        double least = 0;
        for (size_t i = 0; i < table.size(); ++i)
            for (int32_t p : table[i])
                if (!any || P(p).a < least) {
                    any = true;
                    least = P(p).a;
                    best = i;
                }
        std::swap(table[0], table[best]);

        std::vector<tri_list> stack{table[0]};
        while (!stack.empty()) {
            tri_list c = std::move(stack.back());
            stack.pop_back();
            for (;;) {
                ref_drop_collinear(c, proj, rules);
                const size_t n = c.size();
                if (n < 3) break;
                size_t fp = 0;
                for (size_t i = 1; i < n; ++i)
                    if (P(c[i]).a < P(c[fp]).a) fp = i;
                const size_t pp = (fp + n - 1) % n, np = (fp + 1) % n;
                const tri_point f = P(c[fp]), pv = P(c[pp]), nx = P(c[np]);
                // Starts from the neighbour farther along a. If no vertex replaces it, E is still
                // pp or np and the corner is cut off as an ear.
                size_t E = nx.a > pv.a ? np : pp;
                tri_point e = P(c[E]);
                double m = e.a;
                size_t t = 0;
                int u = 0;
                if (n > 3)
                    for (size_t off = 3; off < n; ++off) {
                        // Offsets 0, 1 and 2 are pp, fp and np themselves.
                        size_t q = (pp + off) % n;
                        tri_point Q = P(c[q]);
                        u = ref_edge_on_corner_edge(Q, P(c[(q + 1) % n]), f, pv, nx, rules);
                        if (u != 0) {
                            E = q;
                            e = Q;
                            break;
                        }
                        // Keeps the smallest a inside the corner, then the nearest to f in b. In a
                        // simple polygon no edge can then cross the diagonal from f to it.
                        if ((Q.a < m || (Q.a == m && std::fabs(Q.b - f.b) < std::fabs(e.b - f.b))) &&
                            rules.in_corner(Q, f, pv, nx)) {
                            E = q;
                            e = Q;
                            m = Q.a;
                        }
                    }
                // m and e carry over, so a hole vertex must beat the contour's own candidate. t
                // above 0 records that a hole won.
                for (size_t i = 1; u == 0 && i < table.size(); ++i) {
                    const tri_list& hole = table[i];
                    const size_t hn = hole.size();
                    for (size_t j = 0; j < hn; ++j) {
                        size_t p = (pp + j) % hn;
                        tri_point Q = P(hole[p]);
                        u = ref_edge_on_corner_edge(Q, P(hole[(p + 1) % hn]), f, pv, nx, rules);
                        if (u != 0) {
                            E = p;
                            e = Q;
                            t = i;
                            break;
                        }
                        if ((Q.a < m || (Q.a == m && std::fabs(Q.b - f.b) < std::fabs(e.b - f.b))) &&
                            rules.in_corner(Q, f, pv, nx)) {
                            E = p;
                            e = Q;
                            m = Q.a;
                            t = i;
                        }
                    }
                }
                // Copies from one position to another, both included, wrapping at the end: with n
                // = 6, from 4 to 1 gives 4, 5, 0, 1.
                auto run = [&](size_t from, size_t to) {
                    tri_list r;
                    for (size_t k = from;; k = (k + 1) % n) {
                        r.push_back(c[k]);
                        if (k == to) break;
                    }
                    return r;
                };
                // The hole's edge lies on a corner edge, so the hole is spliced in there without
                // repeating a vertex: 4 and 3 vertices give 7.
                if (u != 0 && t > 0) {
                    const tri_list hole = table[t];
                    size_t start = u == 2 ? np : fp;
                    tri_list r;
                    for (size_t k = 0; k < n; ++k) r.push_back(c[(start + k) % n]);
                    for (size_t j = 1; j <= hole.size(); ++j) r.push_back(hole[(E + j) % hole.size()]);
                    table.erase(table.begin() + static_cast<std::ptrdiff_t>(t));
                    c = std::move(r);
                } else if (u != 0) {
                    // Splits along the overlapping edges, so the parts share no vertex. With n =
                    // 8, fp = 0, E = 3 and u = 1 they are 4 to 7 and 0 to 3.
                    size_t start = u == 2 ? np : fp, stop = u == 1 ? pp : fp;
                    stack.push_back(run((E + 1) % n, stop));
                    c = run(start, E);
                } else if (t > 0) {
                    const tri_list hole = table[t];
                    tri_list r;
                    // Both ends of the bridge are listed twice, as it is walked out and back: 4
                    // and 4 vertices give 10.
                    for (size_t k = 0; k <= n; ++k) r.push_back(c[(fp + k) % n]);
                    for (size_t j = 0; j <= hole.size(); ++j) r.push_back(hole[(E + j) % hole.size()]);
                    table.erase(table.begin() + static_cast<std::ptrdiff_t>(t));
                    c = std::move(r);
                } else if (E == pp || E == np) {
                    // For a square 0 1 2 3 with 0 and 3 tied on the left, this gives 3 0 1, then 2
                    // 3 1 from what remains.
                    out.insert(out.end(), {c[pp], c[fp], c[np]});
                    c.erase(c.begin() + static_cast<std::ptrdiff_t>(fp));
                } else {
                    // Both parts keep the two ends of the diagonal, so their sizes add up to n +
                    // 2.
                    stack.push_back(run(E, fp));
                    c = run(fp, E);
                }
            }
        }
        // The spent outline is overwritten by the last contour. Contours that were never joined
        // are cut as outlines in later rounds, and their new order decides ties there.
        if (table.size() > 1) table[0] = std::move(table.back());
        table.pop_back();
    }
    return out;
}
