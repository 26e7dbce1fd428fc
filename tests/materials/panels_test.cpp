// The panel switch and its protocol: one panel at a time, the codes without a panel, the shader control
// panel's rules, the undo of a colour edit by command 20, the background refresh, and the start-up screen.
#include "app/commands.h"
#include "app/standin_calls.h"
#include "core/program.h"
#include "materials/panels.h"
#include "materials/shader_panel.h"
#include "render/background.h"
#include "shading/graph.h"
#include "tests/ui/box_steps.h"
#include "tests/ui/glue_fixture.h"
#include "ui/colour_value_list.h"
#include "ui/itf_windows.h"
#include "ui/platform/native_menu.h"
#include "ui/status_line.h"

namespace {

// Two materials over the view, the first current; its graph (none unless a test gives one) of that type.
class panels : public glue_test {
protected:
    // The observer goes in last, after the record is emptied, so `opened` starts blank and nothing
    // done by the set-up counts as a panel opened by the test.
    void SetUp() override {
        glue_test::SetUp();
        make_two_seen_materials();
        sel_set_material(0);
        sel_derive_node_pointers();
        standin_calls.clear();
        opened.clear();
        panel_open_observer = [this](int code) { opened.push_back(code); };
    }
    // The order matters. The observer holds this fixture's `this`, so it goes before the closing.
    // The panel closes while the graphs still exist, since ctl_panel_graph may point at one of
    // them. The loop needs material_count, so the base class comes last.
    void TearDown() override {
        panel_open_observer = nullptr;
        panel_close();
        for (int32_t i = 0; i < material_count; ++i) {
            graph_free(material_table[i].graph);
            material_table[i].graph = nullptr;
        }
        glue_test::TearDown();
    }
    // The table entry takes the graph and TearDown frees it, so `material` has to be below
    // material_count. Call it once for a material in a test: the old pointer is overwritten
    // without being freed.
    static graph* give_graph(int material, int32_t type) {
        graph* g = graph_new();
        g->shader_type = type;
        material_table[static_cast<size_t>(material)].graph = g;
        return g;
    }
    // Holds the codes as they were asked for, in order, which can differ from cur_panel:
    // panel_material_graph is recorded under its own code although cur_panel then reads
    // panel_material.
    std::vector<int> opened;
};

TEST_F(panels, opening_a_panel_closes_the_other_and_the_codes_without_a_panel_leave_it) {
    give_graph(0, 3);
    panel_open(panel_shader_controls);
    EXPECT_EQ(cur_panel, panel_shader_controls);
    EXPECT_EQ(ctl_panel_graph, material_table[0].graph);
    panel_open(panel_lights); // the control panel is closed first
    EXPECT_EQ(cur_panel, panel_lights);
    EXPECT_EQ(ctl_panel_graph, nullptr);
    // The lights panel is open beforehand, so a code that closed the old panel before being
    // refused would show here as panel_none.
    for (int code : {panel_split, panel_transform, 0, 11, 99, -1}) {
        panel_open(code);
        EXPECT_EQ(cur_panel, panel_lights) << code;
    }
    panel_open(panel_material_graph); // opened as the colour panel of a material
    EXPECT_EQ(cur_panel, panel_material);
    panel_open(panel_material); // the open one again: it stays
    EXPECT_EQ(cur_panel, panel_material);
    // Ten calls of panel_open give four entries: the six refused codes are not reported, while
    // opening the already open material panel again is.
    EXPECT_EQ(opened, (std::vector<int>{panel_shader_controls, panel_lights, panel_material_graph, panel_material}));
    panel_close();
    EXPECT_EQ(cur_panel, panel_none);
    // A second close with nothing open has to be harmless; TearDown relies on this after tests
    // that leave no panel.
    panel_close();
    EXPECT_EQ(cur_panel, panel_none);
}

TEST_F(panels, every_code_of_the_table_opens_its_panel) {
    // Each panel opens over the one before it, so the loop also runs the closing of all but the
    // last. The shader control panel is left out because it needs a graph.
    for (int code : {panel_mapping, panel_background, panel_lights, panel_faces, panel_atmosphere, panel_mode9,
                     panel_preferences, panel_output, panel_dxf_options, panel_camera, panel_material}) {
        panel_open(code);
        EXPECT_EQ(cur_panel, code);
    }
}

TEST_F(panels, the_installer_has_no_mode_9) {
    use_installer();
    panel_open(panel_lights);
    panel_open(panel_mode9);
    // EXPECT rather than ASSERT, so that a failure still reaches use_renderer and the program
    // choice is put back.
    EXPECT_EQ(cur_panel, panel_lights);
    use_renderer();
}

TEST_F(panels, the_control_panel_of_a_graph_already_shown_does_nothing) {
    give_graph(0, 3);
    panel_open(panel_shader_controls);
    // The window number comes from the graph's type: 3 gives 103 here, and a type of 50 asks for
    // 150, but 9999 gives 199.
    EXPECT_EQ(ctl_panel_window, 103);
    opened.clear();
    // Redraw is disabled as a marker. Computing the menus would enable it, so finding it still
    // disabled shows that panel_open returned early.
    menu_enable(command_redraw, 0);
    panel_open(panel_shader_controls);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(enabled(command_redraw)); // the menus were not computed again
    // Another material's graph is another panel.
    sel_set_material(1);
    sel_derive_node_pointers();
    give_graph(1, 9999);
    // The same code as the open panel, yet it must go through: what decides is the graph shown,
    // not the code.
    panel_open(panel_shader_controls);
    EXPECT_EQ(ctl_panel_graph, material_table[1].graph);
    EXPECT_EQ(ctl_panel_window, 199);
    EXPECT_TRUE(enabled(command_redraw));
}

TEST_F(panels, a_graph_of_type_98_opens_the_colour_panel_as_code_31) {
    give_graph(0, 98);
    panel_open(panel_mapping);
    panel_open(panel_shader_controls);
    // Here cur_panel keeps the code panel_material_graph, whereas asking for that code directly
    // ends as panel_material.
    EXPECT_EQ(cur_panel, panel_material_graph);
    EXPECT_EQ(ctl_panel_graph, nullptr);
}

TEST_F(panels, a_control_panel_that_cannot_open_leaves_no_panel) {
    give_graph(0, 50); // the interface file has no window 150
    panel_open(panel_background);
    // Unlike a refused code, this request closes the background panel before the window fails to
    // open, so there is no old panel to fall back to.
    panel_open(panel_shader_controls);
    EXPECT_EQ(cur_panel, panel_none);
    EXPECT_EQ(ctl_panel_graph, nullptr);
}

TEST_F(panels, without_a_material_or_a_graph_code_60_does_nothing) {
    panel_open(panel_background);
    panel_open(panel_shader_controls); // no graph
    // An index one past the table's last entry stands for no current material. The graph given to
    // material 0 next must therefore not be found.
    sel_set_material(material_table_size);
    give_graph(0, 3);
    panel_open(panel_shader_controls); // no material
    EXPECT_EQ(cur_panel, panel_background);
}

TEST_F(panels, the_control_panel_window_takes_the_material_names) {
    load_program_interface();
    // Type 9999 uses this same window. ASSERT stops the test if it cannot open, because the title
    // check below dereferences its record.
    ASSERT_EQ(itf_open_window(199, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    std::snprintf(material_table[0].shader_label, material_name_size, "Marble");
    give_graph(0, 9999);
    panel_open(panel_shader_controls);
    EXPECT_EQ(native_find(itf_window_of(199)->hwnd)->title, "m0:Marble");
}

TEST_F(panels, the_background_refreshes_only_while_its_window_is_the_panel) {
    panel_open(panel_lights);
    // The lights panel's own swatch row keeps the light's colour.
    ASSERT_NE(plist_row_colour(0), nullptr);
    // Copied by value, because the pointer leads into the swatch row that the refresh might
    // rewrite.
    const rgb_triple light = *plist_row_colour(0);
    // Flipping the lowest bit gives a red that differs from the light's whatever that is, 200
    // becoming 201 for example, so a wrong refresh cannot pass unnoticed.
    bg_top = {light.red ^ 1, 2, 3};
    panel_refresh_background();
    ASSERT_NE(plist_row_colour(0), nullptr);
    EXPECT_EQ(plist_row_colour(0)->red, light.red);
    panel_open(panel_background);
    bg_top = {7, 8, 9};
    panel_refresh_background();
    ASSERT_NE(plist_row_colour(0), nullptr);
    EXPECT_EQ(plist_row_colour(0)->red, 7);
}

TEST_F(panels, a_colour_edit_undone_by_command_20_gives_back_the_leaf_and_reshades_its_pixels) {
    ASSERT_EQ(ui_set_mode(30), 1);
    panel_open(panel_material);
    // The snapshot has to come before the edit: it is the state that the undo returns to.
    ui_snapshot_panel();
    const rgb_triple before = cur_colour->diffuse;
    const rgb_triple red{200, 0, 0};
    ASSERT_EQ(sel_set_diffuse(&red), 1);
    // Cleared after the edit, so the bits compared at the end come from the undo and not from
    // sel_set_diffuse.
    std::memset(view_redo_mask, 0, mask_bytes());
    cmd_menus_update();
    test_command(command_undo);
    ASSERT_TRUE(test_pump_all());
    ASSERT_NE(cur_colour, nullptr);
    EXPECT_EQ(cur_colour->diffuse.red, before.red);
    EXPECT_EQ(cur_colour->diffuse.blue, before.blue);
    EXPECT_EQ(cur_panel, panel_material);
    EXPECT_TRUE(same_bits(view_redo_mask, material_masks[0]));
}

// ---- The start-up screen

struct screen_case {
    const char* name;
    int saved; // the status line's saved placement: open, closed
    bool status_open;
};

class start_screen : public panels, public ::testing::WithParamInterface<screen_case> {};

TEST_P(start_screen, draws_the_menus_opens_the_render_window_and_the_status_line_as_saved) {
    load_program_interface();
    // Stored after the interface is loaded and before panel_init_screen, which takes the saved
    // state from it.
    itf_store_placement(status_window, 0, 200, 800, 22, GetParam().saved);
    panel_init_screen();
    EXPECT_GT(native_menu_count(native_menu_bar_of(draw_port.main_window)), 0);
    ASSERT_NE(render_window, nullptr);
    EXPECT_EQ(render_window->width, view_shown_width);
    EXPECT_EQ(render_window->height, view_shown_height);
    EXPECT_EQ(status_is_open() != 0, GetParam().status_open);
}

// The lambda makes each case's name part of its test name, so names must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, start_screen,
                         ::testing::Values(screen_case{"status_saved_open", 1, true},
                                           screen_case{"status_saved_closed", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
