// The plain cutter: lists copied at every step, every step over the whole contour, the first sub-polygon of
// a split cut before the second. Slow, and the measure of the real one's results.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/triangulate.h"

inline std::vector<int32_t> ref_triangulate(heap_vector<tri_list> table, const std::vector<vec3>& positions) {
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
            if (h.x * N.x + h.y * N.y + h.z * N.z > 0) std::reverse(table[i].begin(), table[i].end());
        }
        tri_merge_touching_holes(table, proj.data());
    }
    auto P = [&](int32_t i) { return proj[static_cast<size_t>(i)]; };

    while (!table.empty()) {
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
                tri_drop_collinear(c, proj.data());
                const size_t n = c.size();
                if (n < 3) break;
                size_t fp = 0;
                for (size_t i = 1; i < n; ++i)
                    if (P(c[i]).a < P(c[fp]).a) fp = i;
                const size_t pp = (fp + n - 1) % n, np = (fp + 1) % n;
                const tri_point f = P(c[fp]), pv = P(c[pp]), nx = P(c[np]);
                size_t E = nx.a > pv.a ? np : pp;
                tri_point e = P(c[E]);
                double m = e.a;
                size_t t = 0;
                int u = 0;
                if (n > 3)
                    for (size_t off = 3; off < n; ++off) {
                        size_t q = (pp + off) % n;
                        tri_point Q = P(c[q]);
                        u = tri_edge_on_corner_edge(Q, P(c[(q + 1) % n]), f, pv, nx);
                        if (u != 0) {
                            E = q;
                            e = Q;
                            break;
                        }
                        if ((Q.a < m || (Q.a == m && std::fabs(Q.b - f.b) < std::fabs(e.b - f.b))) &&
                            tri_point_in_corner(Q, f, pv, nx)) {
                            E = q;
                            e = Q;
                            m = Q.a;
                        }
                    }
                for (size_t i = 1; u == 0 && i < table.size(); ++i) {
                    const tri_list& hole = table[i];
                    const size_t hn = hole.size();
                    for (size_t j = 0; j < hn; ++j) {
                        size_t p = (pp + j) % hn;
                        tri_point Q = P(hole[p]);
                        u = tri_edge_on_corner_edge(Q, P(hole[(p + 1) % hn]), f, pv, nx);
                        if (u != 0) {
                            E = p;
                            e = Q;
                            t = i;
                            break;
                        }
                        if ((Q.a < m || (Q.a == m && std::fabs(Q.b - f.b) < std::fabs(e.b - f.b))) &&
                            tri_point_in_corner(Q, f, pv, nx)) {
                            E = p;
                            e = Q;
                            m = Q.a;
                            t = i;
                        }
                    }
                }
                auto run = [&](size_t from, size_t to) {
                    tri_list r;
                    for (size_t k = from;; k = (k + 1) % n) {
                        r.push_back(c[k]);
                        if (k == to) break;
                    }
                    return r;
                };
                if (u != 0 && t > 0) {
                    const tri_list hole = table[t];
                    size_t start = u == 2 ? np : fp;
                    tri_list r;
                    for (size_t k = 0; k < n; ++k) r.push_back(c[(start + k) % n]);
                    for (size_t j = 1; j <= hole.size(); ++j) r.push_back(hole[(E + j) % hole.size()]);
                    table.erase(table.begin() + static_cast<std::ptrdiff_t>(t));
                    c = std::move(r);
                } else if (u != 0) {
                    size_t start = u == 2 ? np : fp, stop = u == 1 ? pp : fp;
                    stack.push_back(run((E + 1) % n, stop));
                    c = run(start, E);
                } else if (t > 0) {
                    const tri_list hole = table[t];
                    tri_list r;
                    for (size_t k = 0; k <= n; ++k) r.push_back(c[(fp + k) % n]);
                    for (size_t j = 0; j <= hole.size(); ++j) r.push_back(hole[(E + j) % hole.size()]);
                    table.erase(table.begin() + static_cast<std::ptrdiff_t>(t));
                    c = std::move(r);
                } else if (E == pp || E == np) {
                    out.insert(out.end(), {c[pp], c[fp], c[np]});
                    c.erase(c.begin() + static_cast<std::ptrdiff_t>(fp));
                } else {
                    stack.push_back(run(E, fp));
                    c = run(fp, E);
                }
            }
        }
        if (table.size() > 1) table[0] = std::move(table.back());
        table.pop_back();
    }
    return out;
}
