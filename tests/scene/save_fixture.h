// Saving scenes in tests: a hand-written database of every tree node kind and every light kind, the
// scene model described field by field to tell two loads apart, and a reload from what was written.
#pragma once

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/scene_reset.h"
#include "load_fixture.h"
#include "scene/command_file.h"
#include "scene/db_writer.h"
#include "ui/interface_glue.h"

// Objects of every node kind (a leaf, a split with two leaves, an image map, a turbulence with a table),
// flat and smooth faces, and lights of every kind: directional with a D group and density 1, a point light
// of density 0.5, spots with soft parts 1 and 0.5, shadows on and off.
inline const char* const every_kind_db = R"(4
##-P 256 0.5 2
##-S ""
#"Walls"
e 180 175 165  40 40 40  0 0 0  0 0 0  10.0 1.0
#"Roof"
c  0 0 0  1 0 0  0 1 0  0 0 1  10 10 10  0.5 0.5 0.5 Smoothed -1 S b
     e 20 20 25  200 200 200  30 30 30  210 220 220  60  1.5
     e 1 2 3 0 0 0 0 0 0 0 0 0 6 1
##-P 128 -1 1
#"Tiles"
m "wood.tga"   0 0 0  0 1 0  1 0 0  0 0 1  0  100 50  0  0 0  X 10  N  C 0 0 0 Y 9 9 9 N N  Y  N  P  N  90 90 90  V 0.25   0 0 0  0 0 0  0 0 0  6
     e 100 100 100  0 0 0  0 0 0  0 0 0  6 1
#"Marble"
t  0 0 0  1 1 1  0 1 0  0.5 3 0.25 0.5 0.75
     e 200 200 200  0 0 0  0 0 0  0 0 0  6 1
6
0 0 0
10 0 0
10 0 10
0 5 10
2.5 -3.25 7
0.125 0 1e3
0
5
p 0 3 0 1 2
o 1 3 0 2 3
p 1 4 0 1 2 3
o 2 3 3 4 5
p 3 3 5 4 0
4
#Sun
0 100 0  255 255 255  0 0 0 0 0 D 10 50 R P 1
#Lamp
1 2 3  10 20 30  N P 0.5
#Spot
4 5 6  200 100 0  0 0 0  30 1 R
#Spot2
7 8 9  50 50 50  1 1 1  45 0.5 D 1 2 N
)";

class save_fixture : public load_fixture {
protected:
    void SetUp() override {
        load_fixture::SetUp();
        ui_scene_modified = 0;
        scene_opt_name[0] = 0;
        banner_text[0] = 0;
    }
    void TearDown() override {
        file_dialog_responder = nullptr;
        fio_clear_faults();
        load_fixture::TearDown();
    }

    // The database above in the document folder, loaded, with its texture made by netpbm.
    void load_every_kind(const std::string& name = "house.db") {
        ASSERT_TRUE(targa(path("doc/wood.tga"), 8, 4)) << "netpbm is needed";
        load(name, every_kind_db);
        ASSERT_EQ(material_count, 4);
        ASSERT_EQ(light_count, 4);
    }

    struct scene_text {
        std::vector<std::string> objects, lights;
        std::vector<double> vertices;
        std::vector<std::string> faces;
        bool operator==(const scene_text&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const scene_text& t) {
            for (const auto& o : t.objects) os << "\n  object " << o;
            for (const auto& l : t.lights) os << "\n  light " << l;
            os << "\n  " << t.vertices.size() / 3 << " vertices, faces:";
            for (const auto& f : t.faces) os << " [" << f << "]";
            return os;
        }
    };
    static scene_text describe_scene() {
        scene_text s;
        char b[512];
        for (int32_t i = 0; i < material_count; ++i) {
            const material& m = material_table[i];
            std::snprintf(b, sizeof b, "%s|%u|%.17g|%.17g|%c", m.name, m.flags, m.smooth_threshold, m.tex_scale,
                          m.tree ? m.tree->kind : '-');
            s.objects.emplace_back(b);
        }
        for (int32_t i = 0; i < light_count; ++i) {
            const light& l = light_table[i];
            std::snprintf(b, sizeof b, "%s|%d|%d %d %d|%g %g %g|%g %g %g|%g|%g|%g %g|%d|%g|%d", l.name, l.kind,
                          l.colour.red, l.colour.green, l.colour.blue, l.pos.x, l.pos.y, l.pos.z, l.target.x, l.target.y,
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

    // Writes a database into the document folder and loads it through the queue, as a command file does
    // (unset smoothing thresholds become 1.0).
    void load_queued(const std::string& name, const std::string& text) {
        write_file(path("doc/" + name), text);
        folder_enter_document();
        opt_queue_scene_file(name.c_str());
        opt_load_queued_scenes();
    }

    // An empty scene again, the document folder kept.
    void reset_scene() {
        const folder_rec doc = folder_document;
        app_scene_reset();
        folder_document = doc;
    }
    // Reads a saved database of the document folder into an empty scene.
    void reload(const std::string& name) {
        reset_scene();
        db_read_file(name.c_str());
    }
    // Reads an option file of that folder into an empty scene, as opening it does.
    void reopen(const std::string& folder, const std::string& opt) {
        reset_scene();
        folder_document = folder_rec{folder, -1, true};
        opt_push_file(opt.c_str());
        opt_read_files(2);
        opt_load_queued_scenes();
    }

    // The temporary files of saving left in a folder.
    static std::vector<std::string> temporaries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".tmp") names.push_back(e.path().filename());
        return names;
    }

    // Answers the save dialog with that name in that folder; counts the dialogs asked.
    void answer_save(const std::string& name, const std::string& folder) {
        file_dialog_responder = [this, name, folder](const file_dialog_request& r, std::string& file, std::string& dir) {
            ++dialogs;
            EXPECT_EQ(r.kind, file_dialog_kind::save_scene);
            file = name;
            dir = folder;
            return true;
        };
    }
    int dialogs = 0;
};
