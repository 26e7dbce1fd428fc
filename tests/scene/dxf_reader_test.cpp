/*
 * Drives the DXF reader with drawings from disk or built as strings, then compares what it leaves
 * in global state: the records, the block copies, the layer names, the alert numbers and the log.
 * A read returns 1 when it succeeds and 0 when it stops, and a stopped read is expected to leave
 * one alert where the alerts are checked. Reads add to the same global lists, so a test that reads
 * more than once clears the list it compares next. Input is a run of line pairs, a group code and
 * then its value, and most expected values follow from counting those pairs. Layers are checked as
 * indexes into the layer name list, with -1 for an entity on a skipped layer.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dxf_fixture.h"
#include "scene/dxf_insert.h"

namespace {


// The tolerance is absolute and applied to each coordinate, since points on arcs are computed and
// come out only near their round values. The checks are non-fatal, so one wrong point reports all
// its bad coordinates.
void expect_point(const vec3& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

// The size check guards the indexing below it. Being an ASSERT inside a helper, it leaves only
// this function: the calling test goes on after a mismatch, which is why the message names the
// record's kind.
void expect_points(const dxf_record& r, const std::vector<vec3>& want) {
    ASSERT_EQ(r.points.size(), want.size()) << "kind " << r.kind;
    for (size_t i = 0; i < want.size(); ++i) expect_point(r.points[i], want[i].x, want[i].y, want[i].z);
}

std::string dxf(const std::string& entities) { return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n"; }

} // namespace

TEST_F(dxf_test, ezdxf_file_of_every_kind_reads_into_its_records) {
    ASSERT_EQ(read_path(dxf_file("reader_records.dxf")), 1);
    EXPECT_TRUE(g_dxf_alerts.empty());
    EXPECT_EQ(layer_names(), (std::vector<std::string>{"0", "Defpoints", "WALLS", "LINE", "NEW"}));
    EXPECT_FALSE(exists(dxf_log_path)) << "a clean read leaves no log";

    std::vector<int> kinds;
    for (const dxf_record& r : g_dxf_records) kinds.push_back(r.kind);
    // This must stop the test on a mismatch, since everything below picks records by fixed index
    // from 0 to 14. The first kw_3dface, at index 5, is a trace: both kinds share one record kind.
    ASSERT_EQ(kinds, (std::vector<int>{kw_line, kw_point, kw_circle, kw_arc, kw_solid, kw_3dface, kw_3dface, kw_text,
                                       kw_polyline, kw_polyline, kw_polyline, kw_polyline, kw_polyline, kw_insert,
                                       kw_line}));
    const auto& r = g_dxf_records;

    // Index 2 is WALLS in the list checked above; likewise 3 is the layer called LINE and 4 is
    // NEW.
    EXPECT_EQ(r[0].layer, 2);
    EXPECT_EQ(r[0].thickness, 2);
    expect_points(r[0], {{0, 0, 0}, {1, 0, 0}});

    EXPECT_EQ(r[2].layer, 3) << "a layer named like a keyword";
    EXPECT_EQ(r[2].radius, 1.5);
    expect_point(r[2].extrusion, 0, 0, -1);
    expect_points(r[2], {{0, 0, 5}});

    EXPECT_EQ(r[3].layer, 0);
    EXPECT_EQ(r[3].radius, 3);
    EXPECT_EQ(r[3].angle_start, 90);
    EXPECT_EQ(r[3].angle_end, 0);
    // All zeros stands for no extrusion given. The circle just before has 0, 0, -1, so this also
    // shows that an extrusion is not handed on to the next entity.
    expect_point(r[3].extrusion, 0, 0, 0);

    EXPECT_EQ(r[4].thickness, 0.5);
    // A solid keeps its zigzag corner order, with the third point above the first. The trace below
    // covers the same square but is stored going round it, as a face is.
    expect_points(r[4], {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    EXPECT_EQ(r[5].thickness, 0) << "the solid's thickness does not carry over";
    expect_points(r[5], {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); // a trace's last corners swapped
    expect_points(r[6], {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}});

    EXPECT_EQ(r[7].layer, 4) << "a layer first named in ENTITIES is created";
    EXPECT_EQ(r[7].name, "hello");

    // The closed 2-D polyline lies at the elevation of its header.
    EXPECT_EQ(r[8].flags, 1);
    EXPECT_EQ(r[8].width_start, 0.2);
    EXPECT_EQ(r[8].width_end, 0.2);
    expect_points(r[8], {{0, 0, 3}, {2, 0, 3}, {2, 2, 3}});

    // A bulge of 1 turns the segment into a half circle below it.
    ASSERT_EQ(r[9].points.size(), 17u);
    // An arc segment is cut into 16 pieces, giving 17 points with both ends. The bulge is the
    // tangent of a quarter of the arc's angle, so 1 means 4 * 45 = 180 degrees. Going
    // counterclockwise from (0, 0) to (2, 0), the centre is (1, 0), the radius 1, and the middle
    // point, index 8, is (1, -1).
    expect_point(r[9].points[0], 0, 0, 0);
    expect_point(r[9].points[8], 1, -1, 0);
    expect_point(r[9].points[16], 2, 0, 0);
    for (const vec3& p : r[9].points) EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1, 1e-9);

    // Only the bit that marks a 3-D polyline is tested, so other flag bits in the drawing do not
    // matter. The same holds for the mesh bit 16 and the polyface bit 64 below.
    EXPECT_EQ(r[10].flags & 8, 8);
    expect_points(r[10], {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}});

    EXPECT_EQ(r[11].flags & 16, 16);
    EXPECT_EQ(r[11].count71, 3);
    EXPECT_EQ(r[11].count72, 4);
    // The mesh is 3 by 4 and stored row by row, the second count running fastest. Vertex i = 2, j
    // = 3 is therefore at 2 * 4 + 3 = 11, the last one, with the value (2, 3, 6).
    ASSERT_EQ(r[11].points.size(), 12u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) expect_point(r[11].points[i * 4 + j], i, j, i * j);

    // Polyface: six distinct vertices, then the face records' own points.
    EXPECT_EQ(r[12].flags & 64, 64);
    ASSERT_EQ(r[12].points.size(), 8u);
    expect_point(r[12].points[4], 2, 0, 0);
    ASSERT_EQ(r[12].faces.size(), 2u);
    // Face corners count from 1, so corner 5 of the second face is points[4], checked above as (2,
    // 0, 0). A 0 in the fourth place marks a triangle.
    EXPECT_EQ(std::vector<int>(r[12].faces[0].v, r[12].faces[0].v + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<int>(r[12].faces[1].v, r[12].faces[1].v + 4), (std::vector<int>{2, 5, 6, 0}));

    EXPECT_EQ(r[13].name, "chair");
    EXPECT_EQ(r[13].layer, -1) << "inserted on a frozen layer";
    expect_point(r[13].points[0], 10, 0, 0);
    // An insert has no field of its own for its rotation: group 50 goes to angle_start, the field
    // that holds the start angle of an arc.
    EXPECT_EQ(r[13].angle_start, 90);
    EXPECT_EQ(r[13].scale_x, 2);
    EXPECT_EQ(r[13].size_42, 3);
    EXPECT_EQ(r[13].size_43, 4);

    EXPECT_EQ(r[14].layer, -1) << "an AME_ layer is skipped";

    const dxf_block_copy* chair = nullptr;
    for (const dxf_block_copy& b : g_dxf_blocks)
        if (b.name == "CHAIR") chair = &b;
    ASSERT_NE(chair, nullptr);
    expect_point(chair->base, 1, 0, 0);
    EXPECT_EQ(chair->kinds, (std::vector<int>{kw_line, kw_circle, kw_attdef}));
}

TEST_F(dxf_test, ezdxf_file_with_crlf_line_ends_reads_the_same) {
    ASSERT_EQ(read_path(dxf_file("reader_records.dxf")), 1);
    // This has to be a copy, not a reference, because the global list is emptied before the second
    // read.
    std::vector<dxf_record> lf = g_dxf_records;
    std::string text = read_file(dxf_file("reader_records.dxf")), crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    g_dxf_records.clear();
    ASSERT_EQ(read_text(crlf), 1);
    ASSERT_EQ(g_dxf_records.size(), lf.size());
    for (size_t i = 0; i < lf.size(); ++i) {
        EXPECT_EQ(g_dxf_records[i].kind, lf[i].kind);
        ASSERT_EQ(g_dxf_records[i].points.size(), lf[i].points.size());
        for (size_t k = 0; k < lf[i].points.size(); ++k)
            expect_point(g_dxf_records[i].points[k], lf[i].points[k].x, lf[i].points[k].y, lf[i].points[k].z);
    }
}

TEST_F(dxf_test, groups_comments_negative_codes_and_padding) {
    // A comment between any two groups changes nothing; codes may be negative or padded with blanks.
    ASSERT_EQ(read_text("999\nmade by hand\n  0\nSECTION\n  2\nENTITIES\n0\nLINE\n999\nin the middle\n-8\n"
                        "L1\n 10\n 1.5 \n20\n+2\n30\n-3e0\n11\n4\n21\n5\n31\n6\n0\nENDSEC\n0\nEOF"),
              1);
    ASSERT_EQ(g_dxf_records.size(), 1u);
    // Group -8 carries L1 and is taken as group 8, so the sign of a code is dropped. Values keep
    // theirs: +2 reads as 2 and -3e0 as -3. The text also ends on EOF without a final newline.
    EXPECT_EQ(g_dxf_records[0].layer, 1) << "layer 0 first, then L1";
    expect_points(g_dxf_records[0], {{1.5, 2, -3}, {4, 5, 6}});
    EXPECT_EQ(layer_names(), (std::vector<std::string>{"0", "L1"}));
}

TEST_F(dxf_test, fields_carry_over_and_unknown_kinds_pass_one_group_at_a_time) {
    ASSERT_EQ(read_text(dxf("0\nCIRCLE\n8\nA\n10\n1\n20\n1\n40\n2\n0\nPOINT\n10\n9\n20\n9\n0\nCIRCLE\n10\n3\n20\n3\n"
                            "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n")),
              1);
    std::vector<int> kinds;
    for (const dxf_record& r : g_dxf_records) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<int>{kw_circle, kw_point, kw_circle, kw_line}));
    // The first circle sets the radius to 2 and the point between has none to set, so the second
    // circle still finds 2 there. A reader that reset this field for each entity would break
    // drawings that leave out repeated values.
    EXPECT_EQ(g_dxf_records[2].radius, 2) << "a circle without group 40 keeps the radius before it";
    EXPECT_EQ(g_dxf_records[2].layer, dxf_current_layer) << "an entity without group 8 starts on the current layer";
}

TEST_F(dxf_test, groups_a_reader_does_not_list_are_passed_over_within_the_entity) {
    // A writer's subclass markers and owner handle, and codes the applier would store (a thickness on a
    // 3-D face, an extrusion on a trace): the entity is read whole, and the unlisted values change nothing.
    ASSERT_EQ(read_text(dxf("0\n3DFACE\n330\n1F\n100\nAcDbEntity\n8\nF\n100\nAcDbFace\n10\n1\n20\n0\n39\n5\n"
                            "11\n2\n21\n0\n12\n2\n22\n1\n13\n1\n23\n1\n"
                            "0\nTRACE\n100\nAcDbTrace\n10\n0\n20\n0\n11\n1\n21\n0\n210\n0\n220\n0\n230\n-1\n"
                            "12\n0\n22\n1\n13\n1\n23\n1\n"
                            "0\nLINE\n10\n7\n20\n7\n11\n8\n21\n8\n")),
              1);
    ASSERT_EQ(g_dxf_records.size(), 3u);
    EXPECT_EQ(g_dxf_records[0].layer, 1);
    EXPECT_EQ(g_dxf_records[0].thickness, 0);
    // The face keeps its corners in file order, while the trace below has its last two exchanged:
    // the file gives (0, 1) then (1, 1), the record (1, 1) then (0, 1). The trace's unlisted
    // extrusion stands between its second and third corners, so the reader must carry on after it.
    // The final line shows that the next entity starts in the right place.
    expect_points(g_dxf_records[0], {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}});
    expect_point(g_dxf_records[1].extrusion, 0, 0, 0);
    expect_points(g_dxf_records[1], {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    expect_points(g_dxf_records[2], {{7, 7, 0}, {8, 8, 0}});
    EXPECT_EQ(layer_names(), (std::vector<std::string>{"0", "F"}));
}

TEST_F(dxf_test, layer_names_are_case_blind_and_compared_whole) {
    const std::string text =
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n5\n"
        "0\nLAYER\n2\nWall\n70\n1\n"
        "0\nLAYER\n2\nDoors\n70\n0\n"
        "0\nLAYER\n2\nA_VERY_LONG_LAYER_NAME_FLOOR_1\n70\n0\n"
        "0\nLAYER\n2\nA_VERY_LONG_LAYER_NAME_FLOOR_2\n70\n0\n"
        "0\nLAYER\n2\n" "ame_Solids\n70\n0\n"
        "0\nENDTAB\n0\nENDSEC\n" +
        dxf("0\nLINE\n8\nWALL\n0\nLINE\n8\nwall\n0\nLINE\n8\ndoors\n0\nLINE\n8\nDOORS\n"
            "0\nLINE\n8\nA_VERY_LONG_LAYER_NAME_FLOOR_1\n0\nLINE\n8\nA_VERY_LONG_LAYER_NAME_FLOOR_2\n"
            "0\nLINE\n8\nRoof\n0\nLINE\n8\nROOF\n0\nLINE\n8\nAME_SOLIDS\n");
    ASSERT_EQ(read_text(text), 1);
    // The cut names stay as stored; the two long names are two layers all the same.
    EXPECT_EQ(layer_names(),
              (std::vector<std::string>{"Doors", "A_VERY_LONG_LAYER_NAME_", "A_VERY_LONG_LAYER_NAME_", "Roof"}));
    // Wall is frozen by flag 1 and ame_Solids is skipped for its prefix, so neither takes an index
    // and Doors becomes 0. The two long names agree in their first 23 characters, the stored part;
    // matching on that part alone would give 1 for both instead of 1 and 2. Roof is in no table,
    // so its first use creates layer 3 and ROOF then finds it.
    std::vector<int> layers;
    for (const dxf_record& r : g_dxf_records) layers.push_back(r.layer);
    EXPECT_EQ(layers, (std::vector<int>{-1, -1, 0, 0, 1, 2, 3, 3, -1}));
}

TEST_F(dxf_test, header_flatland_tables_and_skipped_layers) {
    const std::string text =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$FLATLAND\n70\n1\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nCONTINUOUS\n70\n0\n0\nENDTAB\n"
        "0\nTABLE\n2\nLAYER\n70\n4\n"
        "0\nLAYER\n2\nSITE\n70\n0\n62\n7\n6\nCONTINUOUS\n"
        "0\nLAYER\n2\nOLD\n70\n1\n62\n7\n"
        "0\nLAYER\n5\n1F\n2\nTEXT\n70\n0\n"
        "0\nLAYER\n2\nAME_SOLIDS\n70\n0\n"
        "0\nLAYER\n2\nA_VERY_LONG_LAYER_NAME_OF_MORE_THAN_23\n70\n0\n"
        "0\nENDTAB\n0\nENDSEC\n" +
        dxf("0\nLINE\n8\nOLD\n0\nLINE\n8\nAME_SOLIDS\n0\nLINE\n8\nTEXT\n0\nLINE\n8\nA_VERY_LONG_LAYER_NAME_OF_MORE_THAN_23\n");
    ASSERT_EQ(read_text(text), 1);
    EXPECT_EQ(dxf_flatland, 1);
    // Skipped layers take no place in the list, so TEXT, third in the table, has index 1 and the
    // long name, fifth, has index 2. The reader must still remember the names OLD and AME_SOLIDS,
    // because an entity naming an unknown layer would create it.
    EXPECT_EQ(layer_names(), (std::vector<std::string>{"SITE", "TEXT", "A_VERY_LONG_LAYER_NAME_"}));
    ASSERT_EQ(g_dxf_records.size(), 4u);
    EXPECT_EQ(g_dxf_records[0].layer, -1);
    EXPECT_EQ(g_dxf_records[1].layer, -1);
    EXPECT_EQ(g_dxf_records[2].layer, 1) << "a layer named like a keyword after a handle";
    EXPECT_EQ(g_dxf_records[3].layer, 2) << "a long name finds its cut layer";
}

TEST_F(dxf_test, classes_and_objects_warn_once) {
    const std::string skipped = "0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nX\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n0\nENDSEC\n";
    ASSERT_EQ(read_text(skipped + dxf("")), 1);
    // Both sections are passed over, yet the alert comes once for the whole read, and the read
    // still succeeds.
    EXPECT_EQ(g_dxf_alerts, (std::vector<int>{82}));
}

TEST_F(dxf_test, polyline_vertices_flags_bulges_and_faces) {
    // A curve-fit extra vertex is dropped; a bulge on the last vertex of a closed polyline closes it by an
    // arc; a vertex whose first data group is its point still gets it.
    ASSERT_EQ(read_text(dxf("0\nPOLYLINE\n66\n1\n70\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n5\n20\n5\n70\n1\n"
                            "0\nVERTEX\n10\n2\n20\n0\n0\nVERTEX\n10\n2\n20\n2\n42\n0.5\n0\nSEQEND\n")),
              1);
    ASSERT_EQ(g_dxf_records.size(), 1u);
    const dxf_record& p = g_dxf_records[0];
    EXPECT_EQ(p.flags, 1);
    // Four vertices are given and the one with flag 1 is dropped, leaving 3. The bulge on the last
    // one adds 16 points for the closing arc, so the first vertex is repeated at index 18. A
    // closed polyline without that bulge gets no repeated point and is marked by its flag alone.
    ASSERT_EQ(p.points.size(), 3u + 16u);
    expect_point(p.points[0], 0, 0, 0);
    expect_point(p.points[1], 2, 0, 0);
    expect_point(p.points[2], 2, 2, 0);
    expect_point(p.points[18], 0, 0, 0);

    // Two vertices at one place with a bulge: the arc's points all lie there.
    g_dxf_records.clear();
    ASSERT_EQ(read_text(dxf("0\nPOLYLINE\n66\n1\n0\nVERTEX\n10\n1\n20\n1\n42\n1\n0\nVERTEX\n10\n1\n20\n1\n0\nSEQEND\n")), 1);
    // The chord has length zero here, so dividing by it would give values that are not numbers,
    // and those fail the comparison below. The count stays at 17 as for any other arc.
    ASSERT_EQ(g_dxf_records[0].points.size(), 17u);
    for (const vec3& q : g_dxf_records[0].points) expect_point(q, 1, 1, 0);

    // Polyface: negative corners (invisible edges) are kept as their absolute value; a bulge is logged.
    g_dxf_records.clear();
    ASSERT_EQ(read_text(dxf("0\nPOLYLINE\n66\n1\n70\n64\n71\n4\n72\n2\n"
                            "0\nVERTEX\n10\n0\n20\n0\n70\n192\n0\nVERTEX\n10\n1\n20\n0\n70\n192\n42\n0.3\n"
                            "0\nVERTEX\n10\n1\n20\n1\n70\n192\n0\nVERTEX\n10\n0\n20\n1\n70\n192\n"
                            "0\nVERTEX\n10\n0\n20\n0\n70\n128\n71\n1\n72\n-2\n73\n3\n"
                            "0\nVERTEX\n10\n0\n20\n0\n70\n128\n71\n-1\n72\n3\n73\n4\n0\nSEQEND\n")),
              1);
    const dxf_record& f = g_dxf_records[0];
    EXPECT_EQ(f.flags, 64);
    // Records with flag 192 (128 + 64) are positions and those with 128 alone are faces. The 4
    // positions plus one point for each of the 2 faces make 6.
    EXPECT_EQ(f.points.size(), 6u);
    ASSERT_EQ(f.faces.size(), 2u);
    EXPECT_EQ(std::vector<int>(f.faces[0].v, f.faces[0].v + 4), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(std::vector<int>(f.faces[1].v, f.faces[1].v + 4), (std::vector<int>{1, 3, 4, 0}));
    // This error is recorded without stopping: the read above returned 1 and the faces are
    // complete, though a line went to the log.
    EXPECT_EQ(dxf_error_code, 4011);
    EXPECT_NE(read_file(dxf_log_path).find("line "), std::string::npos);
}

TEST_F(dxf_test, insert_of_a_block_named_like_a_keyword) {
    ASSERT_EQ(read_text("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nLINE\n70\n0\n10\n1\n20\n2\n30\n3\n38\n1\n"
                        "0\nCIRCLE\n10\n0\n20\n0\n40\n1\n0\nENDBLK\n0\nENDSEC\n" +
                        dxf("0\nINSERT\n2\nLINE\n10\n5\n20\n6\n0\nINSERT\n8\n0\n2\nARC\n50\n45\n")),
              1);
    ASSERT_EQ(g_dxf_blocks.size(), 1u);
    EXPECT_EQ(g_dxf_blocks[0].name, "LINE");
    // The elevation in group 38 is added to the height in group 30: 3 + 1 = 4.
    expect_point(g_dxf_blocks[0].base, 1, 2, 4);
    ASSERT_EQ(g_dxf_records.size(), 2u);
    EXPECT_EQ(g_dxf_records[0].name, "LINE");
    expect_point(g_dxf_records[0].points[0], 5, 6, 0);
    // No scale group is given, so the scale falls back to 1; a zero here would flatten the insert.
    // The second insert names a block that is not defined in the text, and still gives a record.
    EXPECT_EQ(g_dxf_records[0].scale_x, 1);
    EXPECT_EQ(g_dxf_records[1].name, "ARC");
    EXPECT_EQ(g_dxf_records[1].angle_start, 45);
}

TEST_F(dxf_test, log_keeps_one_line_per_error_and_never_replaces_a_users_file) {
    write_file("dxferror", "mine");
    // Group 90 is in no range: alert 80, logged, the read stops.
    EXPECT_EQ(read_text(dxf("0\nLINE\n90\n1\n")), 0);
    EXPECT_EQ(g_dxf_alerts, (std::vector<int>{80}));
    EXPECT_EQ(read_file("dxferror"), "mine");
    EXPECT_EQ(dxf_log_path, "dxferror1");
    EXPECT_EQ(read_file("dxferror1"), "line 8\n");

    // In the import's private folder.
    make_folder("private");
    dxf_log_folder = "private";
    EXPECT_EQ(read_text(dxf("0\nLINE\n")), 1);
    EXPECT_FALSE(exists("private/dxferror"));
    EXPECT_EQ(read_file("dxferror"), "mine");

    // The drawing itself is valid and would log nothing, so the 0 can come only from the log's
    // folder being absent.
    dxf_log_folder = "no/such/folder";
    EXPECT_EQ(read_text(dxf("")), 0) << "no log, no read";
}

TEST_F(dxf_test, a_file_that_ends_on_eof_inside_its_section_reads) {
    // The section has no ENDSEC, but the EOF group is there and that is enough. The same text
    // without EOF is a truncated file and gives alert 5.
    EXPECT_EQ(read_text("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n0\nEOF\n"), 1);
    EXPECT_TRUE(g_dxf_alerts.empty());
    EXPECT_EQ(g_dxf_records.size(), 1u);
}

TEST_F(dxf_test, reading_ends_at_the_eof_group_whatever_follows) {
    // Each tail would matter if reading went on: a word in place of a code gives alert 24, a code
    // without a value alert 5, and a second drawing another record. The padding case passes its
    // length because a string built from the literal alone would end at the first zero byte.
    const struct {
        const char* what;
        std::string tail;
    } cases[] = {
        {"an end-of-file byte", "\x1a"},
        {"padding", std::string("\x1a\0\0\0", 4)},
        {"lines that are no groups", "written by hand\nten\n"},
        {"a code without its value", "10\n"},
        {"another drawing", dxf("0\nLINE\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_dxf_records.clear();
        g_dxf_alerts.clear();
        EXPECT_EQ(read_text(dxf("0\nLINE\n10\n1\n") + c.tail), 1);
        EXPECT_TRUE(g_dxf_alerts.empty());
        EXPECT_EQ(g_dxf_records.size(), 1u);
    }
}

struct hostile_case {
    const char* what;
    std::string text;
    // Compared as the whole alert list, so a second alert, or the same one twice, fails the case.
    int alert;
};

TEST_F(dxf_test, malformed_and_hostile_files_give_their_alert_and_stop) {
    const std::string long_text(300, 'x');
    // Alert 24 is for a line or section that cannot be read, 80 for a group code in no known
    // range, and 5 for input that ends before the EOF group. Cases wrapped by dxf() end properly,
    // so their alert comes from the bad line alone. The text "nan" needs a case of its own because
    // the standard C conversion accepts it as a number.
    const std::vector<hostile_case> cases = {
        {"code that is no number", dxf("0\nLINE\nten\n1\n"), 24},
        {"blank code line", dxf("0\nLINE\n\n1\n"), 24},
        {"code line too long", dxf("0\nLINE\n" + std::string(100, '1') + "\n1\n"), 24},
        {"real that is no number", dxf("0\nLINE\n10\nabc\n"), 24},
        {"real with trailing junk", dxf("0\nLINE\n10\n1.5x\n"), 24},
        {"real that overflows", dxf("0\nLINE\n10\n1e999\n"), 24},
        {"not a number", dxf("0\nLINE\n10\nnan\n"), 24},
        {"integer that is no number", dxf("0\nPOLYLINE\n70\n1.5\n"), 24},
        {"text too long for its field", dxf("0\nLINE\n8\n" + long_text + "\n"), 24},
        {"unknown section", "0\nSECTION\n2\nPICTURES\n0\nENDSEC\n0\nEOF\n", 24},
        {"section without its name", "0\nSECTION\n10\n1\n0\nENDSEC\n0\nEOF\n", 24},
        {"unknown group code", dxf("0\nLINE\n90\n1\n"), 80},
        {"truncated in an entity", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n", 5},
        {"truncated between code and value", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", 5},
        {"only a comment", "999\nnothing else\n", 5},
        {"no EOF group", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", 5},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        g_dxf_alerts.clear();
        EXPECT_EQ(read_text(c.text), 0);
        EXPECT_EQ(g_dxf_alerts, (std::vector<int>{c.alert}));
        // Both globals outlive the read, so whatever a stopped read left in them would be met by
        // the next one.
        EXPECT_EQ(dxf_cur_entity, nullptr) << "the reader's records are released";
        EXPECT_EQ(dxf_polyface_mode, 0);
    }
}

// An ezdxf drawing cut in the middle of each of its sections, after a code and after a value.
TEST_F(dxf_test, a_drawing_truncated_in_any_section_gives_the_end_of_file_alert) {
    const std::string whole = read_file(dxf_file("every_kind.dxf"));
    std::vector<hostile_case> cases;
    for (const char* section : {"HEADER", "TABLES", "BLOCKS", "ENTITIES"}) {
        // The fixture pads its codes, hence the two blanks before the 2; the search matches only
        // that layout with plain newlines.
        const size_t begin = whole.find(std::string("\nSECTION\n  2\n") + section + "\n");
        ASSERT_NE(begin, std::string::npos) << section;
        const size_t end = whole.find("\nENDSEC\n", begin);
        size_t cut = whole.find('\n', begin + (end - begin) / 2) + 1;
        // Line pairs start at even lines: cut once after a code and once after its value.
        const long line = std::count(whole.begin(), whole.begin() + static_cast<long>(cut), '\n');
        // The number of newlines before the cut tells where it falls. With 10, five whole pairs
        // precede it and it stands after a value. With 11, a code has just passed, so one more
        // line is taken to reach 12; the cut after a code is then at 13.
        const size_t after_value = line % 2 == 0 ? cut : whole.find('\n', cut) + 1;
        const size_t after_code = whole.find('\n', after_value) + 1;
        // Only the pointer to the section name is stored, which is sound because it points to a
        // string literal and outlives the loop.
        cases.push_back({section, whole.substr(0, after_value), 5});
        cases.push_back({section, whole.substr(0, after_code), 5});
    }
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what + std::string(" cut at byte ") + std::to_string(c.text.size()));
        g_dxf_alerts.clear();
        EXPECT_EQ(read_text(c.text), 0);
        EXPECT_EQ(g_dxf_alerts, (std::vector<int>{c.alert}));
        EXPECT_EQ(dxf_cur_entity, nullptr) << "the reader's records are released";
        EXPECT_EQ(dxf_polyface_mode, 0);
    }
}

TEST_F(dxf_test, vertices_beyond_memory_stop_the_read) {
    std::string text = "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n70\n1\n";
    for (int i = 0; i < 20000; ++i) text += "0\nVERTEX\n10\n" + std::to_string(i) + "\n20\n0\n";
    text += "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    write_file("big.dxf", text);
    // The budget is set relative to what is already in use, so it does not depend on earlier
    // allocations. It leaves 200000 / 20000 = 10 bytes per vertex, too little for two doubles.
    mem_set_budget(mem_live_bytes() + 200000);
    EXPECT_EQ(read_path("big.dxf"), 0);
    EXPECT_EQ(g_dxf_alerts, (std::vector<int>{31}));
    // The limit must be lifted before the retry. The cast matters: 1 << 32 in a plain int would
    // overflow.
    mem_set_budget(int64_t{1} << 32);
    g_dxf_alerts.clear();
    EXPECT_EQ(read_path("big.dxf"), 1) << "the same file reads with memory enough";
    // The records are not cleared between the two reads, so a count of 1 also shows that the
    // stopped read added none.
    ASSERT_EQ(g_dxf_records.size(), 1u);
    EXPECT_EQ(g_dxf_records[0].points.size(), 20000u);
}
