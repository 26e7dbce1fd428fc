// Tool mode 9 by command 35: the Edit commands alone while it lasts, the material put back by Undo (a
// changed smoothing recast and applied again), and everything given back when another panel opens.
#include "app/commands.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "shading/tree_undo.h"
#include "tests/ui/glue_fixture.h"

namespace {

// Enters the mode with material 0 selected and checks which commands stay enabled, what Undo puts
// back and what leaving restores. The material is copied when command 35 opens the mode, so a
// value that Undo should return to must be set before that, and an edit to be undone after it. The
// material table, the recast mask and undo_valid are shared globals.
class mode9 : public glue_test {
protected:
    void SetUp() override {
        glue_test::SetUp();
        make_two_seen_materials();
        scene_file_count = 1;
        menu_build_and_draw();
        ASSERT_EQ(ui_set_mode(30), 1);
        mat_list_select(0, 1);
        cmd_menus_update();
    }
    void TearDown() override {
        // The mode may still be open when a test ends, so it is closed before the base fixture is
        // torn down.
        panel_close();
        scene_file_count = 0;
        glue_test::TearDown();
    }
    // Undo as the Edit menu gives it.
    static void undo() { ASSERT_EQ(cmd_dispatch(command_undo), 1); }
    static void choose(int command) {
        test_command(command);
        ASSERT_TRUE(test_pump_all());
    }
};

TEST_F(mode9, leaves_the_edit_commands_and_printing) {
    choose(35);
    EXPECT_EQ(cur_panel, panel_mode9);
    EXPECT_EQ(undo_valid, 1);
    for (int c : {20, 21, 22, 23, 25, 11, 12}) EXPECT_TRUE(enabled(c)) << c;
    for (int c : {1, 3, 30, 60, 70, 81}) EXPECT_FALSE(enabled(c)) << c;
}

TEST_F(mode9, undo_restores_the_material_and_recasts_only_a_changed_smoothing) {
    material_table[0].smooth_threshold = 0.5;
    choose(35);
    const double scale = material_table[0].tex_scale;
    // Only the texture scale changes here, so Undo must restore it without marking a pixel for
    // recasting.
    material_table[0].tex_scale = scale + 3;
    undo();
    EXPECT_EQ(material_table[0].tex_scale, scale);
    EXPECT_EQ(count_bits(view_recast_mask), 0);

    material_table[0].smooth_threshold = 2;
    // With the face flags cleared, FACE_SMOOTH can return only if Undo applies the restored
    // threshold of 0.5 to the faces again.
    vm_elem<scene_face>(scene_face_array, 0)->flags = 0;
    undo();
    EXPECT_EQ(material_table[0].smooth_threshold, 0.5);
    EXPECT_TRUE(same_bits(view_recast_mask, material_masks[0]));
    EXPECT_TRUE(vm_elem<scene_face>(scene_face_array, 0)->flags & FACE_SMOOTH);
    EXPECT_EQ(cur_panel, panel_mode9);
}

TEST_F(mode9, another_panel_drops_the_copy_and_gives_the_menus_back) {
    choose(35);
    // Confirms that the mode really disabled the command, so that finding it enabled later means
    // something.
    ASSERT_FALSE(enabled(1));
    panel_open(panel_lights);
    EXPECT_EQ(cur_panel, panel_lights);
    EXPECT_EQ(undo_valid, 0);
    for (int c : {1, 3, 30, 60}) EXPECT_TRUE(enabled(c)) << c;
}

} // namespace
