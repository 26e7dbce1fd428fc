// The visible-surface pass stopped by Escape in its progress window, given from a timer that the pass's own
// event pumps run: during the faces what was drawn stays, during the roots the rows not reached show the
// background. And the pass as an edit runs it: the mode kept or the panel closed, the browser suspended,
// the undo copy taken again.
#include "app/commands.h"
#include "materials/lib_browser.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "shading/tree_undo.h"
#include "ui/interface_glue.h"
#include "ui/menus.h"
#include "ui/progress_window.h"
#include "visibility_fixture.h"

namespace {

// Quads of a grid over x0..x1 (and y -90..90) in the plane z = 0: two faces each.
void tile(int32_t m, double x0, double x1, int n) {
    const double w = (x1 - x0) / n, h = 180.0 / n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = x0 + i * w, y = -90 + j * h;
            build_quad(m, {x, y, 0}, {x, y + h, 0}, {x + w, y + h, 0}, {x + w, y, 0});
        }
}

void escape() { press_keys("\x1b"); }

TEST_F(visibility_test, escape_during_the_faces_keeps_the_faces_drawn_before_it) {
    const int32_t left = build_material("left", rgb_triple{255, 0, 0});
    const int32_t right = build_material("right", rgb_triple{0, 0, 255});
    tile(left, -120, 0, 16);  // faces 0 to 511
    tile(right, 0, 120, 16);  // faces 512 to 1023
    build_finish();
    ASSERT_EQ(vm_last(scene_face_array), 1023);
    // The pass runs the timers after its pump at face 0 and pumps again at face 512.
    from_the_loop(escape);
    rt_visibility_pass();
    EXPECT_EQ(material_masks[size_t(right)], nullptr) << "no face after the stop is drawn";
    const std::vector<int> drawn = pixels_of(material_masks[size_t(left)]);
    EXPECT_EQ(drawn.size(), size_t(view_pixels / 2));
    for (int y = 0; y < view_height; ++y) {
        EXPECT_EQ(root(view_width / 2 - 1, y)->material, left);
        EXPECT_EQ(root_face(view_width / 2, y), -1);
    }
    EXPECT_EQ(prepass_running, 0);
    EXPECT_EQ(progress_state.open, 0);
}

TEST_F(visibility_test, escape_during_the_roots_leaves_the_rows_not_reached_to_the_background) {
    const int32_t m = build_material("wall", rgb_triple{200, 100, 50});
    build_wall(m, 0, 1000);
    build_finish();
    ambient = {255, 255, 255};
    bg_top = bg_bottom = {10, 20, 30};
    // The faces run the timers once; the roots run them after every row, and stop at the next row's pump.
    from_the_loop([] { from_the_loop(escape); });
    render();
    const rgb_triple lit{199, 99, 49}, background{10, 20, 30};
    for (int y = 0; y < view_height; ++y) {
        EXPECT_EQ(root_face(5, y) >= 0, y < 2) << "row " << y;
        EXPECT_EQ(test_image_colour(5, y), y < 2 ? lit : background) << "row " << y;
    }
    EXPECT_EQ(pixels_of(material_masks[size_t(m)]).size(), size_t(2 * view_width));
    EXPECT_EQ(pixels_of(background_mask).size(), size_t(view_pixels - 2 * view_width));
}

struct seen_in_the_pass {
    int mode = 0, panel = 0, browser = 0, prepass = 0, menus_busy = 0;
};

seen_in_the_pass& seen() {
    static seen_in_the_pass s;
    return s;
}

void look_from_the_pass() {
    from_the_loop([] {
        // The busy menus: the switches stay, loading a scene does not.
        const int busy = menu_set_has(menus.menu_enabled_set, command_raytracing) &&
                         !menu_set_has(menus.menu_enabled_set, command_open_scene);
        seen() = {ui_current_mode(), cur_panel, lib_browser_suspend_count, prepass_running, busy};
    });
}

TEST_F(visibility_test, keeping_the_panel_brings_the_mode_back_with_a_new_undo_copy) {
    build_wall(build_material("wall", rgb_triple{1, 2, 3}), 0, 100);
    build_finish();
    ui_set_mode(34);
    ASSERT_EQ(cur_panel, panel_atmosphere);
    atm_colour = {1, 2, 3};
    render_idle = 1;
    look_from_the_pass();
    rt_redo_visibility(1);
    EXPECT_EQ(seen().mode, -1);
    EXPECT_EQ(seen().panel, panel_none);
    EXPECT_EQ(seen().browser, 1);
    EXPECT_EQ(seen().prepass, 1);
    EXPECT_EQ(seen().menus_busy, 1);
    EXPECT_TRUE(menu_set_has(menus.menu_enabled_set, command_open_scene)); // the full state again
    EXPECT_EQ(ui_current_mode(), 34);
    EXPECT_EQ(cur_panel, panel_atmosphere);
    EXPECT_EQ(atm_snapshot.colour, (rgb_triple{1, 2, 3}));
    EXPECT_EQ(lib_browser_suspend_count, 0);
    EXPECT_EQ(render_idle, 0);
}

TEST_F(visibility_test, without_keeping_it_the_panel_is_closed_and_the_undo_copy_taken_again) {
    const int32_t m = build_material("wall", rgb_triple{1, 2, 3});
    build_wall(m, 0, 100);
    build_finish();
    sel_set_material(m);
    ui_set_mode(34);
    tree_undo_drop();
    look_from_the_pass();
    rt_redo_visibility(0);
    EXPECT_EQ(seen().panel, panel_none);
    EXPECT_EQ(seen().mode, 34);
    EXPECT_EQ(seen().browser, 1);
    EXPECT_EQ(cur_panel, panel_none);
    EXPECT_EQ(undo_valid, 1);
    EXPECT_EQ(undo_material_index, m);
    EXPECT_EQ(lib_browser_suspend_count, 0);
    EXPECT_NE(material_masks[size_t(m)], nullptr);
}

} // namespace
