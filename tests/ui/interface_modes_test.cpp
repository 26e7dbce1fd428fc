// The editing modes with their panels, list, hooks, menu checks and undo copies; the panels' undo by code,
// the material revert, the re-shade requests by open panel, and the selection of a material.
#include <functional>

#include "app/atmosphere.h"
#include "app/background_window.h"
#include "app/commands.h"
#include "app/dxf_dialog.h"
#include "app/light_panel.h"
#include "app/output_panel.h"
#include "app/preferences.h"
#include "app/navigation.h"
#include "app/viewpoints.h"
#include "box_steps.h"
#include "core/folders.h"
#include "glue_fixture.h"
#include "materials/face_select.h"
#include "materials/map_panel.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "materials/shader_panel.h"
#include "render/background.h"
#include "render/render_settings.h"
#include "scene/shader_attach.h"
#include "shading/graph.h"
#include "shading/graph_controls.h"
#include "ui/status_line.h"

namespace {

// Does nothing; its address marks a hook that a mode switch has left alone, which null could not
// do because some modes remove the hooks.
void sentinel_hook(widget*, int, int, int) {}

// The scene of two materials, the first one current with its panel (code 1) open in mode 30; a light, a
// viewpoint, the view widget and every group command checked.
class modes : public glue_test {
protected:
    // The state is built up in dependency order: the materials and the view widget have to exist
    // before a material is selected, its node pointers derived and its panel opened.
    void SetUp() override {
        glue_test::SetUp();
        load_program_interface(); // window 7, the materials list
        make_two_seen_materials();
        light_count = 1;
        light_table[0] = light{};
        light_panel_state.current_index = 0;
        viewpoint_table.count = 1;
        vp_editor_state.current_index = 0;
        // The widget covers the whole window and has the size of the view.
        render_window = open(view_w, view_h);
        render_view_widget = wid_create(WID_BUTTON, render_window, 0, 0, view_w, view_h);
        render_view_widget->callbacks.press = sentinel_hook;
        render_view_widget->callbacks.action = sentinel_hook;
        render_view_widget->callbacks.release = sentinel_hook;
        sel_set_material(0);
        sel_derive_node_pointers();
        // Written directly and not through ui_set_mode, which would replace the sentinel hooks and
        // clear the checks prepared here.
        ui_mode = 30;
        panel_open(panel_material);
        // Checks all group commands at once, a state no single mode leaves, so that a switch has
        // to clear every check but its own.
        for (int c : ui_mode_commands) menu_check(c, 1);
    }
    void TearDown() override {
        // An observer set by a test captures that test's local variable by reference, and the
        // local is gone by now. It is removed before the base teardown so that nothing can call it
        // any more.
        panel_open_observer = nullptr;
        glue_test::TearDown();
    }

    // The pixels marked for re-shading.
    static std::vector<int> marked() {
        // Pixels are numbered row by row, y x width + x, in rising order. The other lists of
        // pixels in these tests use the same numbering and order, so whole vectors can be
        // compared.
        std::vector<int> out;
        for (int y = 0; y < view_h; ++y)
            for (int x = 0; x < view_w; ++x)
                if (bit(view_redo_mask, x, y)) out.push_back(y * view_w + x);
        return out;
    }
    static std::vector<int> pixels_of(const uint32_t* mask) {
        std::vector<int> out;
        for (int y = 0; y < view_h; ++y)
            for (int x = 0; x < view_w; ++x)
                if (bit(mask, x, y)) out.push_back(y * view_w + x);
        return out;
    }
};

// ---- The mode table

enum class undo_copy { material, background, light, atmosphere, preferences, camera };
// edit_only: the list stays on while the menus offer only the edit commands.
enum class list_is { enabled, disabled, unchanged, edit_only };
// What the three canvas callbacks hold after the switch; unchanged means that the sentinels are
// still there.
enum class hooks_are { picking, removed, distance_pick, light_place, navigation, face_pick, unchanged };

// What a switch to one mode must leave behind. Mode numbers and panel codes are separate: mode 36
// opens panel 35, while mode 35 opens panel 9.
struct mode_case {
    const char* name;
    int mode;
    list_is list;
    hooks_are hooks;
    int panel;
    undo_copy copy;
};

// Plain TEST_F tests use this fixture too, and they have no parameter, so its SetUp must not call
// GetParam.
class mode_table : public modes, public ::testing::WithParamInterface<mode_case> {
protected:
    // Every undo copy empty, every setting they copy distinctive.
    void SetUp() override {
        // Runs first because opening the material panel changes state that the lines below then
        // overwrite.
        modes::SetUp();
        tree_undo_drop();
        bg_top = {1, 2, 3};
        bg_snapshot = {};
        // A value that the emptied copy does not have. Finding 33 in the undo copy later proves
        // that the copy was taken after this point.
        light_table[0].cone_deg = 33;
        light_panel_state.undo = light{};
        atm_near = 5;
        atm_snapshot = {};
        pref_snapshot = {};
        viewpoint_table.slots[0].focal = 42;
        viewpoint_table.undo = viewpoint{};
        // The list as a disable leaves it, its command on.
        mat_list_state.enabled = 0;
        mat_list_state.open = 0;
        // Remembers that the list was open before it was disabled; enabling it again has to bring
        // it back open.
        mat_list_state.was_open = 1;
        // In a true disabled state the command would be off too. Leaving it on makes a mode that
        // disables the list distinguishable from one that does not touch it.
        menu_enable(command_materials_window, 1);
    }
    // Tells whether a copy now holds the distinctive setting from SetUp. The material's copy is
    // recognised by its valid flag and index, the preferences by the width of the view.
    static bool taken(undo_copy c) {
        switch (c) {
        case undo_copy::material: return undo_valid && undo_material_index == 0;
        case undo_copy::background: return bg_snapshot.top.red == 1 && bg_snapshot.top.blue == 3;
        case undo_copy::light: return light_panel_state.undo.cone_deg == 33;
        case undo_copy::atmosphere: return atm_snapshot.near_distance == 5;
        case undo_copy::preferences: return pref_snapshot.width == view_w;
        case undo_copy::camera: return viewpoint_table.undo.focal == 42;
        }
        // Reached only for a value outside the enum.
        return false;
    }
};

// Checks all effects of one switch together, the ones that must not happen included: a mode that
// also touches the list, a hook or an undo copy that is not its own fails here.
TEST_P(mode_table, opens_its_panel_with_its_list_hooks_checks_and_undo_copy) {
    const mode_case& c = GetParam();
    EXPECT_EQ(ui_set_mode(c.mode), 1);
    EXPECT_EQ(ui_current_mode(), c.mode);
    // The flag is up only while a switch is under way. Left standing, it would have later switches
    // refused.
    EXPECT_EQ(ui_mode_switching, 0);
    EXPECT_EQ(cur_panel, c.panel);
    // SetUp checked every one of these commands, so this also proves that the other checks were
    // cleared.
    for (int command : ui_mode_commands) EXPECT_EQ(checked(command), command == c.mode) << command;
    switch (c.list) {
    case list_is::enabled:
        EXPECT_TRUE(mat_list_state.enabled);
        EXPECT_TRUE(mat_list_is_open()); // it was open when it was last disabled
        EXPECT_TRUE(enabled(command_materials_window));
        break;
    case list_is::disabled:
        EXPECT_FALSE(mat_list_state.enabled);
        EXPECT_FALSE(enabled(command_materials_window));
        break;
    // The list works on its own while the command that shows or hides it is off. That is the
    // difference from enabled, where the command is on as well.
    case list_is::edit_only:
        EXPECT_TRUE(mat_list_state.enabled);
        EXPECT_TRUE(mat_list_is_open());
        EXPECT_FALSE(enabled(command_materials_window));
        EXPECT_TRUE(enabled(command_undo));
        EXPECT_TRUE(enabled(command_copy));
        break;
    case list_is::unchanged:
        // Exactly the mixed state that SetUp made, with the list off and its command on.
        EXPECT_FALSE(mat_list_state.enabled);
        EXPECT_FALSE(mat_list_is_open());
        EXPECT_TRUE(enabled(command_materials_window));
        break;
    }
    const widget_callbacks& cb = render_view_widget->callbacks;
    switch (c.hooks) {
    case hooks_are::picking:
        EXPECT_EQ(cb.press, ui_on_canvas_press);
        EXPECT_EQ(cb.action, ui_on_canvas_drag);
        EXPECT_EQ(cb.release, ui_on_canvas_release);
        break;
    case hooks_are::removed:
        EXPECT_EQ(cb.press, nullptr);
        EXPECT_EQ(cb.action, nullptr);
        EXPECT_EQ(cb.release, nullptr);
        break;
    case hooks_are::navigation: // the camera moves by drags in the render view
        EXPECT_EQ(cb.press, nav_press);
        EXPECT_EQ(cb.action, nav_drag);
        EXPECT_EQ(cb.release, nav_release);
        break;
    case hooks_are::distance_pick: // the drag measures the fog's distances
        EXPECT_EQ(cb.press, nullptr);
        EXPECT_EQ(cb.action, atm_pick_distance);
        EXPECT_EQ(cb.release, nullptr);
        break;
    case hooks_are::light_place: // the drag places the light on the surface under the pointer
        EXPECT_EQ(cb.press, nullptr);
        EXPECT_EQ(cb.action, light_pick_place);
        EXPECT_EQ(cb.release, nullptr);
        break;
    case hooks_are::face_pick: // presses and drags pick faces
        EXPECT_EQ(cb.press, facesel_pick);
        EXPECT_EQ(cb.action, facesel_pick);
        EXPECT_EQ(cb.release, nullptr);
        break;
    case hooks_are::unchanged:
        EXPECT_EQ(cb.press, sentinel_hook);
        EXPECT_EQ(cb.action, sentinel_hook);
        EXPECT_EQ(cb.release, sentinel_hook);
        break;
    }
    // Exactly one of the six copies may be taken. A second one would overwrite an undo state that
    // belongs to another panel.
    for (undo_copy u : {undo_copy::material, undo_copy::background, undo_copy::light, undo_copy::atmosphere,
                        undo_copy::preferences, undo_copy::camera})
        EXPECT_EQ(taken(u), u == c.copy) << static_cast<int>(u);
}

// The last column is material also for modes whose panel edits something else, such as output.
// Mode 50 shows the fallback: the switch succeeds, checks and undo copy are handled, but list,
// hooks and panel stay.
INSTANTIATE_TEST_SUITE_P(
    cases, mode_table,
    ::testing::Values(
        mode_case{"preferences", 14, list_is::disabled, hooks_are::removed, 10, undo_copy::preferences},
        mode_case{"background", 31, list_is::disabled, hooks_are::picking, 5, undo_copy::background},
        mode_case{"lights", 32, list_is::disabled, hooks_are::light_place, 6, undo_copy::light},
        mode_case{"faces", 33, list_is::enabled, hooks_are::face_pick, 7, undo_copy::material},
        mode_case{"atmosphere", 34, list_is::disabled, hooks_are::distance_pick, 8, undo_copy::atmosphere},
        mode_case{"mode9", 35, list_is::edit_only, hooks_are::picking, 9, undo_copy::material},
        mode_case{"camera", 36, list_is::disabled, hooks_are::navigation, 35, undo_copy::camera},
        mode_case{"output", 80, list_is::disabled, hooks_are::removed, 20, undo_copy::material},
        // An unknown mode leaves the material panel open.
        mode_case{"other", 50, list_is::unchanged, hooks_are::unchanged, 1, undo_copy::material}),
    [](const auto& info) { return std::string(info.param.name); });

// Mode 30 by itself opens no panel: the material panel that SetUp opened is closed and none
// follows. Callers that want one open it afterwards.
TEST_F(mode_table, mode_30_closes_the_open_panel) {
    // SetUp leaves mode 30, and a switch to the current mode does nothing, so another mode has to
    // be noted first.
    ui_mode = 31;
    EXPECT_EQ(ui_set_mode(30), 1);
    EXPECT_EQ(cur_panel, 0);
    EXPECT_TRUE(mat_list_state.enabled);
    EXPECT_EQ(render_view_widget->callbacks.action, ui_on_canvas_drag);
    EXPECT_TRUE(checked(30));
    EXPECT_FALSE(checked(31));
    EXPECT_TRUE(taken(undo_copy::material));
}

// Two traces would betray a repeated switch: the undo copy would take the new angle 50 in place of
// 33, and the extra check on command 31 would be cleared. The call still reports success.
TEST_F(mode_table, the_current_mode_again_changes_nothing_and_takes_no_copy) {
    ASSERT_EQ(ui_set_mode(32), 1);
    light_table[0].cone_deg = 50;
    menu_check(31, 1);
    EXPECT_EQ(ui_set_mode(32), 1);
    EXPECT_EQ(light_panel_state.undo.cone_deg, 33);
    EXPECT_TRUE(checked(31));
    EXPECT_EQ(cur_panel, panel_lights);
}

// Opening a panel can run code that asks for another mode. The inner request returns 0 and has no
// effect, while the outer one finishes as if nothing had happened.
TEST_F(mode_table, a_panel_that_switches_the_mode_while_it_opens_is_refused) {
    // Neither answer of ui_set_mode is -1, so the value would show that the observer never ran.
    int inner = -1;
    panel_open_observer = [&](int code) {
        if (code == panel_lights) inner = ui_set_mode(34);
    };
    EXPECT_EQ(ui_set_mode(32), 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(ui_current_mode(), 32);
    EXPECT_EQ(cur_panel, panel_lights);
    EXPECT_FALSE(taken(undo_copy::atmosphere));
    EXPECT_FALSE(checked(34));
}

// ---- Undo by panel code

struct undo_case {
    const char* name;
    int panel;
    // Both functions run with the case's panel code current: the first edits what the panel edits,
    // the second tells after the undo whether the edit is gone.
    std::function<void()> change; // after the snapshot
    std::function<bool()> reverted;
};

class undo_by_panel : public modes, public ::testing::WithParamInterface<undo_case> {};

TEST_P(undo_by_panel, puts_back_what_the_panel_edits) {
    const undo_case& c = GetParam();
    // Only the code is set and no panel is opened, because snapshot and undo choose what to copy
    // by this code alone.
    cur_panel = c.panel;
    ui_snapshot_panel();
    c.change();
    ui_undo_panel();
    EXPECT_TRUE(c.reverted());
}

// The cast holds only while a map is the root of the tree, which the mapping case sees to before
// this is called.
tree_map* map_of_material_0() { return static_cast<tree_map*>(material_table[0].tree); }

// For preferences, output and DXF options the undo is an exchange: the edited values move into the
// undo copy as the old ones come back. With width 64 typed in, the panel shows the view's width
// again and the copy holds 64, so a second undo would restore the edit.
INSTANTIATE_TEST_SUITE_P(
    cases, undo_by_panel,
    ::testing::Values(
        undo_case{"mapping", panel_mapping,
                  [] {
                      // A map over the leaf, current, moved after the copy.
                      auto* m = static_cast<tree_map*>(tree_new_node('m'));
                      // The leaf is hung below the map before the root is replaced; the other way
                      // round the only pointer to it would be lost.
                      m->child = material_table[0].tree;
                      material_table[0].tree = m;
                      sel_set_material(0);
                      // Without a texture the property tree does not list it: made current directly.
                      cur_node = m;
                      // The current node was changed by hand, so the pointers derived from it have
                      // to be brought up to date before the snapshot uses them.
                      sel_derive_node_pointers();
                      // The snapshot taken by the test body came before this map existed, so the
                      // map is copied again here, with its origin still at zero.
                      map_snapshot();
                      m->origin = {4, 5, 6};
                  },
                  [] { return map_of_material_0()->origin.x == 0 && map_of_material_0()->child->kind == 'e'; }},
        undo_case{"background", panel_background, [] { bg_top = {9, 9, 9}; }, [] { return bg_top.red != 9; }},
        undo_case{"lights", panel_lights, [] { light_table[0].cone_deg = 70; },
                  [] { return light_table[0].cone_deg == 0; }},
        undo_case{"faces", panel_faces, [] { facesel_state.count = 3; }, [] { return facesel_state.count == 0; }},
        undo_case{"atmosphere", panel_atmosphere, [] { atm_far = 99; }, [] { return atm_far == 0; }},
        undo_case{"mode9", panel_mode9, [] { material_table[0].tex_scale = 7; },
                  [] { return material_table[0].tex_scale != 7; }},
        undo_case{"preferences", panel_preferences, [] { pref_edit.width = 64; },
                  [] { return pref_edit.width == view_width && pref_snapshot.width == 64; }},
        undo_case{"output", panel_output,
                  [] {
                      // This case makes its own starting point: 640 is the value copied, 800 the
                      // edit. After the undo the two have changed places.
                      output_panel_copy.width = 640;
                      output_panel_snapshot();
                      output_panel_copy.width = 800;
                  },
                  [] { return output_panel_copy.width == 640 && output_panel_undo.width == 800; }},
        undo_case{"dxf_options", panel_dxf_options, [] { dxfdlg_state.working.scale = 2.5; },
                  [] { return dxfdlg_state.working.scale == 1 && dxfdlg_state.undo.scale == 2.5; }},
        undo_case{"camera", panel_camera, [] { viewpoint_table.slots[0].focal = 10; },
                  [] { return viewpoint_table.slots[0].focal != 10 && ui_scene_modified; }},
        undo_case{"material", panel_material, [] { material_table[0].tex_scale = 7; },
                  [] { return material_table[0].tex_scale != 7 && cur_panel == panel_material; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Recasting and smoothing follow from the smoothing threshold, so an undo that leaves the
// threshold as it is must skip both.
TEST_F(modes, the_material_revert_recasts_and_smooths_again_only_when_the_threshold_changed) {
    material_table[0].smooth_threshold = 0.5;
    // The copy holds threshold 0.5. Both undos below come back to that value, the first without
    // having left it.
    ui_snapshot_panel();
    // Another setting changes: nothing is recast and the faces keep their flags.
    material_table[0].tex_scale = 3;
    ui_undo_panel();
    EXPECT_EQ(count_bits(view_recast_mask), 0);
    // At threshold 0.5 smoothing would set the flag on this face, as the second half shows. A
    // clear flag therefore means that smoothing did not run.
    EXPECT_FALSE(vm_elem<scene_face>(scene_face_array, 0)->flags & FACE_SMOOTH);

    material_table[0].smooth_threshold = 2;
    // Cleared so that a flag found on this face afterwards could only come from the undo.
    vm_elem<scene_face>(scene_face_array, 1)->flags = 0;
    ui_undo_panel();
    EXPECT_EQ(material_table[0].smooth_threshold, 0.5);
    // The pixels to recast are exactly those where the material is visible, not the whole view.
    EXPECT_TRUE(same_bits(view_recast_mask, material_masks[0]));
    EXPECT_TRUE(vm_elem<scene_face>(scene_face_array, 0)->flags & FACE_SMOOTH);
    EXPECT_FALSE(vm_elem<scene_face>(scene_face_array, 1)->flags & FACE_SMOOTH); // another material's face
    EXPECT_EQ(ui_current_mode(), 30);
    EXPECT_EQ(cur_panel, panel_material);
}

TEST_F(modes, the_material_revert_without_a_material_goes_to_the_background) {
    // An index at the table's size is past the last material and means that none is current.
    sel_set_material(material_table_size);
    ui_undo_panel();
    EXPECT_EQ(ui_current_mode(), 31);
    EXPECT_EQ(cur_panel, panel_background);
}

// The shader's choice node (a button: type 6, name kind 8, value 1, feeding the leaf) gets its widget from
// the control panel as it opens; after the undo the button shows the node's value again. The shader has no
// type: its panel is the template window.
TEST_F(modes, the_material_revert_refreshes_the_controls_of_its_shader_graph) {
    make_folder("shaders");
    // The shader folder has to be known before the graph is read below, since the material names
    // the file without a path.
    ASSERT_TRUE(folder_set_shaders(0, path("shaders").c_str()));
    write_file("shaders/choice.qsd", "!# a shader\n\"choice.qsd\" \"A label\"\n0 0 100 100\n0 0 10 10\n0 1 0\n9999\n"
                                     "> 2 6 0 8\n   0 0 10 10\n    0\n   -1 0\n   -1 -1\n   1\n"
                                     "> 1 50 0 0\n   0 0 10 10\n    1 2\n   0 0\n   -1 -1\n   0\n"
                                     "!#\ne 100 100 100  0 0 0  0 0 0  0 0 0  6 1\n");
    std::snprintf(material_table[0].shader_file, material_name_size, "choice.qsd");
    traite_block_map(&material_table[0], 0);
    ASSERT_NE(material_table[0].graph, nullptr);
    // The undo may read the graph again: the node is looked up each time.
    const auto choice = [] {
        for (graph_node* n = material_table[0].graph->nodes; n; n = n->next)
            if (n->type == 6) return n;
        // The cast gives both returns the same type; a bare nullptr would make the lambda's return
        // type ambiguous.
        return static_cast<graph_node*>(nullptr);
    };
    // SetUp left the material panel open. It is closed first so that the control panel is opened
    // anew and builds its widgets from the graph just read.
    panel_close();
    panel_open(panel_shader_controls);
    ASSERT_EQ(cur_panel, panel_shader_controls);
    ASSERT_NE(choice(), nullptr);
    ASSERT_TRUE(wid_live(choice()->control[0])) << "the panel builds the button";
    EXPECT_TRUE(wid_is_pressed(choice()->control[0]));
    ui_snapshot_panel();
    // Changes the button alone to something the node's value 1 does not say. After the undo it
    // must be pressed again, whether it is the same widget or a new one.
    wid_release(choice()->control[0]);
    ui_undo_panel();
    EXPECT_EQ(cur_panel, panel_shader_controls);
    // If the undo replaced the graph, the panel must have followed; otherwise it would keep
    // pointing at a freed one.
    EXPECT_EQ(ctl_panel_graph, material_table[0].graph);
    ASSERT_NE(choice(), nullptr);
    ASSERT_TRUE(wid_live(choice()->control[0]));
    EXPECT_TRUE(wid_is_pressed(choice()->control[0]));
    graph_free(material_table[0].graph);
    // Cleared right after the free so that nothing later follows the dead pointer.
    material_table[0].graph = nullptr;
}

// ---- Re-shade requests

struct reshade_case {
    // The last member says which pixels must be marked. Its enum is unscoped, so the values are
    // reached through the struct's name.
    const char* name;
    int panel;
    enum { background, every_material, everything, current } marks;
};

class reshade : public modes, public ::testing::WithParamInterface<reshade_case> {};

// The same request is made twice. While refreshing is suspended it must leave no mark and no dirty
// flag, and it is not made up for later: the marks appear only with the second call.
TEST_P(reshade, marks_what_the_open_panel_edits) {
    const reshade_case& c = GetParam();
    cur_panel = c.panel;
    ui_refresh_suspended = 1;
    ui_mark_selection_dirty();
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(view_dirty, 0);
    ui_refresh_suspended = 0;
    ui_mark_selection_dirty();
    std::vector<int> expected;
    switch (c.marks) {
    case reshade_case::background: expected = pixels_of(background_mask); break;
    // Everything but the background. Pixel i lies at column i % width and row i / width, the
    // reverse of the numbering in marked().
    case reshade_case::every_material:
        for (int i = 0; i < view_pixels; ++i)
            if (!bit(background_mask, i % view_w, i / view_w)) expected.push_back(i);
        break;
    case reshade_case::everything:
        for (int i = 0; i < view_pixels; ++i) expected.push_back(i);
        break;
    case reshade_case::current: expected = pixels_of(material_masks[0]); break;
    }
    // Equality in both directions: a missing pixel would keep its old colour, a surplus one would
    // cost needless shading.
    EXPECT_EQ(marked(), expected);
    EXPECT_EQ(view_dirty, 1);
    EXPECT_EQ(ui_scene_modified, 1);
}

// The atmosphere is the only panel here that marks background and materials together. With no
// panel open, code 0, the current material is marked as with its own panel.
INSTANTIATE_TEST_SUITE_P(cases, reshade,
                         ::testing::Values(reshade_case{"background", 5, reshade_case::background},
                                           reshade_case{"lights", 6, reshade_case::every_material},
                                           reshade_case{"preferences", 10, reshade_case::every_material},
                                           reshade_case{"camera", 35, reshade_case::every_material},
                                           reshade_case{"atmosphere", 8, reshade_case::everything},
                                           reshade_case{"material", 1, reshade_case::current},
                                           reshade_case{"none", 0, reshade_case::current}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(modes, a_material_out_of_view_marks_nothing) {
    mem_free(material_masks[0]);
    // A null mask stands for a material with no pixel in the view. The request must then neither
    // read the mask nor flag the view as dirty.
    material_masks[0] = nullptr;
    ui_mark_selection_dirty();
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(view_dirty, 0);
}

// ---- Selection

TEST_F(modes, selecting_a_material_opens_its_panel_with_a_new_undo_copy_the_slider_and_check) {
    mat_list_open();
    material_table[1].smooth_threshold = 0.5;
    ui_select_material(1);
    EXPECT_EQ(cur_material, &material_table[1]);
    EXPECT_EQ(cur_colour, &static_cast<tree_leaf*>(material_table[1].tree)->shade);
    EXPECT_EQ(cur_panel, panel_material);
    EXPECT_EQ(undo_material_index, 1);
    // The slider shows the threshold as an angle, its arc cosine: 0.5 is the cosine of 60 degrees.
    // The tolerance absorbs the rounding of that conversion.
    EXPECT_NEAR(mat_list_state.slider_angle, 60, 1e-6);
    // Each material has a menu command at 800 plus its index, and only the current one is checked.
    EXPECT_TRUE(checked(801));
    EXPECT_FALSE(checked(800));

    // The same material again takes no new copy.
    material_table[1].tex_scale = 5;
    ui_select_material(1);
    // A new copy would have taken the value 5 and made the edit impossible to undo.
    EXPECT_NE(undo_material.tex_scale, 5);
}

struct opens_case {
    const char* name;
    // Brings material 1, or the open panel, into the state the case is about before the material
    // is selected.
    std::function<void()> arrange;
    int panel;
};

class material_opens : public modes, public ::testing::WithParamInterface<opens_case> {};

TEST_P(material_opens, the_panel_of_its_kind) {
    GetParam().arrange();
    ui_select_material(1);
    EXPECT_EQ(cur_panel, GetParam().panel);
}

// A graph as a new one starts: without type, its panel the template window at the graph's rectangle.
graph* a_graph() {
    // One static object shared by all callers. It does not come from the heap, so a material that
    // points to it must not have its graph freed.
    static graph g{};
    g.shader_type = 9999;
    g.window_rect = {20, 20, 200, 150};
    return &g;
}

INSTANTIATE_TEST_SUITE_P(
    cases, material_opens,
    ::testing::Values(opens_case{"a_leaf", [] {}, panel_material},
                      opens_case{"a_selected_map", [] { material_table[1].panel_flag = 1; }, panel_mapping},
                      opens_case{"a_shader_graph", [] { material_table[1].graph = a_graph(); },
                                 panel_shader_controls},
                      opens_case{"a_graph_with_classic_panels",
                                 [] {
                                     material_table[1].graph = a_graph();
                                     // With classic panels on, the graph no longer decides; the
                                     // root of the tree does, and that is a leaf.
                                     ui_classic_panels = 1;
                                 },
                                 panel_material},
                      // A split has no panel of its own: the open one stays.
                      opens_case{"a_split",
                                 [] {
                                     // The old tree is released before the pointer to it is
                                     // replaced.
                                     tree_free(material_table[1].tree);
                                     material_table[1].tree = tree_new_node('c');
                                 },
                                 panel_material},
                      // Tools that work on the material keep their panel.
                      opens_case{"in_the_face_tool", [] { cur_panel = panel_faces; }, panel_faces},
                      opens_case{"in_mode_9", [] { cur_panel = panel_mode9; }, panel_mode9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(modes, after_a_load_the_first_material_is_current_or_the_background_mode_without_one) {
    // Mode 0 and material 1 are both different from the expected result, so mode 30 and material 0
    // can only come from the reset.
    ui_mode = 0;
    sel_set_material(1);
    ui_reset_mode();
    EXPECT_EQ(ui_current_mode(), 30);
    EXPECT_EQ(cur_material_index, 0);
    EXPECT_EQ(cur_panel, panel_material);
    material_count = 0;
    ui_reset_mode();
    EXPECT_EQ(ui_current_mode(), 31);
    EXPECT_EQ(cur_panel, panel_background);
    EXPECT_EQ(cur_material, nullptr);
    // The entries themselves were not removed; the count goes back to the two that SetUp made.
    material_count = 2;
}

// Suspending notes the mode and sets it to -1 with the panel closed; resuming enters the noted
// mode again as a fresh switch.
TEST_F(modes, suspend_and_resume_give_back_the_mode_and_its_panel) {
    ui_set_mode(32);
    ui_suspend_mode();
    EXPECT_EQ(ui_current_mode(), -1);
    EXPECT_EQ(cur_panel, 0);
    ui_resume_mode();
    EXPECT_EQ(ui_current_mode(), 32);
    EXPECT_EQ(cur_panel, panel_lights);

    // Mode 30 closes the panel by itself, yet after the resume the material panel is open: the way
    // back goes through the current material, not through the bare mode.
    ui_set_mode(30);
    ui_suspend_mode();
    ui_resume_mode();
    EXPECT_EQ(ui_current_mode(), 30);
    EXPECT_EQ(cur_panel, panel_material);
    ui_suspend_mode();
    // The material is lost while the mode is suspended. Mode 30 has nothing to show then, so the
    // resume falls back to the background mode.
    sel_set_material(material_table_size);
    ui_resume_mode();
    EXPECT_EQ(ui_current_mode(), 31);
}

// These calls choose the mode by what there is to edit. With a current material they end in mode
// 30 with its panel open, without one entering the material mode or pick mode ends in 31.
TEST_F(modes, the_material_mode_commands_follow_the_current_material) {
    ui_set_mode(32);
    EXPECT_EQ(ui_enter_material_mode(), 1);
    EXPECT_EQ(ui_current_mode(), 30);
    EXPECT_EQ(cur_panel, panel_material);
    ui_set_mode(34);
    ui_default_mode();
    EXPECT_EQ(cur_panel, panel_material);
    sel_set_material(material_table_size);
    ui_enter_pick_mode();
    EXPECT_EQ(ui_current_mode(), 31);
    ui_set_mode(32);
    ui_default_mode(); // materials exist: mode 30, and no panel without a current one
    EXPECT_EQ(ui_current_mode(), 30);
    EXPECT_EQ(cur_panel, 0);
    // The return value reports a completed switch, not that the material mode was reached: it is 1
    // even though the background mode is entered.
    EXPECT_EQ(ui_enter_material_mode(), 1);
    EXPECT_EQ(ui_current_mode(), 31);
}

// The toggle announces the new state by message and, if the open panel is the current material's,
// replaces it at once by the one the new setting calls for. A panel that edits something else is
// not disturbed.
TEST_F(modes, classic_panels_say_so_and_open_the_tree_nodes_panel_in_place_of_the_shader_controls) {
    material_table[0].graph = a_graph();
    panel_open(panel_shader_controls);
    ui_toggle_classic_panels();
    EXPECT_EQ(ui_classic_panels, 1);
    EXPECT_STREQ(msg_buffer, msg_text(62));
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(cur_panel, panel_material);
    ui_toggle_classic_panels();
    EXPECT_STREQ(msg_buffer, msg_text(63));
    EXPECT_EQ(cur_panel, panel_shader_controls);
    // Another panel stays.
    ui_set_mode(32);
    ui_toggle_classic_panels();
    EXPECT_EQ(cur_panel, panel_lights);
    // The graph is a static object, so it is detached before the teardown deals with the material.
    material_table[0].graph = nullptr;
}

// The threshold is a cosine. At 1.0, an angle of 0 degrees, smoothing is off and the flag set by
// the first call has to be cleared again, so the function must write the flag both ways.
TEST_F(modes, smoothing_follows_the_threshold_on_the_materials_faces_only) {
    material_table[0].smooth_threshold = 0.9;
    ui_apply_material_smoothing();
    EXPECT_TRUE(vm_elem<scene_face>(scene_face_array, 0)->flags & FACE_SMOOTH);
    EXPECT_FALSE(vm_elem<scene_face>(scene_face_array, 1)->flags & FACE_SMOOTH);
    material_table[0].smooth_threshold = 1.0;
    ui_apply_material_smoothing();
    EXPECT_FALSE(vm_elem<scene_face>(scene_face_array, 0)->flags & FACE_SMOOTH);
}

// In the installer the calls keep the books only: mode, current material and undo copy change,
// while panel, hooks, checks and marks stay as SetUp left them.
TEST_F(modes, the_installer_only_notes_the_mode_and_the_selection) {
    quilvar_test::use_installer();
    EXPECT_EQ(ui_set_mode(32), 1);
    EXPECT_EQ(ui_current_mode(), 32);
    EXPECT_EQ(cur_panel, panel_material);
    EXPECT_EQ(render_view_widget->callbacks.press, sentinel_hook);
    EXPECT_TRUE(checked(30));
    // Drops any earlier copy, so the index 1 checked below must come from the selection.
    tree_undo_drop();
    ui_select_material(1);
    EXPECT_EQ(cur_material_index, 1);
    EXPECT_EQ(cur_panel, panel_material);
    EXPECT_EQ(undo_material_index, 1);
    ui_mark_selection_dirty();
    EXPECT_TRUE(marked().empty());
    // Makes the suspended state by hand. The installer's resume ignores the saved mode, and the
    // mode remains -1.
    ui_saved_mode = 30;
    ui_mode = -1;
    ui_resume_mode();
    EXPECT_EQ(ui_current_mode(), -1);
}

} // namespace
