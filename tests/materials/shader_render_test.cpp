// A shader control edits its material in the rendered view: a slider dragged through the graph into the
// leaf of material A re-shades A's pixels to what a fresh render of the edited scene gives, and no other
// material's pixel.
#include "reshade_check_fixture.h"
#include "materials/selection.h"
#include "materials/shader_controls.h"
#include "shader_builder.h"
#include "ui/platform/test_input.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

namespace {

class shader_render_test : public reshade_check_test {
protected:
    void TearDown() override {
        ctl_clear_swatch();
        ctl_last_changed = nullptr;
        reshade_check_test::TearDown();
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
    // The scene rendered afresh, the diffuse set directly.
    expect_reshaded_as_rendered(a, before, [&] { leaf->shade.diffuse = {channel, channel, channel}; });
    win_destroy(win);
}

} // namespace
