/*
 * Runs DXF drawings through the importer and checks the scene that ends up in the global model
 * tables. A drawing is written into the test's folder and convert() sets the import globals and
 * calls dxf_convert_file, which generates a database and an option file in a private folder and
 * loads them into the scene. Results are then read straight from the tables, as areas and normals
 * per object or as a snapshot that can be compared with another load. Alerts collect in globals
 * through an observer, so a test that expects particular ones must clear or count those raised
 * before. The fixture creates the paged arrays before any load, and afterwards releases them and
 * checks that no private folder remains.
 */
#include "scene/dxf_convert.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/dxf_dialog.h"
#include "app/scene_reset.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "core/units.h"
#include "dxf_fixture.h"
#include "render/camera.h"
#include "scene/command_file.h"
#include "scene/db_reader.h"
#include "scene/db_writer.h"
#include "scene/import.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"

namespace {

// Numbers in the order raised. They are kept outside the fixture because the observer is a plain
// function with no object to write to.
std::vector<int> g_alerts;
std::vector<std::string> g_alert_args; // the last alert's, as text
// The arguments are copied into strings during the call, so nothing refers to the caller's span
// later. Integers become decimal text, which lets a test compare a name and a limit in one list,
// as in "wide.dxf", "254".
void record_alert(int n, std::span<const msg_arg> args) {
    g_alerts.push_back(n);
    g_alert_args.clear();
    for (const msg_arg& a : args)
        g_alert_args.push_back(a.type == msg_arg::kind::text ? a.s : std::to_string(a.i));
}

// A scene model to load into, and a drawing "house.dxf" beside the user's own "house.db" and "house.opt".
class dxf_convert_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        temp.begin();
        // The message and menu files are copied into the test's own folder before msg_load is
        // called.
        write_file("quilva0.mes", ::read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes"));
        write_file("quilva0.mnu", ::read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mnu"));
        msg_load(0);
        vm_init([](int) {});
        // The order matters: the paging system is started first, then the swap file opened, and
        // only then can the three arrays that share it be created.
        swap = vm_swap_open();
        scene_vertex_array = vm_create(100, sizeof(scene_vertex), swap);
        scene_face_array = vm_create(100, sizeof(scene_face), swap);
        vertex_block_array = vm_create(10, sizeof(vertex_facet_block), swap);
        material_count = 0;
        material_face_counts.fill(0);
        scene_file_count = 0;
        // The one count that starts at -1 instead of 0. Loops that run while an index is below it
        // do nothing in either case.
        scene_face_count = -1;
        light_count = 0;
        db_angle_table_init();
        folder_document.path = folder();
        folder_document.number = -1;
        folder_document.flag = true;
        write_file("house.db", users_db);
        write_file("house.opt", users_opt);
        // Unit 1 with scale 1 leaves lengths as drawn, so the tests can state areas in drawing
        // units. The unit test switches to 0, where the factor is 100.
        units_current = 1;
        dxf_scale = 1;
        g_alerts.clear();
        err_observe_format(record_alert);
    }
    void TearDown() override {
        // A global that the last test turns on; left set, it would make later imports leave their
        // private folders behind.
        import_keep_generated = false;
        err_observe_format(nullptr);
        // Each object owns its tree, so the trees go while material_count still says how many
        // there are.
        for (int32_t i = 0; i < material_count; ++i) tree_free(material_table[i].tree);
        material_count = 0;
        db_map_queue_clear();
        db_angle_table_free();
        run_to_end([] { vm_shutdown(); });
        // Checked before temp.end(), so a folder that an import forgot is still there to be
        // reported.
        EXPECT_EQ(temp.left(), std::vector<std::string>{}) << "every import removes its private folder";
        temp.end();
        quilvar_test::TearDown();
    }

    // Sets what dxf_convert_file reads from globals: the import type, the path, cut to a 256-byte
    // buffer, and the size in bytes. Returns 1 when the drawing was loaded and 0 when it was
    // refused.
    int convert(const std::string& name) {
        import_type = import_type_dxf;
        text_copy(import_source_path.data(), name.c_str(), 256);
        import_file_size = static_cast<int64_t>(::read_file(name).size());
        return dxf_convert_file();
    }

    // The triangles of each object: their total area, and their normals.
    struct object_faces {
        double area = 0;
        std::vector<vec3> normals;
    };
    // Adds up the triangles under the object each one names, so every face's material must be
    // below material_count. The cross product of two edges is twice the triangle's area long: legs
    // of 1 and 1 at a right angle give length 1 and area 0.5. The same length scales the normal to
    // 1, so the triangles must not be degenerate.
    std::vector<object_faces> faces_by_object() const {
        std::vector<object_faces> out(static_cast<size_t>(material_count));
        for (int32_t f = 0; f < scene_face_count; ++f) {
            const scene_face& t = *vm_elem<scene_face>(scene_face_array, f);
            vec3 p[3];
            for (int k = 0; k < 3; ++k) p[k] = vm_elem<scene_vertex>(scene_vertex_array, t.v[k])->pos;
            const vec3 a{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
            const vec3 b{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
            vec3 n;
            vec3_cross(a, b, n);
            const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            out[t.material].area += len / 2;
            out[t.material].normals.push_back(vec3{n.x / len, n.y / len, n.z / len});
        }
        return out;
    }

    // An empty scene model again, as before the first load. The reset also gives the view its defaults; the
    // import's camera stays, as point lights take their target from it and the models are compared.
    void reset_scene() {
        // Saved and put back around the reset, since a point light loaded afterwards copies it and
        // the snapshots compare light targets.
        const vec3 target = cam_target;
        app_scene_reset();
        cam_target = target;
    }

    swap_file* swap = nullptr;
    import_temp_guard temp;
    // Not database text at all. Only its bytes matter: importing house.dxf must not overwrite the
    // files that share its name.
    const std::string users_db = "my own database, saved as house\n";
    const std::string users_opt = "-dbfile \"house.db\"\n";
};


// What the scene model holds, field by field, to tell two loads apart.
struct scene_snapshot {
    int32_t files, objects, lights, faces, vertices;
    std::vector<std::string> object_text, light_text;
    std::vector<double> positions;
    std::vector<std::string> face_text;
};

// Copies the tables into plain values that survive a reset and a second load. The text fields are
// printed with enough digits that equal text means equal numbers: 17 significant digits tell any
// two doubles apart, and 9 any two floats.
scene_snapshot take_snapshot() {
    // vm_last gives the index of the last vertex, hence the one added to get a count. The values
    // follow the order in which the members are declared.
    scene_snapshot s{scene_file_count, material_count, light_count, scene_face_count,
                     vm_last(scene_vertex_array) + 1, {}, {}, {}, {}};
    char buf[512];
    for (int32_t i = 0; i < material_count; ++i) {
        const material& m = material_table[i];
        std::snprintf(buf, sizeof buf, "%s|%u|%d|%s|%s|%.17g|%.17g", m.name, m.flags, m.file, m.shader_label,
                      m.shader_file, m.smooth_threshold, m.tex_scale);
        s.object_text.push_back(buf);
    }
    for (int32_t i = 0; i < light_count; ++i) {
        const light& l = light_table[i];
        std::snprintf(buf, sizeof buf, "%d|%s|%d %d %d|%.17g %.17g %.17g|%.17g %.17g %.17g", l.kind, l.name,
                      l.colour.red, l.colour.green, l.colour.blue, l.pos.x, l.pos.y, l.pos.z, l.target.x,
                      l.target.y, l.target.z);
        s.light_text.push_back(buf);
    }
    for (int32_t v = 0; v < s.vertices; ++v) {
        const vec3 p = vm_elem<scene_vertex>(scene_vertex_array, v)->pos;
        s.positions.insert(s.positions.end(), {p.x, p.y, p.z});
    }
    for (int32_t f = 0; f < scene_face_count; ++f) {
        const scene_face& t = *vm_elem<scene_face>(scene_face_array, f);
        std::snprintf(buf, sizeof buf, "%d|%d|%d %d %d|%.9g %.9g %.9g|%.9g", t.material, t.flags, t.v[0], t.v[1],
                      t.v[2], t.normal[0], t.normal[1], t.normal[2], t.offset);
        s.face_text.push_back(buf);
    }
    return s;
}

// Uses EXPECT throughout, so one run reports every field that differs and not just the first.
void expect_same_scene(const scene_snapshot& a, const scene_snapshot& b) {
    EXPECT_EQ(a.files, b.files);
    EXPECT_EQ(a.objects, b.objects);
    EXPECT_EQ(a.lights, b.lights);
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.object_text, b.object_text);
    EXPECT_EQ(a.light_text, b.light_text);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.face_text, b.face_text);
}

} // namespace

TEST_F(dxf_convert_test, ezdxf_drawing_converts_and_loads_beside_the_users_files) {
    write_file("house.dxf", read_file(dxf_file("house.dxf")));
    ASSERT_EQ(convert("house.dxf"), 1);
    EXPECT_TRUE(g_alerts.empty());
    EXPECT_EQ(::read_file("house.db"), users_db);
    EXPECT_EQ(::read_file("house.opt"), users_opt);
    EXPECT_FALSE(exists("dxferror"));
    ASSERT_EQ(scene_file_count, 1);
    EXPECT_EQ(scene_file_table[0].kind & import_flag_dxf, import_flag_dxf);

    // Layers 0, Defpoints, FLOOR, BOX: the frozen one is no object.
    ASSERT_EQ(material_count, 4);
    // Objects follow the layer order, so index 2 is FLOOR and index 3 is BOX.
    const auto objects = faces_by_object();
    // The floor (12) and three tiles inserted through nested blocks (1 + 2, turned, raised).
    EXPECT_NEAR(objects[2].area, 12 + 3, 1e-4);
    for (const vec3& n : objects[2].normals) {
        // Either sign is accepted here, as only the direction of the plane matters; the next check
        // holds all the normals to the same sign.
        EXPECT_NEAR(std::fabs(n.y), 1, 1e-6) << "flat in the drawing's plane, the scene's second axis up";
        EXPECT_NEAR(n.y, objects[2].normals[0].y, 1e-6) << "all facing one way";
    }
    // The box of the thick solid: six sides of area 1, 2, 2, 2, 2, 1 enclosing it.
    EXPECT_NEAR(objects[3].area, 10, 1e-4);
    // Six four-cornered sides at two triangles each.
    EXPECT_EQ(objects[3].normals.size(), 12u);
    // Opposite sides cancel only when their normals point in opposite directions. A side facing
    // the wrong way would leave a sum of 2 or more along its axis.
    vec3 sum{0, 0, 0};
    for (const vec3& n : objects[3].normals) sum.x += n.x, sum.y += n.y, sum.z += n.z;
    EXPECT_NEAR(sum.x, 0, 1e-6);
    EXPECT_NEAR(sum.z, 0, 1e-6);
}

TEST_F(dxf_convert_test, unit_factor_axes_and_failures) {
    // Unit 0 with scale 1: factor 100, the drawing's z becomes the scene's second axis.
    units_current = 0;
    write_file("p.dxf", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n1\n20\n2\n30\n3\n11\n2\n21\n2\n31\n3\n"
                        "12\n2\n22\n3\n32\n3\n13\n1\n23\n3\n33\n3\n0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(convert("p.dxf"), 1);
    // Vertex 0 is the first corner, drawn at (1, 2, 3). With y and z exchanged and the factor
    // applied it becomes (100, 300, 200).
    const vec3 p = vm_elem<scene_vertex>(scene_vertex_array, 0)->pos;
    EXPECT_NEAR(p.x, 100, 1e-4);
    EXPECT_NEAR(p.y, 300, 1e-4);
    EXPECT_NEAR(p.z, 200, 1e-4);
    EXPECT_EQ(dxf_scale, 1) << "the option is not changed";

    const int files = scene_file_count;
    // The sentinel, then binary groups: code 0 as a byte, "SECTION", code 2, "HEADER", all NUL-ended.
    const char binary[] = "AutoCAD Binary DXF\r\n\x1a\0\0SECTION\0\x02HEADER\0\x09$ACADVER\0\x01" "AC1009\0";
    // The length is passed because the text is full of NULs and would otherwise end at the first.
    // One is taken off for the literal's own terminator, keeping the NUL that closes "AC1009".
    // That version string is a separate literal since its leading A and C would be read as more
    // digits of \x01.
    write_file("b.dxf", std::string(binary, sizeof binary - 1));
    EXPECT_EQ(convert("b.dxf"), 0);
    write_file("t.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n");
    EXPECT_EQ(convert("t.dxf"), 0);
    // 77 is for the binary drawing. The 5 is for the second one, which stops after group code 10
    // without the value that must follow it.
    EXPECT_EQ(g_alerts, (std::vector<int>{77, 5}));
    EXPECT_EQ(scene_file_count, files) << "nothing was loaded";
    // A block that inserts itself is cut at the depth limit; the import goes on.
    write_file("s.dxf", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nX\n0\nINSERT\n2\nX\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n"
                        "11\n1\n21\n0\n12\n1\n22\n1\n0\nENDBLK\n0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nX\n0\nENDSEC\n0\nEOF\n");
    EXPECT_EQ(convert("s.dxf"), 1);
    // The same two alerts as before: cutting the recursion is not reported, and the block's
    // triangle still makes a scene to load.
    EXPECT_EQ(g_alerts, (std::vector<int>{77, 5}));
    EXPECT_EQ(scene_file_count, files + 1);
    EXPECT_EQ(::read_file("house.db"), users_db);
}

// The installer's database for a scene already loaded brings no light, and still reads to its end.
TEST_F(dxf_convert_test, the_installer_imports_into_a_loaded_scene_keeping_its_lights) {
    use_installer();
    write_file("house.dxf", read_file(dxf_file("house.dxf")));
    ASSERT_EQ(convert("house.dxf"), 1);
    ASSERT_EQ(light_count, 1);
    // A position given by hand marks this light, so a second import that replaced it would be
    // noticed even though the count stayed at 1.
    light_table[0].pos = {1, 2, 3};
    ASSERT_EQ(convert("house.dxf"), 1);
    EXPECT_TRUE(g_alerts.empty());
    EXPECT_EQ(scene_file_count, 2);
    EXPECT_EQ(light_count, 1);
    EXPECT_EQ(light_table[0].pos.z, 3) << "the loaded scene's light is kept";
}

TEST_F(dxf_convert_test, an_empty_drawing_gives_alert_5_and_leaves_the_scene_as_it_was) {
    write_file("house.dxf", read_file(dxf_file("house.dxf")));
    ASSERT_EQ(convert("house.dxf"), 1);
    // Taken with a scene already loaded, so that a failed import has objects, vertices and faces
    // it could damage.
    const scene_snapshot before = take_snapshot();
    g_alerts.clear();
    write_file("empty.dxf", "");
    EXPECT_EQ(convert("empty.dxf"), 0);
    EXPECT_EQ(g_alerts, std::vector<int>{5});
    expect_same_scene(before, take_snapshot());
}

TEST_F(dxf_convert_test, more_layers_than_the_scene_has_room_for_give_alert_78_naming_the_drawing) {
    // One 3-D face on each of n layers; layer "0" comes first.
    auto drawing = [](int layers) {
        std::string text = "0\nSECTION\n2\nENTITIES\n";
        // Starts at 1 because layer "0" is counted without having a face of its own: 255 layers
        // are "0" and L1 to L254.
        for (int i = 1; i < layers; ++i)
            text += "0\n3DFACE\n8\nL" + std::to_string(i) + "\n10\n" + std::to_string(i) +
                    "\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n";
        return text + "0\nENDSEC\n0\nEOF\n";
    };
    write_file("wide.dxf", drawing(255));
    // Names are gathered in a set as directory order is not fixed. The error log is left out,
    // since raising an alert may create it.
    auto beside = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            if (e.path().filename() != "-ERRORS.QVL") names.insert(e.path().filename());
        return names;
    };
    const std::set<std::string> before = beside();
    EXPECT_EQ(convert("wide.dxf"), 0);
    EXPECT_EQ(g_alerts, std::vector<int>{78});
    EXPECT_EQ(g_alert_args, (std::vector<std::string>{"wide.dxf", "254"}));
    EXPECT_EQ(scene_file_count, 0);
    EXPECT_EQ(beside(), before) << "nothing written beside the drawing";

    // The largest drawing that fits: 254 layers fill the scene exactly, one fewer than the drawing
    // refused above.
    write_file("full.dxf", drawing(254));
    ASSERT_EQ(convert("full.dxf"), 1);
    EXPECT_EQ(material_count, 254);
    // A scene that holds objects already has less room.
    reset_scene();
    write_file("house.dxf", read_file(dxf_file("house.dxf")));
    ASSERT_EQ(convert("house.dxf"), 1);
    g_alerts.clear();
    EXPECT_EQ(convert("full.dxf"), 0);
    EXPECT_EQ(g_alerts, std::vector<int>{78});
    // The second argument is the room left, not the fixed limit: 254 less the 4 objects of
    // house.dxf is 250.
    EXPECT_EQ(g_alert_args, (std::vector<std::string>{"full.dxf", "250"}));
    EXPECT_EQ(material_count, 4);
}

TEST_F(dxf_convert_test, a_thick_closed_band_loads_as_its_whole_surface) {
    // The band's outline closes on itself at its first corner; the triangles cover it once.
    write_file("band.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n70\n1\n40\n0.2\n41\n0.2\n39\n1\n"
                           "0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n2\n20\n0\n0\nVERTEX\n10\n2\n20\n2\n"
                           "0\nVERTEX\n10\n0\n20\n2\n0\nSEQEND\n0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(convert("band.dxf"), 1);
    ASSERT_EQ(material_count, 1);
    // The centre line is a square of side 2 and the band is 0.2 wide, so its outer side is 2.2 and
    // its inner one 1.8. Top and bottom are each 4.84 - 3.24 = 1.6, and at height 1 the outer
    // walls add 4 * 2.2 = 8.8 and the inner ones 4 * 1.8 = 7.2, in all 19.2. End caps or a doubled
    // corner would make it larger.
    EXPECT_NEAR(faces_by_object()[0].area, 2 * 1.6 + 8.8 + 7.2, 1e-4);
}

TEST_F(dxf_convert_test, the_imported_scene_is_what_the_readers_load_from_the_generated_files) {
    // Without this the import deletes its private folder, and there would be no generated files to
    // load a second time.
    import_keep_generated = true;
    for (const char* drawing : {"house.dxf", "every_kind.dxf"}) {
        SCOPED_TRACE(drawing);
        write_file(drawing, read_file(dxf_file(drawing)));
        std::set<std::string> before;
        for (const auto& e : std::filesystem::directory_iterator(folder())) before.insert(e.path().filename());

        ASSERT_EQ(convert(drawing), 1);
        const scene_snapshot imported = take_snapshot();
        // Empty scenes would match each other whatever the readers did.
        ASSERT_GT(imported.faces, 0);
        const uint8_t imported_kind = scene_file_table[0].kind;
        // Copied out of the global path buffers, since the files are needed after the scene has
        // been reset and loaded again.
        const std::string db = import_db_path.data();
        const std::string opt = import_opt_path.data();
        ASSERT_TRUE(exists(db));
        ASSERT_TRUE(exists(opt));
        EXPECT_NE(std::filesystem::path(db).parent_path(), std::filesystem::path(folder()));
        EXPECT_EQ(::read_file("house.db"), users_db);
        EXPECT_EQ(::read_file("house.opt"), users_opt);
        std::set<std::string> after;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            if (e.path().filename() != "-ERRORS.QVL") after.insert(e.path().filename());
        // The log may exist from an earlier drawing or not at all, so it is dropped from both sets
        // before they are compared.
        before.erase("-ERRORS.QVL");
        EXPECT_EQ(after, before) << "nothing written beside the source";

        // The option file through the command-file reader, which queues its database.
        reset_scene();
        // Three steps that depend on each other: the file is pushed, reading it puts its database
        // in the queue, and only loading the queue fills the scene.
        opt_push_file(opt.c_str());
        opt_read_files(2);
        opt_load_queued_scenes();
        scene_snapshot from_opt = take_snapshot();
        ASSERT_EQ(from_opt.files, 1);
        // A database loaded through the option file has no mark of where it came from. Adding the
        // DXF flag must give exactly the imported kind, so any other differing bit fails.
        EXPECT_EQ(scene_file_table[0].kind | import_flag_dxf, imported_kind) << "only the origin flag added";
        expect_same_scene(imported, from_opt);

        // The database alone, queued as a command file names it: loading the queue gives unset smoothing
        // thresholds their 1.0.
        reset_scene();
        opt_queue_scene_file(db.c_str());
        opt_load_queued_scenes();
        expect_same_scene(imported, take_snapshot());

        reset_scene();
        // As the generated files were kept, the test has to remove their folder itself, or
        // TearDown would report it as left behind.
        std::filesystem::remove_all(std::filesystem::path(db).parent_path());
    }
}
