// The DXF import options window as the user meets it: the import command's file dialog answered, the window
// read back from its widgets, typed into and closed by its buttons and keys, the converted scene checked.
#include "app/dxf_dialog.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/run.h"
#include "app/scene_reset.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "images/image_file.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "scene/import.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "tests/app/app_scene_fixture.h"
#include "tests/ui/box_steps.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/test_input.h"
#include "ui/toggles.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

namespace {

// Message numbers in the order they were reported, without their arguments. It is shared by the
// whole test program, so SetUp empties it before record_alert is registered.
std::vector<int> g_alerts;
void record_alert(int n, std::span<const msg_arg>) { g_alerts.push_back(n); }

const std::string dxf_files = std::string(QUILVAR_SOURCE_DIR) + "/tests/scene/dxf_files/";

class dxf_dialog_test : public app_scene_test {
protected:
    void SetUp() override {
        app_scene_test::SetUp();
        wid_init();
        wid_text_style(0, 0xFFFFFF, 0x000000, 0x000000, 500);
        wid_text_editing_on();
        load_program_interface();
        msg_load(0);
        vm_init([](int) {});
        app_alloc_scene_arrays();
        make_folder("doc");
        // The queue tests name their drawings without a folder, so the document folder has to be
        // the one that drawing() writes into.
        folder_document = folder_rec{path("doc"), 0, true};
        g_alerts.clear();
        err_observe_format(record_alert);
        // The three options are program globals that a test ending in OK changes. Setting them
        // here keeps one test's choices out of the next one's window.
        dxf_scale = 1.0;
        dxf_insert_layer = 0;
        dxf_open_polylines = 0;
        // The import command runs only while the menus allow it.
        cmd_menus_update();
    }
    // The import command with its file dialog choosing doc/<name>.
    void import(const std::string& name, const std::string& in = "doc") {
        const std::string folder = path(in);
        // The name and folder are captured by value, so the answer holds even if the dialog asks
        // only while the messages are being pumped. Returning true stands for a file having been
        // chosen.
        test_answer_file_dialogs([name, folder](const file_dialog_request&, std::string& f, std::string& d) {
            f = name;
            d = folder;
            return true;
        });
        test_command(command_import_dxf);
        ASSERT_TRUE(test_pump_all());
    }
    // Copies a sample drawing into doc under the given name. With the default source, first.dxf
    // and second.dxf have the same contents and differ only in name, which is how the queue test
    // tells their windows apart.
    void drawing(const std::string& name, const std::string& source = "house.dxf") {
        write_file(path("doc/" + name), read_file(dxf_files + source));
    }
    // Null means the window is not open, and the tests check closing that way.
    static window_rec* dialog() { return itf_window_of(dxfdlg_window); }
    static std::string title() {
        // A missing line becomes an empty string, since building a std::string from null is
        // undefined. The comparison then fails with a readable text.
        const char* t = wid_line_text(dxfdlg_state.title.live(), 0);
        return t ? t : "";
    }
    static std::string field() {
        const char* t = wid_line_text(dxfdlg_state.field.live(), 0);
        return t ? t : "";
    }
    // Clicks the middle of the widget in the window's own coordinates. A failed ASSERT leaves only
    // this helper, and the calling test runs on, so the test's later checks still report.
    static void click(const widget_slot& slot) {
        widget* w = slot.live();
        ASSERT_NE(w, nullptr);
        user_click(dialog(), w->x + w->w / 2, w->y + w->h / 2);
    }
    // Hands the code straight to the window's key handler instead of queueing a key press, then
    // pumps what the handler posted. The tests use 13 (Enter) as OK and 27 (Escape) to leave
    // without converting.
    static void key(int code) {
        window_rec* w = dialog();
        ASSERT_NE(w, nullptr);
        dxfdlg_key(w, code);
        ASSERT_TRUE(test_pump_all());
    }
    // Keys go to the active window: the user clicks the window, away from its controls, first.
    static void type(const char* text) {
        // The point is fixed in window coordinates. A layout that puts a control at 372, 30 would
        // make this click press it before the typing starts.
        user_click(dialog(), 372, 30);
        test_type(text);
        ASSERT_TRUE(test_pump_all());
    }
    // The button of toggle `value` of the window's group.
    static widget* toggle_button(int value) {
        // The toggle table holds other windows' groups too, so both the group and the value must
        // match. In this group value 0 is the insert layer switch and value 1 the open polylines
        // switch. Null means no such toggle is registered.
        for (const toggle& t : toggles.slots)
            if (t.group == dxfdlg_toggle_group && t.value == value) return t.button;
        return nullptr;
    }
    static std::array<double, 3> scene_size() {
        // scene_bbox holds the three minimums first and then the three maximums, so entry k + 3
        // minus entry k is the extent along axis k.
        return {scene_bbox[3] - scene_bbox[0], scene_bbox[4] - scene_bbox[1], scene_bbox[5] - scene_bbox[2]};
    }
    // vm_last gives the index of the last element, so one more is the count. With no face array
    // allocated the count is 0.
    static int32_t faces() { return scene_face_array ? vm_last(scene_face_array) + 1 : 0; }
    static bool options_are(double scale, int insert_layer, int open_polylines) {
        return dxf_scale == scale && dxf_insert_layer == insert_layer && dxf_open_polylines == open_polylines;
    }
};

} // namespace

TEST_F(dxf_dialog_test, the_window_names_the_file_and_its_size_and_ok_keeps_the_last_number_typed) {
    std::string padded = read_file(dxf_files + "house.dxf");
    // Group code 999 is a comment in DXF, so the padding changes the size of the file but not its
    // geometry. Each full comment takes 4 + 70 + 1 = 75 bytes.
    const std::string comment = "999\n" + std::string(70, 'c') + "\n";
    std::string head;
    while (head.size() + comment.size() + padded.size() <= 2500000) head += comment;
    // One shorter comment fills what is left. The 5 is its fixed part, the four bytes of the 999
    // line and the final newline, so a gap of 40 bytes gets 35 letters and the total comes out
    // exact.
    head += "999\n" + std::string(2500000 - head.size() - padded.size() - 5, 'c') + "\n";
    padded = head + padded;
    ASSERT_EQ(padded.size(), 2500000u);
    write_file(path("doc/padded.dxf"), padded);

    import("padded.dxf");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dxfdlg_state.open, 1);
    EXPECT_EQ(cur_panel, panel_dxf_options);
    EXPECT_NE(title().find("padded.dxf"), std::string::npos) << title();
    // 2,500,000 bytes read as 2.50, so the title counts in decimal millions. Units of 1,048,576
    // bytes would give 2.38.
    EXPECT_NE(title().find("2.50"), std::string::npos) << title();
    EXPECT_EQ(field(), "1");
    EXPECT_EQ(scene_file_count, 0) << "nothing is converted before OK";

    // The typed text replaces the selected one; a text that is no number leaves the scale.
    type("0.5");
    EXPECT_EQ(dxfdlg_state.working.scale, 0.5);
    // This text lands behind the first one instead of replacing it. The field then holds no
    // number, and the working scale stays at the last value that was one, which OK stores below.
    type("abc");
    EXPECT_EQ(field(), "0.5abc");
    EXPECT_EQ(dxfdlg_state.working.scale, 0.5);
    EXPECT_EQ(dxf_scale, 1.0) << "the options change only on OK";
    click(dxfdlg_state.ok);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(dxfdlg_state.open, 0);
    EXPECT_EQ(cur_panel, panel_camera) << "the imported scene's camera editor follows";
    EXPECT_EQ(dxf_scale, 0.5);
    EXPECT_EQ(scene_file_count, 1);
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(dxf_dialog_test, the_scale_and_the_open_polylines_reach_the_converted_scene) {
    drawing("house.dxf");
    import("house.dxf");
    key(13);
    ASSERT_EQ(scene_file_count, 1);
    const std::array<double, 3> at_one = scene_size();

    // The reset removes the first import, so the file count and the bounding box describe the
    // second one alone.
    app_scene_reset();
    import("house.dxf");
    type("0.5");
    key(13);
    ASSERT_EQ(scene_file_count, 1);
    const std::array<double, 3> at_half = scene_size();
    // The tolerance is a millionth of each axis's own extent, so the check is equally strict for a
    // long side and a short one.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(at_half[k], at_one[k] * 0.5, 1e-6 * at_one[k]) << "axis " << k;

    drawing("every_kind.dxf", "every_kind.dxf");
    // OK stored 0.5 above, and the next window would start from it.
    dxf_scale = 1.0;
    app_scene_reset();
    import("every_kind.dxf");
    key(13);
    // Face count with the open polylines switch off. The second import of the same drawing differs
    // only in that switch, so extra faces can come only from it.
    const int32_t closed_only = faces();
    app_scene_reset();
    import("every_kind.dxf");
    widget* open_polylines = toggle_button(1);
    ASSERT_NE(open_polylines, nullptr);
    user_click(dialog(), open_polylines->x + 2, open_polylines->y + 2);
    EXPECT_EQ(dxfdlg_state.working.open_polylines, 1);
    EXPECT_EQ(dxf_open_polylines, 0);
    key(13);
    EXPECT_EQ(dxf_open_polylines, 1);
    EXPECT_GT(faces(), closed_only);
}

// Every end without OK: the options stay, nothing is converted, the next waiting drawing gets its window.
struct dismissal {
    const char* name;
    // Takes the base fixture because the parameterised class is declared only after this struct
    // and needs it as its parameter type. The cancel entry casts back down, which holds because
    // the suite's only test runs on that class.
    void (*act)(dxf_dialog_test*);
};

class dxf_dialog_dismissal : public dxf_dialog_test, public ::testing::WithParamInterface<dismissal> {
public:
    // click() is protected in the fixture, so the cancel entry, a lambda outside the class, needs
    // this public way in.
    void press_cancel() { click(dxfdlg_state.cancel); }
};

TEST_P(dxf_dialog_dismissal, leaves_the_options_converts_nothing_and_goes_on_with_the_queue) {
    drawing("first.dxf");
    drawing("second.dxf");
    opt_queue_scene_file("first.dxf");
    opt_queue_scene_file("second.dxf");
    opt_load_queued_scenes();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_STREQ(import_source_path.data(), "first.dxf");
    // The scale and the insert layer are both moved off their defaults in the working copy, so a
    // dismissal that stored them would show up in options_are().
    type("3");
    tog_select(dxfdlg_toggle_group, 0, 1, 1);
    EXPECT_EQ(dxfdlg_state.working.insert_layer, 1);

    GetParam().act(this);
    ASSERT_TRUE(test_pump_all());
    // The dismissal only ends the first window. Messages and timers are both run before the
    // checks, so that the queue can move on to the second drawing.
    wid_run_timers();
    EXPECT_TRUE(options_are(1.0, 0, 0));
    EXPECT_EQ(scene_file_count, 0);
    EXPECT_EQ(material_count, 0);
    // The second drawing's window, with the options as they were.
    ASSERT_NE(dialog(), nullptr);
    EXPECT_STREQ(import_source_path.data(), "second.dxf");
    EXPECT_NE(title().find("second.dxf"), std::string::npos);
    // The new window reads the options afresh: 1, not the 3 typed into the dismissed one.
    EXPECT_EQ(field(), "1");
    EXPECT_EQ(cur_panel, panel_dxf_options);
}

// The last argument turns each entry's name into the test's suffix, so the names must stay unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ends, dxf_dialog_dismissal,
    ::testing::Values(dismissal{"cancel", [](dxf_dialog_test* t) { static_cast<dxf_dialog_dismissal*>(t)->press_cancel(); }},
                      dismissal{"escape", [](dxf_dialog_test*) { dxfdlg_key(itf_window_of(dxfdlg_window), 27); }},
                      dismissal{"another_panel", [](dxf_dialog_test*) { panel_open(panel_preferences); }}),
    [](const ::testing::TestParamInfo<dismissal>& info) { return std::string(info.param.name); });

TEST_F(dxf_dialog_test, two_reverts_give_back_what_was_typed_and_a_second_open_does_nothing) {
    drawing("house.dxf");
    import("house.dxf");
    type("0.001");
    EXPECT_EQ(dxfdlg_state.working.scale, 0.001);
    // The snapshot holds scale 0.001 with open polylines off, and the switch is turned on after
    // it. Each undo exchanges the snapshot and the working values, so the switch goes 1, 0, 1, and
    // a further pair of undos ends at 1 again.
    dxfdlg_snapshot();
    tog_select(dxfdlg_toggle_group, 1, 1, 1);
    ui_undo_panel();
    EXPECT_EQ(dxfdlg_state.working.scale, 0.001);
    EXPECT_EQ(dxfdlg_state.working.open_polylines, 0);
    EXPECT_EQ(wid_is_pressed(toggle_button(1)), 0) << "the switch shows the value put back";
    ui_undo_panel();
    EXPECT_EQ(dxfdlg_state.working.open_polylines, 1);
    EXPECT_EQ(wid_is_pressed(toggle_button(1)), 1);
    ui_undo_panel();
    ui_undo_panel();
    EXPECT_EQ(dxfdlg_state.working.scale, 0.001);
    EXPECT_EQ(field().substr(0, 5), "0.001");

    // The widget pointer serves as the window's identity: a second open that rebuilt the window
    // would put another widget in the slot.
    const widget* field_before = dxfdlg_state.field.live();
    dxfdlg_open(0);
    EXPECT_EQ(dxfdlg_state.field.live(), field_before);
    EXPECT_EQ(dxfdlg_state.working.scale, 0.001) << "the values are not read again";
    key(13);
    EXPECT_EQ(dxf_scale, 0.001);
    EXPECT_EQ(dxf_open_polylines, 1);
}

TEST_F(dxf_dialog_test, it_closes_the_open_panel_and_leaves_no_toggle_behind) {
    drawing("house.dxf");
    // Only the panel number is set, with no output window behind it, which is enough for the
    // import to find another panel current.
    cur_panel = panel_output;
    import("house.dxf");
    EXPECT_EQ(cur_panel, panel_dxf_options);
    key(27);
    EXPECT_EQ(cur_panel, panel_none);
    for (const toggle& t : toggles.slots) EXPECT_NE(t.group, dxfdlg_toggle_group);
    // Reloading the interface closes and reopens it for the same drawing: no import goes on meanwhile.
    import("house.dxf");
    itf_reopen_all();
    wid_run_timers();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dxfdlg_state.open, 1);
    EXPECT_EQ(cur_panel, panel_dxf_options);
}

TEST_F(dxf_dialog_test, a_read_with_errors_leaves_its_log_beside_the_drawing_beside_a_users_own) {
    // A polyface mesh of three vertices (flag 192) and two faces (flag 128). The first face uses
    // vertices 1, 2 and 3; the second names vertex 9, which does not exist, and so gives the read
    // an error to log.
    const std::string polyface =
        "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n8\nL\n66\n1\n70\n64\n0\nVERTEX\n8\nL\n10\n0\n20\n0\n70\n192\n"
        "0\nVERTEX\n8\nL\n10\n1\n20\n0\n70\n192\n0\nVERTEX\n8\nL\n10\n1\n20\n1\n70\n192\n"
        "0\nVERTEX\n8\nL\n70\n128\n71\n1\n72\n2\n73\n3\n0\nVERTEX\n8\nL\n70\n128\n71\n1\n72\n9\n73\n3\n"
        "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    make_folder("doc/plans");
    write_file(path("doc/plans/broken.dxf"), polyface);
    // The log's usual name is already taken, so the log has to go to dxferror1 and leave this file
    // as it was.
    write_file(path("doc/plans/dxferror"), "the user's own notes\n");
    import("broken.dxf", "doc/plans");
    key(13);
    EXPECT_EQ(read_file(path("doc/plans/dxferror")), "the user's own notes\n");
    ASSERT_TRUE(exists(path("doc/plans/dxferror1")));
    const std::string log = read_file(path("doc/plans/dxferror1"));
    EXPECT_NE(log.find("DXF Error 4009"), std::string::npos) << log;
    EXPECT_NE(log.find("line "), std::string::npos) << log;
    // The log belongs in the drawing's folder, doc/plans, not in its parent.
    EXPECT_FALSE(exists(path("doc/dxferror")));

    // A clean read leaves no log.
    folder_document = folder_rec{path("doc"), 0, true};
    drawing("house.dxf");
    app_scene_reset();
    import("house.dxf");
    key(13);
    EXPECT_FALSE(exists(path("doc/dxferror")));
    // dxferror and dxferror1 are both taken in plans, so a further log there would be dxferror2.
    EXPECT_FALSE(exists(path("doc/plans/dxferror2")));
}
