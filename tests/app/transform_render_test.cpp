// The transform palette and the colour panel on a rendered scene: after each edit the re-shaded image equals
// a fresh render of the changed material.
#include "app/transform_palette.h"
#include "materials/material_panel.h"
#include "materials/panels.h"
#include "shading/texture_tree.h"
#include "sky_scene_fixture.h"
#include "ui/colour_picker.h"
#include "ui/marker.h"
#include "ui/widget_items.h"

namespace {

// Edits a checker on the left box of a rendered scene through the palette, the panel or the
// picker. Each edit is checked by comparing the re-shaded image with a fresh render, and most
// tests also compare it with the picture kept from before the edit.
class transform_render : public sky_scene_test {
protected:
    void SetUp() override {
        sky_scene_test::SetUp();
        // The left box: a checker of 15-unit cells over a red and a white leaf.
        auto* c = static_cast<tree_checker*>(tree_new_node('c'));
        auto* a = static_cast<tree_leaf*>(tree_new_node('e'));
        auto* b = static_cast<tree_leaf*>(tree_new_node('e'));
        // Shaded as the box's own leaf, in two colours.
        a->shade = b->shade = *tree_first_leaf(material_table[0].tree);
        // Only the diffuse colours differ; the rest of the shading is copied from the box's own
        // leaf.
        a->shade.diffuse = {220, 30, 30};
        b->shade.diffuse = {240, 240, 240};
        c->child = a;
        c->child2 = b;
        c->axis_u = {1, 0, 0};
        c->axis_v = {0, 1, 0};
        c->axis_w = {0, 0, 1};
        c->cell = {15, 15, 15};
        // Must be the reciprocal of cell, here 1 / 15 for cells of 15.
        c->cell_inv = {1.0 / 15, 1.0 / 15, 1.0 / 15};
        c->threshold = {0.5, 0.5, 0.5};
        sel_node_half_extents(c);
        // Freed only now, because the leaves' shading was copied out of this tree above.
        tree_free(material_table[0].tree);
        material_table[0].tree = c;
        material_table[0].tex_scale = 1;
        checker = c;
        // Rendered with the checker already in place, so shown_before differs from later images by
        // the test's edit and not by the change of tree.
        render();
        shown_before = image();
        sel_set_material(0);
        sel_derive_node_pointers();
        panel_open(panel_material);
        ASSERT_TRUE(xform_palette.built);
    }
    void TearDown() override {
        panel_close();
        sky_scene_test::TearDown();
    }
    // Equality with a fresh render would also hold for an edit that changed nothing, so this shows
    // that the edit reached the picture. Both images must have the same size, since before is
    // indexed by the length of the new one.
    bool changed_from(const std::vector<rgb_triple>& before) {
        const std::vector<rgb_triple> now = image();
        for (size_t i = 0; i < now.size(); ++i)
            if (!same(now[i], before[i])) return true;
        return false;
    }
    tree_checker* checker = nullptr;
};

TEST_F(transform_render, scale_and_exchange_reshade_as_a_fresh_render) {
    // Raises the range's end from 2 to 20; the 3 set below would lie outside the first range.
    wid_call_action(xform_palette.range_up);
    const std::vector<rgb_triple> before = shown_before;
    wid_set_slider_group_value(xform_palette.scale, 3, 2);
    // The ratio is 3 / 1, so the 15-unit cells grow to 45.
    EXPECT_NEAR(checker->cell.x, 45, 1e-9);
    expect_reshade_as_fresh(nullptr);
    EXPECT_TRUE(changed_from(before)) << "bigger cells show";
    // The cells are 45 on each axis, so the exchange need not show in the picture; only equality
    // with the fresh render is asked for.
    wid_call_action(xform_palette.exchange);
    expect_reshade_as_fresh(nullptr);
}

TEST_F(transform_render, gloss_reshades_as_a_fresh_render) {
    ASSERT_NE(mat_panel_state.gloss, nullptr);
    const std::vector<rgb_triple> before = shown_before;
    wid_set_slider_group_value(mat_panel_state.gloss, 2.0, 2);
    ASSERT_NE(cur_colour, nullptr);
    EXPECT_EQ(cur_colour->specular.red, 147);
    expect_reshade_as_fresh(nullptr);
    EXPECT_TRUE(changed_from(before)) << "the highlight shows";
    wid_set_slider_group_value(mat_panel_state.shininess, 1.0, 2);
    // The slider's 1.0 arrives as an exponent of 10: the shininess shown is not the exponent
    // itself.
    EXPECT_NEAR(cur_colour->spec_exponent, 10, 1e-9);
    expect_reshade_as_fresh(nullptr);
}

TEST_F(transform_render, a_colour_picked_in_the_compact_panel_reshades_as_a_fresh_render) {
    ASSERT_EQ(mat_panel_state.window, mat_window_compact);
    ASSERT_TRUE(picker.built);
    ASSERT_NE(cur_colour, nullptr);
    const rgb_triple picked{10, 200, 30};
    picker_set_colour(&picked, 1);
    // The two leaves had greens of 30 and 240, so 200 can only come from the pick.
    EXPECT_EQ(cur_colour->diffuse.green, 200);
    const std::vector<rgb_triple> before = shown_before;
    expect_reshade_as_fresh(nullptr);
    EXPECT_TRUE(changed_from(before)) << "the new colour shows";
}

} // namespace

namespace {

TEST_F(transform_render, two_points_on_the_box_turn_the_texture_and_reshade_as_a_fresh_render) {
    // Two view pixels of the left box, far apart in the view.
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    // Scans row by row. The first pixel of material 0 is kept in x0, y0, while x1, y1 are
    // overwritten by each later one and so end at the last.
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x) {
            const auto h = root(x, y);
            if (!h || h->material != 0) continue;
            if (x0 < 0) x0 = x, y0 = y;
            x1 = x, y1 = y;
        }
    ASSERT_GE(x0, 0);
    ASSERT_TRUE(x0 != x1 || y0 != y1);
    wid_press(xform_palette.orient);
    wid_set_current(nullptr); // the press is over
    ASSERT_TRUE(xform_palette.orienting);
    const int zoom = view_zoom > 0 ? view_zoom : 1;
    // The render view's press hook, as a click there calls it.
    ASSERT_EQ(render_view_widget->callbacks.press, xform_orient_press);
    // The hook takes window coordinates, counted from the top and enlarged by the zoom, while y
    // counts from the bottom. At zoom 2 the pixel (3, view_last_row) is pressed at (6, 0).
    xform_orient_press(render_view_widget, x0 * zoom, (view_last_row - y0) * zoom, -1);
    xform_orient_press(render_view_widget, x1 * zoom, (view_last_row - y1) * zoom, -1);
    ASSERT_GE(marker.point2.x, 0) << "both points placed";
    const vec3 a = xform_points.first, b = xform_points.second;
    vec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Two different pixels could still share one 3-D point, and the check below divides by this
    // length.
    ASSERT_GT(n, 0);
    const vec3& axis = xform_palette.axis_choice == 0   ? checker->axis_u
                       : xform_palette.axis_choice == 1 ? checker->axis_v
                                                        : checker->axis_w;
    // No sign is dropped here: the turned axis must point from the second point towards the first.
    EXPECT_NEAR((axis.x * d.x + axis.y * d.y + axis.z * d.z) / n, 1, 1e-6);
    // Leaves the orientation before the image is compared; the turn already made stays in the
    // tree.
    xform_cancel_orient();
    EXPECT_FALSE(xform_palette.orienting);
    expect_reshade_as_fresh(nullptr);
}

} // namespace
