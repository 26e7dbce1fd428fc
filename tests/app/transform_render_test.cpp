// The transform palette and the colour panel on a rendered scene: after each edit the re-shaded image equals
// a fresh render of the changed material.
#include "app/transform_palette.h"
#include "materials/material_panel.h"
#include "materials/panels.h"
#include "shading/texture_tree.h"
#include "sky_scene_fixture.h"
#include "ui/widget_items.h"

namespace {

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
        a->shade.diffuse = {220, 30, 30};
        b->shade.diffuse = {240, 240, 240};
        c->child = a;
        c->child2 = b;
        c->axis_u = {1, 0, 0};
        c->axis_v = {0, 1, 0};
        c->axis_w = {0, 0, 1};
        c->cell = {15, 15, 15};
        c->cell_inv = {1.0 / 15, 1.0 / 15, 1.0 / 15};
        c->threshold = {0.5, 0.5, 0.5};
        sel_node_half_extents(c);
        tree_free(material_table[0].tree);
        material_table[0].tree = c;
        material_table[0].tex_scale = 1;
        checker = c;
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
    bool changed_from(const std::vector<rgb_triple>& before) {
        const std::vector<rgb_triple> now = image();
        for (size_t i = 0; i < now.size(); ++i)
            if (!same(now[i], before[i])) return true;
        return false;
    }
    tree_checker* checker = nullptr;
};

TEST_F(transform_render, scale_and_exchange_reshade_as_a_fresh_render) {
    wid_call_action(xform_palette.range_up);
    const std::vector<rgb_triple> before = shown_before;
    wid_set_slider_group_value(xform_palette.scale, 3, 2);
    EXPECT_NEAR(checker->cell.x, 45, 1e-9);
    expect_reshade_as_fresh(nullptr);
    EXPECT_TRUE(changed_from(before)) << "bigger cells show";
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
    EXPECT_NEAR(cur_colour->spec_exponent, 10, 1e-9);
    expect_reshade_as_fresh(nullptr);
}

} // namespace
