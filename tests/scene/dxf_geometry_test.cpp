/*
 * Converts short DXF texts and compares the polygons that come out with coordinates, counts and
 * areas worked out by hand. convert() points the sink at a file, has the fixture read the text,
 * then parses the polygon lines back and replaces each vertex index by its coordinates. The
 * options and limits for INSERTs and open polylines are globals that tests change before
 * converting, and TearDown puts them back. Error codes, alerts, the log and beeps are checked
 * where input is broken or runs away. One test takes its expected faces from ezdxf instead, and
 * the last one drives the sink without any DXF text.
 */
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/dxf_dialog.h"
#include "core/file_io.h"
#include "dxf_fixture.h"
#include "scene/dxf_insert.h"
#include "scene/import.h"
#include "ui/platform/backend.h"
#include "ui/platform/platform.h"

namespace {

// One line of the sink's file, with the layer number as written and the vertex indexes already
// turned into coordinates.
struct polygon {
    int layer;
    std::vector<vec3> p;
};

// The entities of a DXF text converted, as the polygons the sink wrote.
class dxf_geometry_test : public dxf_test {
protected:
    // These globals outlive a test, so a lowered limit or a switched option would change the
    // results of later ones.
    void TearDown() override {
        dxf_insert_layer = 0;
        dxf_open_polylines = 0;
        dxf_insert_expansion_limit = int64_t{1} << 20;
        dxf_insert_polygon_limit = int64_t{1} << 21;
        dxf_test::TearDown();
    }

    // May be called several times in a test, as the polygon file is truncated each time; alerts,
    // however, add up until the test clears them. It uses EXPECT throughout because ASSERT cannot
    // be used in a function that returns a value.
    std::vector<polygon> convert(const std::string& text, int expect_result = 1) {
        fio_stream ply;
        EXPECT_TRUE(ply.open("ply.txt", fio_update_truncate));
        dxf_poly_file = &ply;
        dxf_unit_factor = 1;
        EXPECT_EQ(read_text(text), expect_result);
        // Cleared before the stream is closed and leaves scope, so the sink holds no dangling
        // pointer.
        dxf_poly_file = nullptr;
        EXPECT_TRUE(ply.close());
        std::vector<polygon> out;
        std::istringstream in(::read_file("ply.txt"));
        std::string o;
        int layer = 0, count = 0;
        while (in >> o >> layer >> count) {
            polygon g{layer, {}};
            for (int i = 0; i < count; ++i) {
                int32_t v;
                in >> v;
                // The file holds indexes into the import's vertex store, which belongs to the
                // merge that SetUp began.
                const import_vertex& iv = import_vertex_at(v);
                g.p.push_back(vec3{iv.x, iv.y, iv.z});
            }
            out.push_back(g);
        }
        return out;
    }
};

std::string entities(const std::string& body) { return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n"; }
// The blocks come first, so they are known by the time an INSERT in the entities names them.
std::string with_blocks(const std::string& blocks, const std::string& body) {
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n" + entities(body);
}

// Compares in order, so the starting corner and the winding count as well. A wrong size leaves
// this helper but not the test that called it.
void expect_points(const polygon& g, const std::vector<vec3>& want) {
    ASSERT_EQ(g.p.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(g.p[i].x, want[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(g.p[i].y, want[i].y, 1e-9) << "point " << i;
        EXPECT_NEAR(g.p[i].z, want[i].z, 1e-9) << "point " << i;
    }
}

// Newell's normal scaled by the area of a planar polygon.
vec3 area_normal(const polygon& g) {
    vec3 n{0, 0, 0};
    for (size_t i = 0; i < g.p.size(); ++i) {
        // The remainder joins the last corner to the first. For the unit square (0,0), (1,0),
        // (1,1), (0,1) only the edge from (1,1) to (0,1) adds to n.z, by (1 - 0) * (1 + 1) / 2 =
        // 1, so counter-clockwise gives +z and the length is the area.
        const vec3 &a = g.p[i], &b = g.p[(i + 1) % g.p.size()];
        n.x += (a.y - b.y) * (a.z + b.z) / 2;
        n.y += (a.z - b.z) * (a.x + b.x) / 2;
        n.z += (a.x - b.x) * (a.y + b.y) / 2;
    }
    return n;
}

} // namespace

TEST_F(dxf_geometry_test, lines_circles_and_arcs) {
    auto g = convert(entities("0\nLINE\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n39\n2\n"
                              "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n210\n0\n220\n0\n230\n-1\n"
                              "0\nCIRCLE\n10\n0\n20\n0\n30\n5\n40\n1\n"
                              "0\nCIRCLE\n10\n0\n20\n0\n30\n5\n40\n1\n210\n0\n220\n0\n230\n-1\n"
                              "0\nARC\n10\n0\n20\n0\n40\n1\n50\n90\n51\n0\n"));
    ASSERT_EQ(g.size(), 5u);
    // Thickness 2 turns the line into an upright quad: its two ends, then the same ends raised by
    // 2 in reverse order.
    expect_points(g[0], {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0, 0, 2}});
    expect_points(g[1], {{0, 0, 0}, {1, 1, 0}}); // without thickness the extrusion is ignored
    // A circle has 32 steps; both forms pass, with or without the first point repeated at the end.
    EXPECT_GE(g[2].p.size(), 32u);
    EXPECT_LE(g[2].p.size(), 33u);
    EXPECT_NEAR(g[2].p[0].x, 1, 1e-12);
    for (const vec3& p : g[2].p) EXPECT_NEAR(p.z, 5, 1e-12);
    // Extrusion (0, 0, -1): the plane seen from below, mirrored in x.
    EXPECT_NEAR(g[3].p[0].x, -1, 1e-6);
    // Point 8 of 32 steps is a quarter turn, so it lies at (0, 1) both before and after the
    // mirroring in x.
    EXPECT_NEAR(g[3].p[8].y, 1, 1e-6);
    for (const vec3& p : g[3].p) EXPECT_NEAR(p.z, -5, 1e-6);
    // The arc from 90 to 0 degrees runs counter-clockwise to 360, in 17 points.
    ASSERT_EQ(g[4].p.size(), 17u);
    EXPECT_NEAR(g[4].p[0].y, 1, 1e-12);
    EXPECT_NEAR(g[4].p[16].x, 1, 1e-12);
    // The 270 degrees are cut into 16 steps of 16.875, so point 8 is at 90 + 135 = 225 degrees,
    // where x is minus the root of one half.
    EXPECT_NEAR(g[4].p[8].x, -std::sqrt(0.5), 1e-12);
}

TEST_F(dxf_geometry_test, thick_outlines_are_closed_on_every_side) {
    // A unit square solid 1 high: bottom, top and four walls, which together enclose its volume.
    auto g = convert(entities("0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n39\n1\n"));
    ASSERT_EQ(g.size(), 6u);
    // The SOLID gives its corners in zigzag order, (0,1) before (1,1); the polygon has them in
    // outline order.
    expect_points(g[0], {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // Over a closed surface with consistent winding the area normals cancel. A missing wall would
    // leave a sum of length 1, and the total area would be 5 instead of 6.
    vec3 sum{0, 0, 0};
    double area = 0;
    for (const polygon& q : g) {
        vec3 n = area_normal(q);
        sum.x += n.x, sum.y += n.y, sum.z += n.z;
        area += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    }
    EXPECT_NEAR(area, 6, 1e-9);
    EXPECT_NEAR(sum.x, 0, 1e-9) << "a closed surface";
    EXPECT_NEAR(sum.y, 0, 1e-9);
    EXPECT_NEAR(sum.z, 0, 1e-9);
}

TEST_F(dxf_geometry_test, a_thick_closed_band_is_a_closed_surface_without_walls_across_its_seam) {
    // A square path of side 2, closed, 0.2 wide and 1 high: joined at its first corner like at the others.
    auto g = convert(entities("0\nPOLYLINE\n66\n1\n70\n1\n40\n0.2\n41\n0.2\n39\n1\n0\nVERTEX\n10\n0\n20\n0\n"
                              "0\nVERTEX\n10\n2\n20\n0\n0\nVERTEX\n10\n2\n20\n2\n0\nVERTEX\n10\n0\n20\n2\n0\nSEQEND\n"));
    ASSERT_EQ(g.size(), 2u + 8u) << "bottom, top, four outer and four inner walls";
    // Half the width, 0.1, goes to each side of the path. The outline runs round the outside,
    // returns to its first corner, then runs round the inside the other way, so the cut between
    // the rings is walked once in each direction and adds nothing to the area normal.
    expect_points(g[0], {{-0.1, -0.1, 0}, {2.1, -0.1, 0}, {2.1, 2.1, 0}, {-0.1, 2.1, 0}, {-0.1, -0.1, 0},
                         {0.1, 0.1, 0}, {0.1, 1.9, 0}, {1.9, 1.9, 0}, {1.9, 0.1, 0}, {0.1, 0.1, 0}});
    vec3 sum{0, 0, 0};
    double area = 0;
    for (const polygon& q : g) {
        const vec3 n = area_normal(q);
        sum.x += n.x, sum.y += n.y, sum.z += n.z;
        area += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    }
    // Bottom and top of 2.2^2 - 1.8^2 each, the outer walls 4 x 2.2, the inner 4 x 1.8.
    EXPECT_NEAR(area, 2 * 1.6 + 8.8 + 7.2, 1e-9);
    EXPECT_NEAR(sum.x, 0, 1e-9) << "a closed surface";
    EXPECT_NEAR(sum.y, 0, 1e-9);
    EXPECT_NEAR(sum.z, 0, 1e-9);
}

TEST_F(dxf_geometry_test, polylines_plain_wide_tapered_and_open) {
    // Starts with the groups of the first vertex, whose "0 VERTEX" lines the caller supplies.
    const std::string square = "10\n0\n20\n0\n0\nVERTEX\n10\n2\n20\n0\n0\nVERTEX\n10\n2\n20\n2\n0\nVERTEX\n10\n0\n20\n2\n0\nSEQEND\n";
    auto g = convert(entities("0\nPOLYLINE\n66\n1\n70\n1\n40\n0.2\n41\n0.2\n0\nVERTEX\n" + square +
                              "0\nPOLYLINE\n66\n1\n70\n1\n40\n1\n41\n2\n0\nVERTEX\n" + square +
                              "0\nPOLYLINE\n66\n1\n70\n0\n0\nVERTEX\n" + square));
    ASSERT_EQ(g.size(), 2u) << "the open polyline is left out";
    // Four path vertices give 2 * 4 + 2 = 10 points, each ring repeating its first corner.
    EXPECT_EQ(g[0].p.size(), 10u) << "a band of 2n + 2 points";
    // The start width 1 and the end width 2 differ, so just the four path corners are expected.
    EXPECT_EQ(g[1].p.size(), 4u) << "a tapered outline without its width";
    EXPECT_EQ(dxf_error_code, 4012);

    // With the option on, the same open polyline is kept and ends on its first corner again: five
    // points from four vertices.
    dxf_open_polylines = 1;
    g = convert(entities("0\nPOLYLINE\n66\n1\n70\n0\n0\nVERTEX\n" + square));
    ASSERT_EQ(g.size(), 1u);
    expect_points(g[0], {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
}

TEST_F(dxf_geometry_test, meshes_and_polyfaces) {
    // %F is a placeholder for the flags in group 70. Groups 71 and 72 give the counts in M and N.
    std::string mesh = "0\nPOLYLINE\n66\n1\n70\n%F\n71\n3\n72\n4\n";
    std::string vertices;
    // The N index runs fastest, which is the order a mesh of 3 by 4 vertices is stored in.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            vertices += "0\nVERTEX\n10\n" + std::to_string(i) + "\n20\n" + std::to_string(j) + "\n30\n0\n70\n64\n";
    vertices += "0\nSEQEND\n";
    // Replaces the placeholder in mesh itself, so mesh has to be set again before each call.
    // Otherwise find() returns npos and replace() throws.
    auto with_flags = [&](int f) { return mesh.replace(mesh.find("%F"), 2, std::to_string(f)) + vertices; };
    mesh = "0\nPOLYLINE\n66\n1\n70\n%F\n71\n3\n72\n4\n";
    // 3 by 4 vertices have 2 * 3 = 6 cells between them.
    EXPECT_EQ(convert(entities(with_flags(16))).size(), 6u);
    mesh = "0\nPOLYLINE\n66\n1\n70\n%F\n71\n3\n72\n4\n";
    // Flag 1 added to 16 joins the last row of M to the first: 3 * 3 = 9 cells.
    EXPECT_EQ(convert(entities(with_flags(17))).size(), 9u) << "closed in M";
    // Counts that promise more points than the mesh has.
    mesh = "0\nPOLYLINE\n66\n1\n70\n%F\n71\n300\n72\n400\n";
    // 300 * 400 asks for 120000 points where 12 are given, so no face is made at all.
    EXPECT_EQ(convert(entities(with_flags(16))).size(), 0u);
    EXPECT_EQ(dxf_error_code, 4009);

    // A polyface whose second face names a vertex it does not have: the first face alone.
    auto g = convert(entities("0\nPOLYLINE\n66\n1\n70\n64\n0\nVERTEX\n10\n0\n20\n0\n70\n192\n0\nVERTEX\n10\n1\n20\n0\n70\n192\n"
                              "0\nVERTEX\n10\n1\n20\n1\n70\n192\n0\nVERTEX\n70\n128\n71\n1\n72\n2\n73\n-3\n"
                              "0\nVERTEX\n70\n128\n71\n1\n72\n9\n73\n3\n0\nSEQEND\n"));
    ASSERT_EQ(g.size(), 1u);
    // Vertex 3 is named as -3: the sign marks an invisible edge and does not change which vertex
    // is meant.
    expect_points(g[0], {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
}

TEST_F(dxf_geometry_test, inserts_place_nested_blocks_with_their_transforms) {
    const std::string blocks = "0\nBLOCK\n2\nSEAT\n10\n1\n20\n0\n30\n0\n0\nLINE\n8\n0\n10\n1\n20\n0\n11\n2\n21\n0\n0\nENDBLK\n"
                               "0\nBLOCK\n2\nROW\n10\n0\n20\n0\n30\n0\n0\nINSERT\n2\nSEAT\n10\n5\n20\n0\n0\nENDBLK\n";
    auto g = convert(with_blocks(blocks, "0\nINSERT\n2\nseat\n10\n10\n20\n0\n30\n0\n41\n2\n42\n2\n43\n2\n50\n90\n"
                                         "0\nINSERT\n2\nROW\n10\n0\n20\n10\n50\n90\n"));
    ASSERT_EQ(g.size(), 2u);
    // The name matches without regard to case. Taking off the base point (1, 0) leaves the line
    // from (0,0) to (1,0); doubled and turned by 90 degrees it is (0,0) to (0,2), then moved to
    // (10, 0).
    expect_points(g[0], {{10, 0, 0}, {10, 2, 0}});
    // SEAT at (5, 0) within ROW, ROW turned a quarter at (0, 10).
    expect_points(g[1], {{0, 15, 0}, {0, 16, 0}});
    // An INSERT sets its own transform for the entities of its block; one left behind would
    // displace whatever is converted next.
    EXPECT_EQ(dxf_block_matrix.e[3], 0) << "the transform is restored";
    EXPECT_EQ(dxf_insert_depth, 0);
}

TEST_F(dxf_geometry_test, a_grid_insert_places_a_copy_per_column_and_row) {
    const std::string blocks = "0\nBLOCK\n2\nSEAT\n10\n1\n20\n0\n30\n0\n0\nLINE\n8\n0\n10\n1\n20\n0\n11\n2\n21\n0\n0\nENDBLK\n";
    // The copy in column c and row r lies c column spacings and r row spacings along the INSERT's turned
    // axes from the insertion point; the spacing is not scaled.
    auto g = convert(with_blocks(blocks, "0\nINSERT\n2\nSEAT\n10\n10\n20\n0\n41\n2\n42\n2\n50\n90\n"
                                         "70\n3\n71\n2\n44\n4\n45\n5\n"));
    ASSERT_EQ(g.size(), 6u);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE("column " + std::to_string(c) + ", row " + std::to_string(r));
            // Turned by 90 degrees, the column axis points along +y and the row axis along -x.
            // Column 2 of row 1 therefore starts at (10 - 5, 8) = (5, 8) and ends 2 higher.
            const double x = 10 - 5 * r, y = 4 * c;
            // Columns run inside rows, so the copy at column c and row r is number 3r + c.
            expect_points(g[static_cast<size_t>(r * 3 + c)], {{x, y, 0}, {x, y + 2, 0}});
        }

    const struct {
        const char* what;
        std::string body;
        // The polygons expected in all. SEAT gives one for each copy; after the mesh there is one
        // INSERT copy plus the single cell of the 2 by 2 mesh. Without a column spacing 3 columns
        // fall together, so 3 by 4 leaves 4.
        size_t copies;
    } cases[] = {
        {"more columns than a byte holds", "0\nINSERT\n2\nSEAT\n70\n300\n44\n1\n", 300},
        {"copies that coincide are made once", "0\nINSERT\n2\nSEAT\n70\n3\n71\n4\n45\n2\n", 4},
        {"no counts", "0\nINSERT\n2\nSEAT\n44\n1\n45\n1\n", 1},
        {"negative counts", "0\nINSERT\n2\nSEAT\n70\n-3\n71\n-2\n44\n1\n45\n1\n", 1},
        // The mesh's group 71 does not make the next INSERT a grid.
        {"after a polygon mesh",
         "0\nPOLYLINE\n66\n1\n70\n16\n71\n2\n72\n2\n0\nVERTEX\n70\n64\n0\nVERTEX\n70\n64\n0\nVERTEX\n70\n64\n"
         "0\nVERTEX\n70\n64\n0\nSEQEND\n0\nINSERT\n2\nSEAT\n45\n1\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(convert(with_blocks(blocks, c.body)).size(), c.copies);
    }
}

TEST_F(dxf_geometry_test, block_layers_follow_the_insert_without_changing_the_block) {
    // Flag 1 in group 70 freezes OFF. The block's face is on layer 0, and the first INSERT, on
    // OFF, must give nothing without marking the shared block as hidden for the second.
    const std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n70\n0\n0\nLAYER\n2\nOFF\n70\n1\n"
                             "0\nLAYER\n2\nDOORS\n70\n0\n0\nENDTAB\n0\nENDSEC\n" +
                             with_blocks("0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n"
                                         "13\n0\n23\n1\n0\nENDBLK\n",
                                         "0\nINSERT\n8\nOFF\n2\nB\n0\nINSERT\n8\nDOORS\n2\nB\n");
    auto g = convert(text);
    ASSERT_EQ(g.size(), 1u) << "the second INSERT, on a visible layer, still gives its face";
    // With the option off, the face keeps its own layer.
    EXPECT_EQ(g[0].layer, 0);
    dxf_insert_layer = 1;
    g = convert(text);
    ASSERT_EQ(g.size(), 1u);
    // DOORS is number 1 although it is third in the table, because the frozen layer takes no
    // number.
    EXPECT_EQ(g[0].layer, 1) << "the entity takes the layer of the INSERT";
}

TEST_F(dxf_geometry_test, undefined_and_self_inserting_blocks) {
    auto g = convert(entities("0\nINSERT\n2\nVIEWPORT\n0\nINSERT\n2\nNOWHERE\n0\n3DFACE\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n"));
    EXPECT_EQ(g.size(), 1u) << "reading goes on after an undefined block";
    EXPECT_EQ(g_dxf_alerts, (std::vector<int>{79}));
    EXPECT_EQ(::read_file(dxf_log_path), "line 15\nline 15\nDXF Error 4009\n");

    // A block that inserts itself twice and names two missing blocks: one alert for each name in the read,
    // however often the expansions meet them.
    g_dxf_alerts.clear();
    // SELF doubles at every level, so a lower limit ends the expansion sooner.
    dxf_insert_expansion_limit = 4096;
    convert(with_blocks("0\nBLOCK\n2\nSELF\n0\nINSERT\n2\nSELF\n0\nINSERT\n2\nSELF\n0\nINSERT\n2\nGONE\n"
                        "0\nINSERT\n2\ngone\n0\nINSERT\n2\nLOST\n0\nENDBLK\n",
                        "0\nINSERT\n2\nSELF\n0\nINSERT\n2\nGONE\n"));
    // GONE and gone count as one name and LOST is the other. SELF is defined, so cutting it short
    // gives no alert of this kind.
    EXPECT_EQ(g_dxf_alerts, (std::vector<int>{79, 79}));
}

// Blocks that never end, by depth or by fan-out, are cut with three beeps; what was made stays.
TEST_F(dxf_geometry_test, runaway_block_expansions_are_cut_with_three_beeps) {
    // The headless backend keeps a list of the beeps, which the cases below count.
    ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 64, 48}));
    // The normal limits are checked before they are lowered, so a change to them shows here.
    EXPECT_EQ(dxf_insert_expansion_limit, int64_t{1} << 20);
    EXPECT_EQ(dxf_insert_polygon_limit, int64_t{1} << 21);
    constexpr int64_t cap = 4096; // the same cuts, sooner
    constexpr int64_t polygon_cap = 1600;
    dxf_insert_expansion_limit = cap;
    dxf_insert_polygon_limit = polygon_cap;
    auto repeated = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += text;
        return out;
    };
    const std::string face = "0\n3DFACE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n";
    // A tree 30 levels deep, each block inserting the next twice: 2^30 expansions if uncut.
    std::string fan;
    // Each of F0 to F29 inserts the next twice; F30 is empty, so the tree ends without a cycle and
    // just its size is the trouble.
    for (int i = 0; i < 30; ++i)
        fan += "0\nBLOCK\n2\nF" + std::to_string(i) + "\n0\nINSERT\n2\nF" + std::to_string(i + 1) +
               "\n0\nINSERT\n2\nF" + std::to_string(i + 1) + "\n0\nENDBLK\n";
    fan += "0\nBLOCK\n2\nF30\n0\nENDBLK\n";
    const struct {
        const char* what;
        std::string blocks, body;
        // Includes the 3DFACE placed after the INSERT. The first case makes 101 expansions with
        // one face each, cut by depth, plus that face: 102. In the last, 1600 polygons are 100
        // copies of 16, plus that face: 1601.
        size_t faces;
        // The exact number of expansions, or -1 where it is only known to stay below the limit.
        int64_t expansions;
    } cases[] = {
        {"a block inserting itself", "0\nBLOCK\n2\nSELF\n" + face + "0\nINSERT\n2\nSELF\n0\nENDBLK\n",
         "0\nINSERT\n2\nSELF\n" + face, 102, 101},
        {"a block inserting itself twice", "0\nBLOCK\n2\nSELF\n0\nINSERT\n2\nSELF\n0\nINSERT\n2\nSELF\n0\nENDBLK\n",
         "0\nINSERT\n2\nSELF\n0\nINSERT\n2\nSELF\n" + face, 1, cap},
        {"an acyclic fan-out", fan, "0\nINSERT\n2\nF0\n" + face, 1, cap},
        // Few expansions, many polygons: a block of 16 faces under a block inserting itself twice. Its
        // polygons stop at their own bound, before the expansions reach theirs.
        {"a fan-out of a block of faces",
         "0\nBLOCK\n2\nFACES\n" + repeated(face, 16) + "0\nENDBLK\n" +
             "0\nBLOCK\n2\nSELF\n0\nINSERT\n2\nFACES\n0\nINSERT\n2\nSELF\n0\nINSERT\n2\nSELF\n0\nENDBLK\n",
         "0\nINSERT\n2\nSELF\n" + face, polygon_cap + 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Beeps and alerts build up across reads, so they are emptied for each case.
        plat_headless()->beeps.clear();
        g_dxf_alerts.clear();
        auto g = convert(with_blocks(c.blocks, c.body));
        EXPECT_EQ(g.size(), c.faces);
        ASSERT_FALSE(g.empty());
        // The last polygon must be the three-cornered face that follows the INSERT, which shows
        // that the cut ended just that INSERT.
        EXPECT_EQ(g.back().p.size(), 3u) << "the entity after the cut INSERT is still read";
        EXPECT_EQ(plat_headless()->beeps.size(), 3u);
        EXPECT_TRUE(g_dxf_alerts.empty());
        EXPECT_EQ(dxf_insert_depth, 0);
        if (c.expansions >= 0)
            EXPECT_EQ(dxf_insert_expansions, c.expansions);
        else
            EXPECT_LT(dxf_insert_expansions, cap);
        // Bounds what came from blocks; the face outside them is not counted here, which is why
        // the file may hold one polygon more.
        EXPECT_LE(dxf_insert_polygons, polygon_cap);
        EXPECT_EQ(dxf_block_matrix.e[3], 0);
    }
    plat_stop();
}

// Nested INSERTs turned, scaled, mirrored, on other extrusion directions and in grids of copies, against
// the world coordinates that ezdxf's own transforms give for the same committed drawings.
TEST_F(dxf_geometry_test, nested_and_grid_inserts_land_where_ezdxf_puts_them) {
    SKIP_WITHOUT_EZDXF();
    const struct {
        const char* drawing;
        // Written down separately so that a script that fails and prints nothing is not taken for
        // a match.
        size_t faces;
    } drawings[] = {{"nested_inserts.dxf", 28}, {"grid_inserts.dxf", 78}};
    for (const auto& d : drawings) {
        SCOPED_TRACE(d.drawing);
        const std::string path = dxf_file(d.drawing);
        std::vector<std::vector<vec3>> want;
        std::istringstream in(ezdxf_reads("ezdxf_world_faces.py", path));
        double size = 0;
        for (std::string line; std::getline(in, line);) {
            std::istringstream w(line);
            std::vector<vec3> f;
            // Takes three numbers at a time until the line runs out, so a face may have any number
            // of corners.
            for (vec3 p; w >> p.x >> p.y >> p.z;) {
                f.push_back(p);
                size = std::max({size, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            }
            want.push_back(f);
        }
        ASSERT_EQ(want.size(), d.faces) << "ezdxf's faces of the drawing";
        const double tol = 1e-6 * size;
        // convert() takes text, so the drawing's contents are passed on and read again from a
        // temporary copy.
        auto g = convert(::read_file(path));
        ASSERT_EQ(g.size(), want.size());
        auto close = [&](const vec3& p, const vec3& q) {
            return std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol && std::fabs(p.z - q.z) < tol;
        };
        // A face of three corners comes out with its last corner twice, as the file gives it.
        auto same_corners = [&](const std::vector<vec3>& a, std::vector<vec3> b) {
            while (b.size() > 3 && close(b.back(), b[b.size() - 2])) b.pop_back();
            if (a.size() != b.size()) return false;
            for (const vec3& p : a) {
                bool found = false;
                for (const vec3& q : b)
                    found = found || close(p, q);
                if (!found) return false;
            }
            return true;
        };
        // With equal counts and each polygon used at most once, matching every face of ezdxf also
        // leaves none of ours over.
        std::vector<bool> used(g.size(), false);
        for (size_t i = 0; i < want.size(); ++i) {
            bool matched = false;
            for (size_t k = 0; k < g.size() && !matched; ++k)
                if (!used[k] && same_corners(want[i], g[k].p)) used[k] = matched = true;
            EXPECT_TRUE(matched) << "ezdxf face " << i << " starting at " << want[i][0].x << " " << want[i][0].y
                                 << " " << want[i][0].z;
        }
    }
}

TEST_F(dxf_geometry_test, a_thick_line_rises_along_its_extrusion_vector_as_written) {
    // The end points stay where they are; the extrusion is taken as it stands, not normalised.
    auto g = convert(entities("0\nLINE\n10\n1\n20\n2\n30\n3\n11\n4\n21\n2\n31\n3\n39\n2\n210\n0\n220\n3\n230\n0\n"));
    ASSERT_EQ(g.size(), 1u);
    // The rise is thickness times the vector as written, 2 * (0, 3, 0) = (0, 6, 0), so y goes from
    // 2 to 8. A normalised vector would give 4.
    expect_points(g[0], {{1, 2, 3}, {4, 2, 3}, {4, 8, 3}, {1, 8, 3}});
}

// The polygon lines' numbers are those "%d" writes, negative and extreme ones included.
TEST_F(dxf_geometry_test, polygon_lines_write_their_numbers_as_printf_does) {
    // Covers changes in the number of digits and INT32_MIN, whose positive counterpart does not
    // fit in 32 bits.
    const int32_t values[] = {0,          1,          -1,        9,         10,        -10,       99,
                              100,        12345,      -12345,    999999999, 1000000000, -999999999,
                              2147483647, -2147483647, INT32_MIN, 65536,     -65536};
    for (int32_t v : values) {
        // The text already there must remain, since the digits are appended to it.
        std::string line = "o\t";
        dxf_append_int(line, v);
        char want[32];
        std::snprintf(want, sizeof want, "o\t%d", v);
        EXPECT_EQ(line, want);
    }
    fio_stream ply;
    ASSERT_TRUE(ply.open("ply.txt", fio_update_truncate));
    dxf_poly_file = &ply;
    // The layer a polygon gets when -1 is passed; the expected text below replaces -1 by this 3.
    dxf_current_layer = 3;
    std::string want;
    for (int32_t layer : {-1, 0, 7, 123456, INT32_MAX, -5, INT32_MIN}) {
        // This argument is the index of the last point, so the count written is one more.
        // INT32_MAX - 1 is the largest for which that sum still fits.
        for (int32_t last : {-1, 0, 2, INT32_MAX - 1, -7, INT32_MIN}) {
            // No points are added in between, so a line is just its head: layer -1 and last 2 give
            // "o", 3 and 3, each followed by a tab, then the line end.
            dxf_sink_begin_polygon(layer, last);
            dxf_sink_end_polygon();
            char head[64];
            std::snprintf(head, sizeof head, "o\t%d\t%d\t\n", layer == -1 ? 3 : layer, last + 1);
            want += head;
        }
    }
    dxf_poly_file = nullptr;
    ASSERT_TRUE(ply.close());
    EXPECT_EQ(::read_file("ply.txt"), want);
}
