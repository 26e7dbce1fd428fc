// Scene loading over small folders: a document folder "doc" (current for the readers), a shaders folder
// "shaders" and a further folder "own"; databases written from object lines, textures made by netpbm.
#pragma once

#include <cstdlib>
#include <string>

#include "core/folders.h"
#include "images/image_file.h"
#include "materials/shader_library.h"
#include "scene/db_reader.h"
#include "scene/open_queue.h"
#include "scene/shader_attach.h"
#include "scene_fixture.h"
#include "shading/graph.h"
#include "shading/texture.h"
#include "ui/platform/win_dialogs.h"

class load_fixture : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        img_init();
        for (const char* f : {"doc", "shaders", "own"}) make_folder(f);
        ASSERT_TRUE(folder_set_shaders(0, path("shaders").c_str()));
        folder_document = folder_rec{path("doc"), 0, true};
    }
    void TearDown() override {
        for (int32_t i = 0; i < material_count; ++i) {
            graph_free(material_table[i].graph);
            material_table[i].graph = nullptr;
        }
        lib_free();
        file_dialog_responder = nullptr;
        scene_fixture::TearDown();
    }

    // A 'm' line over a leaf; `folder` is the quoted folder and number after the name, or "".
    static std::string map_line(const std::string& name, const std::string& folder = "", double size_u = 100,
                                double size_v = 100, bool shader = false, int depth = 0) {
        return std::string(static_cast<size_t>(depth) * 5, ' ') + "m \"" + name + "\" " + folder + (shader ? " K" : "") +
               "  0 0 0  0 1 0  1 0 0  0 0 1  0  " + std::to_string(size_u) + " " + std::to_string(size_v) +
               "  0  0 0  N  N  C 0 0 0 N 0 0 0 N N  Y  N  P  N  90 90 90  V 0.25   0 0 0  0 0 0  0 0 0  6\n";
    }
    static std::string leaf_line(int depth = 0) {
        return std::string(static_cast<size_t>(depth) * 5, ' ') + "e 100 100 100  0 0 0  0 0 0  0 0 0  6 1\n";
    }
    // One object, named, with its shader and tree lines, over one triangle; the triangle's corners are
    // shifted by `at` on every axis.
    static std::string one_object_db(const std::string& name, const std::string& shader, const std::string& tree,
                                     double at = 0) {
        const std::string a = std::to_string(at), b = std::to_string(at + 1);
        return "1\n##-P 0 -1 1\n##-S \"" + shader + "\"\n#\"" + name + "\"\n" + tree + "3\n" + a + " " + a + " " +
               a + "\n" + b + " " + a + " " + a + "\n" + a + " " + b + " " + b + "\n0\n1\np 0 3 0 1 2\n0\n";
    }
    // Writes the database into the document folder and reads it.
    void load(const std::string& name, const std::string& text) {
        write_file(path("doc/" + name), text);
        db_read_file(name.c_str());
    }
    // A width x height Targa written by netpbm; false when the tools are missing.
    static bool targa(const std::string& file, int width, int height) {
        const std::string cmd = "/usr/bin/ppmmake rgb:80/40/20 " + std::to_string(width) + " " + std::to_string(height) +
                                " 2>/dev/null | /usr/bin/pamtotga -norle > '" + file + "' 2>/dev/null";
        return exists("/usr/bin/ppmmake") && exists("/usr/bin/pamtotga") && std::system(cmd.c_str()) == 0;
    }
    // A shader file: its graph's node lines and its tree lines.
    void shader(const std::string& name, const std::string& nodes, const std::string& tree) {
        write_file(path("shaders/" + name), "!# a shader\n\"" + name + "\" \"A label\"\n0 0 100 100\n0 0 10 10\n0 1 0\n1\n" +
                                                nodes + "!#\n" + tree);
    }
    // A node block of the given type and association slot, without links.
    static std::string node(int id, int type, int slot) {
        return "> " + std::to_string(id) + " " + std::to_string(type) + " 0 0\n   0 0 10 10\n    0\n   " +
               std::to_string(slot) + " 0\n   -1 -1\n   0\n";
    }
};
