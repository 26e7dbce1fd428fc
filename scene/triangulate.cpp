#include "scene/triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/messages.h"

// The cutter follows the contour from its vertex of smallest first coordinate, one ear, diagonal or bridge
// at a time, and its results depend on the order of every list it makes. It keeps that order exactly, but
// not its cost: a polygon of n vertices would take n full passes over its contour. So the contour being
// cut is a ring of linked nodes whose keys keep the list order, with its nodes sorted by first coordinate
// (only the vertices within the corner's range can matter to a cut) and counted by key (a vertex's
// position), and the collinear pass looks again only at the vertices whose neighbours changed. Splits keep
// the larger sub-polygon in place and build the smaller one afresh. Work goes on an explicit stack of
// sub-polygons, never one call per triangle.

namespace {

double coord(const vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Two directions count as one line when the sine of the angle between them is at most this. Relative to
// the lengths of the edges, not an area in drawing units: a drawing in millimetres and the same drawing in
// metres cut alike, and small geometry keeps its corners.
constexpr double flat_sine = 1e-5;

// Whether u and v (their cross product given) lie on one line; compared squared, so that scaling by a
// power of two changes no decision. A zero vector lies on every line.
bool parallel(double cross, double ua, double ub, double va, double vb) {
    return cross * cross <= flat_sine * flat_sine * ((ua * ua + ub * ub) * (va * va + vb * vb));
}

bool same_point(tri_point p, tri_point q) { return p.a == q.a && p.b == q.b; }

// Where x lies along the segment from s to e: 0 at s, 1 at e; 100 when the segment is a point.
double segment_param(tri_point x, tri_point s, tri_point e) {
    if (std::fabs(e.a - s.a) > std::fabs(e.b - s.b)) return (x.a - s.a) / (e.a - s.a);
    if (e.b - s.b != 0) return (x.b - s.b) / (e.b - s.b);
    return 100;
}

// x on the edge from s to f: seen from s, in the edge's direction, and inside it.
bool on_segment(tri_point x, tri_point s, tri_point f) {
    double da = f.a - s.a, db = f.b - s.b, wa = x.a - s.a, wb = x.b - s.b;
    if (!parallel(da * wb - wa * db, da, db, wa, wb)) return false;
    double t = segment_param(x, s, f);
    return t > 0 && t < 1;
}

// No vertex whose first coordinate is above this can lie on the edge from s to f (f the cutting vertex,
// at or left of s): along a, only the inside of the edge's range; along b, the angle the straightness test
// allows puts x at most 1.5 flat_sine (|da| + |db|) beyond it (here more than twice that, for rounding).
double edge_reach(tri_point s, tri_point f) {
    double da = f.a - s.a, db = f.b - s.b;
    double top = std::max(s.a, f.a);
    if (std::fabs(da) > std::fabs(db)) return top;
    if (db == 0) return -std::numeric_limits<double>::infinity();
    return top + 4 * flat_sine * (std::fabs(da) + std::fabs(db)) + 1e-12 * (std::fabs(s.a) + std::fabs(f.a));
}

struct cut_node {
    int32_t idx; // position index
    int32_t prev, next;
    uint32_t key;  // ring order is key order
    uint8_t alive; // a member of its ring
    uint8_t dirty; // a neighbour changed since it last passed the collinear test
};

struct cut_ring {
    int32_t head = -1; // the node at position 0
    int32_t count = 0;
    uint32_t keys = 0;  // keys 0..keys-1 were given when the ring was built
    size_t first = 0;   // every node of by_a before it has left
    int32_t gone = 0;   // entries of by_a whose node has left
    bool fresh = true;  // no node has been tested yet
    heap_vector<int32_t> by_a;    // nodes by first coordinate, then key
    heap_vector<int32_t> fenwick; // members counted by key
    heap_vector<int32_t> dirty;   // nodes marked since the last collinear pass
};

using candidate = std::pair<uint32_t, int32_t>; // scan order, node or hole position

// The cutter's work arrays, kept from one polygon to the next (tri_free_work releases them).
struct tri_work {
    heap_vector<tri_point> proj;
    heap_vector<cut_node> nodes;
    heap_vector<cut_ring> rings; // the stack of sub-polygons still to cut; [0, top) in use
    heap_vector<heap_vector<int32_t>> hole_by_a; // per contour of the table, positions by first coordinate
    heap_vector<candidate> cand;
    heap_vector<int32_t> pend;
    heap_vector<int32_t> arc;
    tri_list list;
};

tri_work g_work;

struct cutter {
    heap_vector<tri_list>& table;
    std::span<int32_t> out;
    int32_t written = 0;
    size_t top = 0;
    tri_work& w = g_work;

    tri_point pt(int32_t node) const { return w.proj[static_cast<size_t>(w.nodes[node].idx)]; }
    cut_node& nd(int32_t node) { return w.nodes[static_cast<size_t>(node)]; }

    // ---- Rings

    void build(size_t slot, const tri_list& list) {
        cut_ring& r = w.rings[slot];
        const int32_t k = static_cast<int32_t>(list.size());
        const int32_t base = static_cast<int32_t>(w.nodes.size());
        r.count = k;
        r.keys = static_cast<uint32_t>(k);
        r.head = k > 0 ? base : -1;
        r.first = 0;
        r.gone = 0;
        r.fresh = true;
        r.dirty.clear();
        for (int32_t i = 0; i < k; ++i)
            w.nodes.push_back({list[static_cast<size_t>(i)], base + (i + k - 1) % k, base + (i + 1) % k,
                               static_cast<uint32_t>(i), 1, 1});
        r.by_a.resize(static_cast<size_t>(k));
        for (int32_t i = 0; i < k; ++i) r.by_a[static_cast<size_t>(i)] = base + i;
        std::sort(r.by_a.begin(), r.by_a.end(), [this](int32_t x, int32_t y) {
            double ax = pt(x).a, ay = pt(y).a;
            return ax < ay || (!(ay < ax) && x < y);
        });
        r.fenwick.assign(static_cast<size_t>(k) + 1, 0);
        for (int32_t i = 1; i <= k; ++i) {
            r.fenwick[static_cast<size_t>(i)] += 1;
            int32_t j = i + (i & -i);
            if (j <= k) r.fenwick[static_cast<size_t>(j)] += r.fenwick[static_cast<size_t>(i)];
        }
    }

    size_t push_slot() {
        if (top == w.rings.size()) w.rings.emplace_back();
        return top++;
    }

    static void fen_add(cut_ring& r, uint32_t key, int32_t delta) {
        for (uint32_t i = key + 1; i <= r.keys; i += i & (~i + 1)) r.fenwick[i] += delta;
    }
    static int32_t fen_prefix(const cut_ring& r, uint32_t key) {
        int32_t s = 0;
        for (uint32_t i = key; i > 0; i -= i & (~i + 1)) s += r.fenwick[i];
        return s;
    }
    // The node's position in its ring.
    int32_t rank(const cut_ring& r, int32_t node) {
        uint32_t h = nd(r.head).key, k = nd(node).key;
        if (h <= k) return fen_prefix(r, k) - fen_prefix(r, h);
        return r.count - fen_prefix(r, h) + fen_prefix(r, k);
    }
    // Nodes from x to y along the ring, both included.
    int32_t arc_size(const cut_ring& r, int32_t x, int32_t y) {
        return (rank(r, y) - rank(r, x) + r.count) % r.count + 1;
    }

    void leave(cut_ring& r, int32_t node) {
        nd(node).alive = 0;
        fen_add(r, nd(node).key, -1);
        ++r.gone;
        --r.count;
    }

    void unlink(cut_ring& r, int32_t node) {
        int32_t p = nd(node).prev, n = nd(node).next;
        nd(p).next = n;
        nd(n).prev = p;
        leave(r, node);
        nd(p).dirty = 1;
        nd(n).dirty = 1;
    }

    bool passes(int32_t node) { return !tri_collinear(pt(node), pt(nd(node).prev), pt(nd(node).next)); }

    // tri_drop_collinear on a ring: the same removals in the same order, testing only vertices whose
    // neighbours changed (a vertex that passed with the same neighbours passes again).
    void drop_collinear(cut_ring& r) {
        if (r.count == 0) return;
        if (r.fresh) {
            r.fresh = false;
            int32_t cur = r.head;
            for (int32_t j = 0; j < r.count;) {
                if (passes(cur)) {
                    nd(cur).dirty = 0;
                    cur = nd(cur).next;
                    ++j;
                    continue;
                }
                int32_t p = nd(cur).prev, n = nd(cur).next;
                unlink(r, cur);
                if (r.count == 0) break;
                if (j == 0) {
                    r.head = n;
                    cur = n;
                } else {
                    cur = p;
                    --j;
                }
            }
        } else {
            const uint32_t ref = nd(r.head).key;
            auto order = [&](int32_t node) { return nd(node).key - ref; };
            w.pend.clear();
            for (int32_t node : r.dirty)
                if (nd(node).alive && nd(node).dirty) w.pend.push_back(node);
            std::sort(w.pend.begin(), w.pend.end(), [&](int32_t x, int32_t y) { return order(x) < order(y); });
            size_t i = 0;
            int32_t cur = -1;
            for (;;) {
                if (cur < 0) {
                    while (i < w.pend.size() && !(nd(w.pend[i]).alive && nd(w.pend[i]).dirty)) ++i;
                    if (i == w.pend.size()) break;
                    cur = w.pend[i++];
                }
                if (passes(cur)) {
                    nd(cur).dirty = 0;
                    int32_t nx = nd(cur).next;
                    cur = nd(nx).dirty && nx != r.head && order(nx) > order(cur) ? nx : -1;
                    continue;
                }
                int32_t p = nd(cur).prev, n = nd(cur).next;
                bool was_head = cur == r.head;
                unlink(r, cur);
                if (r.count == 0) break;
                if (was_head) {
                    r.head = n;
                    cur = n;
                    w.pend.push_back(p); // the last vertex, tested at the end of this pass
                } else {
                    cur = p;
                }
            }
        }
        // Only the first vertex can stay marked: its neighbour changed behind the pass.
        r.dirty.clear();
        if (r.count > 0 && nd(r.head).dirty) r.dirty.push_back(r.head);
    }

    // The vertex of smallest first coordinate, the first in list order on ties.
    int32_t leftmost(cut_ring& r) {
        while (!nd(r.by_a[r.first]).alive) ++r.first;
        int32_t best = r.by_a[r.first];
        const double a = pt(best).a;
        const uint32_t ref = nd(r.head).key;
        for (size_t i = r.first + 1; i < r.by_a.size(); ++i) {
            int32_t node = r.by_a[i];
            if (!(pt(node).a == a)) break;
            if (nd(node).alive && nd(node).key - ref < nd(best).key - ref) best = node;
        }
        return best;
    }

    void compact(cut_ring& r) {
        if (r.gone <= r.count + 64) return;
        size_t k = 0;
        for (int32_t node : r.by_a)
            if (nd(node).alive) r.by_a[k++] = node;
        r.by_a.resize(k);
        r.first = 0;
        r.gone = 0;
    }

    const heap_vector<int32_t>& hole_index(size_t i) {
        heap_vector<int32_t>& by_a = w.hole_by_a[i];
        const tri_list& hole = table[i];
        if (by_a.size() != hole.size()) {
            by_a.resize(hole.size());
            for (size_t p = 0; p < hole.size(); ++p) by_a[p] = static_cast<int32_t>(p);
            std::sort(by_a.begin(), by_a.end(), [&](int32_t x, int32_t y) {
                double ax = w.proj[static_cast<size_t>(hole[static_cast<size_t>(x)])].a;
                double ay = w.proj[static_cast<size_t>(hole[static_cast<size_t>(y)])].a;
                return ax < ay || (!(ay < ax) && x < y);
            });
        }
        return by_a;
    }

    void remove_hole(size_t i) {
        table.erase(table.begin() + static_cast<std::ptrdiff_t>(i));
        w.hole_by_a.erase(w.hole_by_a.begin() + static_cast<std::ptrdiff_t>(i));
    }

    void emit(int32_t x, int32_t y, int32_t z) {
        if (static_cast<size_t>(written) * 3 + 3 > out.size()) {
            err_fatal("tri_cut: more triangles than the bound");
            return;
        }
        size_t o = static_cast<size_t>(written) * 3;
        out[o] = x;
        out[o + 1] = y;
        out[o + 2] = z;
        ++written;
    }

    // The ring's indices from node x on, n of them.
    void append_walk(tri_list& list, int32_t x, int32_t n) {
        for (int32_t k = 0; k < n; ++k, x = nd(x).next) list.push_back(nd(x).idx);
    }

    // Splits the ring in slot s into the first = [x1..y1] and the second = [x2..y2]; with `shared` the two
    // share their ends (x2 = y1, y2 = x1). The first goes on top of the stack, to be cut first.
    void split(size_t s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool shared) {
        cut_ring* r = &w.rings[s];
        int32_t n1 = arc_size(*r, x1, y1), n2 = arc_size(*r, x2, y2);
        bool keep_first = n1 >= n2;
        int32_t xs = keep_first ? x2 : x1, ns = keep_first ? n2 : n1;
        int32_t xl = keep_first ? x1 : x2, yl = keep_first ? y1 : y2;
        w.arc.clear();
        for (int32_t k = 0, x = xs; k < ns; ++k, x = nd(x).next) w.arc.push_back(x);
        w.list.clear();
        for (int32_t node : w.arc) w.list.push_back(nd(node).idx);
        for (size_t k = shared ? 1 : 0; k + (shared ? 1 : 0) < w.arc.size(); ++k) leave(*r, w.arc[k]);
        nd(yl).next = xl;
        nd(xl).prev = yl;
        r->head = xl;
        nd(xl).dirty = nd(yl).dirty = 1;
        r->dirty.push_back(xl);
        r->dirty.push_back(yl);
        size_t fresh = push_slot();
        build(fresh, w.list);
        if (keep_first) std::swap(w.rings[s], w.rings[fresh]);
    }

    void run() {
        top = 0;
        build(push_slot(), table[0]);
        while (top > 0) {
            const size_t s = top - 1;
            cut_ring& r = w.rings[s];
            drop_collinear(r);
            if (r.count < 3) {
                --top;
                continue;
            }
            compact(r);
            const int32_t F = leftmost(r);
            const int32_t Prev = nd(F).prev, Next = nd(F).next;
            const tri_point f = pt(F), pv = pt(Prev), nx = pt(Next);
            int32_t E = nx.a > pv.a ? Next : Prev; // a node, or a hole position when t > 0
            tri_point e = pt(E);
            double m = e.a;
            size_t t = 0;
            int u = 0;
            const double reach = std::max({m, edge_reach(pv, f), edge_reach(nx, f)});

            // Candidates of the contour itself, in list order from the vertex after Next.
            if (r.count > 3) {
                w.cand.clear();
                const uint32_t ref = nd(Next).key;
                for (size_t i = r.first; i < r.by_a.size(); ++i) {
                    int32_t q = r.by_a[i];
                    if (pt(q).a > reach) break;
                    if (!nd(q).alive || q == F || q == Prev || q == Next) continue;
                    w.cand.push_back({nd(q).key - ref, q});
                }
                std::sort(w.cand.begin(), w.cand.end());
                for (const candidate& c : w.cand) {
                    tri_point q = pt(c.second);
                    u = tri_edge_on_corner_edge(q, pt(nd(c.second).next), f, pv, nx);
                    if (u != 0) {
                        E = c.second;
                        e = q;
                        break;
                    }
                    if ((q.a < m || (q.a == m && std::fabs(q.b - f.b) < std::fabs(e.b - f.b))) &&
                        tri_point_in_corner(q, f, pv, nx)) {
                        E = c.second;
                        e = q;
                        m = q.a;
                    }
                }
            }

            // Candidates of the holes, each from the hole position equal to Prev's position.
            int32_t prev_pos = -1;
            for (size_t i = 1; u == 0 && i < table.size(); ++i) {
                const tri_list& hole = table[i];
                const int64_t hn = static_cast<int64_t>(hole.size());
                if (hn == 0) continue;
                if (prev_pos < 0) prev_pos = rank(w.rings[s], Prev);
                const int64_t start = prev_pos % hn;
                const heap_vector<int32_t>& by_a = hole_index(i);
                w.cand.clear();
                for (int32_t p : by_a) {
                    if (w.proj[static_cast<size_t>(hole[static_cast<size_t>(p)])].a > reach) break;
                    w.cand.push_back({static_cast<uint32_t>((p - start + hn) % hn), p});
                }
                std::sort(w.cand.begin(), w.cand.end());
                for (const candidate& c : w.cand) {
                    const size_t p = static_cast<size_t>(c.second);
                    tri_point q = w.proj[static_cast<size_t>(hole[p])];
                    tri_point q2 = w.proj[static_cast<size_t>(hole[(p + 1) % hole.size()])];
                    u = tri_edge_on_corner_edge(q, q2, f, pv, nx);
                    if (u != 0) {
                        E = c.second;
                        e = q;
                        t = i;
                        break;
                    }
                    if ((q.a < m || (q.a == m && std::fabs(q.b - f.b) < std::fabs(e.b - f.b))) &&
                        tri_point_in_corner(q, f, pv, nx)) {
                        E = c.second;
                        e = q;
                        m = q.a;
                        t = i;
                    }
                }
            }

            cut_ring& rr = w.rings[s];
            if (u != 0 && t > 0) {
                // The hole touches a corner edge: joined without a bridge.
                const tri_list& hole = table[t];
                const size_t hn = hole.size();
                w.list.clear();
                append_walk(w.list, u == 2 ? Next : F, rr.count);
                for (size_t j = 1; j <= hn; ++j) w.list.push_back(hole[(static_cast<size_t>(E) + j) % hn]);
                remove_hole(t);
                build(s, w.list);
            } else if (u != 0) {
                // An edge of the contour lies on a corner edge: the contour falls apart there.
                split(s, u == 2 ? Next : F, E, nd(E).next, u == 1 ? Prev : F, false);
            } else if (t > 0) {
                // A bridge from F into the hole at E and back.
                const tri_list& hole = table[t];
                const size_t hn = hole.size();
                w.list.clear();
                append_walk(w.list, F, rr.count + 1);
                for (size_t j = 0; j <= hn; ++j) w.list.push_back(hole[(static_cast<size_t>(E) + j) % hn]);
                remove_hole(t);
                build(s, w.list);
            } else if (E == Prev || E == Next) {
                emit(nd(Prev).idx, nd(F).idx, nd(Next).idx);
                unlink(rr, F);
                if (rr.head == F) rr.head = Next;
                rr.dirty.push_back(Prev);
                rr.dirty.push_back(Next);
            } else {
                split(s, F, E, E, F, true);
            }
        }
    }
};

} // namespace

vec3 tri_newell_normal(const tri_list& contour, std::span<const vec3> positions) {
    vec3 n{0, 0, 0};
    const size_t k = contour.size();
    for (size_t i = 0; i < k; ++i) {
        const vec3& p = positions[static_cast<size_t>(contour[i])];
        const vec3& q = positions[static_cast<size_t>(contour[(i + 1) % k])];
        n.x += (p.y + q.y) * (p.z - q.z);
        n.y += (p.z + q.z) * (p.x - q.x);
        n.z += (p.x + q.x) * (p.y - q.y);
    }
    return n;
}

void tri_axes(const vec3& normal, int* a, int* b) {
    double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (ax > ay && ax > az) {
        *a = 1;
        *b = 2;
    } else {
        *a = 0;
        *b = ay > az ? 2 : 1;
    }
}

bool tri_collinear(tri_point v, tri_point p, tri_point n) {
    double ua = v.a - p.a, ub = v.b - p.b, va = v.a - n.a, vb = v.b - n.b;
    return parallel(ua * vb - va * ub, ua, ub, va, vb);
}

// Drops what dropping one vertex at a time and stepping back would, in one pass: the kept vertices are
// compacted to the front, and the vertex in hand lies between the last kept one and the next unread one.
void tri_drop_collinear(tri_list& contour, const tri_point* proj) {
    const size_t n = contour.size();
    size_t kept = 0, next = 0;
    int32_t v = 0;
    bool in_hand = false;
    for (;;) {
        if (!in_hand) {
            if (next == n) break;
            v = contour[next++];
            in_hand = true;
        }
        int32_t p = kept > 0 ? contour[kept - 1] : next < n ? contour[n - 1] : v;
        int32_t q = next < n ? contour[next] : kept > 0 ? contour[0] : v;
        if (!tri_collinear(proj[v], proj[p], proj[q])) {
            contour[kept++] = v;
            in_hand = false;
        } else if (kept > 0) {
            v = contour[--kept]; // its next neighbour changed: tested again
        } else {
            in_hand = false;
        }
    }
    contour.resize(kept);
}

// The corner's edges and their tests are measured against their own lengths, as the straightness test.
bool tri_point_in_corner(tri_point p, tri_point f, tri_point prev, tri_point next) {
    if (same_point(p, prev) || same_point(p, f) || same_point(p, next)) return false;
    const double pa = prev.a - f.a, pb = prev.b - f.b, na = next.a - f.a, nb = next.b - f.b;
    const double s2 = flat_sine * flat_sine, prev2 = pa * pa + pb * pb, next2 = na * na + nb * nb;
    double h, l;
    if (pa * pa > s2 * prev2) {
        double det = pa * nb - na * pb;
        if (det * det <= s2 * prev2 * next2) return false;
        h = (pa * (p.b - f.b) - pb * (p.a - f.a)) / det;
        if (!(h > 0 && h < 1)) return false;
        l = ((p.a - f.a) - na * h) / pa;
    } else {
        if (na * na <= s2 * next2) return false;
        h = (p.a - f.a) / na;
        if (pb * pb <= s2 * prev2) return false;
        if (!(h > 0 && h < 1)) return false;
        l = ((p.b - f.b) - nb * h) / pb;
    }
    return l > 1e-9 && l < 1.000000001 - h;
}

int tri_edge_on_corner_edge(tri_point q, tri_point q2, tri_point f, tri_point prev, tri_point next) {
    if (on_segment(q, prev, f) && on_segment(q2, prev, f)) return 1;
    if (on_segment(q, next, f) && on_segment(q2, next, f)) return 2;
    return 0;
}

void tri_merge_touching_holes(heap_vector<tri_list>& contours, const tri_point* proj) {
    for (size_t i = 1; i < contours.size();) {
        const tri_list& outline = contours[0];
        const tri_list& hole = contours[i];
        const size_t n = outline.size(), m = hole.size();
        size_t k = 0, e = 0;
        bool found = false;
        for (k = 0; k < n && !found; ++k) {
            tri_point c = proj[outline[k]], d = proj[outline[(k + 1) % n]];
            for (e = 0; e < m; ++e) {
                tri_point p = proj[hole[e]];
                if (p.a >= std::min(c.a, d.a) && p.a <= std::max(c.a, d.a) && p.b >= std::min(c.b, d.b) &&
                    p.b <= std::max(c.b, d.b) && tri_collinear(p, c, d)) {
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
        if (!found) {
            ++i;
            continue;
        }
        tri_list merged;
        merged.reserve(n + m + 1);
        merged.insert(merged.end(), outline.begin(), outline.begin() + static_cast<std::ptrdiff_t>(k + 1));
        for (size_t j = 0; j <= m; ++j) merged.push_back(hole[(e + j) % m]);
        merged.insert(merged.end(), outline.begin() + static_cast<std::ptrdiff_t>(k + 1), outline.end());
        contours[0] = std::move(merged);
        contours.erase(contours.begin() + static_cast<std::ptrdiff_t>(i));
        tri_drop_collinear(contours[0], proj);
    }
}

int64_t tri_triangle_bound(std::span<const tri_list> contours) {
    int64_t n = 0;
    for (const tri_list& c : contours) n += static_cast<int64_t>(c.size());
    return n + 2 * static_cast<int64_t>(contours.size()) - 4;
}

int32_t tri_triangulate(heap_vector<tri_list>& contours, std::span<const vec3> positions, std::span<int32_t> out) {
    tri_work& w = g_work;
    struct emptied {
        heap_vector<tri_list>& c;
        ~emptied() { c.clear(); }
    } taken{contours};
    if (contours.empty()) return 0;
    for (const tri_list& c : contours)
        for (int32_t i : c) {
            if (i < 0 || static_cast<size_t>(i) >= positions.size()) return 0;
            const vec3& p = positions[static_cast<size_t>(i)];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
        }

    const vec3 N = tri_newell_normal(contours[0], positions);
    int a, b;
    tri_axes(N, &a, &b);
    w.proj.resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) w.proj[i] = {coord(positions[i], a), coord(positions[i], b)};

    if (contours.size() > 1) {
        for (size_t i = 1; i < contours.size(); ++i) {
            vec3 h = tri_newell_normal(contours[i], positions);
            if (h.x * N.x + h.y * N.y + h.z * N.z > 0) std::reverse(contours[i].begin(), contours[i].end());
        }
        tri_merge_touching_holes(contours, w.proj.data());
    }

    w.nodes.clear();
    w.hole_by_a.resize(contours.size());
    for (auto& h : w.hole_by_a) h.clear();
    cutter cut{contours, out};
    while (!contours.empty()) {
        // The contour holding the leftmost vertex is cut first; the holes it does not take in follow.
        size_t best = 0;
        bool any = false;
        double least = 0;
        for (size_t i = 0; i < contours.size(); ++i)
            for (int32_t p : contours[i]) {
                double v = w.proj[static_cast<size_t>(p)].a;
                if (!any || v < least) {
                    any = true;
                    least = v;
                    best = i;
                }
            }
        std::swap(contours[0], contours[best]);
        std::swap(w.hole_by_a[0], w.hole_by_a[best]);
        cut.run();
        if (contours.size() > 1) {
            contours[0] = std::move(contours.back());
            w.hole_by_a[0] = std::move(w.hole_by_a.back());
        }
        contours.pop_back();
        w.hole_by_a.pop_back();
        w.nodes.clear();
    }
    return cut.written;
}

void tri_free_work() { g_work = tri_work{}; }

namespace {

// The cutter's last steps on a ring of three corners, in list order: nothing when one lies on the line
// of its neighbours, else the ear at the first of the leftmost. The corner `kept` (-1 for none) has the
// neighbours it had in the ring this one came from, where it passed: as the cutter, only the others are
// tested again (the test does not depend on the order of the neighbours).
int32_t cut_three(const tri_point* proj, int32_t x, int32_t y, int32_t z, int kept, int32_t* out) {
    const int32_t c[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (i != kept && tri_collinear(proj[c[i]], proj[c[(i + 2) % 3]], proj[c[(i + 1) % 3]])) return 0;
    int f = 0;
    for (int i = 1; i < 3; ++i)
        if (proj[c[i]].a < proj[c[f]].a) f = i;
    out[0] = c[(f + 2) % 3];
    out[1] = c[f];
    out[2] = c[(f + 1) % 3];
    return 1;
}

} // namespace

// The general cutter's own steps on four corners, in its order: the collinear pass, the leftmost corner,
// the one candidate opposite it (looked at only within the corner's reach), then an ear and the rest, or
// the diagonal and its two halves, the half with the corner's next neighbour first.
int32_t tri_cut_small(std::span<const vec3> corners, std::span<int32_t, 6> out) {
    const size_t n = corners.size();
    if (n != 3 && n != 4) return -1;
    for (const vec3& p : corners)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
    vec3 N{0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        const vec3& p = corners[i];
        const vec3& q = corners[(i + 1) % n];
        N.x += (p.y + q.y) * (p.z - q.z);
        N.y += (p.z + q.z) * (p.x - q.x);
        N.z += (p.x + q.x) * (p.y - q.y);
    }
    int a, b;
    tri_axes(N, &a, &b);
    tri_point proj[4];
    for (size_t i = 0; i < n; ++i) proj[i] = {coord(corners[i], a), coord(corners[i], b)};
    int32_t* o = out.data();
    if (n == 3) return cut_three(proj, 0, 1, 2, -1, o);

    for (int i = 0; i < 4; ++i)
        if (tri_collinear(proj[i], proj[(i + 3) % 4], proj[(i + 1) % 4])) return -1;
    int f = 0;
    for (int i = 1; i < 4; ++i)
        if (proj[i].a < proj[f].a) f = i;
    const int pv = (f + 3) % 4, nx = (f + 1) % 4, q = (f + 2) % 4;
    const tri_point F = proj[f], P = proj[pv], X = proj[nx], Q = proj[q];
    const tri_point e = X.a > P.a ? X : P;
    bool diagonal = false;
    if (Q.a <= e.a || !(Q.a > std::max(edge_reach(P, F), edge_reach(X, F)))) {
        // The candidate's edge runs to the previous corner, which never lies inside that corner's own
        // edge: only the next corner's edge can hold it.
        if (on_segment(Q, X, F) && on_segment(P, X, F)) return -1;
        diagonal = (Q.a < e.a || (Q.a == e.a && std::fabs(Q.b - F.b) < std::fabs(e.b - F.b))) &&
                   tri_point_in_corner(Q, F, P, X);
    }
    if (diagonal) {
        const int32_t t = cut_three(proj, f, nx, q, 1, o);
        return t + cut_three(proj, q, pv, f, 1, o + 3 * t);
    }
    o[0] = pv;
    o[1] = f;
    o[2] = nx;
    // The three left, in list order; the one opposite f kept its neighbours.
    int32_t rest[3], k = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (i != f) rest[k++] = i;
    return 1 + cut_three(proj, rest[0], rest[1], rest[2], q < f ? q : q - 1, o + 3);
}
