// The texture mapping panel on a rendered wall with one own map: command 50 and the mapping mode, the
// check boxes and sliders writing the map, the projection choices, the thumbnail's picks, the placement by
// Ctrl+click on the render view with its marker, the revert copy, and the ways the panel closes.
#include <cmath>

#include "app/thumb_cache.h"
#include "map_panel_fixture.h"
#include "ui/platform/cursor.h"
#include "ui/platform/keyboard.h"

namespace {

// Operates the mapping panel's check boxes, sliders, thumbnail and render view and compares what
// reaches the current map node. Tests open the panel through its command, then act through
// simulated input or call the panel's functions directly. After changing the node behind the
// panel's back they call map_panel_refresh, which brings the controls and the marker in line with
// it. The lookup here finds a check box by its value within the panel's toggle group and gives
// null when there is none.
widget* toggle_button(int value) {
    for (const toggle& t : toggles.slots)
        if (t.group == map_toggle_group && t.value == value) return t.button;
    return nullptr;
}

TEST_F(map_panel_test, command_50_opens_the_panel_in_mapping_mode_and_escape_leaves_both) {
    open_panel();
    ASSERT_NE(panel_window(), nullptr);
    EXPECT_TRUE(checked(command_mapping_panel));
    EXPECT_EQ(material_table[wall].panel_flag, 1);
    EXPECT_EQ(rows(), std::vector<std::string>{"ramp.tga"});
    EXPECT_EQ(map(), root_map());
    // Opening the panel also selects the root map and marks its origin on the view.
    EXPECT_TRUE(marker.active) << "the origin is marked";

    win_activate(panel_window());
    user_key(key_escape, true);
    user_key(key_escape, false);
    // Escape ends the mode as well as the window, so the material's flag is cleared. A later
    // selection then has no reason to bring the panel back.
    EXPECT_EQ(panel_window(), nullptr);
    EXPECT_FALSE(checked(command_mapping_panel));
    EXPECT_EQ(material_table[wall].panel_flag, 0);
    EXPECT_NE(cur_panel, panel_mapping);
}

TEST_F(map_panel_test, closed_by_another_panel_it_opens_again_with_the_material) {
    open_panel();
    // Unlike Escape, this closes the window and leaves the material's flag set. The flag is what
    // makes selecting the material open the panel again.
    panel_close();
    EXPECT_EQ(panel_window(), nullptr);
    EXPECT_EQ(material_table[wall].panel_flag, 1) << "the unload keeps the mapping mode";
    ui_select_material(wall);
    EXPECT_EQ(cur_panel, panel_mapping);
    EXPECT_NE(panel_window(), nullptr);
}

// Clicks and their outcome: every bit in `set` must be on and every bit in `clear` off afterwards,
// while other bits are not looked at. The offset starts at 0.25 in each case.
struct toggle_case {
    const char* name;
    std::vector<int> clicks; // values clicked in turn
    int32_t set, clear;
    double offset_u;
};

class map_toggles : public map_panel_test, public ::testing::WithParamInterface<toggle_case> {};

TEST_P(map_toggles, write_their_bits_with_the_couplings) {
    const toggle_case& c = GetParam();
    open_panel();
    tree_map* m = map();
    ASSERT_NE(m, nullptr);
    // A known start: both keys, the range and keep u off. The refresh then makes the check boxes
    // show these flags before they are clicked.
    m->offset_u = 0.25;
    m->map_flags &= ~(MAP_KEY1 | MAP_KEY2 | MAP_KEY_RANGE | MAP_KEEP_U);
    map_panel_refresh();
    for (int v : c.clicks) {
        widget* b = toggle_button(v);
        ASSERT_NE(b, nullptr) << v;
        user_click(panel_window(), b->x + b->w / 2, b->y + b->h / 2);
    }
    EXPECT_EQ(m->map_flags & c.set, c.set);
    EXPECT_EQ(m->map_flags & c.clear, 0);
    EXPECT_DOUBLE_EQ(m->offset_u, c.offset_u);
}

// Value 7 switches the range on together with both keys; value 1 after it switches key 1 off,
// which ends the range but leaves key 2. Value 3 turns the offset round, 1 - 0.25 = 0.75. Value 5
// touches neither the offset nor key 1.
INSTANTIATE_TEST_SUITE_P(
    boxes, map_toggles,
    ::testing::Values(toggle_case{"range_on_takes_both_keys", {7}, MAP_KEY1 | MAP_KEY2 | MAP_KEY_RANGE, 0, 0.25},
                      toggle_case{"a_key_off_ends_the_range", {7, 1}, MAP_KEY2, MAP_KEY1 | MAP_KEY_RANGE, 0.25},
                      toggle_case{"keep_u_turns_the_offset", {3}, MAP_KEEP_U, 0, 0.75},
                      toggle_case{"repeat_u_alone", {5}, MAP_REPEAT_U, MAP_KEY1, 0.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(map_panel_test, sliders_and_projection_choices_write_the_map) {
    open_panel();
    tree_map* m = map();
    ASSERT_NE(m, nullptr);
    const double ref_u = m->ref_size_u, ref_v = m->ref_size_v;
    ASSERT_GT(ref_u, 0);
    // The size slider works from the reference size, not the present one: 1 gives three times the
    // reference, and -1 straight afterwards gives a third of it instead of undoing the first step.
    wid_set_slider_group_value(map_panel_state.size, 1, 1);
    EXPECT_NEAR(m->size_u, 3 * ref_u, 1e-9);
    EXPECT_NEAR(m->size_v, 3 * ref_v, 1e-9);
    wid_set_slider_group_value(map_panel_state.size, -1, 1);
    EXPECT_NEAR(m->size_u, ref_u / 3, 1e-9);

    // Full transparency, 255, leaves nothing of the map's own colour, so the bump-only flag comes
    // on with it. Moving the slider back to 0.5 must clear the flag again.
    wid_set_slider_group_value(map_panel_state.transp, 1, 1);
    EXPECT_EQ(m->shade.transmission.red, 255);
    EXPECT_TRUE(m->map_flags & MAP_BUMP_ONLY);
    wid_set_slider_group_value(map_panel_state.transp, 0.5, 1);
    EXPECT_FALSE(m->map_flags & MAP_BUMP_ONLY);

    wid_set_slider_group_value(map_panel_state.gloss, 2, 1);
    // Above 1.5 the gloss slider feeds the reflection: (2 - 1.5) * 178.5 = 89.25, cut to 89. The
    // reflection check box has to follow.
    EXPECT_EQ(m->shade.reflection.red, int32_t((2 - 1.5) * 178.5));
    EXPECT_TRUE(wid_is_pressed(map_panel_state.reflect.get()));

    struct choice_case {
        int choice;
        int32_t projection;
        bool front;
    };
    // Choices 4 and 5 share projection 8 and differ in the front-only flag alone, so reading the
    // choice back needs both values.
    for (const choice_case& c : {choice_case{4, 8, true}, choice_case{5, 8, false}, choice_case{2, 4, false}}) {
        map_kind_choose(c.choice);
        EXPECT_EQ(m->projection, c.projection) << c.choice;
        EXPECT_EQ((m->map_flags & MAP_FRONT_ONLY) != 0, c.front) << c.choice;
        EXPECT_EQ(map_kind_choice(), c.choice);
    }
}

TEST_F(map_panel_test, stored_values_without_a_finite_slider_place_take_a_neutral_one) {
    open_panel();
    tree_map* m = map();
    ASSERT_NE(m, nullptr);
    // A size has no ratio to a reference of 0, and an exponent of 0 has no usable place either.
    // The refresh must still give the sliders finite values: 0 for size, 1 for gap and 0 for
    // shine.
    m->ref_size_u = 0;
    m->ref_gap_u = 0;
    m->shade.spec_exponent = 0;
    map_panel_refresh();
    EXPECT_EQ(wid_value(map_panel_state.size->slider), 0);
    EXPECT_EQ(wid_value(map_panel_state.gap->slider), 1);
    EXPECT_EQ(wid_value(map_panel_state.shine->slider), 0);
}

TEST_F(map_panel_test, the_thumbnail_shows_the_cached_picture_and_picks_offsets_and_keys) {
    open_panel();
    tree_map* m = map();
    ASSERT_NE(m, nullptr);
    widget* pad = map_panel_state.pad.get();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(map_panel_state.thumb_loaded);
    // The cache is asked with the same size that the panel requested, so it returns the entry the
    // pad is showing.
    const int e = app_thumb_cache_get(tex_record(m->texture), map_panel_state.req_width, map_panel_state.req_height);
    ASSERT_GE(e, 0);
    EXPECT_EQ(wid_picture_pixels(pad, 2), thumb_cache[size_t(e)].pixels);
    // The smaller scale wins: 120 / 400 = 0.3 against 90 / 200 = 0.45, so the picture becomes 120
    // x 60.
    EXPECT_EQ(map_panel_state.thumb_width, 120);
    EXPECT_EQ(map_panel_state.thumb_height, 60) << "400 x 200 in 120 x 90";

    // Ctrl+Shift on the pad centres the picture.
    m->offset_u = m->offset_v = 0.1;
    user_key(key_ctrl, true);
    user_key(key_shift, true);
    // The clicked point is off centre on purpose; with both keys held, the offsets must become 0.5
    // wherever the click lands.
    user_click(panel_window(), pad->x + map_panel_state.thumb_x + 30, pad->y + map_panel_state.thumb_y + 20);
    user_key(key_shift, false);
    user_key(key_ctrl, false);
    EXPECT_DOUBLE_EQ(m->offset_u, 0.5);
    EXPECT_DOUBLE_EQ(m->offset_v, 0.5);

    // Ctrl alone: the point, u flipped without keep u, v kept without mirror v.
    m->map_flags &= ~(MAP_KEEP_U | MAP_MIRROR_V);
    // The three flags stand for Ctrl, Shift and Alt. Point (30, 15) is a quarter of the way along
    // both sides, so u becomes 1 - 0.25 = 0.75 and v 0.25; with both map flags set below, the two
    // results change places.
    map_thumb_pick(30, 15, 1, 0, 0);
    EXPECT_DOUBLE_EQ(m->offset_u, 1 - 30.0 / 120);
    EXPECT_DOUBLE_EQ(m->offset_v, 15.0 / 60);
    m->map_flags |= MAP_KEEP_U | MAP_MIRROR_V;
    map_thumb_pick(30, 15, 1, 0, 0);
    EXPECT_DOUBLE_EQ(m->offset_u, 30.0 / 120);
    EXPECT_DOUBLE_EQ(m->offset_v, 1 - 15.0 / 60);
    // The far edges lie outside.
    map_thumb_pick(120, 0, 1, 0, 0);
    map_thumb_pick(0, 60, 1, 0, 0);
    EXPECT_DOUBLE_EQ(m->offset_u, 30.0 / 120);

    // A key-range pick with Alt widens the keys only where the texel lies outside them.
    m->map_flags |= MAP_KEY_RANGE;
    // The two keys bound the range in each channel. The texel has a red of about 25, below key 1,
    // and a green of about 128, above key 2, so one pick tests both directions.
    m->key1 = {200, 10, 30};
    m->key2 = {210, 20, 40};
    const int x = 12, y = 30;
    const texture& t = *tex_record(m->texture);
    const rgb_triple texel = tex_texel(t, int(x * map_panel_state.x_step), int(y * map_panel_state.y_step));
    ASSERT_LT(texel.red, 200);
    ASSERT_GT(texel.green, 20);
    map_thumb_pick(x, y, 0, 0, 1);
    EXPECT_EQ(m->key1.red, texel.red) << "darker red lowers key 1";
    // Green already lies above key 1's 10, so that bound stays. Each channel is widened by itself.
    EXPECT_EQ(m->key1.green, 10);
    EXPECT_EQ(m->key1.blue, std::min(30, texel.blue));
    EXPECT_EQ(m->key2.green, texel.green) << "brighter green raises key 2";
    // Shift shows the range and stores nothing.
    const rgb_triple k1 = m->key1;
    map_thumb_pick(100, 40, 0, 1, 0);
    EXPECT_EQ(m->key1.red, k1.red);
    EXPECT_EQ(m->key1.green, k1.green);
}

TEST_F(map_panel_test, ctrl_click_on_the_view_places_the_origin_as_a_fresh_render_shows) {
    open_panel();
    tree_map* m = map();
    ASSERT_NE(m, nullptr);
    const int px = 12, py = 9;
    // The surface point under the pixel is taken before the click, as the value the origin must
    // get exactly.
    const auto want = root(px, py);
    ASSERT_TRUE(want);
    // Clicks take window coordinates, while the picked pixel counts its rows from the bottom of
    // the view.
    const auto [wx, wy] = view_point(px, py);
    win_activate(render_window);
    user_key(key_ctrl, true);
    user_click(render_window, wx, wy);
    user_key(key_ctrl, false);
    EXPECT_DOUBLE_EQ(m->origin.x, want->hit[0]);
    EXPECT_DOUBLE_EQ(m->origin.y, want->hit[1]);
    EXPECT_DOUBLE_EQ(m->origin.z, want->hit[2]);
    // The wall lies in the plane z = 0, so its normal is along z; the sign is left open.
    EXPECT_NEAR(std::fabs(m->normal.z), 1, 1e-9) << "the wall faces the camera";
    EXPECT_EQ(std::make_pair(marker.point1.x, marker.point1.y), std::make_pair(wx, wy));
    // Re-shading what the edit marked must give the same image as a complete render.
    test_reshade_marked();
    const std::vector<rgb_triple> edited = image();
    render();
    EXPECT_EQ(image(), edited);

    // The marker sits on the projected origin; one outside the image warns with a beep.
    int c = 0, r = 0;
    // A result of 0 means the point falls inside the image. Column and row are then turned into
    // window coordinates in place, to compare with the marker.
    ASSERT_EQ(ui_project_to_image(m->origin, &c, &r), 0);
    ui_image_to_window(&c, &r);
    map_panel_refresh();
    EXPECT_EQ(std::make_pair(marker.point1.x, marker.point1.y), std::make_pair(c, r));
    const int before = beeps();
    // A point a million units to the side cannot be in view, so the refresh has to warn once and
    // say why.
    const vec3 far{1e6, 0, 0};
    sel_map_set_position(&far);
    map_panel_refresh();
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_STREQ(status_line.shown_text.data(), "The map origin lies outside the image");
}

TEST_F(map_panel_test, the_revert_copy_puts_back_values_only_into_its_own_node) {
    open_panel();
    tree_map* m = map();
    ASSERT_NE(m, nullptr);
    // The copy remembers which node it was taken from as well as the values; the checks below
    // depend on both.
    map_snapshot();
    tree_node* child = m->child;
    const double size = m->size_u;
    m->size_u = 5;
    m->child = nullptr;
    m->child = child;
    map_revert();
    EXPECT_EQ(m->size_u, size);
    EXPECT_EQ(m->child, child);

    // Another current node: nothing is written.
    m->size_u = 7;
    tree_node* saved = cur_map_node;
    // With no current node the copy has nowhere to go, so the 7 must stay.
    cur_map_node = nullptr;
    map_revert();
    cur_map_node = saved;
    EXPECT_EQ(m->size_u, 7);
    // The node is current again here, so a kept copy would be written back. That the 7 survives
    // shows that forgetting the copy is what stops it.
    map_forget_snapshot(m);
    map_revert();
    EXPECT_EQ(m->size_u, 7) << "a dropped copy restores nothing";
}

TEST_F(map_panel_test, the_strip_gives_control_panels_the_mapping_button_with_its_pictures) {
    ASSERT_TRUE(itf_window_of(103) == nullptr);
    int fw = 0, fh = 0;
    ASSERT_TRUE(itf_file_size(103, &fw, &fh));
    // The strip is reserved before the window opens, because it adds to the height the window is
    // created with. The file's own height, read first, is the line below which the button must
    // lie.
    map_button_reserve(103);
    int w = 0, h = 0;
    itf_window_size(103, &w, &h);
    EXPECT_EQ(h, fh + map_button_strip_height());
    ASSERT_TRUE(itf_open_window(103, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move, nullptr));
    map_button_create(103);
    widget* b = map_button_widget();
    ASSERT_NE(b, nullptr);
    EXPECT_GE(b->y, fh) << "below the window's items";
    map_button_restyle();
    int style = -1;
    pixel32* px = nullptr;
    int pw = 0, ph = 0;
    // The expected size comes from the style of the interface item that supplies the button's
    // pictures, so it follows the interface file.
    ASSERT_TRUE(itf_item_widget_style(199, 7501, &style));
    ASSERT_TRUE(itf_widget_style_pixels(style, 2, &px, &pw, &ph));
    EXPECT_EQ(b->w, pw);
    EXPECT_EQ(pixel(itf_window_of(103), b->x + pw / 2, b->y + ph / 2), 0xFFFFA0u) << "the own-maps picture";

    // Its release opens the panel, but not while the placement dialog is open.
    map_place.open = 1;
    // The open flag is set by hand, without a real dialog. The same click is refused while it is
    // set and opens the panel once it is cleared.
    user_click(itf_window_of(103), b->x + 4, b->y + 4);
    EXPECT_NE(cur_panel, panel_mapping);
    map_place.open = 0;
    user_click(itf_window_of(103), b->x + 4, b->y + 4);
    EXPECT_EQ(cur_panel, panel_mapping);
    // The button is removed while its window still exists; the window is closed after that.
    map_button_remove();
    itf_close_window(103);
}

} // namespace

namespace {

// Calls the idle handlers directly after each change of pointer or key, so every check sees the
// result of one call. The cursor and the cross follow the state at that call and not the key event
// itself.
TEST_F(map_panel_test, the_idle_cursors_show_where_ctrl_places_and_the_pad_shows_the_offset_while_ctrl_is_held) {
    open_panel();
    const auto [wx, wy] = view_point(20, 20);
    win_activate(render_window);
    user_move(render_window, wx, wy);
    map_render_idle(render_window);
    EXPECT_EQ(win_cursor_index, 0);
    user_key(key_ctrl, true);
    map_render_idle(render_window);
    EXPECT_EQ(win_cursor_index, 18);
    user_key(key_ctrl, false);

    widget* pad = map_panel_state.pad.get();
    ASSERT_NE(pad, nullptr);
    win_activate(panel_window());
    user_move(panel_window(), pad->x + map_panel_state.thumb_x + 10, pad->y + map_panel_state.thumb_y + 10);
    map_panel_idle(panel_window());
    EXPECT_EQ(win_cursor_index, 24);
    EXPECT_EQ(map_panel_state.cross, 0);
    // Holding Ctrl over the pad changes the cursor to the placing one and draws the cross at the
    // offset. After the release it is the next idle call that takes the cross away.
    user_key(key_ctrl, true);
    map_panel_idle(panel_window());
    EXPECT_EQ(win_cursor_index, 18);
    EXPECT_EQ(map_panel_state.cross, 1);
    user_key(key_ctrl, false);
    map_panel_idle(panel_window());
    EXPECT_EQ(map_panel_state.cross, 0);
    // A point near the window's corner lies off the pad, so the ordinary cursor must come back.
    user_move(panel_window(), 2, 2);
    map_panel_idle(panel_window());
    EXPECT_EQ(win_cursor_index, 0);
}

} // namespace
