// A shader control edits its material in the rendered view: a slider dragged through the graph into the
// leaf of material A re-shades A's pixels to what a fresh render of the edited scene gives, and no other
// material's pixel.
#include "../render/visibility_fixture.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "shader_builder.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

namespace {

class shader_render_test : public visibility_test {
protected:
    void TearDown() override {
        ctl_clear_swatch();
        ctl_last_changed = nullptr;
        visibility_test::TearDown();
    }
    // Two walls side by side, A on the left (its leaf shaded by the graph), B on the right.
    int32_t two_walls(tree_leaf* leaf) {
        const int32_t a = build_material_with_tree("A", leaf);
        build_quad(a, {-400, -400, 0}, {-400, 400, 0}, {0, 400, 0}, {0, -400, 0});
        build_quad(build_material("B", rgb_triple{40, 160, 90}), {0, -400, 0}, {0, 400, 0}, {400, 400, 0}, {400, -400, 0});
        built_light l;
        l.kind = LIGHT_DIRECTIONAL;
        l.pos = {30, 50, -100};
        build_light(l);
        build_finish();
        return a;
    }
};

TEST_F(shader_render_test, a_slider_drag_reshades_its_material_as_a_fresh_render_does) {
    size_view(64, 48);
    tree_leaf* leaf = shader_leaf({20, 20, 20});
    const int32_t a = two_walls(leaf);
    render();
    const std::vector<rgb_triple> before = image();
    sel_set_material(a);

    shader_builder sb;
    graph_node* s = sb.slider(1, 0, 1, 0);
    graph_node* k = sb.constant(2, 0.2);
    graph_node* plus = sb.function(3, GRAPH_FN_ADD);
    graph_node* q = sb.qm4(4, GRAPH_QM4_LEAF, leaf, 0);
    sb.link(s, plus, 0);
    sb.link(k, plus, 1);
    for (int slot = 0; slot < 3; ++slot) sb.link(plus, q, slot);
    window_rec* win = win_create(20, 40, 300, 200, 0, "controls", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(win, nullptr);
    win_activate(win);
    widget* w = wid_create(WID_HSLIDER, win, 10, 10, 120, 16);
    w->client_data = s;
    w->callbacks.action = ctl_on_slider;
    s->control[0] = w;
    wid_set_x_range_value(w, 0, 1, 0, 3);
    wid_enable(w, 1);
    wid_show(w, 1);
    ASSERT_TRUE(test_pump_all());
    for (int wd = 0; wd < view_dirty_words; ++wd) view_redo_mask[wd] = 0;

    user_click(win, w->x + w->w * 3 / 4, w->y + 8);
    ASSERT_GT(s->value, 0.5);
    const int32_t channel = std::clamp(static_cast<int32_t>((s->value + 0.2) * 255), 0, 255);
    ASSERT_EQ(leaf->shade.diffuse.green, channel);
    const int shaded = test_reshade_marked();
    EXPECT_EQ(shaded, int(pixels_of(material_masks[size_t(a)]).size())) << "A's pixels alone";
    const std::vector<rgb_triple> dragged = image();

    int changed = 0;
    for (int p = 0; p < view_width * view_height; ++p) {
        const bool of_a = mask_test(material_masks[size_t(a)], p % view_width, p / view_width);
        if (!of_a) {
            EXPECT_EQ(dragged[size_t(p)], before[size_t(p)]) << "pixel " << p;
        }
        changed += of_a && !(dragged[size_t(p)] == before[size_t(p)]);
    }
    EXPECT_GT(changed, view_width * view_height / 4);

    // The scene rendered afresh, the diffuse set directly.
    leaf->shade.diffuse = {channel, channel, channel};
    render();
    EXPECT_EQ(image(), dragged);
    win_destroy(win);
}

} // namespace
