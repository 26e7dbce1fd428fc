// The committed ezdxf drawings read by the reader, checked against what ezdxf itself reads from them.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dxf_fixture.h"

namespace {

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

ezdxf_drawing parse(const std::string& text) {
    ezdxf_drawing d;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string tag;
        w >> tag;
        if (tag == "layer") {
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
            d.entities.back().arcs.push_back(a);
        } else if (tag == "face") {
            std::array<int, 4> f;
            w >> f[0] >> f[1] >> f[2] >> f[3];
            d.entities.back().faces.push_back(f);
        }
    }
    return d;
}

bool near(const vec3& a, const vec3& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
}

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

    std::map<std::string, int> ours, theirs;
    ASSERT_EQ(g_dxf_records.size(), want.entities.size());
    for (size_t i = 0; i < want.entities.size(); ++i) {
        const dxf_record& r = g_dxf_records[i];
        const ezdxf_entity& e = want.entities[i];
        SCOPED_TRACE("entity " + std::to_string(i) + " " + e.type);
        // A trace is read as a 3-D face with its last two corners in outline order.
        const bool trace = e.type == "TRACE";
        ++ours[dxf_keywords[r.kind]];
        ++theirs[trace ? "3DFACE" : e.type];
        if (e.type == "POINT") continue; // passed over group by group, never read
        if (e.layer == "=")
            EXPECT_EQ(r.layer, i > 0 ? g_dxf_records[i - 1].layer : 0) << "the layer carries over";
        else
            EXPECT_EQ(r.layer < 0 ? std::string("-") : layers.at(static_cast<size_t>(r.layer)), e.layer);

        std::vector<vec3> pts = e.points;
        if (trace) std::swap(pts[2], pts[3]);
        if (e.type == "INSERT") {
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
                bool on = false;
                for (const vec3& v : pts) on = on || near(p, v);
                for (const auto& a : e.arcs)
                    on = on || (std::fabs(std::hypot(p.x - a[0], p.y - a[1]) - a[3]) < 1e-9 && std::fabs(p.z - a[2]) < 1e-9);
                EXPECT_TRUE(on) << "point " << p.x << " " << p.y;
            }
        }
        ASSERT_EQ(r.faces.size(), e.faces.size());
        for (size_t k = 0; k < e.faces.size(); ++k)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(r.faces[k].v[j], e.faces[k][j]) << "face " << k;
    }
    EXPECT_EQ(ours, theirs) << "entities per kind";
}

INSTANTIATE_TEST_SUITE_P(committed, dxf_files_test,
                         testing::Values("every_kind.dxf", "reader_records.dxf", "house.dxf"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
