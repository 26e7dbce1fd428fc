/*
 * Checks that a snapshot of the current material can be taken, restored and dropped without loss
 * or leftovers. Materials come from the tree fixture; their trees are compared as text through
 * describe, and their records field by field. Ownership is followed through texture reference
 * counts and the number of live bytes. The snapshot lives in the globals undo_tree and undo_valid,
 * outside the test objects, so it has to be dropped at the end of a test.
 */
#include "shading/tree_undo.h"

#include <cstring>

#include "core/folders.h"
#include "shading/graph.h"
#include "tree_fixture.h"

namespace {

class tree_undo_test : public quilvar_test {
protected:
    void TearDown() override {
        // The snapshot has nodes of its own, apart from the material's tree, so both are freed.
        // The base class comes last, since it removes the test's folder.
        tree_undo_drop();
        for (int32_t i = 0; i < material_count; ++i) {
            tree_free(material_table[i].tree);
            material_table[i].tree = nullptr;
            graph_free(material_table[i].graph);
            material_table[i].graph = nullptr;
        }
        quilvar_test::TearDown();
    }

    // Every field of the record but the tree, which is compared by content.
    static void expect_same_record(const material& a, const material& b) {
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.file, b.file);
        EXPECT_EQ(a.ptree_sel, b.ptree_sel);
        EXPECT_EQ(a.ptree_button_sel, b.ptree_button_sel);
        EXPECT_EQ(a.map_list_sel, b.map_list_sel);
        EXPECT_EQ(a.pick_pixel, b.pick_pixel);
        EXPECT_EQ(a.panel_flag, b.panel_flag);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_STREQ(a.shader_label, b.shader_label);
        EXPECT_STREQ(a.shader_file, b.shader_file);
        EXPECT_EQ(a.smooth_threshold, b.smooth_threshold);
        EXPECT_EQ(a.tex_scale, b.tex_scale);
        // These two are compared as pointers, which suits a restore that attaches no new graph.
        // Where one is attached, the test looks at the graph itself.
        EXPECT_EQ(a.graph, b.graph);
        EXPECT_EQ(a.pick_grid, b.pick_grid);
    }

    static material& edited_material() {
        material& m = current_material_with(every_kind_tree());
        m.flags = MAT_HAS_FACES | MAT_USER_MAP | MAT_NO_SHADOW;
        m.file = 0;
        m.ptree_sel = 3;
        m.ptree_button_sel = 1;
        m.map_list_sel = 2;
        m.pick_pixel = 1234;
        m.panel_flag = 1;
        std::strcpy(m.name, "Terrace");
        std::strcpy(m.shader_label, "Brick wall");
        std::strcpy(m.shader_file, "brick.qsd");
        m.smooth_threshold = 0.8;
        m.tex_scale = 2.5;
        return m;
    }
};

} // namespace

TEST_F(tree_undo_test, restoring_the_snapshot_gives_back_the_material_exactly) {
    material& m = edited_material();
    // The copied record still points at the live tree, whose nodes are edited below. The tree's
    // contents are therefore kept as text before anything changes.
    const material original = m;
    const std::string tree_before = describe(m.tree);
    ASSERT_NE(tree_undo_take(), nullptr);
    EXPECT_EQ(undo_valid, 1);
    EXPECT_EQ(describe(undo_tree), tree_before);
    // Equal contents in different nodes: were they shared, editing the material would alter the
    // snapshot too.
    EXPECT_NE(undo_tree, m.tree);

    // An editing session: the record, the tree's values and its shape all change.
    m.flags = 0;
    std::strcpy(m.name, "Renamed");
    m.smooth_threshold = 0.1;
    m.pick_pixel = 5;
    m.tex_scale = 1;
    static_cast<tree_map*>(m.tree)->angle = 270;
    tree_replace_current(leaf({1, 2, 3}), 0);
    EXPECT_NE(describe(m.tree), tree_before);

    tree_undo_restore();
    expect_same_record(m, original);
    EXPECT_EQ(describe(m.tree), tree_before);
    EXPECT_NE(m.tree, undo_tree);
    // The edited nodes are replaced, so the current tree and node must point at the restored root.
    EXPECT_EQ(cur_tree, m.tree);
    EXPECT_EQ(cur_node, m.tree);
    EXPECT_EQ(refs_of("wood.tga"), 2); // the material's tree and the snapshot's
    EXPECT_EQ(refs_of("brick.tga"), 2);

    // The snapshot stays: a second restore gives the same again.
    std::strcpy(m.name, "Again");
    tree_undo_restore();
    expect_same_record(m, original);
    EXPECT_EQ(describe(m.tree), tree_before);
    // Still 2, because the second restore frees the tree put there by the first; a tree left
    // behind would make it 3.
    EXPECT_EQ(refs_of("wood.tga"), 2);
}

TEST_F(tree_undo_test, restoring_attaches_the_shader_again_in_place_of_the_graph_of_the_moment) {
    make_folder("shaders");
    write_file("shaders/brick.qsd", "!# a shader\n\"brick\" \"Brick wall\"\n0 0 100 100\n0 0 10 10\n0 1 0\n1\n"
                                    "> 1 50 0 0\n   0 0 10 10\n    0\n   0 0\n   -1 -1\n   0\n"
                                    "!#\ne 100 50 20  0 0 0  0 0 0  0 0 0  6 1\n");
    ASSERT_TRUE(folder_set_shaders(0, path("shaders").c_str()));
    material& m = current_material_with(leaf({100, 50, 20}));
    std::strcpy(m.shader_file, "brick.qsd");
    tree_undo_take();
    // The shader was changed after the snapshot: the snapshot's graph is gone, the current one is the
    // material's to replace.
    m.graph = graph_new();
    // The record holds only the shader's file name to go by, so restoring has to read brick.qsd
    // again and build a new graph from it.
    tree_undo_restore();
    ASSERT_NE(m.graph, nullptr);
    EXPECT_STREQ(m.graph->file_name, "brick.qsd");
    ASSERT_NE(m.graph->nodes, nullptr);
    EXPECT_EQ(m.graph->nodes->tree, m.tree); // bound to the restored tree
}

TEST_F(tree_undo_test, taking_and_dropping_snapshots_leaves_nothing_behind) {
    // A material without a tree gives no snapshot: the result is null and undo_valid stays 0.
    current_material_with(nullptr);
    EXPECT_EQ(tree_undo_take(), nullptr);
    EXPECT_EQ(undo_valid, 0);

    material& m = edited_material();
    // Measured once the material is complete, so the difference between the two figures is the
    // snapshot alone. A second take must leave the total at one snapshot, and a drop must bring it
    // back to this first figure.
    int64_t live = mem_live_bytes();
    tree_undo_take();
    int64_t one = mem_live_bytes();
    tree_undo_take(); // the previous snapshot is freed first
    EXPECT_EQ(mem_live_bytes(), one);
    EXPECT_EQ(refs_of("wood.tga"), 2);
    tree_undo_drop();
    EXPECT_EQ(undo_valid, 0);
    EXPECT_EQ(undo_tree, nullptr);
    EXPECT_EQ(mem_live_bytes(), live);
    EXPECT_EQ(refs_of("wood.tga"), 1);

    // Nothing to restore.
    std::strcpy(m.name, "Kept");
    tree_undo_restore();
    EXPECT_STREQ(m.name, "Kept");
}

TEST_F(tree_undo_test, a_snapshot_is_never_written_over_another_material) {
    edited_material();
    tree_undo_take();
    db_new_materials(1);
    // Raising the count also makes TearDown reach the second material and free its tree.
    material_count = 2;
    material& other = material_table[1];
    other.tree = leaf({9, 9, 9});
    std::strcpy(other.name, "Other");
    sel_set_material(1);
    const std::string before = describe(other.tree);
    // The snapshot belongs to material 0 while material 1 is selected, so this call must change
    // neither record.
    tree_undo_restore();
    EXPECT_STREQ(other.name, "Other");
    EXPECT_EQ(describe(other.tree), before);
    EXPECT_STREQ(material_table[0].name, "Terrace");
}
