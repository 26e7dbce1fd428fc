// The atmosphere window on a rendered scene: the default far distance, typed distances stored squared, the
// keys on the stored squares, the fog switched off by a negative far, the distance picked on the render view
// and the whole image re-shaded as a fresh render.
#include <cmath>
#include <string>

#include "app/atmosphere.h"
#include "core/units.h"
#include "materials/panels.h"
#include "render/camera.h"
#include "render/render_keys.h"
#include "sky_scene_fixture.h"
#include "ui/widget_items.h"

namespace {

// Drives the atmosphere window by commands, typed text, keys and clicks, then reads the atm_
// globals, which hold distances as squares while the fields show plain distances. SetUp leaves
// both distances 0, so a test calls open() first to give far its starting value. A changed setting
// marks pixels for shading. The tests shade those and compare with a fresh render, or check that a
// step without effect marked nothing.
class atmosphere_window : public sky_scene_test {
protected:
    void SetUp() override {
        sky_scene_test::SetUp();
        atm_enabled = 1;
        atm_colour = {128, 128, 140};
        atm_near = atm_far = 0;
    }
    void open() {
        ASSERT_EQ(cmd_dispatch(34), 1);
        ASSERT_EQ(cur_panel, panel_atmosphere);
    }
    // Finds the text widget by the item's position. The window is compared too, because a text
    // field of another window may stand at the same coordinates. Null if none matches.
    static widget* field(int item) {
        int x = -1, y = -1;
        itf_item_position(atm_window, item, &x, &y);
        wid_ring_walk walk(widget_ring);
        while (widget* w = walk.next())
            if (w->kind == WID_TEXT && w->x == x && w->y == y && wid_window(w) == itf_window_of(atm_window)) return w;
        return nullptr;
    }
    // The text as the field's text-changed callback hears it.
    static void enter(int item, const char* text) { wid_set_line_text(field(item), 0, text, 2); }
    // atm_key is given only the key code, so Ctrl has to be held down around the call. With Ctrl,
    // + and 258 change near; a plain + changes far.
    static void key(int k, bool ctrl = false) {
        if (ctrl) user_key(key_ctrl, true);
        atm_key(render_window, k);
        if (ctrl) user_key(key_ctrl, false);
    }
};

TEST_F(atmosphere_window, both_distances_0_open_with_far_twice_the_depth_bound) {
    open();
    const double d = 2 * view_depth_bound();
    EXPECT_DOUBLE_EQ(atm_far, d * d);
    EXPECT_EQ(text(field(40)), units_format(d));
    EXPECT_EQ(text(field(30)), "0");
}

TEST_F(atmosphere_window, a_typed_distance_is_stored_squared_and_the_same_again_changes_nothing) {
    open();
    widget* f = field(30);
    ASSERT_NE(f, nullptr);
    click(f);
    wid_text_select_all();
    test_type("100");
    ASSERT_TRUE(test_pump_all());
    EXPECT_DOUBLE_EQ(atm_near, 10000);
    expect_reshade_as_fresh(nullptr);
    // 100 is already stored as 10000, so entering it again must mark no pixel.
    enter(30, "100");
    EXPECT_TRUE(nothing_marked());
    enter(30, "nothing");
    EXPECT_DOUBLE_EQ(atm_near, 10000);
}

TEST_F(atmosphere_window, the_keys_scale_the_stored_squares) {
    open();
    const double far = atm_far;
    key('+', true); // near 0: a tenth of the far distance
    // A tenth of the distance is a hundredth of its square: far 100 is stored as 10000, and near
    // becomes 100, a distance of 10.
    EXPECT_DOUBLE_EQ(atm_near, far * 0.01);
    expect_reshade_as_fresh(nullptr);
    key('+');
    // The factor 1.1 applies to the square, so the distance itself grows by only about 4.9
    // percent.
    EXPECT_DOUBLE_EQ(atm_far, far * 1.1);
    key(258, true);
    EXPECT_DOUBLE_EQ(atm_near, far * 0.01 * 0.9);
    key('=');
    EXPECT_EQ(atm_near, 0);
    EXPECT_DOUBLE_EQ(atm_far, far);
    // Uses up the marks of the earlier keys, so the check below sees only what the second = does.
    test_reshade_marked();
    key('=');
    EXPECT_TRUE(nothing_marked());
}

TEST_F(atmosphere_window, with_the_fog_off_the_keys_do_nothing_and_the_fields_are_disabled) {
    atm_enabled = 0;
    open();
    EXPECT_FALSE(wid_is_enabled(field(30)));
    EXPECT_FALSE(wid_is_enabled(field(40)));
    const double near = atm_near, far = atm_far;
    for (int k : {int('+'), int('-'), int('='), 259, 258}) key(k);
    EXPECT_EQ(atm_near, near);
    EXPECT_EQ(atm_far, far);
    EXPECT_TRUE(nothing_marked());
    // The toggle turns it on, and the fields with it.
    click(toggle_button(atm_toggle_group, 0));
    EXPECT_EQ(atm_enabled, 1);
    EXPECT_TRUE(wid_is_enabled(field(30)));
    expect_reshade_as_fresh(nullptr);
}

TEST_F(atmosphere_window, a_negative_far_reads_as_off_and_never_shows_nan) {
    atm_near = 100;
    atm_far = -400; // as "atm_density" leaves it
    open();
    // The field shows the root of the magnitude: -400 gives 20.
    EXPECT_EQ(text(field(40)), "20");
    enter(30, "5");
    EXPECT_EQ(atm_enabled, 0);
    EXPECT_EQ(text(field(40)).find("nan"), std::string::npos);
    enter(40, "30");
    EXPECT_EQ(atm_far, 900);
    EXPECT_EQ(atm_enabled, 1);
    expect_reshade_as_fresh(nullptr);
}

TEST_F(atmosphere_window, a_click_on_the_render_view_sets_far_and_with_ctrl_near) {
    open();
    // A pixel of the left box.
    int px = -1, py = -1;
    // The break leaves only the inner loop; the test on px ends the outer one.
    for (int y = 0; y < view_height && px < 0; ++y)
        for (int x = 0; x < view_width; ++x)
            if (root(x, y)) {
                px = x;
                py = y;
                break;
            }
    ASSERT_GE(px, 0);
    const hit_record h = *root(px, py);
    const double dx = h.hit[0] - cam_eye.x, dy = h.hit[1] - cam_eye.y, dz = h.hit[2] - cam_eye.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    // Window rows run opposite to picture rows: py 0 is clicked at view_last_row.
    const int wy = view_last_row - py;
    user_click(render_window, px, wy);
    EXPECT_DOUBLE_EQ(atm_far, d2);
    expect_reshade_as_fresh(nullptr);
    user_key(key_ctrl, true);
    user_click(render_window, px, wy);
    user_key(key_ctrl, false);
    EXPECT_DOUBLE_EQ(atm_near, d2);
}

TEST_F(atmosphere_window, the_undo_puts_the_four_settings_back_and_closing_gives_the_keys_back) {
    open();
    const double far = atm_far;
    key('+');
    ASSERT_EQ(cmd_dispatch(command_undo), 1);
    EXPECT_EQ(atm_far, far);
    expect_reshade_as_fresh(nullptr);
    // Command 31 opens the background panel, which closes this window by taking its place.
    ASSERT_EQ(cmd_dispatch(31), 1);
    EXPECT_EQ(itf_window_of(atm_window), nullptr);
    EXPECT_EQ(render_window->on_key, render_win_key_cb);
}

} // namespace
