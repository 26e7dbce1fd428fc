// Save: the scene written back as a database the reader reads back the same, and its option file; a
// failed save leaves the old files whole.
#include "scene/db_writer.h"

#include <cstring>

#include "app/viewpoints.h"
#include "load_fixture.h"
#include "scene/command_file.h"
#include "ui/interface_glue.h"

namespace {

const char* const house = R"(2
##-P 256 0.5 2
##-S ""
#"Walls"
e 180 175 165  40 40 40  0 0 0  0 0 0  10.0 1.0
#"Roof"
c  0 0 0  1 0 0  0 1 0  0 0 1  10 10 10  0.5 0.5 0.5
     e 20 20 25  200 200 200  30 30 30  210 220 220  60  1.5
     e 1 2 3 0 0 0 0 0 0 0 0 0 6 1
4
0 0 0
10 0 0
10 0 10
0 5 10
0
3
p 0 3 0 1 2
o 1 3 0 2 3
p 1 4 0 1 2 3
3
#Sun
0 100 0  255 255 255  0 0 0 0 0 D 10 50 R P 1
#Lamp
1 2 3  10 20 30
#Spot
4 5 6  200 100 0  0 0 0  30 0.25 N P 0.5
)";

class db_save_test : public load_fixture {
protected:
    struct scene_text {
        std::vector<std::string> objects, lights;
        std::vector<double> vertices;
        std::vector<std::string> faces;
        bool operator==(const scene_text&) const = default;
    };
    static scene_text describe_scene() {
        scene_text s;
        char b[256];
        for (int32_t i = 0; i < material_count; ++i) {
            const material& m = material_table[i];
            std::snprintf(b, sizeof b, "%s|%u|%g|%g|%c", m.name, m.flags, m.smooth_threshold, m.tex_scale, m.tree->kind);
            s.objects.emplace_back(b);
        }
        for (int32_t i = 0; i < light_count; ++i) {
            const light& l = light_table[i];
            std::snprintf(b, sizeof b, "%s|%d|%g %g %g|%g|%g|%g %g|%d|%g|%d", l.name, l.kind, l.target.x, l.target.y,
                          l.target.z, l.cone_deg, l.cone_soft, l.atten_near, l.atten_far, l.shadows, l.shadow_density,
                          l.flags);
            s.lights.emplace_back(b);
        }
        for (int32_t v = 0; v <= vm_last(scene_vertex_array); ++v) {
            const vec3 p = vm_elem<scene_vertex>(scene_vertex_array, v)->pos;
            s.vertices.insert(s.vertices.end(), {p.x, p.y, p.z});
        }
        for (int32_t f = 0; f < scene_face_count; ++f) {
            const scene_face& t = *vm_elem<scene_face>(scene_face_array, f);
            std::snprintf(b, sizeof b, "%d|%d|%d %d %d", t.material, t.flags, t.v[0], t.v[1], t.v[2]);
            s.faces.emplace_back(b);
        }
        return s;
    }
    void reload(const std::string& name) {
        for (int32_t i = 0; i < material_count; ++i) tree_free(material_table[i].tree);
        material_count = 0;
        scene_file_count = 0;
        light_count = 0;
        for (paged_array* a : {scene_vertex_array, scene_face_array, vertex_block_array}) vm_set_last(a, -1);
        scene_face_count = -1;
        load(name, read_file(path("doc/" + name)));
    }
};

} // namespace

TEST_F(db_save_test, a_saved_database_reads_back_the_same) {
    load("house.db", house);
    const scene_text before = describe_scene();
    ASSERT_EQ(before.lights.size(), 3u);
    ui_scene_modified = 1;
    EXPECT_EQ(db_save(), 1);
    EXPECT_EQ(ui_scene_modified, 0);
    EXPECT_TRUE(alerts().empty());
    const std::string saved = read_file(path("doc/house.db"));
    EXPECT_EQ(saved.find("#\n####"), 0u) << saved;
    EXPECT_NE(saved.find("# Objects :\n2\n##-P 320 0.500000 2.000000\n##-S \"\"\n#\"Walls\"\ne     "),
              std::string::npos)
        << saved;
    reload("house.db");
    EXPECT_EQ(describe_scene(), before);
}

TEST_F(db_save_test, the_option_file_is_written_with_the_database_and_neither_survives_a_failure_half_done) {
    load("house.db", house);
    std::strcpy(scene_opt_name.data(), "house.opt");
    write_file(path("doc/house.opt"), "-dbfile \"house.db\"\n");
    viewpoint v{};
    std::strcpy(v.name.data(), "Garden");
    v.eye = {1, 2, 3};
    v.flags = VP_CURRENT | VP_LISTED;
    vp_add(&v);
    folder_enter_document();
    EXPECT_EQ(db_save(), 1);
    const std::string opt = read_file(path("doc/house.opt"));
    EXPECT_EQ(opt.find("#\n-dbfile \"house.db\"\n"), 0u) << opt;
    EXPECT_NE(opt.find("-mpov \"Garden\" 1.000000  2.000000  3.000000  "), std::string::npos) << opt;

    // The database cannot be written: alert 19, both files as they were.
    const std::string db = read_file(path("doc/house.db"));
    fio_fail(fio_op::write);
    folder_enter_document();
    EXPECT_EQ(db_save(), 0);
    fio_clear_faults();
    EXPECT_EQ(alerts(), std::vector<int>{19});
    EXPECT_EQ(read_file(path("doc/house.db")), db);
    EXPECT_EQ(read_file(path("doc/house.opt")), opt);

    // Save would have to ask for a name: nothing is written.
    save_as_needed = 1;
    EXPECT_EQ(db_save(), 0);
}
