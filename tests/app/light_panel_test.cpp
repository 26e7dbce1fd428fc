// The lights panel: what it shows of each light, its edits as tables against the record and the value
// texts, the typed coordinates, the kinds, adding, deleting and renaming, the keys, the undo and the close.
#include <functional>

#include "app/scene_reset.h"
#include "light_panel_fixture.h"

namespace {

// Works the panel through its controls and keys: a test prepares light_table and light_count where
// it needs a special scene, calls open_panel, acts, and compares the records with the widgets and
// the plan view. Edits go to the light at light_panel_state.current_index, which is 0 after
// opening, so a test that edits another light clicks its row in the names list first. The slider
// edits share one body, fed from a table of edit_case rows, and their setup runs before the panel
// opens. The last tests leave the panel by unloading its window and then setting mode 30, in that
// order.
TEST_F(light_panel_test, opens_with_the_lights_and_their_marks_the_first_selected) {
    open_panel();
    EXPECT_EQ(cur_panel, panel_lights);
    ASSERT_NE(panel_window(), nullptr);
    EXPECT_EQ(lines_of(names()), (std::vector<std::string>{"light 0", "light 1", "light 2"}));
    EXPECT_EQ(lines_of(marks()), (std::vector<std::string>{"x", "x", "x"}));
    EXPECT_EQ(light_panel_state.current_index, 0);
    EXPECT_EQ(wid_list_selected_index(names()), 0);
    EXPECT_TRUE(wid_is_pressed(kind_button(0)));
    EXPECT_TRUE(wid_is_pressed(shadow_button()));
    EXPECT_EQ(render_window->on_key, render_panel_key_cb);
    EXPECT_EQ(render_view_widget->callbacks.action, light_pick_place);

    // What each kind leaves enabled.
    struct shown {
        // Row in the names list, which is also the light's index in light_table.
        int row;
        // Index of the kind button expected to be down: 0 for the point light, 1 for the
        // directional one, 2 for the spot.
        int toggle;
        // One flag may stand for two controls: cone covers the cone and soft groups, distances the
        // near and far groups.
        bool cone, distances, target;
    };
    // The spot uses all of these controls; the point light has no use for a target, and the
    // directional light has neither a cone nor distances.
    for (const shown& s : {shown{point, 0, false, true, false}, shown{spot, 2, true, true, true},
                           shown{directional, 1, false, false, true}}) {
        SCOPED_TRACE(s.row);
        click_row(names(), s.row);
        EXPECT_EQ(light_panel_state.current_index, s.row);
        EXPECT_TRUE(wid_is_pressed(kind_button(s.toggle)));
        EXPECT_EQ(enabled(light_panel_state.cone), s.cone);
        EXPECT_EQ(enabled(light_panel_state.soft), s.cone);
        EXPECT_EQ(enabled(light_panel_state.near_group), s.distances);
        EXPECT_EQ(enabled(light_panel_state.far_group), s.distances);
        EXPECT_EQ(wid_is_enabled(light_panel_state.target_list.get()) != 0, s.target);
        // The list and its lines carry separate enabled states, so the first line's own flag is
        // checked beside the widget.
        EXPECT_EQ((wid_line(light_panel_state.target_list.get(), 0)->line_flags & LINE_ENABLED) != 0, s.target);
        EXPECT_TRUE(wid_is_enabled(light_panel_state.delete_button.get()));
    }
    // Lines x, z, y of the spot's place.
    click_row(names(), spot);
    // The second line is z and not y: the spot stands at x -60, y 80, z -80.
    EXPECT_EQ(lines_of(light_panel_state.position_list.get()),
              (std::vector<std::string>{units_format(-60), units_format(-80), units_format(80)}));
}

// The count is lowered before the panel opens, because the button's state is looked at straight
// after the opening, with no edit in between.
TEST_F(light_panel_test, with_one_light_the_delete_button_is_disabled) {
    light_count = 1;
    open_panel();
    EXPECT_FALSE(wid_is_enabled(light_panel_state.delete_button.get()));
}

// ---- Edits as a table: the control, the value, what the record and the value text hold after.

struct edit_case {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    // Runs on light 0 before the panel opens, so that the controls start from the changed record;
    // null keeps the fixture's light.
    std::function<void(light&)> before;
    // A pointer to the member, not to the group: the table is built before a test has opened the
    // panel, so the group is looked up in light_panel_state only inside the test.
    slider_group* light_panel_state_rec::*group;
    // Ambient goes down to -1, so the marker for the maximum lies well below it; the row that uses
    // it gives -99.
    double value; // below -10: the distance maximum
    // Receives light 0 after the slide; the checks read the plan item, the other sliders and the
    // scene's ambient from the globals.
    std::function<void(const light&)> check;
    // Empty means that the length slid to is expected, as units_format writes it.
    std::string text;
};

class light_edits : public light_panel_test, public ::testing::WithParamInterface<edit_case> {};

TEST_P(light_edits, set_the_record_and_the_value_text) {
    const edit_case& c = GetParam();
    // Calling an empty std::function would throw, and several rows have no setup.
    if (c.before) c.before(light_table[0]);
    open_panel();
    // The distance rows look up item_of(0), so the plan view has to be open before the slide.
    light_plan_open();
    slider_group* g = light_panel_state.*c.group;
    // distance_max is read only now, after open_panel; -99 becomes that maximum, while -1 for
    // ambient passes through unchanged.
    const double v = c.value < -10 ? light_panel_state.distance_max : c.value;
    slide(g, v);
    c.check(light_table[0]);
    // The percentage and cone rows name their text because it differs from the slider's value: 0.5
    // reads 50, and a cone of 30 reads 60.
    EXPECT_EQ(value_text(g), c.text.empty() ? std::string(units_format(v)) : c.text);
}

// Gives light 0 a window from 10 to 20, so that near slid to 30 crosses far, and far slid to 5
// crosses near.
void window_on(light& l) {
    l.atten_near = 10;
    l.atten_far = 20;
    l.flags |= LIGHT_ATTEN;
}

INSTANTIATE_TEST_SUITE_P(
    table, light_edits,
    ::testing::Values(
        edit_case{"density_near_0_switches_shadows_off", nullptr, &light_panel_state_rec::density, 0.0005,
                  [](const light& l) {
                      EXPECT_EQ(l.shadows, 0);
                      // The record keeps the small value as slid; only the switch and the text
                      // treat it as 0.
                      EXPECT_EQ(l.shadow_density, 0.0005);
                  },
                  "0"},
        edit_case{"density_half_switches_them_on_with_flag_2",
                  [](light& l) {
                      // Both the switch and the flag start cleared, so finding them set afterwards
                      // proves that the slide did it.
                      l.shadows = 0;
                      // The complement is computed as an int, hence the cast back to the width of
                      // the flags.
                      l.flags &= static_cast<uint8_t>(~LIGHT_DENSITY);
                  },
                  &light_panel_state_rec::density, 0.5,
                  [](const light& l) {
                      EXPECT_EQ(l.shadows, 1);
                      EXPECT_TRUE(l.flags & LIGHT_DENSITY);
                  },
                  "50"},
        edit_case{"full_density_clears_flag_2", [](light& l) { l.flags |= LIGHT_DENSITY; },
                  &light_panel_state_rec::density, 1, [](const light& l) { EXPECT_FALSE(l.flags & LIGHT_DENSITY); },
                  "100"},
        edit_case{"near_above_far_moves_far", window_on, &light_panel_state_rec::near_group, 30,
                  [](const light& l) {
                      // Near never ends above far: 30 passes the old far distance of 20, so far is
                      // pulled up to 30 as well.
                      EXPECT_EQ(l.atten_near, 30);
                      EXPECT_EQ(l.atten_far, 30);
                      // Only near was slid, so the far group's slider and text have to be brought
                      // along by the panel.
                      EXPECT_EQ(wid_value(light_panel_state.far_group->slider), 30);
                      EXPECT_EQ(std::string(wid_line_text(light_panel_state.far_group->value_text, 0)), units_format(30));
                      EXPECT_TRUE(l.flags & LIGHT_ATTEN);
                      // The plan item holds its own copy of the two distances, which must follow
                      // the record.
                      const plan_item* it = item_of(0);
                      EXPECT_EQ(it->range_near, 30);
                      EXPECT_EQ(it->range_far, 30);
                  },
                  ""},
        edit_case{"far_below_near_moves_near", window_on, &light_panel_state_rec::far_group, 5,
                  [](const light& l) {
                      // The same rule the other way round: far at 5 falls below near at 10, and
                      // near comes down to 5.
                      EXPECT_EQ(l.atten_near, 5);
                      EXPECT_EQ(l.atten_far, 5);
                      EXPECT_EQ(wid_value(light_panel_state.near_group->slider), 5);
                  },
                  ""},
        edit_case{"near_at_the_maximum_switches_the_window_off", window_on, &light_panel_state_rec::near_group,
                  -99,
                  [](const light& l) {
                      EXPECT_FALSE(l.flags & LIGHT_ATTEN);
                      // With the flag cleared the plan item carries 0 for both ranges, even though
                      // near was just slid to the maximum.
                      const plan_item* it = item_of(0);
                      EXPECT_EQ(it->range_near, 0);
                      EXPECT_EQ(it->range_far, 0);
                  },
                  ""},
        edit_case{"far_at_0_switches_the_window_off", window_on, &light_panel_state_rec::far_group, 0,
                  [](const light& l) {
                      EXPECT_FALSE(l.flags & LIGHT_ATTEN);
                      // Far at 0 also draws near down, from 10 to 0, so the order of the two still
                      // holds.
                      EXPECT_EQ(l.atten_near, 0);
                  },
                  ""},
        edit_case{"ambient_at_1", nullptr, &light_panel_state_rec::ambient, 1,
                  [](const light&) {
                      // Ambient belongs to the scene and not to a light, so the light passed in
                      // goes unused; the slider's 1 scales to 63 in each channel.
                      EXPECT_EQ(ambient.red, 63);
                      EXPECT_EQ(ambient.green, 63);
                      EXPECT_EQ(ambient.blue, 63);
                  },
                  "100"},
        edit_case{"ambient_at_minus_1", nullptr, &light_panel_state_rec::ambient, -1,
                  [](const light&) {
                      // The range is symmetric: negative ambient is kept as negative channel
                      // values, not cut at 0.
                      EXPECT_EQ(ambient.red, -63);
                      EXPECT_EQ(ambient.blue, -63);
                  },
                  "-100"},
        edit_case{"cone_30_shows_60", [](light& l) { l.kind = LIGHT_SPOT; }, &light_panel_state_rec::cone, 30,
                  [](const light& l) {
                      EXPECT_EQ(l.cone_deg, 30);
                      // The cosine is stored beside the angle and has to change with it: 30
                      // degrees is about 0.5236 radians, with a cosine of about 0.866. The angle
                      // is half of the 60 shown.
                      EXPECT_NEAR(l.cone_cos, std::cos(30 * 0.017453293), 1e-12);
                  },
                  "60"},
        edit_case{"soft_edge", [](light& l) { l.kind = LIGHT_SPOT; }, &light_panel_state_rec::soft, 0.25,
                  [](const light& l) { EXPECT_EQ(l.cone_soft, 0.25); }, "25"}),
    [](const ::testing::TestParamInfo<edit_case>& i) { return std::string(i.param.name); });

TEST_F(light_panel_test, the_shadow_toggle_sets_the_flag_and_the_density_slider_follows) {
    open_panel();
    // The fixture's light starts with shadows on, so the first click switches them off.
    click(shadow_button());
    EXPECT_EQ(light_table[0].shadows, 0);
    EXPECT_FALSE(enabled(light_panel_state.density));
    click(shadow_button());
    EXPECT_EQ(light_table[0].shadows, 1);
    EXPECT_TRUE(enabled(light_panel_state.density));
}

TEST_F(light_panel_test, density_and_shadow_edits_re_shade_only_while_the_view_shows_shadows) {
    open_panel();
    view_shadows = 0;
    // Clears the marks left by earlier steps, so that the count after the slide shows the slide
    // alone.
    std::memset(view_redo_mask, 0, sizeof(uint32_t) * static_cast<size_t>(view_dirty_words));
    slide(light_panel_state.density, 0.3);
    EXPECT_EQ(test_reshade_marked(), 0);
    view_shadows = 1;
    // The slide is repeated with shadows shown and a new value, so view_shadows accounts for the
    // different outcome.
    slide(light_panel_state.density, 0.6);
    EXPECT_GT(test_reshade_marked(), 0);
}

// Keyboard input into the position lines: a length sets its coordinate (lines x, z, y), letters beep and
// change nothing.
TEST_F(light_panel_test, a_length_typed_into_a_position_line_sets_that_coordinate) {
    open_panel();
    widget* pos = light_panel_state.position_list.get();
    for (int r : {0, 1, 2}) {
        select_line(pos, r);
        press_keys("12.5");
    }
    EXPECT_EQ(light_table[0].pos.x, 12.5);
    EXPECT_EQ(light_table[0].pos.z, 12.5);
    EXPECT_EQ(light_table[0].pos.y, 12.5);
    // The counter is compared with its value from before the rejected key, so earlier beeps do not
    // matter.
    const int before = beeps();
    select_line(pos, 1);
    press_keys("7");
    press_keys("q");
    EXPECT_EQ(light_table[0].pos.z, 7);
    // The clock is moved 2.5 seconds on and the messages and timers are run, so that anything the
    // letter left pending has happened before the second look: one beep in all, and z still 7.
    test_advance_ms(2500);
    ASSERT_TRUE(test_pump_all());
    wid_run_timers();
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_EQ(light_table[0].pos.z, 7);
}

TEST_F(light_panel_test, kind_toggles_store_the_mapped_kind_and_replace_the_plan_item) {
    open_panel();
    light_plan_open();
    ASSERT_EQ(item_of(point)->kind, PLAN_POINT);
    click(kind_button(2));
    EXPECT_EQ(light_table[point].kind, LIGHT_SPOT);
    // The item is looked up again after the click, since a pointer taken before it would refer to
    // the replaced item.
    ASSERT_NE(item_of(point), nullptr);
    EXPECT_EQ(item_of(point)->kind, PLAN_AIMED);
    // The view's selection has to move to the replacement, or it would still point at the old
    // item.
    EXPECT_EQ(light_panel_state.plan->selected, item_of(point));

    // The selection moves first, as the kind buttons act on the current light; the spot made from
    // light 0 stays as it is.
    click_row(names(), directional);
    click(kind_button(0));
    EXPECT_EQ(light_table[directional].kind, LIGHT_POINT);
    EXPECT_EQ(item_of(directional)->kind, PLAN_POINT);
}

TEST_F(light_panel_test, a_new_light_stands_at_the_camera_and_asks_for_its_name) {
    open_panel();
    click(light_panel_state.add_button.get());
    ASSERT_EQ(light_count, 4);
    const light& l = light_table[3];
    // Position comes from the camera's eye and the target from the camera's target, so the light
    // starts out aimed where the view looks.
    EXPECT_EQ(l.pos.x, cam_eye.x);
    EXPECT_EQ(l.pos.z, cam_eye.z);
    EXPECT_EQ(l.target.z, cam_target.z);
    EXPECT_EQ(l.colour.red, 127);
    EXPECT_EQ(l.colour.blue, 127);
    EXPECT_EQ(l.flags, 12);
    EXPECT_EQ(l.kind, LIGHT_POINT);
    // Shadows start off, yet a density of 0.8 is already stored for when they are switched on.
    EXPECT_EQ(l.shadows, 0);
    EXPECT_EQ(l.shadow_density, 0.8);
    EXPECT_EQ(l.cone_deg, 20);
    // The default name takes the new light's index: three lights existed, so the fourth is number
    // 3.
    EXPECT_EQ(std::string(l.name), "Light 3");
    EXPECT_EQ(light_panel_state.current_index, 3);
    EXPECT_EQ(lines_of(marks()).size(), 4u);
    ASSERT_TRUE(box_state.open);
    EXPECT_EQ(std::string(status_line.shown_text.data()), msg_format_help(26));

    // Only the affirmative answer with a text renames, cut to the record's 23 characters.
    press_keys("A rather long name for a desk lamp");
    click_box_button(1);
    // The cut falls after "for" and its space, at character 23, and the names list must show the
    // cut text rather than the typed one.
    EXPECT_EQ(std::string(light_table[3].name), std::string("A rather long name for a desk lamp").substr(0, 23));
    EXPECT_EQ(wid_line_text(names(), 3), std::string(light_table[3].name));
    light_ask_name();
    ASSERT_TRUE(box_state.open);
    press_keys("Other");
    // Button 0 declines, so the typed text is dropped and the earlier name stays.
    click_box_button(0);
    EXPECT_EQ(std::string(light_table[3].name).substr(0, 8), "A rather");
}

TEST_F(light_panel_test, at_127_lights_nothing_is_added_and_the_status_line_says_so) {
    // Fills the slots from 3 up to the limit with copies of light 0, so that each record the
    // raised count covers is a usable light when the panel lists it.
    for (int i = 3; i < light_add_limit; ++i) light_table[static_cast<size_t>(i)] = light_table[0];
    light_count = light_add_limit;
    open_panel();
    // Called directly; the refusal leaves the count alone and puts error 28 on the status line.
    light_add();
    EXPECT_EQ(light_count, light_add_limit);
    EXPECT_EQ(std::string(status_line.shown_text.data()), err_format(28));
}

TEST_F(light_panel_test, the_only_light_is_not_deleted) {
    light_count = 1;
    open_panel();
    // The Enter has to be arranged before the call, because alert 36 comes up inside light_delete
    // and needs its answer there.
    from_the_loop([] { test_type("\r"); });
    light_delete();
    EXPECT_EQ(light_count, 1);
    EXPECT_EQ(alerts(), (std::vector<int>{36}));
}

TEST_F(light_panel_test, the_mark_list_switches_a_light_and_keeps_the_current_row) {
    open_panel();
    click_row(marks(), spot);
    EXPECT_FALSE(light_table[spot].flags & LIGHT_ON);
    EXPECT_EQ(wid_line_text(marks(), spot), std::string(" "));
    // The click landed on the spot's row, but a mark only switches its light: both the list's
    // selection and the panel's current light stay at 0.
    EXPECT_EQ(wid_list_selected_index(marks()), 0);
    EXPECT_EQ(light_panel_state.current_index, 0);
    EXPECT_GT(test_reshade_marked(), 0);
    click_row(marks(), spot);
    EXPECT_TRUE(light_table[spot].flags & LIGHT_ON);
}

TEST_F(light_panel_test, up_and_down_wrap_through_the_lights) {
    open_panel();
    win_activate(panel_window());
    struct step {
        int key, expected;
    };
    // Key 258 steps to the next row and 259 to the previous one: 0, 1, 2, back to 0, then wrapping
    // to 2 and down to 1.
    for (const step s : {step{258, 1}, step{258, 2}, step{258, 0}, step{259, 2}, step{259, 1}}) {
        light_panel_key(panel_window(), s.key);
        EXPECT_EQ(light_panel_state.current_index, s.expected);
        EXPECT_EQ(wid_list_selected_index(names()), s.expected);
    }
}

TEST_F(light_panel_test, undo_gives_back_the_light_as_last_selected) {
    open_panel();
    // Selecting the row fixes the state that undo returns to, so it has to come before the slide.
    click_row(names(), spot);
    slide(light_panel_state.cone, 60);
    ASSERT_EQ(light_table[spot].cone_deg, 60);
    cmd_dispatch(command_undo);
    // The cone goes from 25 to 60 and back to 25; the text follows as twice the angle, 50.
    EXPECT_EQ(light_table[spot].cone_deg, 25);
    EXPECT_EQ(value_text(light_panel_state.cone), "50");
    EXPECT_EQ(light_panel_state.current_index, spot);
}

TEST_F(light_panel_test, closing_switches_black_lights_off_and_gives_the_render_window_back) {
    open_panel();
    click_row(names(), spot);
    const rgb_triple black{0, 0, 0};
    picker_set_colour(&black, 2);
    EXPECT_EQ(light_table[spot].colour.red, 0);
    // A black light stays on while the panel is open, so that a new colour can still be picked;
    // closing is what switches it off.
    EXPECT_TRUE(light_table[spot].flags & LIGHT_ON);
    // The window's unload, then the mode the close box leads to.
    itf_unload_window(light_window);
    ui_set_mode(30);
    EXPECT_NE(cur_panel, panel_lights);
    EXPECT_FALSE(light_panel_state.built);
    EXPECT_EQ(panel_window(), nullptr);
    EXPECT_FALSE(light_table[spot].flags & LIGHT_ON);
    // The point light has kept its colour, which shows that closing switches off only the black
    // one.
    EXPECT_TRUE(light_table[point].flags & LIGHT_ON);
    // The render window's key and drag handlers belonged to the panel while it was open; left in
    // place they would act on a closed panel.
    EXPECT_EQ(render_window->on_key, render_win_key_cb);
    EXPECT_EQ(render_view_widget->callbacks.action, ui_on_canvas_drag);
    EXPECT_EQ(marker.active, 0);
}

TEST_F(light_panel_test, a_scene_reset_leaves_no_light_selected) {
    open_panel();
    // A row other than the first is selected, so an index carried over would be told apart from a
    // default of 0.
    click_row(names(), spot);
    itf_unload_window(light_window);
    ui_set_mode(30);
    app_scene_reset();
    // The next scene's lights start unselected, not at the old scene's index.
    EXPECT_EQ(light_panel_state.current_index, -1);
}

} // namespace
