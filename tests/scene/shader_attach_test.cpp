// Texture files and shader attachment: the map lines of databases resolved over small folders, textures
// written by netpbm, and shader files attached to hand-written databases.
#include "scene/shader_attach.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/text_scanner.h"
#include "load_fixture.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/visibility.h"
#include "installer/pick_grid.h"
#include "shading/qsd_file.h"

namespace {

class shader_attach_test : public load_fixture {
protected:
    // The cast is unchecked, so this suits only objects whose tree has a map at its root.
    static tree_map* root_map(int32_t object) { return static_cast<tree_map*>(material_table[object].tree); }
    // A map whose picture was refused has texture -1, so this is for maps that did get an entry.
    static const texture& texture_of(const tree_map* m) { return *tex_record(m->texture); }
};

} // namespace

// Each case loads a database with one map line and compares the name and folder it resolves to,
// then tries to load the picture. Finding a file and being able to read it are separate outcomes:
// WOOD is found but does not load.
TEST_F(shader_attach_test, map_textures_are_found_in_their_folder_the_shaders_folder_or_the_document_folder) {
    // The pictures are spread over the folders that are searched. x.tga lies one level above them,
    // so "../x.tga" names a file that exists and is refused all the same.
    if (!targa(path("shaders/WOOD"), 8, 8) || !targa(path("own/oak.tga"), 40, 20) ||
        !targa(path("doc/Door.TGA"), 40, 20) || !targa(path("x.tga"), 4, 4))
        GTEST_SKIP() << "netpbm is not installed";
    struct map_case {
        const char* name;
        std::string folder; // as the map line writes it
        const char* found;  // the name the entry gets, null when it is refused
        std::string where;  // the folder the entry ends in
        bool loads;
    };
    // On the map line the folder stands in quotes with a number after it.
    const std::string own = "\"" + path("own") + "\" 3";
    const std::vector<map_case> cases = {
        // The stripped and the upper-case tries; without an extension no picture format takes it.
        {"wood.dat", "", "WOOD", path("shaders"), false},
        {"oak.tga", own, "oak.tga", path("own"), true},
        {"door.tga", "\"/no/such/folder\" 2", "Door.TGA", path("doc"), true},
        {"missing.tga", own, "missing.tga", path("own"), false},
        {"../x.tga", "", nullptr, "", false},
        {"a_name_of_thirty_two_characters.tga", "", nullptr, "", false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const map_case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The alert list is shared by all the cases; clearing it ties the numbers checked below to
        // this load.
        alerts().clear();
        load("m" + std::to_string(i) + ".db", one_object_db("Obj", "", map_line(c.name, c.folder) + leaf_line(1)));
        // Loads add to the scene instead of replacing it, so the object just read is the last one.
        const int32_t object = material_count - 1;
        ASSERT_EQ(material_table[object].file, scene_file_count - 1) << "the scene loaded";
        const tree_map* m = root_map(object);
        // The database has a single map, and its entry is at index 0 after each load.
        const pending_map& e = pending_maps.entries[0];
        // A refused name gives exactly one alert and leaves the map without a texture, so the
        // entry and the texture record are not looked at.
        if (!c.found) {
            EXPECT_EQ(m->texture, -1);
            EXPECT_EQ(alerts(), std::vector<int>{14});
            continue;
        }
        EXPECT_STREQ(e.name, c.found);
        EXPECT_EQ(std::string(e.folder_path), c.where);
        EXPECT_EQ(m->map_flags & MAP_NO_TEXREF, 0);
        // This has to stop the test when it fails, since the index is used to fetch the record
        // right after.
        ASSERT_GE(m->texture, 0);
        // missing.tga passes here too: a name found nowhere still gets a texture, with the name
        // and folder of its line.
        EXPECT_STREQ(texture_of(m).name, c.found);
        EXPECT_EQ(std::string(texture_of(m).folder_path), c.where);
        // The size is checked after this call, and only for a picture that loaded.
        EXPECT_EQ(tex_load(m->texture), c.loads ? 1 : 0);
        if (c.loads) {
            EXPECT_EQ(texture_of(m).width, 40);
            EXPECT_EQ(texture_of(m).height, 20);
            EXPECT_TRUE(alerts().empty());
        } else {
            // Once on the status line, once as the alert that the map has no picture.
            EXPECT_EQ(alerts().back(), 14);
        }
    }
}

TEST_F(shader_attach_test, an_image_of_another_aspect_frees_the_map_from_it) {
    if (!targa(path("shaders/a.tga"), 40, 20)) GTEST_SKIP() << "netpbm is not installed";
    // The picture is 40 x 20, a ratio of 2. A map of 200 x 100 matches it and 100 x 100 does not.
    // 200.05 gives 2.0005, still taken as equal, while 200.3 gives 2.003 and frees the map. A
    // height of 0 has no ratio and counts as free.
    const struct {
        double u, v;
        bool free;
    } cases[] = {{100, 100, true}, {200, 100, false}, {200.3, 100, true}, {200.05, 100, false}, {50, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << " x " << c.v);
        load("a.db", one_object_db("Obj", "", map_line("a.tga", "", c.u, c.v) + leaf_line(1)));
        EXPECT_EQ((root_map(material_count - 1)->map_flags & MAP_FREE_ASPECT) != 0, c.free);
    }
}

TEST_F(shader_attach_test, a_database_written_back_keeps_every_map_line) {
    if (!targa(path("doc/oak.tga"), 16, 16)) GTEST_SKIP() << "netpbm is not installed";
    // Only the first picture exists. The second map hangs below it and the leaf below that, so the
    // written tree has three levels.
    const std::string tree = map_line("oak.tga") + map_line("gone.tga", "", 100, 100, false, 1) + leaf_line(2);
    load("maps.db", one_object_db("Obj", "", tree));
    write_file("tree.txt", "");
    {
        fio_stream out;
        ASSERT_TRUE(out.open("tree.txt", fio_write_truncate));
        db_write_tree(out, 0, material_table[0].tree);
        ASSERT_TRUE(out.close());
    }
    const std::string written = read_file("tree.txt");
    // The line read had no folder; the one written names the folder where the picture was found.
    EXPECT_NE(written.find("m     \"oak.tga\" \"" + path("doc") + "\" 0"), std::string::npos) << written;
    EXPECT_NE(written.find("     m     \"gone.tga\""), std::string::npos) << written;
    // Each level is indented by five spaces, so the leaf at depth two has ten.
    EXPECT_NE(written.find("          e     "), std::string::npos) << written;
}

// A refused picture leaves the map without a texture, as at render time, but the map keeps its line.
TEST_F(shader_attach_test, a_map_whose_picture_is_refused_is_written_back_as_it_was_read) {
    // A line without a folder comes back with an empty one and -1, while a folder that was given
    // keeps its number, even when it does not exist.
    const struct {
        const char* name;
        const char* folder; // as the line writes it
        const char* written;
    } cases[] = {
        {"../x.tga", "", "m     \"../x.tga\" \"\" -1   "},
        {"a_name_of_thirty_two_characters.tga", "\"/no/such/folder\" 4",
         "m     \"a_name_of_thirty_two_characters.tga\" \"/no/such/folder\" 4   "},
        {"", "", "m     \"\" \"\" -1   "},
    };
    // Writes a tree to a file and returns the text. The file is emptied each time, so the result
    // holds this tree alone. The checks are EXPECT because ASSERT returns without a value, which a
    // function returning a string cannot do.
    auto written_tree = [&](const tree_node* tree) {
        write_file("tree.txt", "");
        fio_stream out;
        EXPECT_TRUE(out.open("tree.txt", fio_write_truncate));
        db_write_tree(out, 0, tree);
        EXPECT_TRUE(out.close());
        return read_file("tree.txt");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts().clear();
        load("refused.db", one_object_db("Obj", "", map_line(c.name, c.folder) + leaf_line(1)));
        const tree_map* m = root_map(material_count - 1);
        ASSERT_EQ(m->kind, 'm');
        EXPECT_EQ(m->texture, -1);
        EXPECT_EQ(alerts(), std::vector<int>{14});
        const std::string first = written_tree(m);
        // With a start position of 0, rfind can match only at the very beginning, so this asks
        // whether the text starts with the expected line.
        EXPECT_EQ(first.rfind(c.written, 0), 0u) << first;
        EXPECT_NE(first.find("\n     e     "), std::string::npos) << "the child stays below the map: " << first;

        // The written text is loaded as a new database and written again. Equal texts show that
        // nothing is lost or added from one save to the next.
        load("again.db", one_object_db("Obj", "", first));
        ASSERT_EQ(root_map(material_count - 1)->kind, 'm');
        EXPECT_EQ(root_map(material_count - 1)->texture, -1);
        EXPECT_EQ(written_tree(root_map(material_count - 1)), first);
        // m still points into the tree of the earlier load, which the second load left in place.
        tree_node* copy = tree_copy(m, 1);
        EXPECT_EQ(written_tree(copy), first) << "a copy, as undo and paste make, keeps the name";
        // The copy belongs to no material, so the test frees it itself.
        tree_free(copy);
    }
}

TEST_F(shader_attach_test, no_shader_is_emptied_and_its_graph_freed) {
    load("a.db", one_object_db("Obj", "NoShader.qsd", leaf_line()));
    material& m = material_table[0];
    EXPECT_STREQ(m.shader_file, "");
    // A graph is put in by hand so that there is something to free.
    m.graph = graph_new();
    // This spelling is lower case, cut short and without an extension, and still counts as no
    // shader.
    std::strcpy(m.shader_file, "noshade");
    traite_block_map(&m, 1);
    EXPECT_EQ(m.graph, nullptr); // freed: the leak checker would tell otherwise
    EXPECT_STREQ(m.shader_file, "");
}

TEST_F(shader_attach_test, a_missing_variant_falls_back_to_its_family_shader) {
    shader("marble.qsd", node(1, GRAPH_QM4_LEAF, 0), leaf_line());
    // Only marble.qsd exists. The name with the suffix is replaced in the material by the one that
    // was found.
    load("a.db", one_object_db("Obj", "marble_2.qsd", leaf_line()));
    const material& m = material_table[0];
    EXPECT_STREQ(m.shader_file, "marble.qsd");
    ASSERT_NE(m.graph, nullptr);
    EXPECT_STREQ(m.graph->label, "A label");
    // The graph's node points at the material's own tree.
    EXPECT_EQ(m.graph->nodes->tree, m.tree);
    EXPECT_TRUE(alerts().empty());
    // Names from a file that are no plain file names are never looked up.
    load("b.db", one_object_db("Obj", "../shaders/marble.qsd", leaf_line()));
    // The path would lead to the existing marble.qsd, but the material stays without a graph.
    EXPECT_EQ(material_table[1].graph, nullptr);
}

TEST_F(shader_attach_test, a_user_map_above_the_shaders_map_keeps_the_shader_at_its_child) {
    if (!targa(path("shaders/tile.tga"), 8, 8) || !targa(path("doc/user.tga"), 8, 8))
        GTEST_SKIP() << "netpbm is not installed";
    // The shader has one map and a leaf below it, while the object's tree has two maps above its
    // leaf.
    shader("tiles.qsd", node(1, GRAPH_QM4_MAP, 0) + node(2, GRAPH_QM4_LEAF, 1), map_line("tile.tga") + leaf_line(1));
    // The true marks the second map as the shader's own. The user's map above it is unmarked,
    // which is how the two are told apart.
    const std::string tree = map_line("user.tga") + map_line("old_tile.tga", "", 100, 100, true, 1) + leaf_line(2);
    load("a.db", one_object_db("Obj", "tiles.qsd", tree));
    const material& m = material_table[0];
    ASSERT_NE(m.graph, nullptr);
    const tree_map* user = root_map(0);
    const auto* shaders_map = static_cast<const tree_map*>(user->child);
    // The graph's first node skips the user's map and lands on the marked one; the next node
    // follows to the leaf below.
    EXPECT_EQ(m.graph->nodes->tree, shaders_map);
    EXPECT_EQ(m.graph->nodes->next->tree, shaders_map->child);
    // The shader's map takes the name its shader file gives, from the shaders folder.
    EXPECT_STREQ(texture_of(shaders_map).name, "tile.tga");
    EXPECT_EQ(std::string(texture_of(shaders_map).folder_path), path("shaders"));
    EXPECT_NE(shaders_map->map_flags & MAP_SHADER, 0);
    EXPECT_STREQ(texture_of(user).name, "user.tga");
    EXPECT_EQ(user->map_flags & MAP_SHADER, 0);
    // old_tile.tga exists nowhere, yet no alert comes, because the shader's name replaces it.
    EXPECT_TRUE(alerts().empty());
}

// Each case pairs a shader with a tree its graph cannot be laid over. The object still loads and
// keeps the shader's name, but gets no graph and exactly one mismatch alert.
TEST_F(shader_attach_test, a_tree_that_disagrees_with_its_shader_loads_without_the_graph) {
    std::string many_maps, many_nodes;
    // Each map sits one level below the previous one, so the 25 form a single chain with the leaf
    // at depth 25.
    for (int i = 0; i < 25; ++i) {
        many_maps += map_line("map" + std::to_string(i) + ".tga", "", 100, 100, true, i);
        many_nodes += node(i + 1, GRAPH_QM4_MAP, i);
    }
    shader("onemap.qsd", node(1, GRAPH_QM4_MAP, 0) + node(2, GRAPH_QM4_LEAF, 1), map_line("a.tga") + leaf_line(1));
    shader("split.qsd", node(1, GRAPH_QM4_CHECKER, 0), leaf_line());
    shader("many.qsd", many_nodes + node(26, GRAPH_QM4_LEAF, 25), many_maps + leaf_line(25));
    const struct {
        const char* shader;
        std::string tree;
    } cases[] = {
        {"onemap.qsd", leaf_line()}, // fewer maps than the shader names
        // The count fits, but the graph's map stands where the tree has a turbulence: the user's map
        // must not be taken for the shader's.
        {"onemap.qsd", "t 0 0 0 1 1 1 1 1 1 0.5\n" + map_line("u.tga", "", 1, 1, false, 1) + leaf_line(2)},
        {"split.qsd", leaf_line()},              // the graph stands for a split
        {"many.qsd", many_maps + leaf_line(25)}, // 25 names, 19 kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shader);
        alerts().clear();
        load("a.db", one_object_db("Obj", c.shader, c.tree));
        const material& m = material_table[material_count - 1];
        EXPECT_EQ(m.graph, nullptr);
        EXPECT_STREQ(m.shader_file, c.shader);
        // Only the mismatch alerts are counted, since the pictures named here do not exist and may
        // raise alerts of their own.
        EXPECT_EQ(std::count(alerts().begin(), alerts().end(), alert_shader_mismatch), 1);
        EXPECT_EQ(m.file, scene_file_count - 1) << "the scene loaded";
        // Only the turbulence case gets here. Its map is one level down, so it is reached through
        // the child and not by root_map.
        if (m.tree->kind == 't') {
            const auto* user = static_cast<const tree_map*>(static_cast<const tree_turbulent*>(m.tree)->child);
            EXPECT_EQ(user->map_flags & MAP_SHADER, 0);
            EXPECT_STREQ(pending_maps.entries[0].name, "u.tga");
        }
    }
}

TEST_F(shader_attach_test, collecting_keeps_19_names_and_stops_at_the_first_leaf) {
    std::string lines = "c 0 0 0  1 0 0  0 1 0  0 0 1  1 1 1  0 0 0\n";
    for (int i = 0; i < 25; ++i) lines += map_line("map" + std::to_string(i) + ".tga", "", 1, 1, true, i + 1);
    // More of the tree follows the first leaf. after.tga must not be collected.
    lines += leaf_line(26) + map_line("after.tga", "", 1, 1, true, 1) + leaf_line(2);
    write_file("tree.txt", lines);
    // An ASSERT inside the lambda leaves only the lambda, so the checks after it still run.
    ASSERT_TRUE(scan_guarded([] {
        ASSERT_TRUE(scan_open_file("tree.txt"));
        db_skip_tree_collect_maps();
        EXPECT_EQ(scan_peek_nonblank(), 'e'); // the leaf line stays unread
    }));
    EXPECT_EQ(shader_map_names.count, 19);
    // All 25 are counted though 19 are kept, which lets a caller notice the surplus. A count of 26
    // would mean that after.tga had been read.
    EXPECT_EQ(shader_map_names.seen, 25);
    EXPECT_EQ(shader_map_names.names[0], "map0.tga");
    EXPECT_EQ(shader_map_names.names[18], "map18.tga");
    // Slots 0 to 18 keep map0 to map18; slot 19 is overwritten by each later name, so map24
    // remains.
    EXPECT_EQ(shader_map_names.names[19], "map24.tga"); // the 20th to 25th all land in the last slot
}

TEST_F(shader_attach_test, shader_labels_come_in_the_interface_language_cut_to_31_characters) {
    const char* cat_labels[] = {"Stone", "Pierre"};
    const char* marble[] = {"Marble", "Marbre blanc veine de gris clair, poli"};
    // The library knows "marble" only, yet the object with marble_2.qsd gets its label: the entry
    // is found by the family name.
    lib_add_entry(lib_add_category(cat_labels, 2), "marble", marble, 2);
    load("a.db", one_object_db("Obj", "marble_2.qsd", leaf_line()));
    load("b.db", one_object_db("Other", "granite.qsd", leaf_line()));
    // granite has no library entry, so its label must come through unchanged.
    std::strcpy(material_table[1].shader_label, "kept");
    // Index 1 picks the second label of each entry.
    lib_language = 1;
    db_translate_shader_names();
    EXPECT_STREQ(material_table[0].shader_label, "Marbre blanc veine de gris clai");
    EXPECT_EQ(std::strlen(material_table[0].shader_label), 31u);
    EXPECT_STREQ(material_table[1].shader_label, "kept");
}

TEST_F(shader_attach_test, a_map_read_from_a_shader_file_goes_where_the_material_was_picked) {
    if (!targa(path("shaders/pick.tga"), 8, 8)) GTEST_SKIP() << "netpbm is not installed";
    load("a.db", one_object_db("Obj", "", leaf_line()));
    write_file(path("shaders/picked.qsd"), "!# a shader of a tree only\n!#\n" + map_line("pick.tga") + leaf_line(1));
    const scene_face face = *vm_elem<scene_face>(scene_face_array, 0);
    // The hit list is built by hand with a single element, so pick_pixel 0 refers to it and -1
    // means nothing was picked.
    pixel_hits = vm_create(4, sizeof(hit_record), hit_swap);
    hit_record h{};
    h.material = 0;
    h.face = 0;
    // These fractions are exact in a float, so the origin can be compared for equality below.
    h.hit = {0.25f, 0.5f, 0.75f};
    vm_append_copy(pixel_hits, &h);
    cam_eye = {0, 0, 10};
    cam_target = {0, 0, 0};
    cam_up = {0, 1, 0};
    for (int32_t pick : {-1, 0}) {
        SCOPED_TRACE(pick);
        sel_set_material(0);
        material_table[0].pick_pixel = pick;
        // Cleared on each turn, so a node found afterwards was set by this read.
        cur_map_node = nullptr;
        // The file is named without a path, so its folder has to be entered first.
        folder_enter_shaders();
        tree_node* tree = nullptr;
        EXPECT_EQ(qsd_read_file("picked.qsd", &tree, &material_table[0]), nullptr); // the tree-only form
        ASSERT_NE(tree, nullptr);
        auto* m = static_cast<tree_map*>(tree);
        if (pick < 0) {
            EXPECT_EQ(cur_map_node, nullptr);
            EXPECT_EQ(m->origin.x, 0);
        } else {
            EXPECT_EQ(cur_map_node, tree);
            EXPECT_EQ(cur_texture, tex_record(m->texture));
            EXPECT_EQ(m->origin.x, 0.25);
            EXPECT_EQ(m->origin.z, 0.75);
            // The face's normal, turned towards the camera on +z, and two axes square to it.
            const double sign = face.normal[2] < 0 ? -1 : 1;
            EXPECT_GT(m->normal.z, 0);
            EXPECT_NEAR(m->normal.y, sign * face.normal[1], 1e-6);
            EXPECT_NEAR(m->normal.z, sign * face.normal[2], 1e-6);
            const vec3 n = m->normal, u = m->u_axis, v = m->v_axis;
            EXPECT_NEAR(n.x * u.x + n.y * u.y + n.z * u.z, 0, 1e-6);
            EXPECT_NEAR(n.x * v.x + n.y * v.y + n.z * v.z, 0, 1e-6);
            EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, 1, 1e-6);
        }
        // The tree was read but not hung on the material, so each turn frees its own.
        tree_free(tree);
    }
    vm_destroy(pixel_hits);
    pixel_hits = nullptr;
}

TEST_F(shader_attach_test, the_installer_keeps_the_colour_pick_grid_of_the_shader) {
    use_installer();
    shader("marble.qsd", node(1, GRAPH_QM4_LEAF, 0), leaf_line());
    // The grid file has the shader's base name with another extension and lies in the same folder.
    write_file(path("shaders/marble.cpk"), "1 1 1 1\n\"\"\n\"\"\nN\nN\n\"\"\n10 20 30 \"vein\" \"\"\n");
    material& m = material_table[0];
    // This clears the entry, so the tree and the shader name can be set only after it.
    db_new_materials(1);
    material_count = 1;
    m.tree = tree_new_node('e');
    std::strcpy(m.shader_file, "marble.qsd");
    traite_block_map(&m, 1);
    ASSERT_NE(m.pick_grid, nullptr);
    ASSERT_NE(m.pick_grid->first_cell, nullptr);
    EXPECT_STREQ(m.pick_grid->first_cell->name, "vein");
    // Attaching a second time reads the grid again; a count of one grid taken shows that the old
    // one was given back.
    traite_block_map(&m, 1);
    ASSERT_NE(m.pick_grid, nullptr);
    EXPECT_EQ(cpk_pools.grids_taken, 1) << "the previous grid is freed";
    cpk_free_grid(m.pick_grid);
    m.pick_grid = nullptr;
    // The test switched to the installer at its start and switches back here.
    use_renderer();
}
