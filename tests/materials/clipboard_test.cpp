// Cut, copy and paste of materials through the menu commands, over two materials of the glue scene: the
// first current in mode 30.
#include <cstring>

#include "app/commands.h"
#include "app/scene_reset.h"
#include "materials/clipboard.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "shading/graph.h"
#include "shading/texture.h"
#include "tests/shading/tree_fixture.h"
#include "tests/ui/glue_fixture.h"

namespace {

// Checks what the clipboard commands do to trees, names, graphs and reference counts, without
// comparing a picture. SetUp makes material 0 current in mode 30 with nothing stored. Most tests
// give it own maps over a shader's map, run commands through choose and then inspect material 1 or
// the stored tree. Trees are built directly in the global material table, so what a test leaves
// there is cleared in TearDown.
class material_clipboard : public glue_test {
protected:
    void SetUp() override {
        glue_test::SetUp();
        load_program_interface();
        make_two_seen_materials();
        scene_file_count = 1;
        menu_build_and_draw();
        ASSERT_EQ(ui_set_mode(30), 1);
        mat_list_select(0, 1);
        cmd_menus_update();
        mat_clipboard_reset();
    }
    void TearDown() override {
        // The stored tree goes first, as it refers to textures of the scene; the panel closes
        // before the graphs that it may show are freed.
        mat_clipboard_reset();
        panel_close();
        for (int32_t i = 0; i < material_count; ++i) {
            graph_free(material_table[i].graph);
            material_table[i].graph = nullptr;
        }
        scene_file_count = 0;
        glue_test::TearDown();
    }
    static void choose(int command) {
        test_command(command);
        ASSERT_TRUE(test_pump_all());
    }
    // Material 0 under two own maps over a shader's map: own1 over own2 over brick over a leaf of `c`.
    static void give_own_maps_and_shader(rgb_triple c) {
        // The MAP_SHADER flag draws the line: maps above the first flagged one belong to the user,
        // and from it downwards the tree is the shader's. The old tree is freed before its pointer
        // is replaced, and the material is selected again at the end because its tree is new.
        material& m = material_table[0];
        tree_free(m.tree);
        m.tree = map_node("own1.tga", 0, map_node("own2.tga", 0, map_node("brick.tga", MAP_SHADER, leaf(c))));
        std::strcpy(m.shader_label, "Brick red");
        std::strcpy(m.shader_file, "brick_red");
        mat_list_select(0, 1);
    }
    static const tree_map* as_map(const tree_node* n) {
        return n && n->kind == 'm' ? static_cast<const tree_map*>(n) : nullptr;
    }
    static const char* picture(const tree_node* n) {
        const tree_map* m = as_map(n);
        return m && m->texture >= 0 ? tex_record(m->texture)->name : "";
    }
};

TEST_F(material_clipboard, copy_outside_the_editing_mode_leaves_nothing_to_paste) {
    // The cast needs a bare leaf at the root; the ASSERT on the kind repeats that check after the
    // paste.
    const rgb_triple before = static_cast<tree_leaf*>(material_table[1].tree)->shade.diffuse;
    give_own_maps_and_shader({9, 9, 9});
    ASSERT_EQ(ui_set_mode(31), 1);
    choose(command_copy);
    EXPECT_EQ(mat_clipboard.kind, mat_clip_none);
    // Back in the editing mode, so that Paste is stopped by the empty clipboard and not by the
    // mode.
    ASSERT_EQ(ui_set_mode(30), 1);
    mat_list_select(1, 1);
    choose(command_paste);
    ASSERT_EQ(material_table[1].tree->kind, 'e');
    EXPECT_EQ(static_cast<tree_leaf*>(material_table[1].tree)->shade.diffuse.red, before.red);
    EXPECT_EQ(material_table[1].shader_file[0], 0);
}

TEST_F(material_clipboard, paste_keeps_the_targets_own_maps_and_takes_the_shader_tree_and_names) {
    give_own_maps_and_shader({10, 20, 30});
    choose(command_copy);
    ASSERT_EQ(mat_clipboard.kind, mat_clip_material);
    ASSERT_NE(mat_clipboard.tree, nullptr);
    EXPECT_STREQ(picture(mat_clipboard.tree), "brick.tga"); // the own maps stay behind

    material& t = material_table[1];
    tree_free(t.tree);
    // The target has an own map but no shader, so its leaf is the part that the paste has to
    // replace.
    t.tree = map_node("mine.tga", 0, leaf({1, 1, 1}));
    mat_list_select(1, 1);
    choose(command_paste);
    EXPECT_STREQ(picture(t.tree), "mine.tga");
    const tree_node* below = as_map(t.tree)->child;
    EXPECT_STREQ(picture(below), "brick.tga");
    ASSERT_NE(as_map(below), nullptr);
    ASSERT_EQ(as_map(below)->child->kind, 'e');
    // The source leaf is {10, 20, 30} and the target's was {1, 1, 1}, so 20 shows that the leaf
    // came over with the map.
    EXPECT_EQ(static_cast<const tree_leaf*>(as_map(below)->child)->shade.diffuse.green, 20);
    EXPECT_STREQ(t.shader_label, "Brick red");
    EXPECT_EQ(undo_valid, 1);
    // The snapshot is of the target, material 1, and not of the material that was copied.
    EXPECT_EQ(undo_material_index, 1);
}

TEST_F(material_clipboard, two_pastes_give_independent_trees) {
    give_own_maps_and_shader({10, 20, 30});
    choose(command_copy);
    mat_list_select(1, 1);
    choose(command_paste);
    // Used for its address alone; the second paste replaces this tree.
    tree_node* first = material_table[1].tree;
    choose(command_paste);
    tree_node* second = material_table[1].tree;
    EXPECT_NE(first, second);
    // Pasting has to hand out a copy each time. If the material got the stored tree itself, the
    // material and the clipboard would both own it.
    EXPECT_NE(second, mat_clipboard.tree);
    EXPECT_STREQ(picture(second), "brick.tga");
}

TEST_F(material_clipboard, cut_leaves_grey_under_the_own_maps_frees_the_graph_and_undo_restores) {
    give_own_maps_and_shader({10, 20, 30});
    // An empty graph is enough, as the test asks whether Cut frees it and clears the pointer.
    material_table[0].graph = graph_new();
    // Two steps down past own1 and own2 to the shader's map. The index is kept because Cut takes
    // that node out of the material.
    const int32_t brick = as_map(as_map(as_map(material_table[0].tree)->child)->child)->texture;
    const int32_t refs = tex_record(brick)->refs;
    choose(command_cut);
    material& m = material_table[0];
    EXPECT_EQ(mat_clipboard.kind, mat_clip_material);
    EXPECT_EQ(m.graph, nullptr);
    EXPECT_EQ(m.shader_file[0], 0);
    EXPECT_EQ(m.shader_label[0], 0);
    EXPECT_STREQ(picture(m.tree), "own1.tga");
    // The same place in the tree that brick.tga held: both own maps are still above it.
    const tree_node* under = as_map(as_map(m.tree)->child)->child;
    ASSERT_NE(under, nullptr);
    ASSERT_EQ(under->kind, 'e');
    const shading& s = static_cast<const tree_leaf*>(under)->shade;
    EXPECT_EQ(s.diffuse.red, 127);
    EXPECT_EQ(s.diffuse.green, 127);
    EXPECT_EQ(s.diffuse.blue, 127);
    // The grey needs its flag as well as its colour values.
    EXPECT_TRUE(s.flags & SHADE_DIFFUSE);
    // The material's reference went; the clipboard's copy and the undo copy hold one each.
    EXPECT_EQ(tex_record(brick)->refs, refs + 1);

    choose(command_undo);
    EXPECT_STREQ(material_table[0].shader_file, "brick_red");
    EXPECT_STREQ(picture(as_map(as_map(material_table[0].tree)->child)->child), "brick.tga");
}

TEST_F(material_clipboard, without_a_current_material_only_the_kind_changes) {
    give_own_maps_and_shader({10, 20, 30});
    // One past the last valid index stands for no current material.
    sel_set_material(material_table_size);
    choose(command_copy);
    EXPECT_EQ(mat_clipboard.kind, mat_clip_material);
    EXPECT_EQ(mat_clipboard.tree, nullptr);
    choose(command_cut);
    // Cut without a current material must leave material 0 alone, although it was selected before.
    EXPECT_STREQ(material_table[0].shader_file, "brick_red");
}

TEST_F(material_clipboard, a_scene_reset_empties_the_clipboard_before_its_textures_go) {
    give_own_maps_and_shader({10, 20, 30});
    choose(command_copy);
    ASSERT_NE(mat_clipboard.tree, nullptr);
    app_scene_reset();
    // The stored tree refers to brick.tga, so a pointer surviving the reset would lead to a
    // texture index of the old scene.
    EXPECT_EQ(mat_clipboard.tree, nullptr);
    EXPECT_EQ(mat_clipboard.kind, mat_clip_none);
}

} // namespace
