// The run around the images: viewpoint series, switches changed during a render, the wait at the end, the
// refusal of a second run, and what the run gives back when it ends.
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/viewpoints.h"
#include "final_run_fixture.h"
#include "materials/lib_browser.h"
#include "render/pixel_reshade.h"
#include "render/reshade.h"
#include "ui/menus.h"
#include "ui/platform/test_input.h"

namespace {

using render_run_test = final_run_test;

int g_done = 0;
void count_done() { ++g_done; }

// A viewpoint table of `count` slots, each with its own eye; the listed ones are rendered.
void viewpoints(int count, std::initializer_list<int> listed) {
    vp_reset_table();
    for (int i = 0; i < count; ++i) {
        viewpoint v{};
        v.eye = {double(i), 10, -100};
        v.target = {0, 0, 0};
        v.up = {0, 1, 0};
        v.focal = 40;
        viewpoint_table.slots[size_t(i)] = v;
    }
    viewpoint_table.count = count;
    for (int i : listed) viewpoint_table.slots[size_t(i)].flags |= VP_LISTED;
}

struct image_seen {
    std::string file;
    double eye_x;
    int wait;
};

} // namespace

TEST_F(render_run_test, a_series_renders_each_listed_viewpoint_and_waits_after_the_last_slot) {
    viewpoints(6, {1, 3, 5});
    settings(12, 8, render_type_targa, 0, "walk");
    render_wait = 1;
    std::vector<image_seen> seen;
    rows_from(test_pattern, [&seen](int j) {
        if (j == 0) seen.push_back({render_file_name.data(), cam_eye.x, render_wait});
    });
    // The wait after the last image ends with the close box.
    static int closed_while_waiting = 0;
    from_the_loop(
        [] {
            closed_while_waiting = final_render_window && render_file_name.data() == std::string("walk_005.tga");
            test_click_close_box(final_render_window);
        },
        20);
    g_done = 0;
    render_run(count_done, 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].file, "walk_001.tga");
    EXPECT_EQ(seen[1].file, "walk_003.tga");
    EXPECT_EQ(seen[2].file, "walk_005.tga");
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(seen[k].eye_x, double(2 * k + 1));
    EXPECT_EQ(seen[0].wait, 0);
    EXPECT_EQ(seen[2].wait, 1);
    EXPECT_EQ(render_wait, 1);
    EXPECT_EQ(g_done, 1);
    EXPECT_EQ(closed_while_waiting, 1);
    for (const char* f : {"walk_001.tga", "walk_003.tga", "walk_005.tga"}) EXPECT_TRUE(exists(f)) << f;
    // The stop by the close box ends the last image after its rows: the settings keep its name.
    EXPECT_EQ(std::string(cur_render_settings.name.data()), "walk_005.tga");
}

TEST_F(render_run_test, a_stop_ends_the_series) {
    viewpoints(4, {0, 1, 2});
    settings(12, 8);
    int images = 0;
    rows_from(test_pattern, [&images](int j) {
        if (j == 0) ++images;
        if (j == 3) render_abort = 1;
    });
    render_run(nullptr, 1);
    EXPECT_EQ(images, 1);
    EXPECT_EQ(render_abort, 1);
    EXPECT_FALSE(exists("image_001.tga"));
}

TEST_F(render_run_test, ray_tracing_switched_during_a_render_acts_from_the_next_row) {
    // A transmitting, refracting material: drawn through the transparent lists until it is traced.
    const int32_t glass = build_material("glass", rgb_triple{200, 200, 200});
    material_table[size_t(glass)].flags |= MAT_TRANSPARENT | MAT_REFRACTIVE;
    cur_render_settings.transparency = 1;
    settings(12, 30);
    std::vector<int> traced, listed;
    int transparency_checked = -1;
    rows_from(test_pattern, [&](int j) {
        if (j == 0) transparency_checked = menu_set_has(menus.menu_checked_set, command_transparency);
        traced.push_back(view_raytracing);
        listed.push_back(material_table[size_t(glass)].flags & MAT_TRANS_LIST ? 1 : 0);
        if (j == 10) render_set_option(0, 1);
    });
    menu_check(command_raytracing, 1); // a stale mark
    render_run(nullptr, 0);
    ASSERT_EQ(traced.size(), 30u);
    for (size_t j = 0; j < 30; ++j) {
        EXPECT_EQ(traced[j], j > 10 ? 1 : 0) << j;
        EXPECT_EQ(listed[j], j > 10 ? 0 : 1) << j;
    }
    // The change stays with the settings; the interactive switch is given back.
    EXPECT_EQ(cur_render_settings.raytracing, 1);
    EXPECT_EQ(view_raytracing, 0);
    // The marks show the render's switches while it runs and the interactive ones after it.
    EXPECT_EQ(transparency_checked, 1);
    EXPECT_FALSE(menu_set_has(menus.menu_checked_set, command_raytracing));
    // Outside a render the switch changes at once.
    render_set_option(1, 1);
    EXPECT_EQ(view_transparency, 1);
}

TEST_F(render_run_test, a_run_during_a_render_is_refused) {
    settings(12, 8);
    int images = 0, nested_done = 0;
    static int* nested = nullptr;
    nested = &nested_done;
    rows_from(test_pattern, [&images](int j) {
        if (j == 0) ++images;
        if (j == 2) render_run([] { ++*nested; }, 0);
    });
    g_done = 0;
    render_run(count_done, 0);
    EXPECT_EQ(images, 1);
    EXPECT_EQ(nested_done, 0);
    EXPECT_EQ(g_done, 1);
}

TEST_F(render_run_test, the_view_the_switches_and_the_sub_window_come_back_after_the_run) {
    view_subwindow = {40, 60, 8, 12};
    view_subwindow_on = 1;
    view_raytracing = 1;
    view_transparency = 0;
    view_shadows = 1;
    cur_render_settings.raytracing = 0;
    cur_render_settings.transparency = 1;
    cur_render_settings.shadows = 0;
    view_set_window_aspect();
    view_build_matrix();
    const auto matrix = view_matrix;
    const double aspect = view_aspect;
    render_idle = 1;
    settings(90, 20);
    int during = 0;
    rows_from(test_pattern, [&during](int j) {
        if (j != 0) return;
        ++during;
        // The busy menus, without printing while the image is made.
        EXPECT_FALSE(menu_set_has(menus.menu_enabled_set, command_open_scene));
        EXPECT_TRUE(menu_set_has(menus.menu_enabled_set, command_raytracing));
        EXPECT_FALSE(menu_set_has(menus.menu_enabled_set, command_print));
        EXPECT_EQ(final_render_running, 1);
        EXPECT_EQ(render_idle, 0);
        EXPECT_EQ(lib_browser_suspend_count, 1);
        EXPECT_EQ(view_raytracing, 0);
        EXPECT_EQ(view_transparency, 1);
        EXPECT_EQ(view_shadows, 0);
        EXPECT_EQ(view_subwindow_on, 0);
        EXPECT_EQ(view_aspect, 90.0 / 20.0);
    });
    render_run(nullptr, 0);
    EXPECT_EQ(during, 1);
    EXPECT_EQ(final_render_running, 0);
    EXPECT_EQ(lib_browser_suspend_count, 0);
    EXPECT_EQ(view_raytracing, 1);
    EXPECT_EQ(view_transparency, 0);
    EXPECT_EQ(view_shadows, 1);
    EXPECT_EQ(view_subwindow_on, 1);
    EXPECT_EQ(view_subwindow.height, 40);
    EXPECT_EQ(view_subwindow.width, 60);
    EXPECT_EQ(view_subwindow.x, 8);
    EXPECT_EQ(view_subwindow.y, 12);
    EXPECT_EQ(view_aspect, aspect);
    EXPECT_EQ(view_matrix, matrix);
    EXPECT_EQ(final_output_bottom_up, 0);
    EXPECT_EQ(final_render_window, nullptr);
    EXPECT_TRUE(menu_set_has(menus.menu_enabled_set, command_print));
    EXPECT_TRUE(menu_set_has(menus.menu_enabled_set, command_open_scene));
}

TEST_F(render_run_test, a_finished_image_beeps_and_its_name_is_kept) {
    settings(12, 8, render_type_pict);
    rows_from(test_pattern);
    const size_t beeps_before = plat_headless()->beeps.size();
    render_run(nullptr, 0);
    EXPECT_EQ(plat_headless()->beeps.size(), beeps_before + 1);
    EXPECT_EQ(std::string(cur_render_settings.name.data()), "image");
    EXPECT_TRUE(exists("image.tga"));
}
