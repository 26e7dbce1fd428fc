// Viewpoints as the user gets them: from option files opened by command 1 and written back by Save, and
// through the camera editor's add, delete, rename and marks, with the camera plan view open or not.
#include <span>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/plan_items.h"
#include "app/plan_view.h"
#include "app/run.h"
#include "app/viewpoints.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "render/camera.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "core/strings.h"
#include "shading/graph.h"
#include "shading/texture_tree.h"
#include "tests/app/app_scene_fixture.h"
#include "tests/ui/box_steps.h"
#include "ui/platform/test_input.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/widget_text.h"

namespace {

// Global because record_alert is a plain function and can carry no state of its own. SetUp empties
// it for each test.
std::vector<int> g_alerts;
void record_alert(int n, std::span<const msg_arg>) { g_alerts.push_back(n); }

// Exact on purpose of the checks here: the vectors compared are copied or read back, not computed,
// so a tolerance would hide a changed value.
bool same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Sets up the program's interface, messages and an empty viewpoint table without running the
// program. Tests fill the table from option files or with three_viewpoints, act through the
// editor's functions or through commands, and read the table, the camera and the recorded alerts.
class viewpoints_test : public app_scene_test {
protected:
    void SetUp() override {
        app_scene_test::SetUp();
        load_program_interface();
        // The messages must be loaded before vp_default_names below, which builds the slots' names
        // from message 300.
        msg_load(0);
        wid_init();
        wid_text_editing_on();
        vm_init([](int) {});
        app_alloc_scene_arrays();
        make_folder("doc");
        folder_document = folder_rec{path("doc"), 0, true};
        vp_reset_table();
        vp_default_names();
        g_alerts.clear();
        err_observe_format(record_alert);
    }
    void TearDown() override {
        // Closes a plan that a test left open and clears the pointer, so the next test does not
        // start with a closed plan.
        if (vp_editor_state.camera_plan) plan_close(vp_editor_state.camera_plan);
        vp_editor_state.camera_plan = nullptr;
        app_scene_test::TearDown();
    }

    // Pumps the events after sending the command, so its effects are in place when the helper
    // returns.
    void command(int n) {
        cmd_menus_update();
        test_command(n);
        ASSERT_TRUE(test_pump_all());
    }
    // Opens doc/<name> by command 1, over a database of one triangle.
    void open_option_file(const std::string& name, const std::string& text) {
        write_file(path("doc/room.db"),
                   "1\n#\"Room\"\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n3\n0 0 0\n1 0 0\n0 1 0\n0\n1\np 0 3 0 1 2\n0\n");
        write_file(path("doc/" + name), "-dbfile \"room.db\"\n" + text);
        // The answer is installed before the command is sent, because the command asks for the
        // file while it runs. The name is captured by value, so the answer does not depend on the
        // caller's string.
        test_answer_file_dialogs([name, this](const file_dialog_request&, std::string& f, std::string& d) {
            f = name;
            d = path("doc");
            return true;
        });
        command(command_open_scene);
    }
    // Reads a slot without comparing i with the count, so tests can also look at the defaults of
    // unused slots.
    static const viewpoint& vp(int i) { return viewpoint_table.slots[static_cast<size_t>(i)]; }

    // Three viewpoints named A, B, C, the second current, over one material.
    static void three_viewpoints() {
        material_count = 1;
        for (const char* name : {"A", "B", "C"}) {
            // Starts from a copy of the next unused slot, which supplies the default up vector and
            // focal.
            viewpoint v = vp(viewpoint_table.count);
            text_copy(v.name.data(), name, 32);
            // The count is read before vp_add raises it, so A, B and C get the eye x values 0, 1
            // and 2, and each can be told apart by position.
            v.eye = {double(viewpoint_table.count), 0, 0};
            v.target = {0, 0, 50};
            vp_add(&v);
        }
        vp_select(1);
    }
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < viewpoint_table.count; ++i) out.emplace_back(vp(i).name.data());
        return out;
    }
};

} // namespace

TEST_F(viewpoints_test, the_keywords_of_an_option_file_give_one_current_listed_viewpoint) {
    open_option_file("room.opt", "-eye 1 2 3\n-target 4 5 6\n");
    ASSERT_EQ(viewpoint_table.count, 1);
    const viewpoint& v = vp(0);
    EXPECT_EQ(v.flags, VP_CURRENT | VP_LISTED);
    EXPECT_TRUE(same(v.eye, {1, 2, 3}) && same(v.target, {4, 5, 6}));
    // The file gives neither an up vector nor a focal, so both come from the defaults.
    EXPECT_TRUE(same(v.up, {0, 1, 0}));
    EXPECT_EQ(v.focal, 50);
    // The index and the pointer name the same slot and have to change together; the camera is set
    // from that slot as well.
    EXPECT_EQ(vp_editor_state.current_index, 0);
    EXPECT_EQ(vp_editor_state.current, &vp(0));
    EXPECT_TRUE(same(cam_eye, {1, 2, 3}) && same(cam_target, {4, 5, 6}));
    EXPECT_EQ(cam_focal_angle, 50);
}

TEST_F(viewpoints_test, mpov_lines_replace_or_append_and_come_back_from_save_unchanged) {
    // Main stands second in the file but ends up in slot 0: it is the current one and takes the
    // place of the viewpoint made from -eye and -target. Side is appended behind it. The last
    // number but one of a line is the focal, 0 for Side and 45 for Main.
    open_option_file("room.opt", "-eye 1 2 3\n-target 4 5 6\n"
                                 "-mpov \"Side\" 9 9 9 0 0 0 0 1 0 0.5 0.25 -1 2 -7 11 0.125 0 3.5\n"
                                 "-mpov \"Main\" 5 5 5 6 6 6 0 0 1 1 2 3 1 42 -3 0.5 45 2.25\n");
    ASSERT_EQ(viewpoint_table.count, 2);
    EXPECT_STREQ(vp(0).name.data(), "Main") << "the current one replaces the one the keywords defined";
    EXPECT_EQ(vp(0).flags, VP_CURRENT | VP_LISTED);
    EXPECT_STREQ(vp(1).name.data(), "Side");
    EXPECT_EQ(vp(1).focal, 50) << "a focal of 0 is the default";
    EXPECT_TRUE(same(cam_eye, {5, 5, 5}));

    // A copy, because the reset and the second reading below overwrite the slots.
    const std::vector<viewpoint> read(viewpoint_table.slots.begin(), viewpoint_table.slots.begin() + 2);
    command(command_save);
    const std::string written = read_file(path("doc/room.opt"));
    ASSERT_NE(written.find("-mpov \"Side\""), std::string::npos) << written;

    // Empties the table, so that what is compared below can come only from the written file.
    vp_reset_table();
    opt_push_file(path("doc/room.opt").c_str());
    opt_read_files(0);
    ASSERT_EQ(viewpoint_table.count, 2);
    // The reserved fields are compared too: a save must carry them along even though the editor
    // offers no meaning for them here. The fractions are exact in binary, which allows plain
    // equality.
    for (int i = 0; i < 2; ++i) {
        const viewpoint &a = read[static_cast<size_t>(i)], &b = vp(i);
        EXPECT_STREQ(a.name.data(), b.name.data());
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.reserved_int1, b.reserved_int1);
        EXPECT_EQ(a.reserved_int2, b.reserved_int2);
        EXPECT_EQ(a.reserved_real, b.reserved_real);
        EXPECT_TRUE(same(a.reserved_vec, b.reserved_vec));
        EXPECT_TRUE(same(a.eye, b.eye) && same(a.target, b.target) && same(a.up, b.up));
        EXPECT_EQ(a.pitch, b.pitch);
        EXPECT_EQ(a.focal, b.focal);
    }
}

TEST_F(viewpoints_test, a_file_ending_inside_an_mpov_line_stops_with_alert_5_and_keeps_what_was_read) {
    const std::string whole = "-mpov \"Kept\" 1 1 1 2 2 2 0 1 0 0 0 0 2 0 0 0 40 0";
    write_file("whole.opt", whole);
    opt_push_file("whole.opt");
    opt_read_files(0);
    EXPECT_EQ(g_alerts, std::vector<int>{}) << "a whole record at the end of the file without a line end";
    ASSERT_EQ(viewpoint_table.count, 1);

    // The file repeats the whole record before the cut one, which breaks off after five numbers.
    write_file("cut.opt", whole + "\n-mpov \"Cut\" 1 2 3 4 5");
    opt_push_file("cut.opt");
    opt_read_files(0);
    EXPECT_EQ(g_alerts, std::vector<int>{5});
    // The repeated record is appended and not merged with the first, so the two entries are both
    // Kept. The cut record raises alert 5 and adds nothing.
    ASSERT_EQ(viewpoint_table.count, 2);
    EXPECT_STREQ(vp(0).name.data(), "Kept");
    EXPECT_STREQ(vp(1).name.data(), "Kept");
}

TEST_F(viewpoints_test, a_reset_table_names_every_slot_from_message_300) {
    EXPECT_EQ(viewpoint_table.count, 0);
    // An index of -1 means that no viewpoint is current.
    EXPECT_EQ(vp_editor_state.current_index, -1);
    EXPECT_STREQ(vp(7).name.data(), msg_format(300, 7));
    EXPECT_TRUE(same(vp(7).eye, {0, 0, -200}) && same(vp(7).up, {0, 1, 0}));
    EXPECT_EQ(vp(7).focal, 50);
    // Slot 254 has a name too, although an add is refused once the count is 254 and slots 0 to 253
    // are taken.
    EXPECT_STREQ(vp(254).name.data(), msg_format(300, 254));
}

TEST_F(viewpoints_test, a_direction_too_long_for_a_float_length_is_none) {
    viewpoint v = vp(0);
    v.eye = {0, 0, 0};
    // The square of 3e19 is 9e38, above the largest float of about 3.4e38, so the length overflows
    // to infinity. The direction is then zero, the value for no direction, while a distance of 4
    // gives the unit vector along z.
    v.target = {3e19, 0, 0};
    vp_direction(&v);
    EXPECT_TRUE(same(v.dir, {0, 0, 0}));
    v.target = {0, 0, 4};
    vp_direction(&v);
    EXPECT_NEAR(v.dir.z, 1, 1e-7);
}

TEST_F(viewpoints_test, an_add_copies_the_current_one_but_its_name_and_asks_for_a_name) {
    status_open();
    three_viewpoints();
    // Fills the current slot with values unlike the defaults, so a field that the add forgot to
    // copy would show.
    viewpoint& cur = viewpoint_table.slots[1];
    cur.pitch = 0.25;
    cur.up = {0, 0, 1};
    cur.reserved_int1 = 7;
    cur.reserved_vec = {1, 2, 3};
    // The source is taken off the list, yet the added viewpoint is listed: the flags are set
    // afresh and not copied.
    cur.flags &= ~VP_LISTED;
    vp_add_current();
    ASSERT_EQ(viewpoint_table.count, 4);
    const viewpoint& added = vp(3);
    EXPECT_STREQ(added.name.data(), msg_format(300, 3));
    EXPECT_EQ(added.flags, VP_CURRENT | VP_LISTED);
    // The current mark moves to the new slot, since only one viewpoint may bear it.
    EXPECT_EQ(vp(1).flags & VP_CURRENT, 0);
    EXPECT_EQ(added.pitch, 0.25);
    EXPECT_TRUE(same(added.up, {0, 0, 1}) && same(added.eye, vp(1).eye) && same(added.reserved_vec, {1, 2, 3}));
    EXPECT_EQ(added.reserved_int1, 7);
    EXPECT_EQ(vp_editor_state.current_index, 3);
    // The undo record is taken from the viewpoint that has just become current.
    EXPECT_EQ(viewpoint_table.undo.pitch, 0.25);
    EXPECT_TRUE(box_state.open);
    EXPECT_EQ(box_state.message, 112);
    EXPECT_STREQ(status_line.shown_text.data(), msg_format_help(28));
}

TEST_F(viewpoints_test, an_add_without_a_current_one_takes_the_camera) {
    // The table is still empty, so there is no current viewpoint to copy and the eye and target
    // come from the camera.
    material_count = 1;
    cam_eye = {1, 2, 3};
    cam_target = {3, 2, 1};
    vp_add_current();
    ASSERT_EQ(viewpoint_table.count, 1);
    EXPECT_TRUE(same(vp(0).eye, {1, 2, 3}) && same(vp(0).target, {3, 2, 1}));
    EXPECT_EQ(vp(0).focal, 50);
    EXPECT_EQ(vp_editor_state.current_index, 0);
}

TEST_F(viewpoints_test, at_254_viewpoints_an_add_says_so_on_the_status_line) {
    material_count = 1;
    status_open();
    // Sets the count directly instead of adding 254 times; the slots keep their defaults.
    viewpoint_table.count = 254;
    vp_select(0);
    vp_add_current();
    EXPECT_EQ(viewpoint_table.count, 254);
    EXPECT_STREQ(status_line.shown_text.data(), "Too many viewpoints");
    // The refusal comes before the box that asks for a name.
    EXPECT_FALSE(box_state.open);
}

// One deletion from A, B, C: current is the index deleted, left the names that remain, and
// selected the index expected to be current afterwards.
struct delete_case {
    const char* name;
    int current;
    std::vector<std::string> left;
    int selected;
};

class deleting : public viewpoints_test, public ::testing::WithParamInterface<delete_case> {};

// Deleting B at index 1 moves C down to 1, which is then selected. Deleting C at index 2 leaves no
// such index, so the last one, 1, is taken.
TEST_P(deleting, selects_the_viewpoint_at_the_old_index_or_the_last) {
    const delete_case& c = GetParam();
    three_viewpoints();
    vp_select(c.current);
    vp_delete_current();
    EXPECT_EQ(names(), c.left);
    EXPECT_EQ(vp_editor_state.current_index, c.selected);
    EXPECT_EQ(vp(c.selected).flags & VP_CURRENT, VP_CURRENT);
}

INSTANTIATE_TEST_SUITE_P(viewpoints, deleting,
                         ::testing::Values(delete_case{"the_middle", 1, {"A", "C"}, 1},
                                           delete_case{"the_last", 2, {"A", "B"}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(viewpoints_test, the_last_viewpoint_is_never_deleted) {
    three_viewpoints();
    viewpoint_table.count = 1;
    vp_select(0);
    // Prepared before the delete, because the refusal shows an alert box that has to be answered
    // with Enter.
    test_answer_boxes([] { test_type("\r"); });
    vp_delete_current();
    EXPECT_EQ(g_alerts, std::vector<int>{40});
    EXPECT_EQ(viewpoint_table.count, 1);
}

TEST_F(viewpoints_test, a_typed_name_loses_its_quotes_and_control_characters_and_is_cut_to_31) {
    three_viewpoints();
    // 32 characters of which one is a quote, so 31 remain, exactly the limit. Cutting to 31 before
    // dropping the quote would lose the final e.
    const std::string typed = "Hall \"north view 0123456789abcde";
    ASSERT_EQ(typed.size(), 32u);
    vp_rename_done(1, typed.c_str());
    EXPECT_STREQ(vp(1).name.data(), "Hall north view 0123456789abcde");
    vp_rename_done(1, "a\x01\tb\x7f");
    EXPECT_STREQ(vp(1).name.data(), "ab");
    vp_rename_done(1, "Hall north view 0123456789abcdefghij");
    EXPECT_STREQ(vp(1).name.data(), "Hall north view 0123456789abcde");
    vp_rename_done(0, "Other");
    // An empty name, or one that is empty once its quotes are gone, is ignored and the old name
    // stays. The rename of slot 0 just before must not reach slot 1 either.
    vp_rename_done(1, "");
    vp_rename_done(1, "\"\"");
    EXPECT_STREQ(vp(1).name.data(), "Hall north view 0123456789abcde");
    ASSERT_EQ(vp(1).flags & VP_LISTED, 0);
    vp_mark_toggled(1);
    EXPECT_EQ(vp(1).flags & VP_LISTED, VP_LISTED);
    vp_mark_toggled(1);
    EXPECT_EQ(vp(1).flags & VP_LISTED, 0);
}

TEST_F(viewpoints_test, with_the_camera_plan_open_an_add_puts_an_item_and_a_delete_removes_it) {
    three_viewpoints();
    plan_view* plan = plan_open(23, [](window_rec*) {});
    ASSERT_NE(plan, nullptr);
    // The add and the delete find the plan through this pointer, so it is set before them.
    vp_editor_state.camera_plan = plan;
    // Set on the current viewpoint before the add, so the copy and its plan item carry a focal of
    // 30.
    viewpoint_table.slots[1].focal = 30;
    vp_add_current();
    // Closes the box in which the add asks for a name.
    box_close(nullptr);
    // The ids run parallel to the slots, so index 3 belongs to the viewpoint just added. The id is
    // kept in a local for the look-up after the deletion.
    const int id = viewpoint_table.plan_ids[3];
    const plan_item* item = plan_find_item(plan, id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, PLAN_CAMERA);
    EXPECT_TRUE(same(item->pos, vp(3).eye) && same(item->aim, vp(3).target));
    // The focal is in degrees and the cone in radians: 30 times pi / 180 is about 0.5236.
    EXPECT_NEAR(item->cone, 30 * 0.017453292519943295, 1e-9);
    EXPECT_EQ(item->flags & (PLAN_MOVABLE | PLAN_SELECTABLE | PLAN_AIM_WHEN_SELECTED),
              PLAN_MOVABLE | PLAN_SELECTABLE | PLAN_AIM_WHEN_SELECTED);

    // Slot 3 is the current viewpoint since the add, and vp_update_direction carries its changed
    // eye over to the plan item.
    viewpoint_table.slots[3].eye = {7, 8, 9};
    vp_update_direction();
    EXPECT_TRUE(same(plan_find_item(plan, id)->pos, {7, 8, 9}));

    vp_delete_current();
    EXPECT_EQ(plan_find_item(plan, id), nullptr);
    EXPECT_EQ(viewpoint_table.count, 3);
}
