/*
 * Writes small scene databases as text files, reads them with db_read_file, and compares the
 * global scene tables and the recorded alerts with what the text should give. A read appends to
 * whatever the scene already holds, so the order of reads within a test matters, and expected
 * indices count on from the earlier files. Each test starts from the scene that the fixture's
 * SetUp leaves. Failed reads are judged by rollback: scene_text turns the tables into one string,
 * taken before and after, and the two must be equal. The later tests build large or generated
 * geometry and compare triangle counts, areas and boxes.
 */
#include "scene/db_reader.h"

#include <climits>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../shading/tree_fixture.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/text_scanner.h"
#include "quilvar_test.h"
#include "scene_fixture.h"
#include "render/camera.h"
#include "render/render_window.h"
#include "scene/db_writer.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "scene/triangulate.h"

namespace {


// Three objects (a floor with a hole, glass with a split tree over a leaf and a user map, and a
// turbulence), twelve vertices, five face records of every kind and three lights of the three kinds.
const char* const scene_db = R"(#A test scene
########################################################
# Objects :
3
##-P 384 0.5 2
##-S "marble_1.qsd"
#"Floor"
e     180  175  165      40  40  40      0  0  0      0  0  0       10.0    1.0  0  0  0        0.0    1.0  0
##-P 64 -1 1
#  "Glass # pane"
#Not the name
#"Glass"
c  0 0 0  1 0 0  0 1 0  0 0 1  10 10 10  0.5 0.5 0.5  S y
     e 20 20 25  200 200 200  30 30 30  210 220 220  60  1.5
     m "oak.tga" "/tex" 3   0 0 0  0 1 0  1 0 0  0 0 1  0  100 100  0  0.5 0.5  N  N  C 0 0 0 N 0 0 0 N N  Y  N  P  N  90 90 90  V 0.25   0 0 0  0 0 0  0 0 0  6
          e 1 1 1 0 0 0 0 0 0 0 0 0 6 1
##-S "noshad"
t 0 0 0  1 1 1  1 1 1  0.5  3  0.1 0.2 0.3
     e 50 50 50 0 0 0 0 0 0 0 0 0 6 1
########################################################
# Vertices :
12
0 0 0
10 0 0
10 0 10
0 0 10
3 0 3
7 0 3
7 0 7
3 0 7
0 5 0
10 5 0
10 5 10
0 5 10
########################################################
# Lines :
0
########################################################
# Faces :
5
h	0	2
		4	 0 1 2 3
		4	 7 6 5 4
p	1	4	8 9 10 11
o	2	3	8 10 11
P	1	2	8 9
o	7	3	9 10 11
########################################################
# Lights :
3
#Lamp
0 10 0 255 255 255 D 50 10 R P 0.6
# Spot light
5 8 5 255 200 100 5 0 5 30 0.25
#Sun
0 100 0 200 200 200 0 0 0 0 0 D 0 0 Z)";

// One object, four vertices, a triangle and a quadrilateral, one light.
std::string small_db(const std::string& faces = "2\np 0 3 0 1 2\np 0 4 0 1 2 3\n",
                     const std::string& lights = "1\n#L\n0 5 0 255 255 255\n") {
    // The text is, in order, one named object with a leaf tree, the four corners of a unit square,
    // no lines, then the two arguments. Both arguments carry their own count line, so a caller can
    // claim more records than it gives, or end the file early by passing an empty string for the
    // lights.
    return "1\n#\"Box\"\ne 100 100 100 0 0 0 0 0 0 0 0 0 6 1\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0\n" + faces + lights;
}

// The helpers work on the global scene tables, not on members, so they describe whatever the reads
// so far have left there.
class db_reader_test : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
    }
    void TearDown() override {
        scene_fixture::TearDown();
    }

    // Gives no result, as the outcome of a read shows only in the alerts and the scene tables. A
    // failed read therefore goes unnoticed unless the test looks at one of them.
    static void read_text(const std::string& name, const std::string& text) {
        write_file(name, text);
        db_read_file(name.c_str());
    }

    // Copies the record out, so a test can hold several faces at once without keeping pointers
    // into the array.
    static scene_face face(int32_t f) { return *vm_elem<scene_face>(scene_face_array, f); }

    // Gathers the vertex's own slots first, then follows its chain of overflow blocks until
    // next_block is -1. A slot of -1 is empty and is skipped. Duplicates are kept on purpose: the
    // check that a face is listed exactly once depends on seeing them.
    static std::vector<int32_t> faces_of(int32_t vertex) {
        std::vector<int32_t> out;
        scene_vertex v = *vm_elem<scene_vertex>(scene_vertex_array, vertex);
        for (int32_t f : v.faces)
            if (f != -1) out.push_back(f);
        for (int32_t b = v.next_block; b != -1;) {
            vertex_facet_block blk = *vm_elem<vertex_facet_block>(vertex_block_array, b);
            for (int32_t f : blk.faces)
                if (f != -1) out.push_back(f);
            b = blk.next_block;
        }
        return out;
    }

    // Everything a read may touch, as text, so that two states compare whole.
    static std::string scene_text() {
        std::ostringstream s;
        // Hexadecimal floats print every bit of the value, so a change in the last place, or 0
        // turned into -0, makes two texts differ. Default formatting would round to six digits and
        // hide it.
        s << std::hexfloat;
        s << "materials " << material_count << "\n";
        for (int32_t i = 0; i < material_count; ++i) {
            const material& m = material_table[i];
            const material_box& b = material_boxes[i];
            // The tree goes in as a description rather than as its pointer, so two separate reads
            // of the same scene can give equal text.
            s << m.flags << ' ' << m.file << ' ' << m.name << '|' << m.shader_file << '|' << m.shader_label << ' '
              << m.smooth_threshold << ' ' << m.tex_scale << ' ' << material_face_counts[i] << ' ' << b.min.x << ' '
              << b.min.y << ' ' << b.min.z << ' ' << b.max.x << ' ' << b.max.y << ' ' << b.max.z << ' '
              << describe(m.tree) << "\n";
        }
        // Runs to the end of the array itself, so vertices that an abandoned read had appended and
        // not taken back would show up in the text.
        for (int32_t v = 0; v <= vm_last(scene_vertex_array); ++v) {
            scene_vertex x = *vm_elem<scene_vertex>(scene_vertex_array, v);
            s << "v " << x.pos.x << ' ' << x.pos.y << ' ' << x.pos.z << ' ' << x.next_block;
            for (int32_t f : x.faces) s << ' ' << f;
            s << "\n";
        }
        // Bounded by the array's last element and not by scene_face_count, which is printed on its
        // own below. A rollback that reset just one of the two would be caught.
        for (int32_t f = 0; f <= vm_last(scene_face_array); ++f) {
            scene_face x = face(f);
            s << "f " << x.material << ' ' << int(x.flags) << ' ' << x.v[0] << ' ' << x.v[1] << ' ' << x.v[2] << ' '
              << x.normal[0] << ' ' << x.normal[1] << ' ' << x.normal[2] << ' ' << x.offset << ' ' << x.proj_area
              << ' ' << x.angle_a << ' ' << x.angle_b << "\n";
        }
        for (int32_t b = 0; b <= vm_last(vertex_block_array); ++b) {
            vertex_facet_block x = *vm_elem<vertex_facet_block>(vertex_block_array, b);
            s << "b " << x.next_block;
            for (int32_t f : x.faces) s << ' ' << f;
            s << "\n";
        }
        s << "face count " << scene_face_count << "\nlights " << light_count << "\n";
        for (int32_t i = 0; i < light_count; ++i) {
            const light& l = light_table[i];
            s << int(l.kind) << ' ' << l.name << ' ' << l.colour.red << ' ' << l.colour.green << ' ' << l.colour.blue
              << ' ' << l.pos.x << ' ' << l.pos.y << ' ' << l.pos.z << ' ' << l.target.x << ' ' << l.target.y << ' '
              << l.target.z << ' ' << l.dir.y << ' ' << l.cone_deg << ' ' << l.cone_soft << ' ' << l.shadow_density
              << ' ' << l.atten_near << ' ' << l.atten_far << ' ' << int(l.shadows) << ' ' << int(l.flags) << "\n";
        }
        s << "files " << scene_file_count << "\n";
        for (int32_t i = 0; i < scene_file_count; ++i) {
            const scene_file& f = scene_file_table[i];
            s << f.name << ' ' << int(f.kind) << ' ' << f.first_vertex << ' ' << f.last_vertex << ' ' << f.first_face
              << ' ' << f.last_face << ' ' << f.first_material << ' ' << f.end_material << "\n";
        }
        return s.str();
    }

};

} // namespace

TEST_F(db_reader_test, a_small_scene_loads_into_exactly_the_expected_model) {
    // Must be set before the read: the first light gives no target of its own and takes this
    // point, which the check of lamp.target.z for 3 relies on.
    cam_target = {1, 2, 3};
    read_text("scene.db", scene_db);
    // Object index 7 of three objects: one alert, and object 1. The map's "oak.tga" is nowhere: 14 on the
    // status line and as an alert.
    EXPECT_EQ(alerts(), (std::vector<int>{23, 14, 14}));

    ASSERT_EQ(material_count, 3);
    const material &floor = material_table[0], &glass = material_table[1], &third = material_table[2];
    EXPECT_STREQ(floor.name, "Floor");
    EXPECT_EQ(floor.flags, MAT_HIDDEN | MAT_NO_SHADOW | MAT_HAS_FACES); // 0x180 read, 0x40 derived
    EXPECT_EQ(floor.smooth_threshold, 0.5);
    EXPECT_EQ(floor.tex_scale, 2);
    EXPECT_STREQ(floor.shader_file, "marble_1.qsd");
    EXPECT_STREQ(glass.name, "Glass"); // the last name line
    // The object's property line gives only 64, which is the 0x40 bit, so the transparent,
    // reflective and user-map bits must come from the tree that was read after it.
    EXPECT_EQ(glass.flags, MAT_TRANSPARENT | MAT_REFLECTIVE | MAT_USER_MAP | MAT_HAS_FACES);
    EXPECT_STREQ(glass.shader_file, "");
    EXPECT_EQ(glass.smooth_threshold, 0.5); // -1 until its smooth face came
    // An object without a name line is named from its index within the file and a letter for the
    // file: index 2 in the first file gives "Object2a", and index 0 in the second gives "Object0b"
    // in the next test.
    EXPECT_STREQ(third.name, "Object2a");
    EXPECT_STREQ(third.shader_file, ""); // "noshad" was read, and means no shader
    for (const material& m : {floor, glass, third}) EXPECT_EQ(m.file, 0);

    // Trees.
    ASSERT_EQ(floor.tree->kind, 'e');
    // The casts in this block are valid only because an ASSERT on the node's kind comes before
    // each one and leaves the test if the kind is wrong.
    EXPECT_EQ(static_cast<tree_leaf*>(floor.tree)->shade.flags, SHADE_DIFFUSE | SHADE_SPECULAR);
    ASSERT_EQ(glass.tree->kind, 'c');
    auto* split = static_cast<tree_checker*>(glass.tree);
    EXPECT_EQ(split->rule, SPLIT_BOX);
    EXPECT_EQ(split->region, 2);
    ASSERT_EQ(split->child->kind, 'e');
    EXPECT_EQ(static_cast<tree_leaf*>(split->child)->shade.transmission.green, 220);
    ASSERT_EQ(split->child2->kind, 'm');
    auto* map = static_cast<tree_map*>(split->child2);
    EXPECT_EQ(map->shade.diffuse.red, 117);
    EXPECT_EQ(map->projection, 8);
    ASSERT_EQ(map->child->kind, 'e');
    ASSERT_EQ(third.tree->kind, 't');
    auto* turb = static_cast<tree_turbulent*>(third.tree);
    // The 3 after the 0.5 on the "t" line is the number of table values that follow it, here 0.1,
    // 0.2 and 0.3.
    ASSERT_EQ(turb->table_count, 3);
    EXPECT_EQ(turb->table[2], 0.3f);
    ASSERT_EQ(pending_maps.count, 1);
    EXPECT_EQ(pending_maps.entries[0].object, 1);
    // The entry refers to the very node inside the material's tree, not to a copy, so it is of use
    // only as long as that tree lives.
    EXPECT_EQ(pending_maps.entries[0].node, map);
    EXPECT_STREQ(pending_maps.entries[0].name, "oak.tga");

    // Geometry: the floor with its hole in 8 triangles through one bridge, the roof quadrilateral in 2, two
    // triangles, the two-vertex record in none.
    EXPECT_EQ(vm_last(scene_vertex_array), 11);
    // The floor has 4 + 4 corners, and the bridge to the hole repeats two, so a polygon of 10
    // corners gives 10 - 2 = 8 triangles. The roof adds 2, each three-cornered record 1 and the
    // two-cornered one 0: 8 + 2 + 1 + 1 = 12.
    ASSERT_EQ(scene_face_count, 12);
    EXPECT_EQ(material_face_counts[0], 8);
    EXPECT_EQ(material_face_counts[1], 3);
    EXPECT_EQ(material_face_counts[2], 1);
    double floor_area = 0;
    for (int32_t f = 0; f < 8; ++f) {
        scene_face x = face(f);
        EXPECT_EQ(x.material, 0);
        EXPECT_EQ(x.flags & FACE_SMOOTH, 0);
        EXPECT_EQ(x.flags & FACE_AXIS_MASK, 1); // normal along y
        for (int32_t v : x.v) EXPECT_LE(v, 7);
        // proj_area is signed and twice the triangle's area, hence fabs and the division by 2. The
        // floor is perpendicular to y, so its projection along that axis has its true area: 10 x
        // 10 less the 4 x 4 hole.
        floor_area += std::fabs(x.proj_area) / 2;
    }
    EXPECT_DOUBLE_EQ(floor_area, 100 - 16);
    // Triangles are stored in the order of their records: 0 to 7 are the floor, 8 and 9 the roof,
    // 10 the first "o" record and 11 the second. The two-vertex record between them leaves no gap.
    EXPECT_EQ(face(8).material, 1);
    EXPECT_EQ(face(10).material, 2);
    EXPECT_EQ(face(10).flags & FACE_SMOOTH, FACE_SMOOTH);
    EXPECT_EQ(face(10).v, (std::array<int32_t, 3>{8, 10, 11}));
    EXPECT_EQ(face(11).material, 1);
    EXPECT_EQ(face(11).flags & FACE_SMOOTH, FACE_SMOOTH);
    // Every face is listed by each of its vertices, and by no other.
    for (int32_t v = 0; v <= 11; ++v)
        for (int32_t f : faces_of(v)) {
            std::array<int32_t, 3> corners = face(f).v;
            EXPECT_NE(std::find(corners.begin(), corners.end(), v), corners.end());
        }
    // The converse of the loop above: each corner must list the face once, so both a missing link
    // and a doubled one fail.
    for (int32_t f = 0; f < 12; ++f)
        for (int32_t v : face(f).v) {
            std::vector<int32_t> listed = faces_of(v);
            EXPECT_EQ(std::count(listed.begin(), listed.end(), f), 1);
        }
    EXPECT_EQ(material_boxes[0].max.x, 10);
    EXPECT_EQ(material_boxes[1].min.y, 5);

    // Lights: a point light aimed at the camera target, a spot, a directional light.
    ASSERT_EQ(light_count, 3);
    const light &lamp = light_table[0], &spot = light_table[1], &sun = light_table[2];
    EXPECT_STREQ(lamp.name, "Lamp");
    EXPECT_EQ(lamp.kind, LIGHT_POINT);
    EXPECT_EQ(lamp.target.z, 3);
    // The lamp's line has no cone, so this is the value the reader fills in. The sun gets the same
    // 20, although its line says 0.
    EXPECT_EQ(lamp.cone_deg, 20);
    // The file gives the far distance first: "D 50 10" means far 50 and near 10.
    EXPECT_EQ(lamp.atten_near, 10);
    EXPECT_EQ(lamp.atten_far, 50);
    EXPECT_EQ(lamp.shadows, 1);
    EXPECT_EQ(lamp.shadow_density, 0.6);
    // LIGHT_GREY follows from the colour: 255 255 255 and the sun's 200 200 200 have three equal
    // channels, the spot's 255 200 100 does not. LIGHT_ATTEN needs real distances, as the sun's "D
    // 0 0" does not set it.
    EXPECT_EQ(lamp.flags, LIGHT_ON | LIGHT_ATTEN | LIGHT_DENSITY | LIGHT_GREY);
    EXPECT_STREQ(spot.name, "Spot light");
    EXPECT_EQ(spot.kind, LIGHT_SPOT);
    EXPECT_EQ(spot.cone_deg, 30);
    EXPECT_EQ(spot.cone_soft, 0.25);
    // The factor has to be this rounded one. With a more exact pi / 180 the cosine would differ by
    // about 7e-9, far more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(spot.cone_cos, std::cos(30 * 0.017453293));
    EXPECT_EQ(spot.shadows, 0);
    EXPECT_EQ(spot.flags, LIGHT_ON | LIGHT_DENSITY);
    // The direction points from the target back to the light: the spot hangs at y = 8 over a
    // target at y = 0, and its y is +1, not -1.
    EXPECT_NEAR(spot.dir.y, 1, 1e-7);
    EXPECT_EQ(sun.kind, LIGHT_DIRECTIONAL);
    EXPECT_EQ(sun.cone_deg, 20);
    EXPECT_EQ(sun.cone_soft, 0.5);
    EXPECT_EQ(sun.shadows, 1);
    EXPECT_EQ(sun.flags, LIGHT_ON | LIGHT_DENSITY | LIGHT_GREY);

    // The scene file record.
    ASSERT_EQ(scene_file_count, 1);
    const scene_file& f = scene_file_table[0];
    EXPECT_STREQ(f.name, "scene.db");
    EXPECT_STREQ(f.save_name, "scene.db");
    EXPECT_EQ(f.kind, SF_DATABASE);
    EXPECT_EQ(f.folder, folder_document.path);
    EXPECT_EQ(f.first_vertex, 0);
    // The vertex and face ranges name their last element, while end_material is one past the last:
    // 12 vertices end at 11, but 3 materials end at 3.
    EXPECT_EQ(f.last_vertex, 11);
    EXPECT_EQ(f.first_face, 0);
    EXPECT_EQ(f.last_face, 11);
    EXPECT_EQ(f.first_material, 0);
    EXPECT_EQ(f.end_material, 3);
    EXPECT_STREQ(render_win_title, "scene.db");
    // Stays 0 after a single database and becomes 1 once a second one is appended, as the next
    // test checks.
    EXPECT_EQ(save_as_needed, 0);
}

TEST_F(db_reader_test, a_second_database_is_appended_after_the_first) {
    read_text("scene.db", scene_db);
    // Vertex and object numbers in a file count from its own start. The twelve vertices loaded
    // before shift corners 2 1 0 to 14 13 12, and the three materials shift object 0 to 3.
    read_text("more.db", "1\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n3\n0 0 0\n4 0 0\n0 4 0\n0\n1\np 0 3 2 1 0\n"
                         "2\n0 1 0 10 10 10\n0 2 0 20 20 20 0 0 0 0 0\n");
    ASSERT_EQ(material_count, 4);
    EXPECT_STREQ(material_table[3].name, "Object0b");
    EXPECT_EQ(material_table[3].file, 1);
    ASSERT_EQ(scene_face_count, 13);
    EXPECT_EQ(face(12).material, 3);
    EXPECT_EQ(face(12).v, (std::array<int32_t, 3>{14, 13, 12}));
    EXPECT_EQ(light_count, 2); // replaced from slot 0
    EXPECT_EQ(light_table[1].kind, LIGHT_DIRECTIONAL);
    // A light without a name line is named after its slot.
    EXPECT_STREQ(light_table[0].name, "Light 0");
    ASSERT_EQ(scene_file_count, 2);
    EXPECT_EQ(scene_file_table[1].first_vertex, 12);
    EXPECT_EQ(scene_file_table[1].first_face, 12);
    EXPECT_EQ(scene_file_table[1].first_material, 3);
    EXPECT_EQ(save_as_needed, 1);
    EXPECT_STREQ(render_win_title, "scene.db");
    // A database without lights keeps them.
    read_text("dark.db", small_db("1\np 0 3 0 1 2\n", "0"));
    EXPECT_EQ(light_count, 2);
    EXPECT_EQ(alerts(), (std::vector<int>{23, 14, 14})); // the first file's: its missing "oak.tga"
}

TEST_F(db_reader_test, header_lines_and_properties) {
    std::string long_line(300, 'x');
    // The first object has several lines that could be its name, and the last one before the tree
    // wins. The second puts a '#' inside quotes and words after them.
    read_text("h.db", "2\n##-P 64 0.5 2\n##-P 1 2\n#" + long_line + "\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n" +
                          "#\"Quoted # name\" and more\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n0\n0\n0\n0\n");
    ASSERT_EQ(material_count, 2);
    EXPECT_EQ(material_table[0].flags, 0u); // 0x40 is derived, never read
    EXPECT_EQ(material_table[0].smooth_threshold, 0.5);
    // Names are cut at 31 characters.
    EXPECT_STREQ(material_table[0].name, std::string(31, 'x').c_str()); // the short "-P" line was a name first
    // Shows that the rest of the 300-character line was passed over and not taken for the start of
    // the tree.
    ASSERT_EQ(material_table[0].tree->kind, 'e');
    // Inside quotes a '#' is part of the name, and whatever follows the closing quote is dropped.
    EXPECT_STREQ(material_table[1].name, "Quoted # name");
    EXPECT_TRUE(alerts().empty());
}

TEST_F(db_reader_test, windows_line_ends_read_into_the_same_model) {
    std::string crlf;
    for (char c : std::string(scene_db)) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    read_text("scene.db", scene_db);
    std::string unix_model = scene_text();
    // A fresh scene for the second reading.
    TearDown();
    // Pairs with the TearDown called by hand above, since the framework runs its own TearDown
    // after the body. Without the fresh scene the second read would be appended, and file numbers
    // and default names would differ.
    SetUp();
    read_text("scene.db", crlf);
    EXPECT_EQ(scene_text(), unix_model);
}

TEST_F(db_reader_test, faces_out_of_range_objects_and_short_records) {
    // p 0 4 over a convex quadrilateral: two triangles; p 0 2: none and no error; object -1 of one is 0.
    read_text("q.db", small_db("4\np 0 4 0 1 2 3\np 0 2 0 1\np -1 3 0 1 3\nP 9 0\n"));
    EXPECT_EQ(scene_face_count, 3);
    // Corners 0 1 2 3 are cut along the diagonal from 1 to 3. The exact corner order is checked,
    // not just the set of corners.
    EXPECT_EQ(face(0).v, (std::array<int32_t, 3>{3, 0, 1}));
    EXPECT_EQ(face(1).v, (std::array<int32_t, 3>{2, 3, 1}));
    // Two object indices are out of range, -1 and the 9 of the record without vertices, yet one
    // alert is expected.
    EXPECT_EQ(alerts(), (std::vector<int>{23}));
    // A degenerate triangle is dropped; the box still widens.
    alerts().clear();
    // Appended to the scene above, so its object is material 1. Corners 0 0 1 span no area, but
    // they still reach x = 1 in the box.
    read_text("d.db", small_db("1\np 0 3 0 0 1\n"));
    EXPECT_EQ(scene_face_count, 3);
    EXPECT_EQ(material_face_counts[1], 0);
    EXPECT_EQ(material_table[1].flags & MAT_HAS_FACES, 0u);
    EXPECT_EQ(material_boxes[1].max.x, 1);
    EXPECT_TRUE(alerts().empty());
}

// Each malformed database gives its alert and leaves the scene exactly as it was.
TEST_F(db_reader_test, malformed_databases_leave_the_scene_as_it_was) {
    // Starts from a filled scene, so that a rollback which cleared the tables, instead of
    // restoring them, would fail.
    read_text("scene.db", scene_db);
    const std::string before = scene_text();
    const std::string good = small_db();
    std::string deep = "1\n";
    // Nests tree_depth_max nodes, and the leaf added below makes one level more. The rest of the
    // file is well formed, so depth is the only thing to refuse.
    for (int i = 0; i < tree_depth_max; ++i) deep += "t 0 0 0 1 1 1 1 1 1 0.5\n";
    deep += "e 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0\n0\n0\n";
    // Each text breaks one thing in an otherwise good file. good.substr(2) drops the leading "1\n"
    // so that another object count can take its place. An empty lights argument makes the file end
    // inside its faces.
    struct {
        const char* what;
        std::string text;
        int alert;
    } cases[] = {
        {"object count above 300", "301\n" + good.substr(2), alert_file_malformed},
        {"negative object count", "-1\n" + good.substr(2), alert_file_malformed},
        {"objects beyond what follows", "3" + good.substr(1), 5},
        {"vertex count beyond what follows",
         "1\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n6\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0\n1\np 0 3 0 1 2\n0\n", 5},
        {"vertex count above ten million", small_db().replace(good.find("\n4\n"), 3, "\n10000001\n"),
         alert_file_malformed},
        {"face count beyond what follows", small_db("3\np 0 3 0 1 2\np 0 3 1 2 3\n"), 26},
        {"negative face count", small_db("-1\n"), alert_file_malformed},
        {"contour count of 0", small_db("2\np 0 3 0 1 2\nh 0 0\n"), alert_file_malformed},
        {"negative contour count", small_db("1\nh 0 -2 3 0 1 2\n"), alert_file_malformed},
        {"empty contour", small_db("1\nh 0 2 3 0 1 2 0\n"), alert_file_malformed},
        {"triangle vertex beyond the vertices", small_db("2\np 0 3 0 1 2\np 0 3 0 1 4\n"), 25},
        {"negative vertex number", small_db("1\np 0 3 -1 1 2\n"), 25},
        {"polygon vertex beyond the vertices", small_db("1\no 0 5 0 1 2 3 9\n"), 25},
        {"hole vertex beyond the vertices", small_db("1\nh 0 2 3 0 1 2 3 1 2 70000\n"), 25},
        {"short record vertex beyond", small_db("1\np 0 2 0 4\n"), 25},
        {"infinite coordinate",
         "1\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n3\n0 0 0\n1e999 0 0\n0 1 0\n0\n1\np 0 3 0 1 2\n0\n", alert_file_malformed},
        {"unknown face letter", small_db("2\np 0 3 0 1 2\nx 0 3 0 1 2\n"), 26},
        {"a face but no objects", "0\n3\n0 0 0\n1 0 0\n0 1 0\n0\n1\np 0 3 0 1 2\n0\n", 22},
        {"more than 100 lights", small_db("1\np 0 3 0 1 2\n", "101\n"), 28},
        {"cut in the first of two lights", small_db("1\np 0 3 0 1 2\n", "2\n#a\n0 5"), 5},
        // A polygon's count beyond what is left of the file: malformed before a number of it is read.
        {"cut in the faces", small_db("2\np 0 3 0 1 2\np 0 4 0 1", ""), alert_file_malformed},
        {"cut before a face's count", small_db("2\np 0 3 0 1 2\np 0", ""), 5},
        {"a vertex count far beyond the file", small_db("1\np 0 2147483647 x\n"), alert_file_malformed},
        {"a contour count far beyond the file", small_db("1\nh 0 2147483647 3 0 1 2\n"), alert_file_malformed},
        {"a hole's count far beyond the file", small_db("1\nh 0 2 3 0 1 2 2147483647 1\n"), alert_file_malformed},
        // A word where a vertex number stands would read as 0 and be read again and again.
        {"a word in a polygon", small_db("1\np 0 4 0 1 x 3 0 0 0 0 0\n"), alert_file_malformed},
        {"a word in a triangle", small_db("1\no 0 3 0 x 2\n"), alert_file_malformed},
        {"a word in a hole", small_db("1\nh 0 2 3 0 1 2 3 1 2 -\n"), alert_file_malformed},
        {"a minus and no digits", small_db("1\np 0 3 0 1 - 2\n"), alert_file_malformed},
        {"an infinite value in a tree",
         "1\ne 1 1 1 0 0 0 0 0 0 0 0 0 1e999 1\n4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0\n0\n0\n", alert_file_malformed},
        {"a tree too deep", deep, alert_file_malformed},
        {"an empty file", "", 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Alerts pile up across reads, so without this the check below could pass on the previous
        // case's alert.
        alerts().clear();
        read_text("bad.db", k.text);
        // Has to be an ASSERT: back() on an empty vector is undefined.
        ASSERT_FALSE(alerts().empty());
        // Only the last alert is compared, so a case may raise others before the one that ends the
        // read.
        EXPECT_EQ(alerts().back(), k.alert);
        EXPECT_EQ(scene_text(), before);
        // Must be false after every failed read, wherever in the file it stopped.
        EXPECT_FALSE(scan_end_ok);
        EXPECT_EQ(pending_maps.count, 0); // left empty: it may have named nodes of the abandoned read
    }

    // A missing file, a file the system will not open, a file of too many objects.
    alerts().clear();
    db_read_file("missing.db");
    EXPECT_EQ(alerts(), std::vector<int>{10});
    alerts().clear();
    write_file("good.db", good);
    // Set after write_file, so that the fault meets the reader's open and not the one that creates
    // the file. It is cleared right after the read, or the later reads could fail too.
    fio_fail(fio_op::open);
    db_read_file("good.db");
    fio_clear_faults();
    EXPECT_EQ(alerts(), std::vector<int>{10});
    alerts().clear();
    // 252 is within the 300 a file may claim, but it comes on top of the 3 objects already loaded.
    // Nothing follows the count, yet the alert is 15 and not the 5 of a file cut short, so the
    // total is checked before an object is read.
    read_text("many.db", "252\n");
    EXPECT_EQ(alerts(), std::vector<int>{15});
    EXPECT_EQ(scene_text(), before);

    // And the good one still loads after all of them.
    alerts().clear();
    db_read_file("good.db");
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(material_count, 4);
    // The small file adds one triangle and a quadrilateral cut in two. None of the failed reads
    // has taken a material, face or file slot.
    EXPECT_EQ(scene_face_count, 12 + 3);
    EXPECT_EQ(scene_file_count, 2);
}

TEST_F(db_reader_test, a_file_may_end_on_its_light_count_and_the_file_count_stops_at_19) {
    // The lights argument is a bare "0" without a line end, so the last byte of each file is the
    // digit of its light count.
    for (int i = 0; i < 21; ++i) read_text("f" + std::to_string(i) + ".db", small_db("1\np 0 3 0 1 2\n", "0"));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(material_count, 21);
    EXPECT_EQ(scene_file_count, 19);
    // File i brings material i. Files 0 to 18 fill their slots and take the count to 19; file 19
    // then goes into slot 19 without being counted, and file 20 overwrites it, so the slot starts
    // at material 20. Reading goes on past the limit, and only the file records stop growing.
    EXPECT_EQ(scene_file_table[19].first_material, 20);
    EXPECT_STREQ(material_table[20].name, "Box");
    EXPECT_EQ(scene_face_count, 21);
}

// A count that claims two thousand million vertices in a file of a hundred bytes takes nothing from the
// heap: with little to spare, the file is malformed at once and the scene stays as it was.
TEST_F(db_reader_test, a_huge_vertex_count_is_refused_before_anything_grows) {
    read_text("scene.db", scene_db);
    const std::string before = scene_text();
    alerts().clear();
    const int64_t budget = mem_budget();
    // Taken after the good scene is loaded, so its memory is already in the live bytes and just 64
    // KiB is left for growth. Room for 2147483647 vertex numbers of four bytes would need about 8
    // GB.
    mem_set_budget(mem_live_bytes() + 64 * 1024);
    read_text("huge.db", small_db("1\np 0 2147483647 x\n"));
    // Here real numbers follow the count, so it has to be refused for its size against the file,
    // not because a word stands where a number should.
    read_text("huge2.db", small_db("1\np 0 2147483647 0 1 2 3 0 1 2 3 0 1 2 3\n"));
    mem_set_budget(budget);
    EXPECT_EQ(alerts(), (std::vector<int>{alert_file_malformed, alert_file_malformed}));
    EXPECT_EQ(scene_text(), before);
}

// Small geometry keeps its faces: a scene in metres gives as many triangles, of the same area, as the same
// scene in millimetres. The scene: a triangle given as a face of four corners with the last repeated, as
// drawings give three-cornered faces; a disc of radius 0.05 as one polygon; a sphere of radius 1 of 128 x
// 128 quadrilaterals, with triangles at the poles.
TEST_F(db_reader_test, small_geometry_gives_the_triangles_it_gives_a_thousand_times_larger) {
    // Builds the whole database text for one scale. Only the coordinates depend on it; the records
    // are the same, so any difference in triangles comes from the size.
    auto scene = [](double scale) {
        std::vector<vec3> v;
        std::string faces;
        int32_t count = 0;
        // Writes one record and counts it, so that the face count in the header always matches.
        auto face = [&](std::initializer_list<int32_t> corners) {
            faces += "p 0 " + std::to_string(corners.size());
            for (int32_t c : corners) faces += " " + std::to_string(c);
            faces += "\n";
            ++count;
        };
        v = {{0, 0, 0}, {0.03, 0, 0}, {0, 0.03, 0}};
        // The repeated corner must cost nothing: four corners are given, and one triangle is
        // expected.
        face({0, 1, 2, 2});
        const int32_t disc = static_cast<int32_t>(v.size());
        for (int i = 0; i < 64; ++i) v.push_back({0.05 * std::cos(i * M_PI / 32), 1, 0.05 * std::sin(i * M_PI / 32)});
        // Written out by hand, as the face lambda takes a list whose length is fixed in the
        // source.
        faces += "p 0 64";
        for (int i = 0; i < 64; ++i) faces += " " + std::to_string(disc + i);
        faces += "\n";
        ++count;
        constexpr int seg = 128, rings = 128;
        const int32_t top = static_cast<int32_t>(v.size());
        v.push_back({0, 11, 0});
        // Rings 1 to 127 lie between the poles, which are single vertices of their own, so no ring
        // shrinks to a point.
        for (int r = 1; r < rings; ++r)
            for (int k = 0; k < seg; ++k) {
                double t = M_PI * r / rings, u = 2 * M_PI * k / seg;
                v.push_back({std::sin(t) * std::cos(u), 10 + std::cos(t), std::sin(t) * std::sin(u)});
            }
        const int32_t bottom = static_cast<int32_t>(v.size());
        v.push_back({0, 9, 0});
        // Ring numbers start at 1, just after the top vertex. The remainder closes each ring: k =
        // 128 gives vertex 0 again, so the last quadrilateral shares the first one's edge and no
        // seam is doubled.
        auto at = [&](int r, int k) { return top + 1 + (r - 1) * seg + (k % seg); };
        for (int k = 0; k < seg; ++k) {
            face({top, at(1, k + 1), at(1, k)});
            face({bottom, at(rings - 1, k), at(rings - 1, k + 1)});
            for (int r = 1; r + 1 < rings; ++r) face({at(r, k), at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
        }
        std::string text = "1\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n" + std::to_string(v.size()) + "\n";
        char line[128];
        for (const vec3& p : v) {
            // Nine significant digits at either scale keep the relative rounding alike. A fixed
            // number of decimals would round the scene in metres more coarsely.
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", p.x * scale, p.y * scale, p.z * scale);
            text += line;
        }
        return text + "0\n" + std::to_string(count) + "\n" + faces + "0\n";
    };
    auto area = [](int32_t first, int32_t end) {
        double sum = 0;
        for (int32_t f = first; f < end; ++f) {
            scene_face x = face(f);
            vec3 p = vm_elem<scene_vertex>(scene_vertex_array, x.v[0])->pos;
            vec3 q = vm_elem<scene_vertex>(scene_vertex_array, x.v[1])->pos;
            vec3 r = vm_elem<scene_vertex>(scene_vertex_array, x.v[2])->pos;
            vec3 a{q.x - p.x, q.y - p.y, q.z - p.z}, b{r.x - p.x, r.y - p.y, r.z - p.z};
            vec3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
            // Half the length of the cross product of two edges, taken from the vertex positions,
            // so the area does not rely on values the reader stored with the face.
            sum += std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) / 2;
        }
        return sum;
    };
    read_text("metres.db", scene(1));
    // Noted before the second read, which appends: faces 0 to small - 1 are the metres, the rest
    // the millimetres.
    const int32_t small = scene_face_count;
    read_text("millimetres.db", scene(1000));
    EXPECT_TRUE(alerts().empty());
    const int32_t large = scene_face_count - small;
    // 1 for the corner triangle, 64 - 2 = 62 for the disc, 2 x 128 at the poles and two for each
    // of the 128 x 126 quadrilaterals between the rings: 32575 in all.
    EXPECT_EQ(small, 1 + 62 + 2 * 128 + 2 * 128 * 126);
    EXPECT_EQ(large, small);
    // Lengths grow by 1000, so areas grow by 1e6. The tolerance is a share of the larger area,
    // because an absolute one would mean little at this size.
    EXPECT_NEAR(area(small, small + large), 1e6 * area(0, small), 1e-6 * area(small, small + large));
    EXPECT_NEAR(area(0, 1), 0.03 * 0.03 / 2, 1e-12);
}

TEST_F(db_reader_test, a_big_polygon_is_cut_without_recursion) {
    // A 20000-vertex circle of radius 1e6: one record, 19998 triangles.
    const int n = 20000;
    std::string text = "1\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n" + std::to_string(n) + "\n";
    char line[96];
    for (int i = 0; i < n; ++i) {
        // Neighbouring corners lie about 314 units apart, so the six decimals of %f cannot merge
        // two of them.
        std::snprintf(line, sizeof line, "%f 0 %f\n", 1e6 * std::cos(2 * M_PI * i / n), 1e6 * std::sin(2 * M_PI * i / n));
        text += line;
    }
    text += "0\n1\no 0 " + std::to_string(n);
    for (int i = 0; i < n; ++i) text += " " + std::to_string(i);
    text += "\n0\n";
    read_text("circle.db", text);
    EXPECT_TRUE(alerts().empty());
    // A cutter that called itself once for each triangle would go 19998 calls deep here.
    EXPECT_EQ(scene_face_count, n - 2);
    // The file has no property line, so the threshold is filled in when the smooth "o" face
    // arrives.
    EXPECT_EQ(material_table[0].smooth_threshold, 0.5);
}

// Quadrilaterals are cut on the spot unless only the general cutter can tell how. The same corners given
// as one-contour polygons with holes, which always take the general cutter, give the same faces in the same
// order, and the same box, signed zeros included.
TEST_F(db_reader_test, quadrilaterals_load_as_the_general_cutter_cuts_them) {
    std::string vertices;
    int32_t nv = 0;
    // Both zeros are listed because they compare equal but differ in sign, which the box check at
    // the end looks at.
    const double coords[] = {-0.0, 0.0, 1, 2, 3};
    for (double x : coords)
        for (double y : {0.0, 1.0, -0.0})
            for (double z : coords) {
                char line[96];
                // %g writes negative zero as "-0", so the sign reaches the file. A vertex's number
                // is 15 times its x index, plus 5 times its y index, plus its z index: 11 is x 0,
                // y 2, z 1, that is (-0, -0, 0).
                std::snprintf(line, sizeof line, "%g %g %g\n", x, y, z);
                vertices += line;
                ++nv;
            }
    uint64_t seed = 5;
    auto next = [&] {
        // A fixed seed gives the same sequence on every run, and unsigned overflow wraps by
        // definition. The shift by 33 leaves 31 bits, so the result is never negative and the
        // remainders below are valid indices.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int32_t>(seed >> 33);
    };
    for (int i = 0; i < 40; ++i) {
        char line[96];
        // Seventeen significant digits carry a double through text and back unchanged. These 40
        // uneven points follow the 75 of the grid, making nv 115.
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", (next() % 100000) / 7.0, (next() % 100) / 3.0,
                      (next() % 100000) / 11.0);
        vertices += line;
        ++nv;
    }
    // The first one takes the box from nothing: its corners 11 (-0, -0, 0) and 15 (0, 0, -0) tie at zero.
    std::string direct = "p 0 4 11 15 69 49\n", general = "h 1 1 4 11 15 69 49\n";
    const int quads = 1501;
    for (int i = 1; i < quads; ++i) {
        // Corners from the small grid mostly, so that ties, repeats and straight runs come up.
        const int32_t pool = i % 3 == 0 ? nv : nv - 40;
        std::string corners;
        for (int k = 0; k < 4; ++k) corners += " " + std::to_string(next() % pool);
        // Both records get the same corner string: the first goes to object 0 as a plain polygon,
        // the second to object 1 as one contour of a polygon with holes.
        direct += "p 0 4" + corners + "\n";
        general += "h 1 1 4" + corners + "\n";
    }
    // All plain records come before all general ones, so triangle f of the first half has its
    // counterpart at f + made.
    read_text("quads.db", "2\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n" +
                              std::to_string(nv) + "\n" + vertices + "0\n" + std::to_string(2 * quads) + "\n" +
                              direct + general + "0\n");
    EXPECT_TRUE(alerts().empty());
    const int32_t made = material_face_counts[0];
    ASSERT_EQ(material_face_counts[1], made);
    ASSERT_EQ(scene_face_count, 2 * made);
    // Guards against an empty comparison: if most of the random corners gave no triangles, the
    // loop below would prove little.
    EXPECT_GT(made, quads);
    for (int32_t f = 0; f < made; ++f) {
        scene_face a = face(f), b = face(f + made);
        // Stops at the first pair with different corners, since from there on the two halves may
        // no longer be in step.
        ASSERT_EQ(a.v, b.v) << "face " << f;
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.normal, b.normal);
        // Exact equality is meant, not nearness: both ways of cutting must lead to the same
        // arithmetic on the same corners.
        EXPECT_EQ(std::make_tuple(a.offset, a.proj_area, a.angle_a, a.angle_b),
                  std::make_tuple(b.offset, b.proj_area, b.angle_a, b.angle_b));
    }
    const material_box &p = material_boxes[0], &h = material_boxes[1];
    for (auto [x, y] : {std::pair{p.min.x, h.min.x}, {p.min.y, h.min.y}, {p.min.z, h.min.z}, {p.max.x, h.max.x},
                        {p.max.y, h.max.y}, {p.max.z, h.max.z}}) {
        EXPECT_EQ(x, y);
        // EXPECT_EQ takes 0 and -0 as equal, so the sign is compared separately.
        EXPECT_EQ(std::signbit(x), std::signbit(y));
    }
}
