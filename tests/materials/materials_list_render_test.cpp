// The materials list against real renders: the shown and shadow toggles, clicked in window 7, take effect at
// the next visible-surface pass as the same flags do in a fresh render; the smoothing slider, dragged,
// re-shades its material as a fresh render with the new threshold does.
#include <string>

#include "../render/visibility_fixture.h"
#include "materials/materials_list.h"
#include "materials/selection.h"
#include "scene_builder.h"
#include "tests/ui/user_steps.h"
#include "ui/widget.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

namespace {

class materials_list_render : public visibility_test {
protected:
    void TearDown() override {
        mat_list_close();
        visibility_test::TearDown();
    }
    static window_rec* window() { return itf_window_of(mat_list_window); }
    static void open_list(int32_t current) {
        sel_set_material(current);
        sel_derive_node_pointers();
        ASSERT_EQ(mat_list_open(), 1);
        win_activate(window());
        ASSERT_TRUE(test_pump_all());
    }
    // A click on a material's row in a mark column.
    static void click_mark(int item, int32_t m) {
        widget* c = item == mat_item_shown ? mat_list_state.shown.live() : mat_list_state.shadows.live();
        ASSERT_NE(c, nullptr);
        const int h = mat_list_state.row_height;
        user_click(window(), c->x + c->w / 2, c->y + (m - wid_list_top_index(c)) * h + h / 2);
    }
    static bool any_root_of(int32_t m) {
        for (int y = 0; y < view_height; ++y)
            for (int x = 0; x < view_width; ++x)
                if (const auto r = root(x, y); r && r->material == m) return true;
        return false;
    }
};

// A panel in front of a wall, its shadow cast on the wall by a parallel light.
class mark_toggles : public materials_list_render {
protected:
    void SetUp() override {
        materials_list_render::SetUp();
        size_view(64, 48);
        wall = build_material("wall", rgb_triple{200, 190, 170});
        build_quad(wall, {-400, -400, 200}, {-400, 400, 200}, {400, 400, 200}, {400, -400, 200});
        panel = build_material("panel", rgb_triple{60, 90, 200});
        build_quad(panel, {-60, -60, 0}, {-60, 60, 0}, {60, 60, 0}, {60, -60, 0});
        built_light l;
        l.kind = LIGHT_DIRECTIONAL;
        l.pos = {30, 50, -100};
        l.shadows = true;
        l.shadow_density = 1;
        build_light(l);
        build_finish();
        view_shadows = 1;
    }
    int32_t wall = -1, panel = -1;
};

TEST_F(mark_toggles, the_shadow_column_takes_the_panels_shadow_out_of_the_next_pass) {
    // What the scene looks like with no shadow at all: the panel's is the only one.
    light_table[0].shadows = 0;
    render();
    const std::vector<rgb_triple> shadowless = image();
    light_table[0].shadows = 1;
    render();
    const std::vector<rgb_triple> shadowed = image();
    ASSERT_NE(shadowed, shadowless) << "the panel casts a shadow on the wall";

    open_list(wall);
    click_mark(mat_item_shadows, panel);
    EXPECT_TRUE(material_table[size_t(panel)].flags & MAT_NO_SHADOW);
    EXPECT_EQ(image(), shadowed) << "nothing re-rendered at the click";
    render();
    EXPECT_EQ(image(), shadowless);

    click_mark(mat_item_shadows, panel);
    EXPECT_FALSE(material_table[size_t(panel)].flags & MAT_NO_SHADOW);
    render();
    EXPECT_EQ(image(), shadowed);
}

TEST_F(mark_toggles, the_shown_column_lets_the_next_pass_see_behind_the_panel) {
    render();
    const std::vector<rgb_triple> before = image();
    const int cx = view_width / 2, cy = view_height / 2;
    ASSERT_EQ(root(cx, cy)->material, panel);
    open_list(wall);
    click_mark(mat_item_shown, panel);
    EXPECT_TRUE(material_table[size_t(panel)].flags & MAT_HIDDEN);
    EXPECT_STREQ(wid_line_text(mat_list_state.shown.live(), panel), " ");
    EXPECT_EQ(root(cx, cy)->material, panel) << "until the next pass";
    render();
    const std::vector<rgb_triple> hidden = image();
    EXPECT_FALSE(any_root_of(panel));
    EXPECT_EQ(root(cx, cy)->material, wall);
    EXPECT_TRUE(pixels_of(material_masks[size_t(panel)]).empty());
    EXPECT_NE(hidden, before);
    // A fresh render of the scene as it now stands gives the same image.
    rt_clear_normal_cache();
    render();
    EXPECT_EQ(image(), hidden);

    click_mark(mat_item_shown, panel);
    render();
    EXPECT_EQ(image(), before);
}

// ---- The smoothing slider

TEST_F(materials_list_render, a_slider_drag_reshades_the_material_as_a_fresh_render_with_its_threshold) {
    size_view(64, 48);
    const int32_t ball = build_material("ball", rgb_triple{200, 200, 200}, 0.5);
    build_sphere(ball, {0, 0, 0}, 90, 6, 8);
    built_light l;
    l.kind = LIGHT_DIRECTIONAL;
    l.pos = {30, 50, -100};
    build_light(l);
    build_finish();
    render();
    const std::vector<rgb_triple> smooth = image();

    open_list(ball);
    ASSERT_NEAR(mat_list_state.slider_angle, 60.0, 1e-6);
    for (int wd = 0; wd < view_dirty_words; ++wd) view_redo_mask[wd] = 0;
    // The slider's left end: no smoothing.
    widget* s = mat_list_state.slider->slider;
    const value_range& r = *s->x_range;
    user_click(window(), s->x + r.margin + r.thumb / 2, s->y + s->h / 2);
    ASSERT_EQ(mat_list_state.slider_angle, 0);
    EXPECT_DOUBLE_EQ(material_table[size_t(ball)].smooth_threshold, 1.0);
    const int shaded = test_reshade_marked();
    EXPECT_EQ(shaded, int(pixels_of(material_masks[size_t(ball)]).size())) << "the ball's pixels";
    const std::vector<rgb_triple> faceted = image();
    EXPECT_NE(faceted, smooth);

    rt_clear_normal_cache();
    render();
    EXPECT_EQ(image(), faceted);
}

} // namespace
