// Picking on the render view through the program's input: a press and a drag over the image pick the
// material under the pointer, show it highlighted once the press is 250 ms old, and the release selects it.
#include <string>
#include <vector>

#include "box_steps.h"
#include "glue_fixture.h"
#include "materials/map_panel.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "tests/ui/user_steps.h"
#include "ui/platform/draw_port.h"

namespace {

constexpr uint32_t blue = 0x204060;  // material 0, columns 0 to 9
constexpr uint32_t grey = 0x808080;  // material 1, columns 10 to 19
constexpr uint32_t black = 0x000000; // the background, columns 20 to 31

int highlight_ends = 0;

class picking : public glue_test {
protected:
    void SetUp() override {
        glue_test::SetUp();
        load_program_interface(); // window 7, the materials list
        make_materials(2);
        paint_background(black);
        paint(0, 9, 0, 7, 0, blue);
        paint(10, 19, 0, 7, 1, grey);
        open_view_window();
        if (HasFatalFailure()) return;
        mat_list_open();
        highlight_ends = 0;
        ui_highlight_end_hook = [] { ++highlight_ends; };
        sel_set_material(0);
        sel_derive_node_pointers();
        ASSERT_EQ(ui_set_mode(30), 1);
    }

    // The window pixel of view pixel (x, row).
    static uint32_t shown(int x, int row) { return pixel(render_window, x, view_h - 1 - row); }
    static void move(int x, int row) { user_move(render_window, x, view_h - 1 - row); }
};

TEST_F(picking, a_new_material_shows_only_once_the_press_is_250_ms_old_and_the_release_selects_it) {
    move(2, 3);
    user_press();
    user_polls(1);
    EXPECT_EQ(ui_picked_material, 0);
    EXPECT_EQ(mat_list_state.row_style[0], mat_row_hover);
    EXPECT_EQ(material_table[0].pick_pixel, pixel_first_hit[3 * view_w + 2]);
    EXPECT_EQ(ui_highlighted, -1);
    test_advance_ms(100);
    user_polls(1);
    EXPECT_EQ(ui_highlighted, -1);
    EXPECT_EQ(shown(15, 3), grey);

    test_advance_ms(200);
    user_polls(1);
    EXPECT_EQ(ui_highlighted, 0);
    EXPECT_EQ(view_paint_blocked, 1);
    EXPECT_EQ(shown(2, 3), blue);
    EXPECT_EQ(shown(15, 3), 0xB6B6B6u); // (128 + 600) / 4
    EXPECT_EQ(shown(25, 0), 0x969696u); // (0 + 600) / 4
    EXPECT_EQ(image(15, 3), grey);      // the image itself stays

    // Onto the next material: the press is old enough for it at once.
    move(12, 3);
    user_polls(1);
    EXPECT_EQ(ui_picked_material, 1);
    EXPECT_EQ(mat_list_state.row_style[0], mat_row_normal);
    EXPECT_EQ(mat_list_state.row_style[1], mat_row_hover);
    EXPECT_EQ(ui_highlighted, 0); // its first call shows nothing new
    user_polls(1);
    EXPECT_EQ(ui_highlighted, 1);
    EXPECT_EQ(shown(2, 3), (((0x20 + 600) / 4) << 16) | (((0x40 + 600) / 4) << 8) | ((0x60 + 600) / 4));
    EXPECT_EQ(shown(12, 3), grey);

    user_release();
    user_polls(1);
    EXPECT_EQ(cur_material_index, 1);
    EXPECT_EQ(cur_panel, panel_material);
    EXPECT_EQ(ui_picked_material, -1);
    EXPECT_EQ(ui_highlighted, -1);
    EXPECT_EQ(view_paint_blocked, 0);
    EXPECT_EQ(highlight_ends, 1);
    EXPECT_EQ(shown(2, 3), blue);
    EXPECT_EQ(shown(25, 0), black);
}

TEST_F(picking, the_overlays_come_off_before_the_highlight_and_back_after_it) {
    static std::vector<std::string> steps;
    steps.clear();
    indicator_erase = [] { steps.push_back("erase " + std::to_string(shown(15, 0))); };
    drag_indicator_erase = [] { steps.push_back("drag erase"); };
    indicator_draw = [] { steps.push_back("draw " + std::to_string(shown(15, 0))); };
    drag_indicator_draw = [] { steps.push_back("drag draw"); };
    ui_highlight_material(0, material_masks[0]);
    EXPECT_EQ(steps, (std::vector<std::string>{"erase " + std::to_string(grey), "drag erase",
                                               "draw " + std::to_string(0xB6B6B6), "drag draw"}));
    ui_highlight_material(1, nullptr); // no mask: nothing
    EXPECT_EQ(steps.size(), 4u);
    EXPECT_EQ(ui_highlighted, 0);
    indicator_erase = indicator_draw = drag_indicator_erase = drag_indicator_draw = nullptr;
}

TEST_F(picking, a_highlight_shown_without_a_pick_also_goes_when_cleared) {
    // As the materials list shows one while a row is held.
    ui_highlight_material(1, material_masks[1]);
    ASSERT_EQ(shown(2, 3), (((0x20 + 600) / 4) << 16) | (((0x40 + 600) / 4) << 8) | ((0x60 + 600) / 4));
    ui_clear_highlight();
    EXPECT_EQ(shown(2, 3), blue);
    EXPECT_EQ(ui_highlighted, -1);
    EXPECT_EQ(highlight_ends, 0); // no pick ended
}

TEST_F(picking, a_view_size_set_without_new_buffers_reads_only_what_they_hold) {
    // A settings file sets the size; the buffers and tables follow only at the next sizing.
    view_width = 1024;
    view_height = 1024;
    int index = 0;
    EXPECT_EQ(ui_pick_pixel(31, 7, &index), nullptr);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(ui_pick_pixel(12, 7, &index)->material, 1);
    ui_highlight_material(0, material_masks[0]);
    render_win_blit_all();
    EXPECT_EQ(shown(2, 3), blue);
    EXPECT_EQ(shown(31, 7), black);
}

TEST_F(picking, a_release_over_the_background_is_the_background_mode) {
    move(25, 3);
    user_press();
    user_polls(1);
    EXPECT_EQ(ui_picked_material, material_count);
    test_advance_ms(300);
    user_polls(1);
    EXPECT_EQ(ui_highlighted, material_count);
    EXPECT_EQ(shown(25, 3), black);
    EXPECT_EQ(shown(2, 3), (((0x20 + 600) / 4) << 16) | (((0x40 + 600) / 4) << 8) | ((0x60 + 600) / 4));
    user_release();
    user_polls(1);
    EXPECT_EQ(ui_current_mode(), 31);
    EXPECT_EQ(cur_panel, panel_background);
    EXPECT_EQ(highlight_ends, 1);
    EXPECT_EQ(shown(2, 3), blue);
}

TEST_F(picking, leaving_the_view_ends_the_highlight) {
    move(2, 3);
    user_press();
    user_polls(1);
    test_advance_ms(300);
    user_polls(1);
    ASSERT_EQ(ui_highlighted, 0);
    ui_on_canvas_drag(render_view_widget, -5, 3, -1);
    EXPECT_EQ(ui_highlighted, -1);
    EXPECT_EQ(ui_picked_material, -1);
    EXPECT_EQ(highlight_ends, 1);
    EXPECT_EQ(shown(15, 3), grey);
}

// With Ctrl at the press a drag places texture: the mapping panel's map at the hit, in any other panel
// the texture of the current material's tree.
TEST_F(picking, ctrl_at_the_press_places_the_map_in_the_mapping_panel) {
    auto* map = static_cast<tree_map*>(tree_new_node('m'));
    map->child = material_table[0].tree;
    material_table[0].tree = map;
    sel_set_material(0);
    sel_derive_node_pointers();
    panel_open(panel_mapping);
    // A map without a texture is not one the property tree lists: make it the current node directly.
    cur_node = map;
    sel_derive_node_pointers();
    hold(key_ctrl, true);
    move(3, 2);
    user_press();
    user_polls(1);
    EXPECT_EQ(map->origin.x, 3);
    EXPECT_EQ(map->origin.y, 2);
    EXPECT_EQ(map->normal.z, -1);
    EXPECT_EQ(ui_picked_material, -1);
    hold(key_ctrl, false);
    user_release();
    user_polls(1);
    EXPECT_EQ(cur_panel, panel_mapping); // nothing selected
}

TEST_F(picking, ctrl_at_the_press_moves_the_objects_texture_in_another_panel) {
    auto* split = static_cast<tree_checker*>(tree_new_node('c'));
    split->child = material_table[0].tree;
    split->child2 = tree_new_node('e');
    split->origin = {1, 1, 1};
    material_table[0].tree = split;
    sel_set_material(0);
    sel_derive_node_pointers();
    panel_open(panel_material);
    hold(key_ctrl, true);
    move(5, 6);
    user_press();
    user_polls(1);
    EXPECT_EQ(split->origin.x, 5);
    EXPECT_EQ(split->origin.y, 6);
    EXPECT_EQ(split->origin.z, 0);
    EXPECT_EQ(ui_picked_material, -1);
}

} // namespace
