// The camera editor over a generated box seen from two viewpoints, opened as command 36 opens it; input
// goes through the test-input API and the widget poll.
#include <cmath>
#include <string>
#include <vector>

#include "app/camera_editor.h"
#include "app/commands.h"
#include "app/navigation.h"
#include "app/plan_view.h"
#include "app/viewpoints.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/main_loop.h"
#include "render/render_display.h"
#include "tests/render/visibility_fixture.h"
#include "tests/ui/box_steps.h"
#include "tests/ui/user_steps.h"
#include "core/program.h"
#include "core/strings.h"
#include "render/render_window.h"
#include "ui/interface_glue.h"
#include "ui/status_line.h"
#include "ui/itf_windows.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

namespace {

// Opens the camera editor on a table of two viewpoints and checks three things against each other:
// the table's slots, the lines the editor's widgets show, and the camera. SetUp fills the table
// and opens the render window, and open_editor() then brings up the editor, whose widgets the
// other helpers read and click. Some tests write to a slot through cur(), which goes past the
// editor, and then call the function that should undo the change or show it. The table, the editor
// state and the plan views are global, so SetUp and TearDown reset them between tests.
class camera_editor_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        size_view(64, 48);
        vp_reset_table();
        // A plan view left open by an earlier test would otherwise come back with the editor, and
        // live preview would change when the picture is redrawn.
        vp_editor_state.plan_was_open = 0;
        vp_editor_state.live_preview = 0;
        build_box(build_material("box", rgb_triple{200, 120, 40}), {-5, -5, -5}, {5, 5, 5});
        build_finish();
        // The three eye coordinates all differ, so a test can tell from the text which coordinate
        // a line shows.
        add({1, 2, 3}, {0, 0, 0}, 50, "front");
        add({0, 0, -40}, {0, 0, 0}, 30, "back");
        vp_select(0);
        status_open();
        render_win_place();
        render_win_open();
        win_activate(render_window);
        ASSERT_TRUE(test_pump_all());
    }
    // Closing the panel normally closes the editor. The second check is for tests that open the
    // editor without ui_set_mode. The loop after it takes the head of the list each time and
    // relies on plan_close to unlink it.
    void TearDown() override {
        if (cur_panel == panel_camera) panel_close();
        if (vp_editor_ui.built) vp_editor_close(nullptr);
        while (plan_views.list) plan_close(plan_views.list);
        // Cleared so that no pointer to this test's window is carried into the next test.
        render_window = nullptr;
        render_view_widget = nullptr;
        visibility_test::TearDown();
    }

    // Slot 0 serves as the template, so fields not set here, such as dir, keep whatever that slot
    // holds. The flags are replaced, not added to, so a copy of the current viewpoint does not
    // become current as well.
    static void add(vec3 eye, vec3 target, double focal, const char* name) {
        viewpoint v = viewpoint_table.slots[0];
        v.flags = VP_LISTED;
        v.eye = eye;
        v.target = target;
        v.up = {0, 1, 0};
        v.focal = focal;
        text_copy(v.name.data(), name, static_cast<int>(v.name.size()));
        vp_add(&v);
    }
    // A failed ASSERT in here ends only this helper; the calling test goes on. The window is
    // activated and the events are pumped before any input is sent to it.
    static void open_editor() {
        ui_set_mode(36);
        ASSERT_TRUE(vp_editor_ui.built);
        win_activate(editor_window());
        ASSERT_TRUE(test_pump_all());
    }
    static window_rec* editor_window() { return itf_window_of(vp_editor_state.window_number); }
    // Returns a reference into the table, so an assignment changes the stored viewpoint at once
    // while the editor's fields still show the old values. The index must be that of a used slot.
    static viewpoint& cur() { return viewpoint_table.slots[static_cast<size_t>(vp_editor_state.current_index)]; }
    // Reads until the first missing line, so a widget without lines gives an empty vector.
    static std::vector<std::string> lines_of(const widget* w) {
        std::vector<std::string> out;
        for (int i = 0; wid_line(w, i); ++i) out.emplace_back(wid_line_text(w, i));
        return out;
    }
    static std::string text_of(const widget* w) { return w && wid_line(w, 0) ? wid_line_text(w, 0) : ""; }
    static void click_widget(const wid_ref& r) {
        const widget* w = r.get();
        ASSERT_NE(w, nullptr);
        user_click(editor_window(), w->x + w->w / 2, w->y + w->h / 2);
    }
    // Copies the whole view, 64 by 48 pixels, so that two pictures can be compared with ==.
    static std::vector<uint32_t> shown() {
        std::vector<uint32_t> out;
        for (int y = 0; y < view_height; ++y)
            for (int x = 0; x < view_width; ++x) out.push_back(pixel(render_window, x, y));
        return out;
    }
    static void click_line(const widget* w, int i) {
        const text_line* l = wid_line(w, i);
        ASSERT_NE(l, nullptr);
        // Line positions count from the top of the text, so the scroll is taken off. A widget at
        // 100 scrolled by 20, with a line at 40 that is 16 high, is clicked at 100 + 40 - 20 + 8 =
        // 128.
        user_click(editor_window(), w->x + l->x + 4, w->y + l->y - w->scroll_px + l->h / 2);
    }
};

TEST_F(camera_editor_test, opening_suspends_rendering_and_shows_the_current_viewpoint) {
    open_editor();
    EXPECT_EQ(cur_panel, panel_camera);
    EXPECT_EQ(render_suspended, 1);
    EXPECT_EQ(view_paint_blocked, 1);
    EXPECT_EQ(lines_of(vp_editor_ui.list.get()), (std::vector<std::string>{"front", "back"}));
    EXPECT_EQ(lines_of(vp_editor_ui.marks.get()), (std::vector<std::string>{"x", "x"}));
    // Lines in the order x, z, y; the focal shown doubled.
    EXPECT_EQ(lines_of(vp_editor_ui.eye.get()), (std::vector<std::string>{"1", "3", "2"}));
    EXPECT_EQ(text_of(vp_editor_ui.focal->value_text), "100");
}

TEST_F(camera_editor_test, a_typed_coordinate_sets_it_and_redraws_later_letters_change_nothing) {
    open_editor();
    widget* eye = vp_editor_ui.eye.get();
    click_line(eye, 1);
    click_line(eye, 1);
    press_keys("5");
    EXPECT_EQ(cur().eye.z, 5);
    EXPECT_GE(vp_editor_state.pending_timer, 0);
    // The redraw waits on a timer. Moving the test clock on by 2.5 seconds makes it due without a
    // real wait, and -1 then says that none is pending.
    test_advance_ms(2500);
    ASSERT_TRUE(test_pump_all());
    wid_run_timers();
    EXPECT_EQ(vp_editor_state.pending_timer, -1);
    const viewpoint before = cur();
    EXPECT_EQ(vp_editor_set_coordinate(0, 2, "abc"), 0);
    EXPECT_EQ(cur().eye.y, before.eye.y);
}

TEST_F(camera_editor_test, a_focal_below_one_is_stored_as_one) {
    open_editor();
    struct step {
        double slider, stored;
        const char* shown;
    };
    // The text follows the slider, not the stored value: slider 0 shows 0 although 1 is stored,
    // and 0.5 shows 1 because the display doubles it.
    for (const step s : {step{0, 1, "0"}, step{0.5, 1, "1"}, step{45, 45, "90"}}) {
        vp_editor_set_focal(s.slider);
        EXPECT_EQ(cur().focal, s.stored);
        EXPECT_EQ(text_of(vp_editor_ui.focal->value_text), s.shown);
    }
}

TEST_F(camera_editor_test, left_and_right_wrap_through_the_viewpoints) {
    open_editor();
    struct step {
        int key, expected;
    };
    // With two viewpoints each key takes the index from 0 to 1 and back to 0, so one of its two
    // steps has to wrap round the table.
    for (const step s : {step{261, 1}, step{261, 0}, step{260, 1}, step{260, 0}}) {
        ASSERT_NE(editor_window()->on_key, nullptr);
        editor_window()->on_key(editor_window(), s.key);
        EXPECT_EQ(vp_editor_state.current_index, s.expected);
    }
}

TEST_F(camera_editor_test, closing_gives_the_camera_the_viewpoint_and_renders_again) {
    open_editor();
    vp_list_select(1);
    ui_default_mode();
    EXPECT_EQ(cur_panel, panel_none);
    EXPECT_EQ(render_suspended, 0);
    EXPECT_EQ(view_paint_blocked, 0);
    // These are the eye and focal of "back", the viewpoint selected last; closing copies it to the
    // camera.
    EXPECT_EQ(cam_eye.z, -40);
    EXPECT_EQ(cam_focal_angle, 30);
}

TEST_F(camera_editor_test, an_empty_table_keeps_the_camera) {
    vp_reset_table();
    // Taken before the editor opens, since closing it would normally overwrite the camera. With no
    // viewpoint to copy, the eye must stay.
    const vec3 eye = cam_eye;
    open_editor();
    EXPECT_TRUE(lines_of(vp_editor_ui.list.get()).empty());
    ui_default_mode();
    EXPECT_EQ(cam_eye.x, eye.x);
    EXPECT_EQ(cam_eye.z, eye.z);
}

TEST_F(camera_editor_test, the_plan_view_reopens_with_the_editor_and_a_drag_moves_the_target) {
    open_editor();
    vp_plan_open();
    ASSERT_NE(vp_editor_state.camera_plan, nullptr);
    plan_item* item = plan_find_item(vp_editor_state.camera_plan, viewpoint_table.plan_ids[0]);
    ASSERT_NE(item, nullptr);
    plan_view* plan = vp_editor_state.camera_plan;
    ASSERT_NE(plan->on_move, nullptr);
    // Calls the plan's move handler directly in place of a mouse drag. The point (7, 0, 9) shows
    // as 7, 9, 0 because the lines run x, z, y.
    plan->on_move(plan, viewpoint_table.plan_ids[0], vec3{7, 0, 9}, 1);
    EXPECT_EQ(cur().target.x, 7);
    EXPECT_EQ(lines_of(vp_editor_ui.target.get()), (std::vector<std::string>{"7", "9", "0"}));
    // Closing the editor takes the plan with it, and the next opening brings it back without a
    // call to vp_plan_open.
    ui_default_mode();
    EXPECT_EQ(vp_editor_state.camera_plan, nullptr);
    open_editor();
    EXPECT_NE(vp_editor_state.camera_plan, nullptr);
}

TEST_F(camera_editor_test, undo_restores_the_viewpoint_as_last_selected) {
    open_editor();
    // Written straight into the slot, so the values kept when the viewpoint was selected are still
    // 1, 2, 3.
    cur().eye = {50, 50, 50};
    vp_editor_revert();
    EXPECT_EQ(cur().eye.x, 1);
    EXPECT_EQ(cur().eye.z, 3);
}

TEST_F(camera_editor_test, buttons_add_delete_and_reset_up) {
    open_editor();
    click_widget(vp_editor_ui.add);
    EXPECT_EQ(viewpoint_table.count, 3);
    EXPECT_EQ(vp_editor_state.current_index, 2);
    ASSERT_TRUE(box_state.open); // the new one's name is asked
    click_box_button(0);
    EXPECT_EQ(lines_of(vp_editor_ui.list.get()).size(), 3u);
    // The added viewpoint is still the current one, so it is the one deleted and the first two
    // remain.
    click_widget(vp_editor_ui.del);
    EXPECT_EQ(viewpoint_table.count, 2);
    EXPECT_EQ(lines_of(vp_editor_ui.list.get()), (std::vector<std::string>{"front", "back"}));
    cur().up = {1, 0, 0};
    click_widget(vp_editor_ui.reset_up);
    EXPECT_EQ(cur().up.x, 0);
    EXPECT_EQ(cur().up.y, 1);
}

TEST_F(camera_editor_test, a_double_click_on_the_current_row_renames_it) {
    open_editor();
    click_line(vp_editor_ui.list.get(), 0);
    click_line(vp_editor_ui.list.get(), 0);
    ASSERT_TRUE(box_state.open);
    widget* field = box_state.entry.live();
    ASSERT_NE(field, nullptr);
    // Sets the text directly instead of typing it; button 1 then accepts it for both the table and
    // the list.
    wid_set_line_text(field, 0, "porch", 0);
    click_box_button(1);
    EXPECT_STREQ(cur().name.data(), "porch");
    EXPECT_EQ(lines_of(vp_editor_ui.list.get()), (std::vector<std::string>{"porch", "back"}));
}

TEST_F(camera_editor_test, a_slider_drag_without_live_preview_redraws_after_the_release) {
    open_editor();
    for (const int live : {0, 1}) {
        SCOPED_TRACE(live);
        vp_editor_state.live_preview = live;
        const std::vector<uint32_t> before = shown();
        // Starting from 50, the focal goes to 20 and then to 40, so each round really changes the
        // picture. Without live preview the old picture stays until the next poll; with it the new
        // one is there at once.
        vp_editor_set_focal(live ? 40 : 20);
        EXPECT_EQ(shown() == before, !live);
        user_polls(1);
        EXPECT_NE(shown(), before);
    }
}

TEST_F(camera_editor_test, arrow_keys_in_the_render_view_turn_the_camera_half_a_degree) {
    open_editor();
    for (const int key : {258, 259, 260, 261}) {
        const vec3 before = cur().dir;
        ASSERT_NE(render_window->on_key, nullptr);
        render_window->on_key(render_window, key);
        const vec3 after = cur().dir;
        constexpr double to_degrees = 180 / 3.14159265358979;
        double turned = 0;
        if (key >= 260) { // about the vertical: the heading changes
            // The whole direction would turn by less than the heading, because the view is tilted.
            // From (1, 2, 3) to the origin the horizontal part is about 0.845 of the length, so
            // half a degree of heading turns the direction by only about 0.42, outside the
            // tolerance.
            turned = std::fabs(std::atan2(after.x, after.z) - std::atan2(before.x, before.z)) * to_degrees;
        } else { // about the horizontal axis across the view: the whole direction turns
            const double dot = before.x * after.x + before.y * after.y + before.z * after.z;
            // Rounding can bring the dot product of two nearly equal unit vectors just above 1,
            // where acos gives NaN.
            turned = std::acos(std::min(1.0, dot)) * to_degrees;
        }
        EXPECT_NEAR(turned, 0.5, 0.01) << key;
    }
}

TEST_F(camera_editor_test, a_direction_update_shows_the_moved_eye) {
    open_editor();
    // The change goes past the editor, so its lines show the new eye only after the update below.
    cur().eye = {4, 5, 6};
    vp_update_direction();
    EXPECT_EQ(lines_of(vp_editor_ui.eye.get()), (std::vector<std::string>{"4", "6", "5"}));
}

TEST_F(camera_editor_test, after_an_import_the_editor_opens_on_the_imported_viewpoint) {
    add({7, 8, 9}, {0, 0, 0}, 40, "imported");
    vp_select(2);
    // Opens the editor directly, without ui_set_mode, on the viewpoint selected just before.
    vp_editor_show_current();
    ASSERT_TRUE(vp_editor_ui.built);
    EXPECT_EQ(vp_editor_state.current_index, 2);
    EXPECT_EQ(lines_of(vp_editor_ui.eye.get()), (std::vector<std::string>{"7", "9", "8"}));
}

TEST_F(camera_editor_test, the_installer_makes_viewpoint_zero_from_the_camera_on_an_empty_table) {
    vp_reset_table();
    // The flag is global, so it is set only around the one call and cleared before the first
    // ASSERT, which could end the test early.
    g_profile.installer = 1;
    vp_editor_open();
    g_profile.installer = 0;
    ASSERT_EQ(viewpoint_table.count, 1);
    EXPECT_EQ(vp_editor_state.current_index, 0);
    EXPECT_EQ(viewpoint_table.slots[0].eye.z, cam_eye.z);
    EXPECT_EQ(viewpoint_table.slots[0].focal, 50);
    // Masked so that both bits must be set while other flags are ignored.
    EXPECT_EQ(viewpoint_table.slots[0].flags & (VP_CURRENT | VP_LISTED), VP_CURRENT | VP_LISTED);
}

} // namespace
