// Navigation as the user does it: drags on the render view through the test-input API, with Alt, Ctrl
// and Shift, at view zoom 1 and 2, over a small generated scene, and what the render window then shows.
#include <cmath>
#include <vector>

#include "app/navigation.h"
#include "app/viewpoints.h"
#include "render/quick_preview.h"
#include "render/visibility.h"
#include "scene/open_queue.h"
#include "shading/texture_tree.h"
#include "tests/render/render_view_fixture.h"
#include "tests/support/scene_builder.h"
#include "tests/ui/user_steps.h"
#include "ui/interface_glue.h"

namespace {

// Sends simulated mouse and key input to the render window and compares the viewpoint and the
// preview frame with what the input should cause. Most tests call scene_and_viewpoint and then
// start, which opens the window, allocates the buffers and draws the first preview; drag then
// plays a press, a move and a release. start puts counted_drag in front of nav_drag, because a
// held button may deliver several events and the expected turn or movement is given per event. The
// viewpoint table, speed and preview buffers are globals, set up and released by the fixture.
int drag_events = 0; // since the pointer left the press point
int all_events = 0;  // since the press
// Forwards each event after counting it twice over: the turns are measured from the move onwards,
// while Ctrl moves count from the press.
void counted_drag(widget* w, int x, int y, int line) {
    ++drag_events;
    ++all_events;
    nav_drag(w, x, y, line);
}

class navigation_test : public render_view_test {
protected:
    void SetUp() override {
        render_view_test::SetUp();
        material_count = 0;
        light_count = 0;
        vp_reset_table();
        nav_speed = 0;
        preview_mode = 1;
        drag_events = 0;
    }
    void TearDown() override {
        // Tests press modifier keys and leave them down, so they are released here before the next
        // test can see them.
        for (plat_key k : {key_ctrl, key_shift, key_alt}) test_key_up(k);
        test_pump_all();
        nav_free_buffers();
        // The trees are freed while material_count still bounds the loop; setting it to 0 first
        // would leave them allocated.
        for (int32_t i = 0; i < material_count; ++i) tree_free(material_table[i].tree);
        material_count = 0;
        render_view_test::TearDown();
    }

    // A box of 10 units around the origin, looked at from (0, 0, -40) level with the target.
    static void scene_and_viewpoint() {
        const int32_t m = build_material("Box", rgb_triple{200, 120, 40});
        build_box(m, {-5, -5, -5}, {5, 5, 5});
        build_finish();
        // Starts from a copy of slot 0, so the fields not set here hold the reset table's values.
        viewpoint v = viewpoint_table.slots[0];
        v.flags = VP_CURRENT;
        v.eye = {0, 0, -40};
        v.target = {0, 0, 0};
        vp_add(&v);
        vp_select(0);
    }
    static void start() {
        open_render_window();
        ASSERT_TRUE(test_pump_all());
        nav_start();
        nav_alloc_mode_buffers(preview_mode);
        // Installed after nav_start, so that the counter is what a drag reaches.
        render_view_widget->callbacks.action = counted_drag;
        nav_redraw_preview();
    }
    // Refers to the live viewpoint, so a test that needs the old values takes a copy before
    // dragging.
    static viewpoint& cur() { return *vp_editor_state.current; }
    // A press at the window point, moves to the second, a release, every step pumped.
    static void drag(int x0, int y0, int x1, int y1) {
        user_move(render_window, x0, y0);
        all_events = 0;
        user_press();
        user_polls(1);
        // Zeroed again after the press has been polled, so events at the press point do not enter
        // the count.
        drag_events = 0;
        user_move(render_window, x1, y1);
        user_polls(1);
        user_release();
        user_polls(1);
    }
    // The turn of the view direction about the vertical, in degrees, from +z.
    static double heading(const vec3& d) { return std::atan2(d.x, d.z) * 57.29577951308232; }
    // Not normalised: its length is the distance from eye to target, 40 in this scene.
    static vec3 dir_of(const viewpoint& v) {
        return {v.target.x - v.eye.x, v.target.y - v.eye.y, v.target.z - v.eye.z};
    }
};

TEST_F(navigation_test, the_render_window_shows_the_preview_frame_and_twice_its_size_at_zoom_2) {
    scene_and_viewpoint();
    start();
    // The value 0xDDDDDDDD marks pixels where nothing was drawn; without this check an empty
    // preview would pass the comparison below.
    ASSERT_GT(std::count_if(preview_frame, preview_frame + view_pixels, [](uint32_t p) { return p != 0xDDDDDDDDu; }), 0);
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x)
            ASSERT_EQ(pixel(render_window, x, y), preview_frame[y * view_width + x] & 0xFFFFFF) << x << "," << y;

    // The buffers are released before the zoom changes, then sized and allocated anew by the calls
    // that follow.
    nav_free_buffers();
    view_zoom = 2;
    app_size_preview_buffers();
    start();
    // Each frame pixel covers a block of 2 by 2 in the window; k from 0 to 3 visits its offsets
    // (0,0), (1,0), (0,1) and (1,1).
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(pixel(render_window, 2 * x + k % 2, 2 * y + k / 2), preview_frame[y * view_width + x] & 0xFFFFFF);
    user_move(render_window, 21, 31);
    user_press();
    user_polls(1);
    // At zoom 2 the window point (21, 31) halves to (10, 15), and the row is then counted from the
    // bottom.
    EXPECT_EQ(nav_press_x, 10);
    EXPECT_EQ(nav_press_y, view_last_row - 15);
    user_release();
    user_polls(1);
}

struct dead_zone_case {
    const char* name;
    // Distance dragged to the left, in window pixels at zoom 1.
    int pixels;
    bool redrawn;
    // The turn is repeated for every event past the dead zone; 0.35 at 12 pixels agrees with 0.05
    // degrees for each of the 7 pixels beyond 5.
    double degrees_per_event;
};

class drag_by : public navigation_test, public ::testing::WithParamInterface<dead_zone_case> {};

TEST_P(drag_by, turns_past_the_dead_zone) {
    const dead_zone_case& c = GetParam();
    scene_and_viewpoint();
    start();
    // Fills the frame with one known colour, so a redraw shows as fewer pixels of that colour than
    // the view has.
    std::fill(preview_frame, preview_frame + view_pixels, 0x123456u);
    const viewpoint before = cur();
    drag(40, 20, 40 - c.pixels, 20);
    ASSERT_GT(drag_events, 0);
    EXPECT_EQ(std::count(preview_frame, preview_frame + view_pixels, 0x123456u) != view_pixels, c.redrawn);
    // Dragging left lowers the heading; with two events at 12 pixels the change would be -0.7
    // degrees.
    EXPECT_NEAR(heading(dir_of(cur())) - heading(dir_of(before)), -c.degrees_per_event * drag_events, 1e-6);
    EXPECT_TRUE(cur().eye.x == before.eye.x && cur().eye.z == before.eye.z) << "the eye stays";
    // The eye stands at z -40, so adding 40 gives the target's distance from it, which a turn must
    // not change.
    EXPECT_NEAR(std::hypot(cur().target.x, cur().target.z + 40), 40, 1e-6) << "the target turns about the eye";
    // dir is compared only after a turn, since the viewpoint was set up without filling it.
    if (c.degrees_per_event != 0) {
        EXPECT_NEAR(cur().dir.x, dir_of(cur()).x / 40, 1e-6) << "the direction derived";
    }
}

INSTANTIATE_TEST_SUITE_P(navigation, drag_by,
                         ::testing::Values(dead_zone_case{"of_4_pixels_nothing", 4, false, 0},
                                           dead_zone_case{"of_5_pixels_a_redraw", 5, true, 0},
                                           dead_zone_case{"of_12_pixels_0_35_degrees", 12, true, 0.35}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(navigation_test, with_alt_the_eye_turns_about_the_target_the_other_way) {
    scene_and_viewpoint();
    start();
    user_key(key_alt, true);
    const viewpoint before = cur();
    // The same 12 pixels to the left as in the table's last row, so only Alt accounts for the
    // opposite sign.
    drag(40, 20, 28, 20);
    ASSERT_GT(drag_events, 0);
    EXPECT_TRUE(cur().target.x == before.target.x && cur().target.z == before.target.z) << "the target stays";
    EXPECT_NEAR(heading(dir_of(cur())) - heading(dir_of(before)), 0.35 * drag_events, 1e-6);
    // The target is the origin, so the eye's own coordinates give the distance that has to stay
    // 40.
    EXPECT_NEAR(std::hypot(cur().eye.x, cur().eye.z), 40, 1e-6);
}

TEST_F(navigation_test, ctrl_moves_eye_and_target_one_step_forwards_and_with_shift_backwards) {
    scene_and_viewpoint();
    start();
    ASSERT_DOUBLE_EQ(nav_step, 0.2); // 0.02 x the box's 10
    user_key(key_ctrl, true);
    // One pixel lies inside the dead zone, so the movement comes from Ctrl and not from the length
    // of the drag.
    drag(40, 20, 41, 20);
    // Saved because the next drag starts all_events again from 0.
    const int forwards = all_events;
    ASSERT_GT(forwards, 0);
    // With three events, for example, the eye would go from -40 to -39.4 and the target from 0 to
    // 0.6.
    EXPECT_NEAR(cur().eye.z, -40 + 0.2 * forwards, 1e-9);
    EXPECT_NEAR(cur().target.z, 0.2 * forwards, 1e-9);
    user_key(key_shift, true);
    drag(40, 20, 41, 20);
    EXPECT_NEAR(cur().eye.z, -40 + 0.2 * (forwards - all_events), 1e-9);
    EXPECT_EQ(cur().eye.x, 0);
}

TEST_F(navigation_test, the_step_speeds_up_to_8_times_and_slows_down_to_an_eighth) {
    nav_base_step = 2;
    // More calls than there are speeds: the speed stops at 7, where the step is 8 times 2, or 16.
    for (int i = 0; i < 15; ++i) nav_change_step(1);
    EXPECT_EQ(nav_speed, 7);
    EXPECT_EQ(nav_step, 16);
    nav_speed = 0;
    // At the lower end, -7, the step is the base divided by 8: 0.25.
    for (int i = 0; i < 14; ++i) nav_change_step(0);
    EXPECT_EQ(nav_speed, -7);
    EXPECT_EQ(nav_step, 0.25);
    nav_change_step(1);
    EXPECT_EQ(nav_step, 2 / 7.5);
}

TEST_F(navigation_test, the_arrow_turns_keep_the_camera_upright) {
    scene_and_viewpoint();
    start();
    // Refreshes the axis and distance from the current viewpoint before the turn uses them.
    nav_update_axis();
    EXPECT_NEAR(nav_dist, 40, 1e-6);
    nav_rotate(0, 10, 1);
    // Half a degree up about the horizontal axis: the up vector tilts with the view.
    EXPECT_NEAR(std::atan2(nav_dir.y, nav_dir.z) * 57.29577951308232, 0.5, 1e-6);
    EXPECT_NEAR(nav_dir.x * nav_dir.x + nav_dir.y * nav_dir.y + nav_dir.z * nav_dir.z, 1, 1e-9);
    // A zero dot product means that up is still at right angles to the view.
    EXPECT_NEAR(cur().up.x * nav_dir.x + cur().up.y * nav_dir.y + cur().up.z * nav_dir.z, 0, 1e-9);
    // The target rises by 40 times the sine of half a degree, about 0.349.
    EXPECT_NEAR(cur().target.y, 40 * std::sin(0.5 * 0.017453293), 1e-6);
}

TEST_F(navigation_test, ten_materials_and_100_vertices_give_240_point_slots) {
    for (int i = 0; i < 10; ++i) build_material("M", rgb_triple{10, 10, 10});
    for (int i = 0; i < 100; ++i) build_vertex({double(i), 0, 0});
    build_finish();
    nav_start();
    EXPECT_EQ(preview_point_count, 240);
    EXPECT_EQ(preview_frame_bytes, view_pixels * 4);
    // The preview mode is still 1 here, for which no depth buffer is made; asking for mode 2
    // allocates it and marks it ready.
    EXPECT_EQ(preview_zbuf, nullptr);
    nav_alloc_mode_buffers(2);
    EXPECT_NE(preview_zbuf, nullptr);
    EXPECT_EQ(preview_zbuf_ready, 1);
}

TEST_F(navigation_test, freeing_the_buffers_gives_back_the_pick_hooks_and_the_image) {
    // Column and row are coded into each pixel, so an image row shown in the wrong place would be
    // noticed.
    fill_image([](int x, int row) { return static_cast<uint32_t>(x << 16 | row << 8 | 5); });
    scene_and_viewpoint();
    start();
    EXPECT_EQ(render_view_widget->callbacks.press, nav_press);
    EXPECT_EQ(render_view_widget->callbacks.release, nav_release);
    render_win_paint(render_window);
    // The helper gives -1 when the window shows the whole image; another value means the preview
    // is covering it.
    EXPECT_NE(first_row_not_shown(), -1);
    nav_free_buffers();
    EXPECT_EQ(preview_on, 0);
    EXPECT_EQ(preview_frame, nullptr);
    EXPECT_EQ(preview_background, nullptr);
    EXPECT_EQ(render_view_widget->callbacks.press, ui_on_canvas_press);
    EXPECT_EQ(render_view_widget->callbacks.action, ui_on_canvas_drag);
    render_win_paint(render_window);
    EXPECT_EQ(first_row_not_shown(), -1);
}

TEST_F(navigation_test, with_an_empty_table_nothing_moves) {
    const int32_t m = build_material("Box", rgb_triple{200, 120, 40});
    build_box(m, {-5, -5, -5}, {5, 5, 5});
    build_finish();
    // Started without adding a viewpoint, so the drag and the direct calls below all run with an
    // empty table.
    start();
    user_key(key_ctrl, true);
    drag(40, 20, 10, 5);
    // Shows that the handler really ran, so the unchanged state is not due to missing input.
    EXPECT_GT(drag_events, 0);
    nav_rotate(10, 10, 1);
    nav_update_axis();
    EXPECT_EQ(viewpoint_table.count, 0);
    // The box is in the scene, but with no viewpoint to draw it from, every pixel keeps the empty
    // value.
    EXPECT_EQ(std::count(preview_frame, preview_frame + view_pixels, 0xDDDDDDDDu), view_pixels);
}

} // namespace
