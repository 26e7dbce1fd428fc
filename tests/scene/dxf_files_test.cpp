// The committed ezdxf drawings read by the reader, checked against what ezdxf itself reads from them.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "dxf_fixture.h"
#include "scene/import.h"

namespace {

// One "e" line of the script's listing, with the "arc" and "face" lines that follow it. A layer of
// "=" stands for an entity that keeps the layer of the one before.
struct ezdxf_entity {
    std::string type, layer; // layer "-" when skipped
    std::vector<vec3> points;
    std::vector<std::array<double, 4>> arcs; // centre and radius of bulged segments
    std::vector<std::array<int, 4>> faces;
};

struct ezdxf_drawing {
    std::vector<std::string> layers;
    std::vector<ezdxf_entity> entities;
};

// Reads the listing line by line, choosing by the first word; lines with another tag are passed
// over. Empty text, which ezdxf_reads returns when the script fails, gives an empty drawing, and
// the test refuses that before it compares anything.
ezdxf_drawing parse(const std::string& text) {
    ezdxf_drawing d;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string tag;
        w >> tag;
        if (tag == "layer") {
            // Takes the rest of the line after "layer " rather than one word, so a layer name with
            // spaces stays whole. The space must be there, as substr throws when it starts past
            // the end.
            d.layers.push_back(line.substr(6));
        } else if (tag == "e") {
            ezdxf_entity e;
            int n = 0;
            w >> e.type >> e.layer >> n;
            for (int i = 0; i < n; ++i) {
                vec3 p;
                w >> p.x >> p.y >> p.z;
                e.points.push_back(p);
            }
            d.entities.push_back(e);
        } else if (tag == "arc") {
            std::array<double, 4> a;
            w >> a[0] >> a[1] >> a[2] >> a[3];
            // Arcs and faces belong to the latest entity, so an "e" line must come before them:
            // back() on an empty vector is undefined.
            d.entities.back().arcs.push_back(a);
        } else if (tag == "face") {
            std::array<int, 4> f;
            w >> f[0] >> f[1] >> f[2] >> f[3];
            d.entities.back().faces.push_back(f);
        }
    }
    return d;
}

// The tolerance is absolute and taken per axis. A NaN coordinate fails every comparison, so it
// counts as not near.
bool near(const vec3& a, const vec3& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
}

// Joins the DXF fixture with a parameter, the file name of a drawing, so each test below runs once
// per drawing.
class dxf_files_test : public dxf_test, public testing::WithParamInterface<const char*> {};

TEST_P(dxf_files_test, records_match_what_ezdxf_reads) {
    SKIP_WITHOUT_EZDXF();
    const std::string path = dxf_file(GetParam());
    const ezdxf_drawing want = parse(ezdxf_reads("ezdxf_records.py", path));
    ASSERT_FALSE(want.entities.empty()) << "ezdxf read nothing from " << path;
    ASSERT_EQ(read_path(path), 1);
    EXPECT_TRUE(g_dxf_alerts.empty());
    const std::vector<std::string> layers = layer_names();
    EXPECT_EQ(layers, want.layers);

    // Tallies of entities by keyword. They show at a glance which kind is missing or misread when
    // the comparison in order goes wrong.
    std::map<std::string, int> ours, theirs;
    // Has to stop the test on a mismatch, since the loop uses the same index into both lists.
    ASSERT_EQ(g_dxf_records.size(), want.entities.size());
    for (size_t i = 0; i < want.entities.size(); ++i) {
        const dxf_record& r = g_dxf_records[i];
        const ezdxf_entity& e = want.entities[i];
        SCOPED_TRACE("entity " + std::to_string(i) + " " + e.type);
        // A trace is read as a 3-D face with its last two corners in outline order.
        const bool trace = e.type == "TRACE";
        // Counted before POINT is skipped, so points still take part in the tally although their
        // contents are not compared.
        ++ours[dxf_keywords[r.kind]];
        ++theirs[trace ? "3DFACE" : e.type];
        if (e.type == "POINT") continue; // passed over group by group, never read
        // For the first entity there is nothing to carry over, so layer 0 is expected. Otherwise a
        // negative layer must match "-", and at() throws on a number beyond the layer list.
        if (e.layer == "=")
            EXPECT_EQ(r.layer, i > 0 ? g_dxf_records[i - 1].layer : 0) << "the layer carries over";
        else
            EXPECT_EQ(r.layer < 0 ? std::string("-") : layers.at(static_cast<size_t>(r.layer)), e.layer);

        std::vector<vec3> pts = e.points;
        // The file gives the corners in zigzag order: (0,0), (1,0), (0,1), (1,1) becomes (0,0),
        // (1,0), (1,1), (0,1), which goes round the outline.
        if (trace) std::swap(pts[2], pts[3]);
        if (e.type == "INSERT") {
            // Just the first point of an INSERT is compared, so the record needs at least one but
            // its count is left open.
            ASSERT_FALSE(r.points.empty());
            EXPECT_TRUE(near(r.points[0], pts[0])) << "insertion point";
        } else if (e.arcs.empty()) {
            ASSERT_EQ(r.points.size(), pts.size());
            for (size_t k = 0; k < pts.size(); ++k) EXPECT_TRUE(near(r.points[k], pts[k])) << "point " << k;
        } else {
            // Bulged segments are flattened our own way: every vertex is kept, every point lies on the
            // segment's circle or is a vertex.
            EXPECT_TRUE(near(r.points.front(), pts.front()));
            EXPECT_TRUE(near(r.points.back(), pts.back()));
            for (const vec3& v : pts) {
                bool kept = false;
                for (const vec3& p : r.points) kept = kept || near(p, v);
                EXPECT_TRUE(kept) << "vertex " << v.x << " " << v.y;
            }
            for (const vec3& p : r.points) {
                // A straight stretch of a bulged polyline adds points that are vertices; a bulged
                // one adds points on a circle. With centre (0, 0, 0) and radius 1, the point (0.6,
                // 0.8, 0) has hypot 1 and passes.
                bool on = false;
                for (const vec3& v : pts) on = on || near(p, v);
                for (const auto& a : e.arcs)
                    on = on || (std::fabs(std::hypot(p.x - a[0], p.y - a[1]) - a[3]) < 1e-9 && std::fabs(p.z - a[2]) < 1e-9);
                EXPECT_TRUE(on) << "point " << p.x << " " << p.y;
            }
        }
        // The fixture copies faces just for a POLYLINE with flag 64, so for other kinds this asks
        // that ezdxf lists no faces either.
        ASSERT_EQ(r.faces.size(), e.faces.size());
        for (size_t k = 0; k < e.faces.size(); ++k)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(r.faces[k].v[j], e.faces[k][j]) << "face " << k;
    }
    EXPECT_EQ(ours, theirs) << "entities per kind";
}

// The world-coordinate geometry ezdxf gives each entity (ezdxf_world_geometry.py), one entry per record.
struct ezdxf_geometry {
    std::string type, layer;
    std::vector<std::vector<vec3>> faces;
    std::vector<std::array<vec3, 2>> segs;
    std::vector<std::pair<std::array<vec3, 2>, double>> arcs; // centre and unit normal, radius
    std::vector<vec3> points;
    // The thickness as a vector; it stays zero when the listing has no "t" line for the entity.
    vec3 t{0, 0, 0};
};

// The number of polygons made before each entity, so entry i is the index of entity i's first
// polygon. It is a global because the observer is a plain function and cannot capture a local.
std::vector<int32_t> g_polygon_starts;
// Leaves out the same kinds as dxf_record_entity, which keeps the entries in step with
// g_dxf_records.
void record_with_polygon_start(const dxf_entity& e) {
    dxf_record_entity(e);
    if (e.kind >= 0 && e.kind != kw_endsec) g_polygon_starts.push_back(dxf_polygon_total);
}

vec3 sub(const vec3& a, const vec3& b) { return vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double len(const vec3& a) { return std::sqrt(dot(a, a)); }

// Our entities through the polygon sink, each matched with ezdxf's world coordinates for it: built faces
// corner for corner; curves, wide outlines and thickness by every vertex lying on ezdxf's curve or
// profile, or on it moved by the thickness vector, with base and top paired.
TEST_P(dxf_files_test, polygons_lie_where_ezdxf_puts_the_geometry) {
    SKIP_WITHOUT_EZDXF();
    const std::string path = dxf_file(GetParam());
    std::vector<ezdxf_geometry> want;
    // The largest coordinate seen, by absolute value; the tolerance is scaled from it.
    double size = 0;
    {
        std::istringstream in(ezdxf_reads("ezdxf_world_geometry.py", path));
        auto read_point = [&](std::istringstream& w) {
            vec3 p{};
            w >> p.x >> p.y >> p.z;
            size = std::max({size, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            return p;
        };
        for (std::string line; std::getline(in, line);) {
            std::istringstream w(line);
            std::string tag;
            w >> tag;
            if (tag == "e") {
                want.emplace_back();
                w >> want.back().type >> want.back().layer;
                continue;
            }
            // Lines other than "e" add to the latest entity, so one must exist already.
            ASSERT_FALSE(want.empty());
            ezdxf_geometry& g = want.back();
            if (tag == "face") {
                // Reads points to the end of the line, as a face has no count. Skipping white
                // space first makes the end show before a read is tried, so a trailing space does
                // not add a false point at the origin.
                std::vector<vec3> f;
                while (w >> std::ws, !w.eof()) f.push_back(read_point(w));
                g.faces.push_back(f);
            } else if (tag == "seg") {
                const vec3 a = read_point(w);
                g.segs.push_back({a, read_point(w)});
            } else if (tag == "arc") {
                const vec3 c = read_point(w);
                // Read without read_point, because a normal or a radius is not a position and must
                // not raise the size.
                vec3 n{};
                double r = 0;
                w >> n.x >> n.y >> n.z >> r;
                g.arcs.push_back({{c, n}, r});
            } else if (tag == "point") {
                g.points.push_back(read_point(w));
            } else if (tag == "t") {
                g.t = read_point(w);
            }
        }
    }
    ASSERT_FALSE(want.empty()) << "ezdxf read nothing from " << path;
    // Relative to the drawing: coordinates up to 5000 allow a distance of 0.005.
    const double tol = 1e-6 * size;

    // The list outlives a test, and SetUp does not clear it, so entries of the previous drawing
    // would shift the ranges.
    g_polygon_starts.clear();
    // Replaces the observer set in SetUp; it still records through dxf_record_entity. It has to be
    // in place before the read.
    dxf_observe_entities(record_with_polygon_start);
    fio_stream ply;
    ASSERT_TRUE(ply.open("ply.txt", fio_update_truncate));
    dxf_poly_file = &ply;
    // A factor of 1 keeps the polygons in the drawing's own units, as ezdxf gives them.
    dxf_unit_factor = 1;
    ASSERT_EQ(read_path(path), 1);
    // The sink must not keep a pointer to a stream that is about to be closed and go out of scope.
    dxf_poly_file = nullptr;
    ASSERT_TRUE(ply.close());
    std::vector<std::vector<vec3>> polygons;
    {
        std::istringstream in(::read_file("ply.txt"));
        std::string o;
        int layer = 0, count = 0;
        // Each polygon is "o", its layer, its vertex count and then that many vertex indexes. The
        // coordinates are fetched from the import's vertex store while the merge begun in SetUp is
        // still open.
        while (in >> o >> layer >> count) {
            polygons.emplace_back();
            for (int i = 0; i < count; ++i) {
                int32_t v;
                in >> v;
                const import_vertex& iv = import_vertex_at(v);
                polygons.back().push_back(vec3{iv.x, iv.y, iv.z});
            }
        }
    }
    // The starts were taken from this counter, so they index the parsed list correctly only if
    // both agree.
    ASSERT_EQ(static_cast<int32_t>(polygons.size()), dxf_polygon_total);
    ASSERT_EQ(g_polygon_starts.size(), want.size());
    // A last entry closes the final range. With starts 0, 1, 6 and a total of 7, entity 1 owns
    // polygons 1 to 5 and entity 2 owns polygon 6.
    g_polygon_starts.push_back(dxf_polygon_total);

    auto close = [&](const vec3& p, const vec3& q) { return len(sub(p, q)) < tol; };
    // Finds the nearest point of the segment and tests its distance. For a segment from (0,0,0) to
    // (4,0,0) and p (5,0,0), u is 20 / 16 = 1.25, clamped to 1, so p is 1 away and fails. A
    // segment of no length is treated as its first point.
    auto on_seg = [&](const vec3& p, const std::array<vec3, 2>& s) {
        const vec3 d = sub(s[1], s[0]);
        const double l2 = dot(d, d);
        const double u = l2 > 0 ? std::clamp(dot(sub(p, s[0]), d) / l2, 0.0, 1.0) : 0;
        return close(p, vec3{s[0].x + u * d.x, s[0].y + u * d.y, s[0].z + u * d.z});
    };
    // Tests the plane and the radius but not the angle, so a point elsewhere on the full circle
    // passes too.
    auto on_arc = [&](const vec3& p, const std::pair<std::array<vec3, 2>, double>& a) {
        const vec3 d = sub(p, a.first[0]);
        return std::fabs(dot(d, a.first[1])) < tol && std::fabs(len(d) - a.second) < tol;
    };
    // Corner sets, a repeated last corner dropped as the file gives a three-cornered face.
    auto same_corners = [&](const std::vector<vec3>& a, std::vector<vec3> b) {
        while (b.size() > 3 && close(b.back(), b[b.size() - 2])) b.pop_back();
        // Sizes are compared after the trimming, then each corner of a is looked for in b. Order
        // and winding play no part.
        if (a.size() != b.size()) return false;
        for (const vec3& p : a)
            if (std::none_of(b.begin(), b.end(), [&](const vec3& q) { return close(p, q); })) return false;
        return true;
    };

    for (size_t i = 0; i < want.size(); ++i) {
        const ezdxf_geometry& e = want[i];
        SCOPED_TRACE("entity " + std::to_string(i) + " " + e.type + " on " + e.layer);
        std::vector<std::vector<vec3>> ours(polygons.begin() + g_polygon_starts[i],
                                            polygons.begin() + g_polygon_starts[i + 1]);
        if (e.layer == "-") {
            EXPECT_TRUE(ours.empty()) << "a skipped layer gives nothing";
            continue;
        }
        const bool profile = !e.segs.empty() || !e.arcs.empty();
        // Marks polygons already claimed, so two equal faces from ezdxf need two polygons of ours.
        std::vector<bool> used(ours.size(), false);
        for (const auto& f : e.faces) {
            bool matched = false;
            for (size_t k = 0; k < ours.size() && !matched; ++k)
                if (!used[k] && same_corners(f, ours[k])) used[k] = matched = true;
            EXPECT_TRUE(matched) << "ezdxf face at " << f[0].x << " " << f[0].y << " " << f[0].z;
        }
        if (!profile) {
            EXPECT_EQ(ours.size(), e.faces.size()) << "exactly ezdxf's faces";
            continue;
        }
        const bool thick = len(e.t) > tol;
        auto on_profile = [&](const vec3& p) {
            return std::any_of(e.segs.begin(), e.segs.end(), [&](const auto& s) { return on_seg(p, s); }) ||
                   std::any_of(e.arcs.begin(), e.arcs.end(), [&](const auto& a) { return on_arc(p, a); });
        };
        // The corners of the polygons no face claimed: these must come from the curve, the outline
        // or the walls of the thickness.
        std::vector<vec3> all;
        for (size_t k = 0; k < ours.size(); ++k)
            if (!used[k]) all.insert(all.end(), ours[k].begin(), ours[k].end());
        auto ours_has = [&](const vec3& p) {
            return std::any_of(all.begin(), all.end(), [&](const vec3& q) { return close(p, q); });
        };
        if (thick) {
            EXPECT_FALSE(all.empty()) << "a thickness gives faces";
        }
        for (const vec3& p : all) {
            // Where the vertex would be before the thickness moved it; the same as p when there is
            // none.
            const vec3 base = sub(p, e.t);
            const bool on_base = on_profile(p), on_top = thick && on_profile(base);
            EXPECT_TRUE(on_base || on_top) << "vertex " << p.x << " " << p.y << " " << p.z << " off ezdxf's profile";
            if (thick && on_base) {
                EXPECT_TRUE(ours_has(vec3{p.x + e.t.x, p.y + e.t.y, p.z + e.t.z}))
                    << "vertex " << p.x << " " << p.y << " " << p.z << " has no partner a thickness above";
            }
            // A vertex that fits both the base and the moved profile is treated as base, and its
            // partner was asked for above.
            if (on_top && !on_base) {
                EXPECT_TRUE(ours_has(base)) << "top vertex with no base";
            }
        }
        // Nothing at all is accepted here for a profile without thickness; a thick one has already
        // failed above.
        if (!all.empty())
            for (const vec3& p : e.points) {
                EXPECT_TRUE(ours_has(p)) << "curve vertex " << p.x << " " << p.y << " " << p.z << " kept";
                if (thick) {
                    EXPECT_TRUE(ours_has(vec3{p.x + e.t.x, p.y + e.t.y, p.z + e.t.z})) << "and above it";
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(committed, dxf_files_test,
                         testing::Values("every_kind.dxf", "reader_records.dxf", "house.dxf", "extrusions.dxf",
                                         "subclass_markers.dxf", "after_eof.dxf", "grid_inserts.dxf"),
                         [](const auto& info) {
                             // The test name is the part before the dot, because googletest does
                             // not allow a dot in it.
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
