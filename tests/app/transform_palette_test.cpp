// The transform palette on the material colour window: the slider's range from the texture scale, the range
// buttons, the scale applied to the texture tree, the exchange of axes, and the two-point orientation on
// the render view with its ways out.
#include <cmath>

#include "app/commands.h"
#include "app/transform_palette.h"
#include "materials/material_panel.h"
#include "materials/panels.h"
#include "tests/ui/glue_fixture.h"
#include "tests/ui/user_steps.h"
#include "ui/itf_windows.h"
#include "ui/marker.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"
#include "ui/widget_items.h"

namespace {

// The upper end is a power of ten at or above the scale, with exceptions at the edges: exactly 1
// gives 2, 10 is its own end, yet 0.1 already goes up to 1. Zero, negative and NaN scales all fall
// back to 1, so the slider has a usable range even for a material whose stored scale makes no
// sense.
TEST(xform_slider_max, powers_of_ten_around_the_scale) {
    struct slider_case {
        double scale, max;
    };
    for (const slider_case& c : {slider_case{1, 2}, {5, 10}, {10, 10}, {10.5, 100}, {0.5, 1}, {0.1, 1},
                                 {0.05, 0.1}, {0, 1}, {-2, 1}, {NAN, 1}}) {
        EXPECT_NEAR(xform_slider_max(c.scale), c.max, 1e-12) << c.scale;
    }
}

double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Puts a hand-built checker tree on material 0 and a single leaf on material 1, then opens the
// material panel, which builds the palette. The tests work the palette's widgets or click the
// render view and read the outcome from the checker's fields, so they need no rendered picture.
class transform_palette : public glue_test {
protected:
    void SetUp() override {
        // Room for the whole colour window.
        start_w = 800;
        start_h = 600;
        glue_test::SetUp();
        make_two_seen_materials();
        // Material 0: a checker of unit cells over two leaves, seen in columns 0 to 3.
        checker = static_cast<tree_checker*>(tree_new_node('c'));
        checker->child = tree_new_node('e');
        checker->child2 = tree_new_node('e');
        checker->axis_u = {1, 0, 0};
        checker->axis_v = {0, 1, 0};
        checker->axis_w = {0, 0, 1};
        checker->cell = {1, 1, 1};
        // Holds the reciprocals of cell, so the two must be set together; with cells of 1 both are
        // 1.
        checker->cell_inv = {1, 1, 1};
        // The old tree is freed before the table takes the checker. From here on the material owns
        // the checker.
        tree_free(material_table[0].tree);
        material_table[0].tree = checker;
        material_table[0].tex_scale = 1;
        material_table[1].tex_scale = 1;
        // Material 1 a plain leaf, also where an earlier test in this process left it without a tree.
        if (!material_table[1].tree) material_table[1].tree = tree_new_node('e');
        open_view_window();
        // The selection comes first, then the node pointers derived from it, and only then the
        // panel that shows them. The tests that change the material repeat this order.
        sel_set_material(0);
        sel_derive_node_pointers();
        panel_open(panel_material);
        ASSERT_TRUE(xform_palette.built);
    }
    void TearDown() override {
        panel_close();
        glue_test::TearDown();
    }

    static double slider_max() { return xform_palette.scale->slider->x_range->max; }
    static void slide(double v) { wid_set_slider_group_value(xform_palette.scale, v, 2); }
    // True only if the five widgets are live and share the state asked for. A mixed state fails
    // for both arguments, so all_enabled(false) is not the negation of all_enabled(true).
    static bool all_enabled(bool on) {
        for (widget* w : {xform_palette.exchange, xform_palette.orient, xform_palette.range_down,
                          xform_palette.range_up, xform_palette.scale->slider})
            if (!wid_live(w) || (wid_is_enabled(w) != 0) != on) return false;
        return true;
    }
    // A render-view click at the pixel (column, row), row 0 at the bottom.
    void click_pixel(int column, int row) { user_click(render_window, column, view_h - 1 - row); }
    // Switches the toggle on by a real click at the button's centre, so the press passes through
    // the panel window's own event path. The helper returns void because the ASSERT macros require
    // it.
    void orient_on() {
        widget* t = xform_palette.orient;
        user_click(itf_window_of(mat_panel_state.window), t->x + t->w / 2, t->y + t->h / 2);
        ASSERT_TRUE(wid_is_pressed(xform_palette.orient));
        ASSERT_TRUE(xform_palette.orienting);
    }
    // While orienting, the palette puts its own action and press hooks on the render view. This
    // checks that neither is still there and that the marker is off; it does not compare the hooks
    // with those of before.
    static bool hooks_restored() {
        return !xform_palette.orienting && !marker.active && render_view_widget->callbacks.action != xform_orient_pick &&
               render_view_widget->callbacks.press != xform_orient_press;
    }

    // Borrowed from material_table[0].tree, which owns it.
    tree_checker* checker = nullptr;
};

TEST_F(transform_palette, usable_only_on_a_tree_below_a_leaf_of_a_scene_material) {
    EXPECT_TRUE(all_enabled(true));
    sel_set_material(1); // a plain leaf
    sel_derive_node_pointers();
    panel_open(panel_material);
    EXPECT_TRUE(all_enabled(false));
    sel_set_material(0);
    sel_derive_node_pointers();
    panel_open(panel_material);
    EXPECT_TRUE(all_enabled(true));
    // Valid material indices end at material_count - 1, so this index names no scene material. The
    // palette is opened directly here, without reopening the panel.
    sel_set_material(material_count); // the background entry
    xform_palette_open(mat_panel_state.window);
    EXPECT_TRUE(all_enabled(false));
}

TEST_F(transform_palette, range_buttons_multiply_the_upper_end) {
    // The scale of 1 gives the range 2. Each button then multiplies or divides by ten: 2, 20, 2,
    // 0.2, so the end need not be a power of ten.
    EXPECT_EQ(slider_max(), 2);
    wid_call_action(xform_palette.range_up);
    EXPECT_NEAR(slider_max(), 20, 1e-12);
    wid_call_action(xform_palette.range_down);
    wid_call_action(xform_palette.range_down);
    EXPECT_NEAR(slider_max(), 0.2, 1e-12);
}

TEST_F(transform_palette, the_slider_scales_the_tree_by_the_ratio_of_the_scales) {
    // Widens the range from 2 to 20, so that 3 and 6 lie within it.
    wid_call_action(xform_palette.range_up);
    slide(3);
    EXPECT_NEAR(checker->cell.x, 3, 1e-12);
    EXPECT_NEAR(material_table[0].tex_scale, 3, 1e-12);
    // Clears the marks left by the first slide, so that the bits read below come from the second
    // alone.
    std::memset(view_redo_mask, 0, mask_bytes());
    // The tree is multiplied by new over old scale, here 6 / 3 = 2, which takes the cell from 3 to
    // 6. Multiplying by the slider value itself would give 18.
    slide(6);
    EXPECT_NEAR(checker->cell.y, 6, 1e-12);
    EXPECT_TRUE(bit(view_redo_mask, 1, 1)) << "the material's pixels are re-shaded";
    EXPECT_FALSE(bit(view_redo_mask, 5, 1));
}

TEST_F(transform_palette, a_scale_of_zero_is_not_applied_and_the_tree_keeps_in_step) {
    wid_call_action(xform_palette.range_up);
    slide(2);
    // A ratio of 0 would flatten the cells, and the next ratio would divide by 0. The stored scale
    // therefore stays at 2, and the slide to 3 multiplies by 3 / 2, bringing the cell from 2 to 3.
    slide(0);
    EXPECT_NEAR(checker->cell.x, 2, 1e-12);
    EXPECT_NEAR(material_table[0].tex_scale, 2, 1e-12);
    slide(3);
    EXPECT_NEAR(checker->cell.z, 3, 1e-12);
    EXPECT_NEAR(material_table[0].tex_scale, 3, 1e-12);
}

TEST_F(transform_palette, reopening_derives_the_range_from_the_stored_scale) {
    // Changes the stored scale behind the palette's back; the open slider learns of it when the
    // panel is opened again.
    material_table[0].tex_scale = 10.5;
    panel_open(panel_material);
    EXPECT_EQ(slider_max(), 100);
    EXPECT_NEAR(wid_value(xform_palette.scale->slider), 10.5, 1e-12);
}

TEST_F(transform_palette, exchange_turns_the_axes) {
    // Three different sizes make a turn visible, and their sum of 6 shows that none was lost or
    // doubled.
    checker->cell = {1, 2, 3};
    widget* b = xform_palette.exchange;
    user_click(itf_window_of(mat_panel_state.window), b->x + b->w / 2, b->y + b->h / 2);
    EXPECT_NE(checker->cell.x, 1.0);
    EXPECT_EQ(checker->cell.x + checker->cell.y + checker->cell.z, 6.0);
    // With the click above these make three turns. A mere swap of two axes would still be swapped
    // after three, so coming back to 1 and 3 shows a cycle through the three axes.
    wid_call_action(b);
    wid_call_action(b);
    EXPECT_EQ(checker->cell.x, 1) << "three turns come back";
    EXPECT_EQ(checker->cell.z, 3);
}

TEST_F(transform_palette, two_points_turn_the_chosen_axis_along_their_direction) {
    orient_on();
    click_pixel(0, 0);
    EXPECT_TRUE(marker.point1.x >= 0);
    click_pixel(3, 7);
    // first - second: (0,0,0) - (3,7,0), nearest the v axis.
    vec3 d{-3, -7, 0};
    // The length is the root of 58, about 7.62, so the direction is about (-0.39, -0.92, 0). Its
    // largest part by size is the second, hence choice 1.
    const double n = std::sqrt(dot(d, d));
    d = {d.x / n, d.y / n, d.z / n};
    EXPECT_EQ(xform_palette.axis_choice, 1);
    EXPECT_NEAR(dot(checker->axis_v, d), 1, 1e-6);
    EXPECT_NEAR(dot(checker->axis_u, checker->axis_v), 0, 1e-9) << "the frame stays square";
    EXPECT_NEAR(checker->axis_w.z, 1, 1e-6) << "the texture stays in the face";
}

TEST_F(transform_palette, the_axis_nearest_the_points_direction_is_the_one_turned) {
    struct axis_case {
        const char* name;
        vec3 first, second; // the 3-D points under the first and the second click
        int choice;
    };
    const axis_case cases[] = {
        {"along_u", {3, 1, 0}, {0, 1, 0}, 0},          // already there: nothing turns
        {"against_u", {0, 1, 0}, {3, 1, 0}, 0},        // the other way along u: nothing turns either
        {"mostly_v", {1.44, 1.9, 0}, {1, 1, 0}, 1},
        {"u_and_v_alike", {2, 2, 0}, {1, 1, 0}, 0},    // the tie goes to u
        {"mostly_u_out_of_the_face", {1.9, 1.1, 0.42}, {1, 1, 0}, 0},
        {"mostly_w", {1.1, 1.2, 0.97}, {1, 1, 0}, 2},
    };
    // The frame is reset for each case because the case before may have turned it.
    for (const axis_case& c : cases) {
        checker->axis_u = {1, 0, 0};
        checker->axis_v = {0, 1, 0};
        checker->axis_w = {0, 0, 1};
        orient_on();
        // Overwrites the stored 3-D points of pixels (1, 1) and (2, 5), indexed as row * view_w +
        // column. The clicks below land on these same pixels and so pick up the case's points.
        auto& h1 = hit(pixel_first_hit[1 * view_w + 1]).hit;
        auto& h2 = hit(pixel_first_hit[5 * view_w + 2]).hit;
        h1 = {float(c.first.x), float(c.first.y), float(c.first.z)};
        h2 = {float(c.second.x), float(c.second.y), float(c.second.z)};
        click_pixel(1, 1);
        click_pixel(2, 5);
        EXPECT_EQ(xform_palette.axis_choice, c.choice) << c.name;
        // Taken from the stored floats and not from the case's doubles, since 1.44 or 0.42 is
        // rounded on the way into the hit record.
        vec3 d{double(h1[0]) - h2[0], double(h1[1]) - h2[1], double(h1[2]) - h2[2]};
        const double n = std::sqrt(dot(d, d));
        d = {d.x / n, d.y / n, d.z / n};
        const vec3& a = c.choice == 0 ? checker->axis_u : c.choice == 1 ? checker->axis_v : checker->axis_w;
        // The sign is dropped because an axis already lying along the line stays as it is: for
        // against_u the direction is (-1, 0, 0) while u remains (1, 0, 0).
        EXPECT_NEAR(std::fabs(dot(a, d)), 1, 1e-6) << c.name;
        EXPECT_NEAR(dot(checker->axis_u, checker->axis_w), 0, 1e-9) << c.name;
        if (d.z == 0) {
            EXPECT_NEAR(checker->axis_w.z, 1, 1e-6) << c.name << ": the texture stays in the face";
        }
        // Ends the orientation, so that the next case's click switches the toggle on and not off.
        test_key_down(key_escape);
        test_pump_all();
        ASSERT_TRUE(hooks_restored()) << c.name;
        win_activate(render_window);
    }
}

TEST_F(transform_palette, points_along_the_axis_or_on_one_spot_leave_the_tree) {
    orient_on();
    click_pixel(1, 0);
    click_pixel(1, 6); // along y: the v axis, already there
    // The axis is chosen even when it needs no turn. The direction is (0, -1, 0), opposite to v,
    // and v still keeps its sign.
    EXPECT_EQ(xform_palette.axis_choice, 1);
    EXPECT_EQ(checker->axis_u.x, 1);
    EXPECT_EQ(checker->axis_v.y, 1);
    // Both points on one 3-D point: no direction, no turn.
    hit(pixel_first_hit[2 * view_w + 2]).hit = hit(pixel_first_hit[6 * view_w + 1]).hit;
    // Pixel (2, 2) now carries the 3-D point of pixel (1, 6), where the second click went.
    click_pixel(2, 2);
    EXPECT_EQ(checker->axis_w.z, 1);
}

TEST_F(transform_palette, a_first_click_on_another_object_selects_it_and_keeps_the_toggle) {
    orient_on();
    // Column 5 belongs to material 1. The click changes the selection instead of placing a point,
    // so point1 keeps its negative x, the mark of an unset point.
    click_pixel(5, 3);
    EXPECT_EQ(cur_material_index, 1);
    EXPECT_LT(marker.point1.x, 0);
    EXPECT_TRUE(wid_is_pressed(xform_palette.orient));
}

TEST_F(transform_palette, enter_escape_another_window_and_a_command_end_the_orientation) {
    struct way_out {
        const char* name;
        void (*act)();
    };
    for (const way_out& w : {way_out{"enter", [] { test_key_down(key_return); }},
                             way_out{"escape", [] { test_key_down(key_escape); }},
                             way_out{"window", [] { win_activate(itf_window_of(mat_panel_state.window)); }},
                             way_out{"command", [] { test_command(command_unhandled); }}}) {
        orient_on();
        w.act();
        test_pump_all();
        EXPECT_FALSE(wid_is_pressed(xform_palette.orient)) << w.name;
        EXPECT_TRUE(hooks_restored()) << w.name;
        // The window case leaves the panel active, so the render view is made active again before
        // the next way out is tried.
        win_activate(render_window);
    }
}

TEST_F(transform_palette, a_ctrl_drag_onto_the_origin_moves_nothing_and_still_aims_the_shader_maps) {
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    // The map takes over the second leaf before it replaces that leaf under the checker; the other
    // way round the leaf would be lost and the map would become its own child.
    m->child = checker->child2;
    m->map_flags = MAP_SHADER;
    checker->child2 = m;
    // The checker's origin already equals the point aimed at, so its move is zero. The shader map
    // must still receive the point, which leaving early on a zero move would prevent.
    checker->origin = {1, 2, 0};
    const hit_record* h = &hit(pixel_first_hit[2 * view_w + 1]); // at (1, 2, 0)
    xform_move_maps_to_point(h);
    EXPECT_EQ(checker->origin.x, 1);
    EXPECT_EQ(checker->origin.y, 2);
    EXPECT_EQ(m->origin.y, 2);
}

} // namespace
