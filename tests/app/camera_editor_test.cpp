// The camera editor over a generated box seen from two viewpoints, opened as command 36 opens it; input
// goes through the test-input API and the widget poll.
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
#include "core/strings.h"
#include "render/render_window.h"
#include "ui/interface_glue.h"
#include "ui/status_line.h"
#include "ui/itf_windows.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

namespace {

class camera_editor_test : public visibility_test {
protected:
    void SetUp() override {
        visibility_test::SetUp();
        size_view(64, 48);
        vp_reset_table();
        vp_editor_state.plan_was_open = 0;
        vp_editor_state.live_preview = 0;
        build_box(build_material("box", rgb_triple{200, 120, 40}), {-5, -5, -5}, {5, 5, 5});
        build_finish();
        add({1, 2, 3}, {0, 0, 0}, 50, "front");
        add({0, 0, -40}, {0, 0, 0}, 30, "back");
        vp_select(0);
        status_open();
        render_win_place();
        render_win_open();
        win_activate(render_window);
        ASSERT_TRUE(test_pump_all());
    }
    void TearDown() override {
        if (cur_panel == panel_camera) panel_close();
        if (vp_editor_ui.built) vp_editor_close(nullptr);
        while (plan_views.list) plan_close(plan_views.list);
        render_window = nullptr;
        render_view_widget = nullptr;
        visibility_test::TearDown();
    }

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
    static void open_editor() {
        ui_set_mode(36);
        ASSERT_TRUE(vp_editor_ui.built);
        win_activate(editor_window());
        ASSERT_TRUE(test_pump_all());
    }
    static window_rec* editor_window() { return itf_window_of(vp_editor_state.window_number); }
    static viewpoint& cur() { return viewpoint_table.slots[static_cast<size_t>(vp_editor_state.current_index)]; }
    static std::vector<std::string> lines_of(const widget* w) {
        std::vector<std::string> out;
        for (int i = 0; wid_line(w, i); ++i) out.emplace_back(wid_line_text(w, i));
        return out;
    }
    static std::string text_of(const widget* w) { return w && wid_line(w, 0) ? wid_line_text(w, 0) : ""; }
    static void click_line(const widget* w, int i) {
        const text_line* l = wid_line(w, i);
        ASSERT_NE(l, nullptr);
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
    EXPECT_EQ(cam_eye.z, -40);
    EXPECT_EQ(cam_focal_angle, 30);
}

TEST_F(camera_editor_test, an_empty_table_keeps_the_camera) {
    vp_reset_table();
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
    plan->on_move(plan, viewpoint_table.plan_ids[0], vec3{7, 0, 9}, 1);
    EXPECT_EQ(cur().target.x, 7);
    EXPECT_EQ(lines_of(vp_editor_ui.target.get()), (std::vector<std::string>{"7", "9", "0"}));
    ui_default_mode();
    EXPECT_EQ(vp_editor_state.camera_plan, nullptr);
    open_editor();
    EXPECT_NE(vp_editor_state.camera_plan, nullptr);
}

TEST_F(camera_editor_test, undo_restores_the_viewpoint_as_last_selected) {
    open_editor();
    cur().eye = {50, 50, 50};
    vp_editor_revert();
    EXPECT_EQ(cur().eye.x, 1);
    EXPECT_EQ(cur().eye.z, 3);
}

} // namespace
