// What the interface glue calls in the application: the Ctrl-drag placement of the current material's
// texture, the per-object check marks, the commands that reach the glue, and the undo copies that need a
// current record.
#include "app/commands.h"
#include "app/light_panel.h"
#include "app/run.h"
#include "app/transform_palette.h"
#include "app/viewpoints.h"
#include "core/paged_array.h"
#include "materials/selection.h"
#include "quilvar_test.h"
#include "render/render_display.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"

namespace {

// Calls the application's hooks directly on a scene of one face and one material and checks what
// they leave in the shared tables, menus and mode. The texture tests build a tree from the leaf
// upwards and hand it to use_tree, which hangs it on material 0 and makes that material current,
// since the placement takes a hit but no material. TearDown frees the tree and then the arrays, so
// a test frees neither.
class panel_hooks : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        // The virtual memory has to be up before the scene arrays are allocated in it.
        vm_init([](int) {});
        app_alloc_scene_arrays();
        scene_face f{};
        // A normal that can be told from a zeroed one: the first test looks for this -1 in the
        // shader map.
        f.normal = {0, 0, -1};
        vm_append_copy(scene_face_array, &f);
        material_count = 1;
        material_table[0] = material{};
    }
    void TearDown() override {
        tree_free(material_table[0].tree);
        material_table[0].tree = nullptr;
        material_count = 0;
        run_to_end([] { vm_shutdown(); });
        // The arrays and swaps are gone after the shutdown, so the pointers to them are cleared or
        // the next test would start with stale ones.
        scene_vertex_array = scene_face_array = vertex_block_array = nullptr;
        main_swap = image_swap = hit_swap = nullptr;
        quilvar_test::TearDown();
    }
    static void use_tree(tree_node* t) {
        // The material owns the tree from here on.
        material_table[0].tree = t;
        sel_set_material(0);
    }
    static hit_record hit_at(float x, float y, float z) {
        // Everything but the point stays zero, so the record refers to the first face.
        hit_record h{};
        h.hit = {x, y, z};
        return h;
    }
};

tree_map* map_over(tree_node* child, int32_t flags) {
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    m->child = child;
    m->map_flags = flags;
    return m;
}

TEST_F(panel_hooks, the_first_turbulence_under_the_maps_lands_on_the_point_and_shader_maps_face_the_hit) {
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    t->child = tree_new_node('e');
    t->offset = {1, 1, 1};
    // From the top the tree is shader map, plain map, turbulence, leaf. The hit at (4, 5, 6) moves
    // the turbulence from (1, 1, 1) and the shader map from 0, while the plain map between them
    // stays.
    tree_map* plain = map_over(t, 0);
    tree_map* shader = map_over(plain, MAP_SHADER);
    use_tree(shader);
    const hit_record h = hit_at(4, 5, 6);
    xform_move_maps_to_point(&h);
    EXPECT_EQ(t->offset.x, 4);
    EXPECT_EQ(t->offset.z, 6);
    EXPECT_EQ(shader->origin.y, 5);
    EXPECT_EQ(shader->normal.z, -1);
    EXPECT_EQ(plain->origin.y, 0); // not the shader's
}

TEST_F(panel_hooks, a_leaf_before_any_split_moves_nothing_but_the_shader_maps) {
    tree_map* shader = map_over(tree_new_node('e'), MAP_SHADER);
    use_tree(shader);
    const hit_record h = hit_at(2, 3, 4);
    xform_move_maps_to_point(&h);
    EXPECT_EQ(shader->origin.x, 2);
    // A missing hit has to be accepted as well.
    xform_move_maps_to_point(nullptr);
}

TEST_F(panel_hooks, both_sides_of_a_split_are_searched_for_shader_maps) {
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = tree_new_node('e');
    // This map hangs under the second child, behind a first that is a bare leaf, so it is found
    // only if the search goes on past the first side.
    tree_map* second = map_over(tree_new_node('e'), MAP_SHADER);
    c->child2 = second;
    c->origin = {1, 2, 3};
    use_tree(c);
    // The hit differs from the checker's origin in z alone, so the change from 3 to 9 shows the
    // move.
    const hit_record h = hit_at(1, 2, 9);
    xform_move_maps_to_point(&h);
    EXPECT_EQ(c->origin.z, 9);
    EXPECT_EQ(second->origin.z, 9);
}

TEST_F(panel_hooks, only_the_current_object_is_checked) {
    material_count = 3;
    // All three marks are set beforehand, so the two that must go are really taken off and not
    // just absent.
    for (int i = 0; i < 3; ++i) menu_check(command_first_object + i, 1);
    sel_set_material(1);
    cmd_check_current_object();
    EXPECT_FALSE(menu_set_has(menus.menu_checked_set, 800));
    EXPECT_TRUE(menu_set_has(menus.menu_checked_set, 801));
    EXPECT_FALSE(menu_set_has(menus.menu_checked_set, 802));
    material_count = 1;
}

TEST_F(panel_hooks, the_mode_undo_and_quit_commands_reach_the_glue) {
    cmd_menus_update();
    EXPECT_EQ(cmd_dispatch(33), 1);
    EXPECT_EQ(ui_current_mode(), 33);
    EXPECT_EQ(cmd_dispatch(command_output_settings), 1);
    EXPECT_EQ(ui_current_mode(), 80);
    EXPECT_EQ(cmd_dispatch(command_pick_mode), 1); // no current material: the background
    EXPECT_EQ(ui_current_mode(), 31);
    EXPECT_EQ(cmd_dispatch(command_quit), 1);
    EXPECT_EQ(quit_requested, 1);
    // The answer is 1 for a command that was handled and 0 for one that nothing takes.
    EXPECT_EQ(cmd_dispatch(command_unhandled), 0);
}

TEST_F(panel_hooks, undo_copies_need_a_current_light_or_viewpoint) {
    light_count = 1;
    light_table[0] = light{};
    // With no current light neither call does anything, so the 30 set in between survives.
    light_panel_state.current_index = -1;
    light_table[0].cone_deg = 20;
    light_panel_snapshot();
    light_table[0].cone_deg = 30;
    light_panel_revert();
    EXPECT_EQ(light_table[0].cone_deg, 30);
    light_panel_state.current_index = 0;
    // Now the copy holds 30, and the revert brings the 40 back to it. Both halves end at 30, but
    // only this one by a restore.
    light_panel_snapshot();
    light_table[0].cone_deg = 40;
    light_panel_revert();
    EXPECT_EQ(light_table[0].cone_deg, 30);

    vp_reset_table();
    // With the viewpoint table reset, both calls must pass without a record and leave the scene
    // unmodified.
    vp_editor_snapshot();
    vp_editor_revert();
    EXPECT_EQ(ui_scene_modified, 0);
    // TearDown does not reset the lights, so the test does.
    light_count = 0;
}

} // namespace
