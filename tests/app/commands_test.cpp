// The dispatcher as the user reaches it, by menu choices and Ctrl shortcuts through the program's window
// procedures: the command table, the numbers without a command, the objects and quit; the menu states;
// the render switches with their hint; and the busy states, in which a disabled command does nothing.
#include <filesystem>
#include <functional>

#include "app/commands.h"
#include "app/viewpoints.h"
#include "app/light_panel.h"
#include "app/slide_show.h"
#include "app/standin_calls.h"
#include "app/transform_palette.h"
#include "app/viewers.h"
#include "app/zoom_tool.h"
#include "render/render_display.h"
#include "core/folders.h"
#include "materials/capture.h"
#include "materials/clipboard.h"
#include "materials/lib_browser.h"
#include "materials/shader_library.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "render/pixel_reshade.h"
#include "render/render_run.h"
#include "ui/platform/clipboard.h"
#include "tests/ui/glue_fixture.h"
#include "tests/ui/box_steps.h"
#include "ui/widget.h"
#include "core/messages.h"

namespace {

// Two materials over the view in one loaded scene file, the first current in mode 30 with its colour panel,
// the menus built and in their full state.
class commands : public glue_test {
protected:
    void SetUp() override {
        glue_test::SetUp();
        load_program_interface(); // window 7, the materials list
        make_two_seen_materials();
        // The materials are built directly, without reading a file, so the count is set by hand;
        // the menu states depend on it.
        scene_file_count = 1;
        menu_build_and_draw();
        ASSERT_EQ(ui_set_mode(30), 1);
        mat_list_select(0, 1);
        view_raytracing = view_transparency = view_shadows = 0;
        // Clears the time of the last hint, so that a hint shown in an earlier test does not hold
        // back the first one here.
        toggle_hint_time = 0;
        cmd_menus_update();
        standin_calls.clear();
    }
    // These are program globals that outlive the fixture. Each state a test may have left, such as
    // a running pass, a zoom or a quit request, is undone before the base class takes down its
    // windows.
    void TearDown() override {
        render_image_observer = nullptr;
        prepass_running = 0;
        zoom_state.count = 0;
        mat_clipboard_reset();
        lib_browser_close(0);
        panel_close();
        scene_file_count = 0;
        quit_requested = 0;
        glue_test::TearDown();
    }
    // Sends the number as a menu choice and handles all waiting messages, so the effect can be
    // checked on return. A disabled command is dropped on the way, unlike in a direct call of
    // cmd_dispatch.
    static void choose(int command) {
        test_command(command);
        ASSERT_TRUE(test_pump_all());
    }
    // Ctrl with the letter, through the shortcut table.
    static void shortcut(char letter) {
        hold(key_ctrl, true);
        // A letter typed with Ctrl arrives as its place in the alphabet: for 'W', 'W' - 'A' + 1 =
        // 23. Only capitals give the right code.
        const char typed[2] = {static_cast<char>(letter - 'A' + 1), 0};
        test_type(typed);
        ASSERT_TRUE(test_pump_all());
        hold(key_ctrl, false);
    }
    // What the stand-ins saw.
    static std::vector<std::string> ran() { return standin_calls; }
    // The orientation toggle of the colour window pressed: every command that runs releases it first.
    static void press_orient() {
        // The palette must be built before its toggle can be pressed, and the press is confirmed,
        // since the tests draw conclusions from whether it is still down.
        ASSERT_TRUE(xform_palette.built);
        wid_press(xform_palette.orient);
        ASSERT_TRUE(wid_is_pressed(xform_palette.orient));
    }
    static bool orient_pressed() { return wid_is_pressed(xform_palette.orient) != 0; }
};

// ---- The command table

struct table_case {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Runs after SetUp and may be null. A step that changes what the menus depend on has to update
    // them itself, or the command may still be disabled when it is chosen.
    std::function<void()> before;
    int command;
    std::vector<std::string> ran;      // the stand-ins called
    std::function<bool()> effect;      // the state the command leaves
};

// GoogleTest finds this by the argument's type and prints the name in its messages instead of the
// raw bytes of the case.
void PrintTo(const table_case& c, std::ostream* os) { *os << c.name; }

const table_case table_cases[] = {
    {"close", nullptr, command_close_scene, {}, [] { return material_count == 0 && ui_current_mode() == 31; }},
    // The command reaches the tool, which a view smaller than its square does not start.
    {"capture_with_the_browser_shown", [] { lib_browser.shown = 1; standin_calls.clear(); cmd_menus_update(); },
     command_capture, {}, [] { return capture_state.active == 0; }},
    {"capture_without_the_browser", nullptr, command_capture, {}, nullptr},
    {"cut", nullptr, command_cut, {},
     [] { return material_table[0].tree && material_table[0].tree->kind == 'e' &&
                 static_cast<tree_leaf*>(material_table[0].tree)->shade.diffuse.red == 127; }},
    {"copy", nullptr, command_copy, {}, [] { return mat_clipboard.kind == mat_clip_material && mat_clipboard.tree; }},
    {"paste_with_nothing_copied", nullptr, command_paste, {}, 
     [] { return static_cast<tree_leaf*>(material_table[0].tree)->shade.diffuse.red == 100; }},
    {"copy_the_view", [] { clipboard = clipboard_record{}; }, command_copy_image, {},
     [] { return clipboard.width == (render_window ? render_window->width : 0); }},
    {"slide_show", [] { slide_show_start_calls = 0; }, command_slide_show, {},
     [] { return slide_show_start_calls == 1; }},
    {"view_a_picture", [] { viewer_open_calls = 0; }, command_view_picture, {},
     [] { return viewer_open_calls == 1; }},
    {"zoom", nullptr, command_zoom, {}, [] { return indicator_draw == zoom_rect_show; }},
    {"rezoom_without_a_zoom", nullptr, command_rezoom, {}, nullptr},
    {"unzoom_in_a_zoom", [] { zoom_state.count = 1; cmd_menus_update(); }, command_unzoom, {},
     [] { return view_paint_blocked == 1; }},
    // A shaders folder without a list: the library says so and stays closed.
    {"library", [] { folder_shaders = folder_rec{std::filesystem::current_path().string(), 0, true}; },
     command_library, {}, [] { return lib_browser_shown() == 0 && lib_active == 0; }},
    {"mapping_panel", nullptr, command_mapping_panel, {}, [] { return cur_panel == panel_mapping; }},
    {"lights_mode", nullptr, 32, {}, [] { return ui_current_mode() == 32 && cur_panel == panel_lights; }},
    {"camera_mode", nullptr, command_camera_mode, {}, [] { return cur_panel == panel_camera; }},
    {"preferences", nullptr, command_preferences, {}, [] { return cur_panel == panel_preferences; }},
    {"output_settings", nullptr, command_output_settings, {}, [] { return cur_panel == panel_output; }},
    {"lights_plan_beside_the_lights", [] { ui_set_mode(32); cmd_menus_update(); }, command_lights_plan,
     {}, [] { return light_plan_is_open() == 1; }},
    {"lights_plan_elsewhere", nullptr, command_lights_plan, {}, nullptr},
    {"camera_plan_beside_the_camera", [] { ui_set_mode(36); cmd_menus_update(); }, command_camera_plan,
     {}, [] { return vp_plan_is_open() == 1; }},
    {"materials_list", nullptr, command_materials_list, {}, [] { return mat_list_is_open() == 1; }},
    {"object_1", nullptr, command_first_object + 1, {}, [] { return cur_material_index == 1; }},
    {"redraw_keeps_the_panel", nullptr, command_redraw, {},
     [] { return cur_panel == panel_material && ui_current_mode() == 30; }},
    {"never_enabled", nullptr, command_never_enabled, {}, [] { return cur_panel == panel_material; }},
    {"enabled_but_unhandled", nullptr, command_unhandled, {}, [] { return cur_panel == panel_material; }},
    {"unhandled_window", nullptr, command_unhandled_window, {}, [] { return cur_panel == panel_material; }},
    {"beyond_quit", nullptr, 1000, {}, [] { return quit_requested == 0; }},
    {"quit", nullptr, command_quit, {}, [] { return quit_requested == 1; }},
};

class command_table : public commands, public ::testing::WithParamInterface<table_case> {};

TEST_P(command_table, runs_the_command_of_the_menu_choice) {
    const table_case& c = GetParam();
    if (c.before) c.before();
    // Cleared again after the preparation, so that only the calls made by the command itself are
    // compared.
    standin_calls.clear();
    choose(c.command);
    EXPECT_EQ(ran(), c.ran);
    if (c.effect) {
        EXPECT_TRUE(c.effect());
    }
}

INSTANTIATE_TEST_SUITE_P(cases, command_table, ::testing::ValuesIn(table_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(commands, an_object_beyond_the_materials_changes_nothing) {
    // Starts at 2 because the fixture already made materials 0 and 1; the table then holds 40, and
    // the last object command is 839.
    for (int i = 2; i < 40; ++i) build_material(("m" + std::to_string(i)).c_str(), rgb_triple{1, 2, 3});
    ASSERT_EQ(material_count, 40);
    cmd_menus_update();
    EXPECT_TRUE(enabled(839));
    choose(850);
    EXPECT_EQ(cur_material_index, 0);
    // Object commands are 800 plus the row. 850 would be row 50 of 40 and gives 0 without moving
    // the selection, 839 gives its row 39, and 1000, which is no object command, comes back
    // unchanged.
    EXPECT_EQ(cmd_dispatch(850), 0);
    EXPECT_EQ(cmd_dispatch(839), 39); // the row made current
    EXPECT_EQ(cur_material_index, 39);
    EXPECT_EQ(cmd_dispatch(1000), 1000);
}

TEST_F(commands, a_shortcut_runs_its_command_only_while_the_command_is_enabled) {
    // The toggle serves as a probe: a command that runs releases it first, so finding it still
    // pressed proves that the shortcut was stopped before any command began.
    press_orient();
    menu_enable(command_close_scene, 0);
    shortcut('W'); // close
    EXPECT_EQ(material_count, 2);
    EXPECT_TRUE(standin_calls.empty());
    EXPECT_TRUE(orient_pressed()) << "not even the orientation's cancel ran";
    menu_enable(command_close_scene, 1);
    shortcut('W');
    EXPECT_EQ(material_count, 0);
}

TEST_F(commands, the_installer_accepts_every_number_and_runs_nothing) {
    // As the installer, the dispatcher answers 1 even for -4. Quit and close are among the numbers
    // tried because either would leave a visible trace had it run.
    use_installer();
    EXPECT_EQ(cmd_dispatch(command_quit), 1);
    EXPECT_EQ(cmd_dispatch(command_close_scene), 1);
    EXPECT_EQ(cmd_dispatch(-4), 1);
    // Switched back before the checks, so that a failure among them cannot leave the program in
    // the installer's role.
    use_renderer();
    EXPECT_TRUE(standin_calls.empty());
    EXPECT_EQ(quit_requested, 0);
}

// ---- Menu states

struct state_case {
    const char* name;
    std::function<void()> make;
    // Commands expected enabled and disabled. A number in neither list is not checked.
    std::vector<int> on, off;
};

void PrintTo(const state_case& c, std::ostream* os) { *os << c.name; }

// Empties the scene by its counts instead of running the close command. The index one past the
// material table stands for no current material, and the menus are updated last so that they see
// all of it.
void no_scene() {
    material_count = 0;
    scene_file_count = 0;
    sel_set_material(material_table_size);
    cmd_menus_update();
}

// Enabled even without a scene. Only the no_scene row uses the list; the other rows name just the
// commands that their state decides.
const std::vector<int> always_on = {1,  7,  11, 12, 20, 21, 22, 23, 25, 28, 29, 31, 32, 34, 35, 37, 38, 14,
                                    40, 44, 50, 51, 60, 61, 62, 70, 71, 72, 80, 81, 82, 83, 84, 85, 90, 91, 92, 999};

// With two materials the object commands 800 and 801 are enabled and 802 is not. Commands 73 and
// 74 follow the mode: 73 goes with mode 32 and 74 with mode 36.
const state_case state_cases[] = {
    {"no_scene", no_scene, always_on, {2, 3, 4, 5, 6, 30, 33, 36, 41, 42, 73, 74}},
    {"a_scene", [] { cmd_menus_update(); }, {3, 4, 5, 30, 33, 36, 800, 801}, {2, 6, 41, 42, 73, 74, 802}},
    {"the_lights_panel", [] { ui_set_mode(32); cmd_menus_update(); }, {73}, {74}},
    {"the_camera_editor", [] { ui_set_mode(36); cmd_menus_update(); }, {74}, {73}},
    {"a_zoom", [] { zoom_state.count = 1; cmd_menus_update(); }, {41, 42}, {}},
    {"a_zoom_given_back_keeps_the_two",
     [] {
         // Two updates are needed: the first, with a zoom, enables 41 and 42, and the second, with
         // none, must leave them enabled. Without the first they would be disabled, as in the
         // a_scene row.
         zoom_state.count = 1;
         cmd_menus_update();
         zoom_state.count = 0;
         cmd_menus_update();
     },
     {41, 42}, {}},
    {"the_browser_shown", [] { lib_browser.shown = 1; cmd_menus_update(); }, {6}, {}},
    {"busy",
     [] {
         // Mode 32 is set first so that the row can show 73 staying enabled through the busy state
         // while 74 stays disabled.
         ui_set_mode(32);
         cmd_menus_busy();
     },
     {60, 61, 62, 11, 12, 999, 72, 71, 70, 73}, {1, 3, 14, 20, 30, 44, 74, 80, 81, 84, 90, 800}},
    {"edit_only", cmd_menus_edit_only, {20, 21, 22, 23, 25, 11, 12}, {1, 3, 30, 60, 70, 81, 800, 999}},
};

class menu_states : public commands, public ::testing::WithParamInterface<state_case> {};

TEST_P(menu_states, read_back_after_the_state_is_set) {
    GetParam().make();
    for (int c : GetParam().on) EXPECT_TRUE(enabled(c)) << c;
    for (int c : GetParam().off) EXPECT_FALSE(enabled(c)) << c;
}

INSTANTIATE_TEST_SUITE_P(cases, menu_states, ::testing::ValuesIn(state_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(commands, the_busy_state_enables_every_menu_of_the_bar_and_shows_the_switches) {
    view_transparency = 1;
    // All menus are disabled beforehand, so one found enabled below was enabled by cmd_menus_busy
    // and not left so by the set-up.
    menu_set_all_menus_enabled(0);
    cmd_menus_busy();
    for (menu_rec* m = menus.menu_bar; m; m = m->next) EXPECT_NE(m->flags & menu_flag_enabled, 0) << m->title;
    EXPECT_TRUE(checked(command_transparency));
    EXPECT_FALSE(checked(command_raytracing));
    // Printing and capture are each switched singly on top of the busy state, without setting the
    // whole menu state again.
    cmd_enable_print(0);
    EXPECT_FALSE(enabled(command_print));
    cmd_enable_capture();
    EXPECT_TRUE(enabled(command_capture));
}

TEST_F(commands, the_current_object_alone_is_checked) {
    // The check mark moves with the selection: row 0 loses it at 800 and row 1 gets it at 801.
    mat_list_select(1, 0);
    EXPECT_FALSE(checked(800));
    EXPECT_TRUE(checked(801));
}

// ---- The render switches

struct switch_case {
    const char* name;
    int command;
    int final_render, pass;
    // Starting value of the interactive switch and of the pending requests alike.
    int before;
    uint32_t material_flags;
    int after;            // the interactive switch
    int pending;          // the final render's request, during one
    // True when the whole view is marked in view_remask_mask, and not just the pixels of one
    // material.
    bool remask_all;
    bool material_redone;
    // Counted in beeps, since showing the hint sounds one.
    int hints;
};

void PrintTo(const switch_case& c, std::ostream* os) { *os << c.name; }

// Turning tracing on redoes a reflecting or a transmitting material, turning transparency on only
// a transmitting one, and turning a switch off redoes none. During a final render the interactive
// switch keeps its value and the request flips instead: from 0 to 1 for tracing, from 1 to 0 for
// transparency.
const switch_case switch_cases[] = {
    {"tracing_on_a_reflecting_material", 60, 0, 0, 0, MAT_REFLECTIVE, 1, 0, true, true, 1},
    {"tracing_on_a_transmitting_material", 60, 0, 0, 0, MAT_TRANSPARENT, 1, 0, true, true, 1},
    {"tracing_on_a_plain_material", 60, 0, 0, 0, 0, 1, 0, true, false, 1},
    {"tracing_off_never_reshades", 60, 0, 0, 1, MAT_REFLECTIVE, 0, 0, true, false, 1},
    {"transparency_on_a_reflecting_material", 61, 0, 0, 0, MAT_REFLECTIVE, 1, 0, true, false, 1},
    {"transparency_on_a_transmitting_material", 61, 0, 0, 0, MAT_TRANSPARENT, 1, 0, true, true, 1},
    {"tracing_during_the_pass_only_switches", 60, 0, 1, 0, MAT_REFLECTIVE, 1, 0, false, false, 0},
    {"tracing_during_a_final_render_asks_the_render", 60, 1, 0, 0, MAT_REFLECTIVE, 0, 1, false, false, 0},
    {"transparency_during_a_final_render_asks_the_render", 61, 1, 0, 1, MAT_TRANSPARENT, 1, 0, false, false, 0},
    {"shadows_reshade_nothing", 62, 0, 0, 0, MAT_REFLECTIVE | MAT_TRANSPARENT, 1, 0, false, false, 1},
    {"shadows_during_the_pass_show_no_hint", 62, 0, 1, 0, 0, 1, 0, false, false, 0},
};

class render_switches : public commands, public ::testing::WithParamInterface<switch_case> {};

TEST_P(render_switches, switch_mask_reshade_and_hint) {
    const switch_case& c = GetParam();
    // A reference to the switch that belongs to the command, so that setting it here and checking
    // it below touch the program's own variable.
    int& s = c.command == 60 ? view_raytracing : c.command == 61 ? view_transparency : view_shadows;
    s = c.before;
    material_table[0].flags = c.material_flags;
    final_pending_raytracing = final_pending_transparency = c.before;
    // Moves the clock past the 5 seconds in which a second hint is held back, so that the row's
    // hint count depends on its own toggle alone.
    test_advance_ms(10000);
    const int beeps_before = beeps();
    final_render_running = c.final_render;
    prepass_running = c.pass;
    EXPECT_EQ(cmd_toggle_render_switch(c.command), 1);
    // Ended right after the call, before any check, so that neither the checks nor the tear-down
    // run as if a render were going on. The pass flag is left for TearDown.
    final_render_running = 0;
    EXPECT_EQ(s, c.after);
    if (c.final_render) {
        EXPECT_EQ(c.command == 60 ? final_pending_raytracing : final_pending_transparency, c.pending);
    }
    EXPECT_EQ(count_bits(view_remask_mask) == view_pixels, c.remask_all);
    EXPECT_EQ(count_bits(view_redo_mask) > 0, c.material_redone);
    if (c.material_redone) {
        // The marked pixels must be exactly those of material 0, the one that was given the flags.
        EXPECT_TRUE(same_bits(view_redo_mask, material_masks[0]));
    }
    // The check mark follows the interactive switch, so during a final render it stays as it was
    // although a request is pending.
    EXPECT_EQ(checked(c.command), s != 0);
    EXPECT_EQ(beeps() - beeps_before, c.hints);
}

INSTANTIATE_TEST_SUITE_P(cases, render_switches, ::testing::ValuesIn(switch_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(commands, two_switches_within_5_seconds_show_the_hint_once) {
    test_advance_ms(10000);
    const int before = beeps();
    choose(command_shadows);
    // Exactly 5000 ms after the first hint still counts as within the gap. The third switch comes
    // at 6000 ms and shows a hint although the second was only 1000 ms before it, so the gap runs
    // from the last hint shown and not from the last switch.
    test_advance_ms(5000);
    choose(command_raytracing);
    EXPECT_EQ(beeps() - before, 1);
    test_advance_ms(1000);
    choose(command_transparency);
    EXPECT_EQ(beeps() - before, 2);
    EXPECT_STREQ(msg_buffer, "Re-render the view to see the change everywhere");
}

TEST_F(commands, two_switches_during_a_final_render_take_the_request_back) {
    final_render_running = 1;
    final_pending_raytracing = view_raytracing = 0;
    // The first call turns the request from 0 to 1 and the second back to 0, because each starts
    // from the pending request and not from the interactive switch, which stays 0 during the
    // render.
    cmd_toggle_render_switch(command_raytracing);
    cmd_toggle_render_switch(command_raytracing);
    final_render_running = 0;
    EXPECT_EQ(final_pending_raytracing, 0);
}

// ---- Busy states

TEST_F(commands, during_a_final_render_the_close_shortcut_leaves_the_scene_and_the_render_completes) {
    int images = 0;
    // Runs in the middle of the render, where both the shortcut and the menu choice are sent and
    // fully handled, so neither can be left waiting to act after it.
    render_image_observer = [&images](int) {
        ++images;
        shortcut('W');
        test_command(command_open_scene);
        ASSERT_TRUE(test_pump_all());
    };
    // Static so that the completion lambda can count without a capture. It is zeroed separately
    // because a static keeps its value when the test is repeated in one process.
    static int done_calls;
    done_calls = 0;
    render_run([] { ++done_calls; }, 0);
    EXPECT_EQ(images, 1);
    EXPECT_EQ(done_calls, 1);
    EXPECT_EQ(final_render_running, 0);
    EXPECT_TRUE(ran().empty());
    EXPECT_EQ(scene_file_count, 1);
    EXPECT_EQ(material_count, 2);
}

TEST_F(commands, during_the_pass_only_the_switches_printing_the_window_toggles_and_quit_act) {
    prepass_running = 1;
    cmd_menus_busy();
    press_orient();
    // None of these may act during the pass. The toggle pressed above is checked once after them
    // all, since any one that ran would have released it.
    for (int c : {1, 3, 14, 20, 21, 32, 37, 40, 44, 50, 51, 80, 81, 82, 90, 801})
        choose(c);
    EXPECT_TRUE(orient_pressed()) << "nothing ran, not even the orientation's cancel";
    EXPECT_EQ(cur_material_index, 0);
    EXPECT_EQ(ui_current_mode(), 30);
    choose(command_shadows);
    EXPECT_EQ(view_shadows, 1);
    EXPECT_FALSE(orient_pressed()) << "a command that runs ends the orientation";
    choose(command_materials_list);
    EXPECT_EQ(mat_list_is_open(), 1);
    choose(command_quit);
    EXPECT_EQ(quit_requested, 1);
    // A full menu state set while the pass runs lets no more through.
    cmd_menus_update();
    // The full menu update may have enabled these two again, so it is the running pass itself that
    // has to hold them back.
    choose(command_close_scene);
    choose(command_first_object + 1);
    EXPECT_TRUE(ran().empty());
    EXPECT_EQ(cur_material_index, 0);
}

} // namespace
