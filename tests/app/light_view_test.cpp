// The lights panel against the render view and the lights plan view: the image after its edits equals a
// new render of the scene so changed, the light placed by the surface under the pointer, its blinking
// mark, and the lights' items in window 4.
#include "light_panel_fixture.h"

namespace {

class light_view_test : public light_panel_test {
protected:
    // The first view pixel (row 0 at the bottom) whose root record lies on the material, with its record.
    std::pair<int, int> pixel_on(int32_t material, hit_record* out) {
        for (int y = view_height - 1; y >= 0; --y)
            for (int x = 0; x < view_width; ++x) {
                const auto h = root(x, y);
                if (h && h->material == material) {
                    *out = *h;
                    return {x, y};
                }
            }
        ADD_FAILURE() << "no pixel on the material";
        return {0, 0};
    }
    // A press on the render view at a view pixel with the keys held, and its release.
    static void drag_on_view(int column, int row, std::initializer_list<plat_key> held) {
        win_activate(render_window);
        ASSERT_TRUE(test_pump_all());
        for (plat_key k : held) user_key(k, true);
        int x = column, y = row;
        ui_image_to_window(&x, &y);
        user_move(render_window, x, y);
        user_press();
        user_polls(1);
        for (plat_key k : held) user_key(k, false);
        user_release();
        user_polls(1);
    }
    static double distance(const vec3& a, const vec3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
};

TEST_F(light_view_test, after_a_colour_a_move_and_a_kind_the_image_is_a_new_render_of_the_scene) {
    open_panel();
    const std::vector<rgb_triple> before = image();
    const rgb_triple warm{250, 120, 40};
    picker_set_colour(&warm, 2);
    EXPECT_EQ(light_table[point].colour.green, 120);
    EXPECT_FALSE(light_table[point].flags & LIGHT_GREY);
    std::vector<rgb_triple> got = reshaded();
    EXPECT_NE(got, before);
    EXPECT_EQ(got, fresh());

    select_line(light_panel_state.position_list.get(), 0);
    press_keys("-70");
    EXPECT_EQ(light_table[point].pos.x, -70);
    got = reshaded();
    EXPECT_EQ(got, fresh());

    click(kind_button(2));
    ASSERT_EQ(light_table[point].kind, LIGHT_SPOT);
    got = reshaded();
    EXPECT_EQ(got, fresh());

    const rgb_triple grey{90, 90, 90};
    picker_set_colour(&grey, 2);
    EXPECT_TRUE(light_table[point].flags & LIGHT_GREY);
}

// The hit records keep the shadows of the first lights by index: deleting one that others follow makes
// a new pass.
TEST_F(light_view_test, deleting_light_0_of_three_gives_the_image_of_the_two_left) {
    view_shadows = 1;
    render();
    open_panel();
    click(light_panel_state.delete_button.get());
    ASSERT_EQ(light_count, 2);
    EXPECT_EQ(std::string(light_table[0].name), "light 1");
    EXPECT_EQ(lines_of(names()), (std::vector<std::string>{"light 1", "light 2"}));
    EXPECT_EQ(light_panel_state.current_index, 0);
    const std::vector<rgb_triple> got = reshaded();
    EXPECT_EQ(got, fresh());
}

TEST_F(light_view_test, ctrl_places_the_light_out_from_the_wall_aimed_at_the_point) {
    open_panel();
    hit_record h{};
    const auto [x, y] = pixel_on(wall, &h);
    const vec3 p{h.hit[0], h.hit[1], h.hit[2]};
    const vec3 old_target = light_table[point].target;
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        light_table[point].pos = {p.x + 3, p.y, p.z};
        light_table[point].target = old_target;
        if (shift)
            drag_on_view(x, y, {key_ctrl, key_shift});
        else
            drag_on_view(x, y, {key_ctrl});
        const light& l = light_table[point];
        // The wall faces the camera: out from it is towards -z.
        EXPECT_NEAR(l.pos.x, p.x, 1e-9);
        EXPECT_NEAR(l.pos.y, p.y, 1e-9);
        EXPECT_NEAR(l.pos.z, p.z - 3, 1e-6);
        if (shift) {
            EXPECT_EQ(l.target.z, old_target.z);
        } else {
            EXPECT_EQ(l.target.x, p.x);
            EXPECT_EQ(l.target.z, p.z);
        }
        EXPECT_EQ(wid_line_text(light_panel_state.position_list.get(), 1), std::string(units_format(l.pos.z)));
    }
}

TEST_F(light_view_test, alt_sets_the_far_distance_and_alt_shift_the_near_one) {
    open_panel();
    hit_record h{};
    const auto [x, y] = pixel_on(floor, &h);
    const double d = distance(light_table[point].pos, {h.hit[0], h.hit[1], h.hit[2]});
    drag_on_view(x, y, {key_alt});
    EXPECT_NEAR(light_table[point].atten_far, d, 1e-9);
    EXPECT_TRUE(light_table[point].flags & LIGHT_ATTEN);
    EXPECT_NEAR(wid_value(light_panel_state.far_group->slider), d, 1e-9);
    light_table[point].atten_far = 1000;
    drag_on_view(x, y, {key_alt, key_shift});
    EXPECT_NEAR(light_table[point].atten_near, d, 1e-9);
    EXPECT_EQ(light_table[point].atten_far, 1000);
}

TEST_F(light_view_test, the_mark_blinks_at_the_lights_pixel_and_stops_outside_the_image) {
    light_table[point].pos = {10, 10, 0};
    open_panel();
    int col = 0, row = 0;
    ASSERT_EQ(ui_project_to_image(light_table[point].pos, &col, &row), 0);
    ui_image_to_window(&col, &row);
    ASSERT_EQ(marker.active, 1);
    EXPECT_EQ(marker.mode, 2);
    EXPECT_EQ(marker.point1.x, col);
    EXPECT_EQ(marker.point1.y, row);
    ASSERT_TRUE(test_pump_all());
    // Drawn in XOR over the image, on in one of two blink phases.
    const auto differs = [&] {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int x = col + dx, y = row + dy;
                if (x < 0 || y < 0 || x > view_last_col || y > view_last_row) continue;
                const uint32_t shown_pixel = pixel(render_window, x, y) & 0xFFFFFF;
                const uint32_t img = reinterpret_cast<const uint32_t*>(vm_at(render_image, view_last_row - y))[x];
                if (shown_pixel != (img & 0xFFFFFF)) return true;
            }
        return false;
    };
    bool seen = differs();
    if (!seen) {
        test_advance_ms(500);
        wid_run_timers();
        seen = differs();
    }
    EXPECT_TRUE(seen);
    select_line(light_panel_state.position_list.get(), 0);
    press_keys("5000");
    EXPECT_EQ(marker.active, 0);
}

TEST_F(light_view_test, the_plan_view_shows_the_camera_fixed_and_moves_a_dragged_light) {
    open_panel();
    light_plan_open();
    plan_view* v = light_panel_state.plan;
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(light_plan_is_open());
    EXPECT_TRUE(checked(73));
    const plan_item* camera = nullptr;
    for (const plan_item* it = v->items; it; it = it->next)
        if (it->kind == PLAN_CAMERA) camera = it;
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->flags & (PLAN_MOVABLE | PLAN_SELECTABLE), 0);
    EXPECT_TRUE(camera->flags & PLAN_FIRST_PASS);
    EXPECT_EQ(item_of(point)->kind, PLAN_POINT);
    EXPECT_EQ(item_of(spot)->kind, PLAN_AIMED);
    EXPECT_EQ(item_of(directional)->range_far, 0);
    for (int i : {point, spot, directional}) EXPECT_TRUE(item_of(i)->flags & PLAN_MOVABLE);
    EXPECT_EQ(v->selected, item_of(point));

    // A drag of the light's item in window 4 moves the light (the view reports the drag's points).
    const std::vector<rgb_triple> before = image();
    const vec3 old = light_table[point].pos;
    v->on_move(v, light_panel_state.plan_ids[point], {old.x + 30, old.y, old.z - 20}, 0);
    EXPECT_EQ(light_table[point].pos.z, old.z - 20);
    EXPECT_NE(light_table[point].pos.x, old.x);
    EXPECT_EQ(light_table[point].pos.y, old.y);  // seen from the top
    EXPECT_EQ(wid_line_text(light_panel_state.position_list.get(), 0),
              std::string(units_format(light_table[point].pos.x)));
    EXPECT_NE(reshaded(), before);

    // A click on another light's item selects it in the panel.
    v->on_select(v, light_panel_state.plan_ids[spot], 0);
    EXPECT_EQ(light_panel_state.current_index, spot);
    EXPECT_EQ(wid_list_selected_index(names()), spot);
    EXPECT_EQ(v->selected, item_of(spot));

    // The closing of the panel keeps it in mind; the next opening opens it again.
    panel_close();
    if (light_panel_state.built) light_panel_close(nullptr);
    EXPECT_FALSE(light_plan_is_open());
    EXPECT_FALSE(checked(73));
    open_panel();
    EXPECT_TRUE(light_plan_is_open());
    EXPECT_TRUE(wid_is_pressed(light_panel_state.plan_toggle.get()));
    light_plan_close();
    EXPECT_FALSE(wid_is_pressed(light_panel_state.plan_toggle.get()));
    EXPECT_FALSE(checked(73));
}

} // namespace
