// The window procedures' rows that the entry point completes: the about item of the system menus, the
// menu initialisation, the end of the session, moves during a final render and dropped files.
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/splash.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/ray_shading.h"
#include "render/reshade.h"
#include "tests/render/final_run_fixture.h"
#include "tests/ui/box_steps.h"
#include "tests/ui/platform/message_path_fixture.h"
#include "ui/menus.h"
#include "ui/platform/native_menu.h"

namespace {

// A function-local static lets the sink reach the list without capturing anything. It outlives
// each test, so SetUp clears it.
std::vector<int>& dispatched() {
    static std::vector<int> seen;
    return seen;
}

class entry_procs_test : public message_path_test {
protected:
    void SetUp() override {
        message_path_test::SetUp();
        dispatched().clear();
        // Commands are only recorded, and answered with 1 as handled, so a test can see which
        // command a window procedure sent without its effects.
        app_command_sink = [](int command) {
            dispatched().push_back(command);
            return 1;
        };
    }
    void TearDown() override {
        // The sink and both flags are program globals that the window procedures react to, so they
        // are put back before the base fixture closes down.
        app_command_sink = cmd_dispatch;
        final_render_running = 0;
        scene_file_count = 0;
        message_path_test::TearDown();
    }
    // The window must still exist, because the result of native_find is used without a check.
    static std::vector<int> system_items(int hwnd) {
        std::vector<int> out;
        for (const native_menu_item& i : native_find(hwnd)->system_menu_items) out.push_back(i.command);
        return out;
    }
    static const char* system_text(int hwnd, int command) {
        for (const native_menu_item& i : native_find(hwnd)->system_menu_items)
            if (i.command == command) return i.text;
        // A text no test expects, so a missing item fails the comparison visibly.
        return "<none>";
    }
};

TEST_F(entry_procs_test, the_about_item_opens_the_about_window_from_both_procedures) {
    load_program_interface();
    msg_load(0);
    window_rec* w = noted(20, 60, 100, 80);
    settle();
    test_system_command(nullptr, 666);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(about_is_open, 1);
    // Closing in between makes the second check prove that the second request opened the window
    // itself.
    app_about_close(nullptr);
    test_system_command(w, 666);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(about_is_open, 1);
    app_about_close(nullptr);
    // The item opens the window directly; nothing passes through the command sink.
    EXPECT_TRUE(dispatched().empty());
}

TEST_F(entry_procs_test, menu_initialisation_puts_the_about_and_zoom_items_back_last_with_their_texts) {
    const int main = draw_port.main_window;
    // Item 5 goes in after 666, so 666 is not last to begin with. Only an item that was removed
    // and added again can end up last with the new text.
    native_system_menu_append(main, 666, "old text");
    native_system_menu_append(main, 5, "another");
    text_copy(about_menu_text, "About Quilvar...", int(sizeof about_menu_text));
    native_msg m;
    m.hwnd = main;
    m.type = msg_type::init_menu;
    native_send(m);
    ASSERT_FALSE(system_items(main).empty());
    EXPECT_EQ(system_items(main).back(), 666);
    EXPECT_STREQ(system_text(main, 666), "About Quilvar...");

    // A window with a zoom callback gets item 22 back last; one without keeps its menu as it was.
    window_rec* zoomed = noted(20, 60, 100, 80);
    window_rec* plain = noted(150, 60, 60, 40);
    // Clearing the callback is all that sets this window apart from the zoomed one.
    plain->on_zoom = nullptr;
    native_system_menu_append(zoomed->hwnd, 5, "another");
    const std::vector<int> plain_before = system_items(plain->hwnd);
    m.hwnd = zoomed->hwnd;
    native_send(m);
    EXPECT_EQ(system_items(zoomed->hwnd).back(), 22);
    m.hwnd = plain->hwnd;
    native_send(m);
    EXPECT_EQ(system_items(plain->hwnd), plain_before);
}

TEST_F(entry_procs_test, the_end_of_the_session_is_refused_while_a_scene_is_loaded) {
    scene_file_count = 1;
    test_end_session();
    // run_to_end gives no value when the program goes on and a value when the run ended it. The
    // refusal sends command 999 instead of ending anything.
    EXPECT_EQ(run_to_end([] { ASSERT_TRUE(test_pump_all()); }), std::nullopt) << "refused";
    EXPECT_EQ(dispatched(), std::vector<int>{999});

    // Without a scene the session ends the program, asking nothing.
    dispatched().clear();
    scene_file_count = 0;
    test_end_session();
    EXPECT_NE(run_to_end([] { test_pump_all(); }), std::nullopt) << "let through";
    EXPECT_TRUE(dispatched().empty());
}

TEST_F(entry_procs_test, a_move_during_a_final_render_is_ignored) {
    window_rec* w = noted(20, 60, 100, 80);
    settle();
    native_msg m;
    m.hwnd = w->hwnd;
    m.type = msg_type::move;
    m.a = 200;
    m.b = 150;
    // The same message is sent twice and only this flag changes between, so the flag alone decides
    // whether the move reaches the window. While it is set, x stays 20 although the message says
    // 200.
    final_render_running = 1;
    native_send(m);
    EXPECT_TRUE(calls_of(w).empty());
    EXPECT_EQ(w->x, 20);
    final_render_running = 0;
    native_send(m);
    EXPECT_EQ(calls_of(w).back(), "move");
}

// Drops on a program window of the whole interface, with the scene arrays and the paged memory.
class drop_test : public final_run_test {
protected:
    void SetUp() override {
        final_run_test::SetUp();
        target = win_create(40, 80, 120, 90, 0, "target", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(target, nullptr);
        native_set_accepts_drops(target->hwnd, true);
        ASSERT_TRUE(test_pump_all());
        // Drops are accepted only while the main loop is idle, so the tests start in that state
        // and the busy test clears it.
        render_idle = 1;
        ambient = {0, 0, 0};
        make_folder("a");
        make_folder("b");
        // The two files set different ambient colours over the black set above, so the colour
        // shows which file was read: red 11 for the first, 21 for the second, 0 for neither.
        write_file("a/first.opt", "-ambiant 11 12 13\n");
        write_file("b/second.opt", "-ambiant 21 22 23\n");
    }
    void TearDown() override {
        render_idle = 0;
        cur_panel = 0;
        final_run_test::TearDown();
    }
    window_rec* target = nullptr;
};

TEST_F(drop_test, of_two_dropped_files_the_first_is_read_in_its_own_folder) {
    const size_t beeps_before = backend().beeps.size();
    test_drop_on(target, {path("a/first.opt"), path("b/second.opt")});
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(ambient.red, 11);
    EXPECT_EQ(ambient.blue, 13);
    EXPECT_EQ(folder_document.path, path("a"));
    // The pair gives exactly one beep: the first file is read, and the second is turned away.
    EXPECT_EQ(backend().beeps.size(), beeps_before + 1);
}

TEST_F(drop_test, a_drop_while_the_main_loop_is_busy_only_beeps) {
    render_idle = 0;
    const size_t beeps_before = backend().beeps.size();
    test_drop_on(target, {path("a/first.opt")});
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(ambient.red, 0);
    EXPECT_EQ(folder_document.path, folder());
    EXPECT_EQ(backend().beeps.size(), beeps_before + 1);
    // A file of a kind the program does not open is refused the same way.
    render_idle = 1;
    // The text would be valid in an option file, so ambient staying 0 shows that the kind of file
    // decides, not its contents.
    write_file(path("a/notes.txt"), "-ambiant 31 32 33\n");
    test_drop_on(target, {path("a/notes.txt")});
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(ambient.red, 0);
}

TEST_F(drop_test, a_dropped_import_leaves_the_camera_editor_it_opened) {
    // Two triangles of material 1 in a GS1 file: the import opens the camera editor on its viewpoint.
    write_file("a/plan.gs1",
               "GS1 object file\n0 1 0 4\n  99 9 9 9\n  1 0 0 0\n  0 1 0 0.5\n  0 2 0 2\n"
               "0 1 0 4\n  99 9 9 9\n  1 0 0 1\n  0 1 0 1.5\n  0 2 0 3\n");
    test_drop_on(target, {path("a/plan.gs1")});
    ASSERT_TRUE(test_pump_all());
    // Shows that the import really ran before the panel is checked.
    EXPECT_GT(material_count, 0);
    EXPECT_EQ(cur_panel, panel_camera) << "the pass and the mode reset would have closed it";
}

} // namespace
