// The command-file commands as a user gives them: menu choices through the program's window procedures,
// the file dialogs and the question box answered as the user would.
#include <span>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/run.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "images/image_file.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "scene/db_writer.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "tests/app/app_scene_fixture.h"
#include "tests/ui/box_steps.h"
#include "ui/interface_glue.h"
#include "ui/platform/test_input.h"
#include "ui/question_box.h"
#include "ui/widget_text.h"

namespace {

// Filled by record_alert and emptied in SetUp, so an expectation compares the exact run of alert
// numbers: a second or a wrong alert fails it as surely as a missing one.
std::vector<int> g_alerts;
void record_alert(int n, std::span<const msg_arg>) { g_alerts.push_back(n); }

// What a final render saw: the objects of the scene, whether it waited, the batch file.
struct render_seen {
    // Copied by name while the render runs, because the scene of a command file is gone by the
    // time the test can look.
    std::vector<std::string> objects;
    int wait;
    int batch_mode;
};

// Menu choices go in through command(), the prepared dialog answers come from choose() or
// cancel_dialogs(), and what happened is read from dialogs, asked(), renders and g_alerts. The
// render observer and the dialog answers hold a pointer to the fixture.
class command_file_commands_test : public app_scene_test {
protected:
    void SetUp() override {
        app_scene_test::SetUp();
        // The language's files that the program finds beside its messages once its windows are up.
        for (const char* ext : {".mes", ".mnu"}) {
            // A file that the source tree lacks is passed over, and the set-up goes on without it.
            const std::string from = std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0" + ext;
            if (exists(from)) write_file(std::string("quilva0") + ext, read_file(from));
        }
        msg_load(0);
        // A shaders folder, so that reading a scene's shader labels asks for none.
        folder_shaders = folder_rec{folder(), 0, true};
        wid_init();
        wid_text_editing_on();
        load_program_interface();
        vm_init([](int) {});
        app_alloc_scene_arrays();
        img_init();
        make_folder("doc");
        // The tests write their scene files under "doc" and name them without a folder, so this
        // must point there before anything is loaded.
        folder_document = folder_rec{path("doc"), 0, true};
        g_alerts.clear();
        err_observe_format(record_alert);
        // Called by each final render. The scene is recorded first and the count compared
        // afterwards, so stop_at = 2 raises render_abort during the second render, whose entry is
        // then already in the list.
        render_image_observer = [this](int) {
            render_seen r{{}, render_wait, batch_mode};
            for (int32_t i = 0; i < material_count; ++i) r.objects.emplace_back(material_table[i].name);
            renders.push_back(r);
            if (static_cast<int>(renders.size()) == stop_at) render_abort = 1;
        };
    }
    void TearDown() override {
        // The observer captures this fixture, so it is taken away before the fixture ends.
        render_image_observer = nullptr;
        app_scene_test::TearDown();
    }

    void command(int n) {
        // A disabled command does nothing when chosen, so the menus must match the scene the test
        // has just made before the choice is sent.
        cmd_menus_update(); // as every load and pass leaves the menus
        test_command(n);
        // A failed assertion here returns from this helper only; the calling test runs on.
        ASSERT_TRUE(test_pump_all());
    }
    // Every file dialog chooses this file in that folder; the dialogs asked are counted.
    void choose(const std::string& file, const std::string& folder) {
        // The name and folder are captured by value because the answer outlives this call: it
        // serves later dialogs too, until another answer is set.
        test_answer_file_dialogs([this, file, folder](const file_dialog_request& r, std::string& f, std::string& d) {
            dialogs.push_back(r);
            f = file;
            d = folder;
            return true;
        });
    }
    void cancel_dialogs() {
        // Returning false is the user's Cancel. The request is still recorded, so a test can tell
        // a cancelled dialog from one that never came.
        test_answer_file_dialogs([this](const file_dialog_request& r, std::string&, std::string&) {
            dialogs.push_back(r);
            return false;
        });
    }
    // The question the last command asked, or -1; each request is noted once.
    int asked() {
        // The request counter is compared rather than box_state.open, since a question answered by
        // a key typed in advance is closed again before the test looks.
        if (box_state.request == requests_seen) return -1;
        requests_seen = box_state.request;
        return box_state.message;
    }
    // One triangle: three points, then a face that joins points 0, 1 and 2. The quoted name in the
    // # line becomes the material's name, which objects() and the render observer read back.
    static std::string database(const std::string& object) {
        return "1\n#\"" + object + "\"\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n3\n0 0 0\n1 0 0\n0 1 0\n0\n1\np 0 3 0 1 2\n0\n";
    }
    // Loads a database of one object from the document folder "doc".
    void load_database(const std::string& file, const std::string& object) {
        // Set again on each call, since an earlier command may have left another document folder,
        // and the file is queued by its bare name.
        folder_document = folder_rec{path("doc"), 0, true};
        write_file(path("doc/" + file), database(object));
        opt_queue_scene_file(file.c_str());
        opt_load_queued_scenes();
    }
    // Names in table order, so a scene added to a loaded one shows up after it, as in First,
    // Second.
    static std::vector<std::string> objects() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < material_count; ++i) names.emplace_back(material_table[i].name);
        return names;
    }

    std::vector<file_dialog_request> dialogs;
    uint32_t requests_seen = 0;
    std::vector<render_seen> renders;
    // The number of the render to stop, counted from 1 in renders; -1 matches no count, so nothing
    // is stopped.
    int stop_at = -1;
};

} // namespace

// The same command is given three times: refused outright, answered No, and answered Yes. Only the
// last may reach the file dialog, so dialogs has to be empty until then.
TEST_F(command_file_commands_test, opening_a_scene_asks_over_a_loaded_one_and_adds_to_it) {
    load_database("a.db", "First");
    write_file(path("doc/b.db"), database("Second"));
    write_file(path("doc/b.opt"), "-dbfile \"b.db\"\n");
    choose("b.opt", path("doc"));

    // The loaded scene forbids it: warning 18, nothing asked.
    scene_file_table[0].kind = 2;
    command(command_open_scene);
    EXPECT_EQ(std::string(msg_buffer), msg_format_warning(18));
    EXPECT_TRUE(dialogs.empty());

    EXPECT_EQ(asked(), -1);
    // The first attempt changed the kind to have the command refused; it is put back so that the
    // next two reach the question.
    scene_file_table[0].kind = SF_DATABASE;
    test_type("\x1b"); // No, for the question that waits for it
    command(command_open_scene);
    EXPECT_EQ(asked(), 117);
    EXPECT_EQ(box_state.open, 0);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(objects(), std::vector<std::string>{"First"});

    test_type("\r"); // Yes
    command(command_open_scene);
    EXPECT_EQ(asked(), 117);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filter, 4) << "the dialog for a loaded scene";
    // Yes adds the chosen scene behind the loaded one; First is not replaced.
    EXPECT_EQ(objects(), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(ui_current_mode(), 30);
    EXPECT_EQ(folder_document.path, path("doc"));
}

TEST_F(command_file_commands_test, a_cancelled_dialog_changes_nothing) {
    load_database("a.db", "First");
    // With unsaved changes, running a command file would ask whether to save. That no box is open
    // afterwards shows that the dialog comes first and that its Cancel ends the command.
    ui_scene_modified = 1;
    cancel_dialogs();
    const render_settings before = cur_render_settings;
    for (int c : {command_open_scene, command_load_render_options, command_run_command_file,
                  command_batch_command_files}) {
        SCOPED_TRACE(c);
        dialogs.clear();
        // Of these commands only this one asks before its dialog, so only here is a key typed
        // ahead.
        if (c == command_open_scene) test_type("\r"); // Yes to replacing the scene
        command(c);
        EXPECT_EQ(box_state.open, 0);
        EXPECT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(objects(), std::vector<std::string>{"First"});
        EXPECT_EQ(render_options_loaded, 0);
        EXPECT_EQ(cur_render_settings.width, before.width);
        EXPECT_TRUE(renders.empty());
        EXPECT_EQ(ui_scene_modified, 1);
    }
}

TEST_F(command_file_commands_test, a_render_options_file_is_in_force_until_its_window_closes) {
    // Starts from the defaults, whose width of 500 tells the program's own settings from the 320
    // in the file.
    render_settings_init(&cur_render_settings);
    write_file(path("doc/render.txt"), "-resolution 320 200\n");
    write_file(path("doc/render.opt"), "-bgtop 0 0 0\n-RES 320 200\n# -output \"kept.tga\"\n-antialias 2\n");

    // An extension outside the option-file list: nothing read, nothing opened.
    choose("render.txt", path("doc"));
    command(command_load_render_options);
    EXPECT_EQ(render_options_loaded, 0);
    EXPECT_EQ(cur_render_settings.width, 500);
    EXPECT_NE(ui_current_mode(), 80);

    choose("render.opt", path("doc"));
    command(command_load_render_options);
    EXPECT_EQ(render_options_loaded, 1);
    EXPECT_EQ(cur_render_settings.width, 320);
    EXPECT_EQ(cur_render_settings.antialias, 2);
    // The settings in force before the file are kept here while its window is open, and closing
    // the window brings them back.
    EXPECT_EQ(saved_render_settings.width, 500);
    EXPECT_EQ(ui_current_mode(), 80);

    // Closed with the settings written back: the file keeps its other lines.
    cur_render_settings.width = 640;
    // The argument 1 asks for the write-back. The file then gets the width 640 set above and the
    // height 200 it gave itself, while the program returns to its width of 500.
    opt_close_render_options(1);
    EXPECT_EQ(render_options_loaded, 0);
    EXPECT_EQ(cur_render_settings.width, 500);
    const std::string text = read_file(path("doc/render.opt"));
    // A match at position 0 fixes only the start of the file, so further option lines may follow.
    // The commented -output line stays where it was, and the live options are written after the
    // kept lines.
    EXPECT_EQ(text.find("-bgtop 0 0 0\n# -output \"kept.tga\"\n-output \"\"\n-resolution 640 200\n-antialias 2\n"), 0u)
        << text;
    EXPECT_EQ(text.find("-RES"), std::string::npos) << "dropped as the reader reads it: abbreviated, in any case";
}

TEST_F(command_file_commands_test, running_a_command_file_saves_first_when_asked) {
    write_file(path("doc/run.opt"), "-dbfile \"c.db\"\n-eye 0 0 10\n-target 0 0 0\n");
    write_file(path("doc/c.db"), database("From the command file"));
    // Button 1 is Cancel, 2 is Save and 0 is Don't save. The file runs after Don't save or a
    // successful save; Cancel and a failed save must both leave the unsaved scene loaded.
    const struct {
        int button;
        bool fail_save;
        bool runs;
        bool saved;
    } cases[] = {{1, false, false, false}, {2, true, false, false}, {0, false, true, false}, {2, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << (c.fail_save ? ", the save fails" : ""));
        g_alerts.clear();
        renders.clear();
        load_database("a.db", "Unsaved");
        const std::string before = read_file(path("doc/a.db"));
        ui_scene_modified = 1;
        choose("run.opt", path("doc"));
        // The save breaks at its rename step, so the scene file on disk must still hold its old
        // text.
        if (c.fail_save) fio_fail(fio_op::rename);
        command(command_run_command_file);
        EXPECT_EQ(asked(), 8);
        ASSERT_EQ(box_state.open, 1) << "the question waits for the user";
        EXPECT_TRUE(renders.empty());
        // Don't save is a click; Cancel is Escape, Save is Return.
        if (c.button == 0)
            click_box_button(0);
        else
            press_keys(c.button == 1 ? "\x1b" : "\r");
        // Cleared before the checks and the next case, which must be able to write files again.
        fio_clear_faults();
        EXPECT_EQ(box_state.open, 0);
        // The starting text is the hand-made one from database(), which the program's own writer
        // does not reproduce exactly, so any difference means that the save took place.
        EXPECT_EQ(read_file(path("doc/a.db")) != before, c.saved);
        if (c.fail_save) {
            EXPECT_EQ(g_alerts, std::vector<int>{19});
        }
        if (c.runs) {
            ASSERT_EQ(renders.size(), 1u);
            EXPECT_EQ(renders[0].objects, std::vector<std::string>{"From the command file"});
            EXPECT_EQ(renders[0].wait, 1);
            EXPECT_EQ(material_count, 0) << "the command file's scene is gone after its render";
        } else {
            EXPECT_TRUE(renders.empty());
            EXPECT_EQ(objects(), std::vector<std::string>{"Unsaved"});
            EXPECT_EQ(ui_scene_modified, 1);
        }
        // The next case starts from the same scene.
        if (!c.runs) {
            // Without a run the scene is still loaded, and the next load would add to it; after a
            // run it is already gone.
            opt_after_command_render();
        }
        ui_scene_modified = 0;
    }
}

TEST_F(command_file_commands_test, a_batch_renders_each_file_on_its_own_scene) {
    make_folder("batch");
    for (const char* n : {"1", "2", "3"}) {
        write_file(path(std::string("batch/") + n + ".db"), database(std::string("Scene ") + n));
        write_file(path(std::string("batch/") + n + ".opt"),
                   std::string("-dbfile \"") + n + ".db\"\n-eye 0 0 10\n-target 0 0 0\n-nowait\n");
    }
    write_file(path("batch/notes.txt"), "not a command file");
    // A batch takes only the folder from the dialog, so the file name is left empty.
    choose("", path("batch"));
    command(command_batch_command_files);
    ASSERT_EQ(renders.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(renders[static_cast<size_t>(i)].objects, std::vector<std::string>{"Scene " + std::to_string(i + 1)});
        EXPECT_EQ(renders[static_cast<size_t>(i)].wait, i == 2 ? 1 : 0) << "only the last waits, whatever it says";
        EXPECT_EQ(renders[static_cast<size_t>(i)].batch_mode, 1);
    }
    EXPECT_EQ(material_count, 0);
    EXPECT_EQ(batch_mode, 0);
    EXPECT_EQ(batch_count, 0);

    // The user stops the second render: the third file is not run.
    renders.clear();
    // The list was just emptied, so the count starts over and 2 means the second file of this
    // batch.
    stop_at = 2;
    command(command_batch_command_files);
    EXPECT_EQ(renders.size(), 2u);
    EXPECT_EQ(material_count, 0);
    EXPECT_EQ(batch_count, 0);
}

TEST_F(command_file_commands_test, a_folder_without_command_files_gives_alert_38) {
    make_folder("empty");
    write_file(path("empty/notes.txt"), "nothing to run");
    choose("", path("empty"));
    command(command_batch_command_files);
    EXPECT_EQ(g_alerts, std::vector<int>{38});
    EXPECT_TRUE(renders.empty());
}

TEST_F(command_file_commands_test, unsaved_changes_are_never_dropped_while_another_question_is_open) {
    write_file(path("doc/run.opt"), "-dbfile \"c.db\"\n-eye 0 0 10\n-target 0 0 0\n");
    write_file(path("doc/c.db"), database("From the command file"));
    make_folder("batch");
    write_file(path("batch/1.opt"), "-dbfile \"c.db\"\n");
    load_database("a.db", "Unsaved");
    ui_scene_modified = 1;
    // With this box left open the save question cannot be put to the user, so both commands must
    // give up rather than go on without an answer.
    ASSERT_EQ(box_ask(nullptr, 117, 1, 1, 0, nullptr, 0, 0), 1); // the user has not answered yet
    choose("run.opt", path("doc"));
    command(command_run_command_file);
    choose("", path("batch"));
    command(command_batch_command_files);
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(objects(), std::vector<std::string>{"Unsaved"});
    EXPECT_EQ(batch_count, 0);
    // The box is closed by hand so that it does not stay open beyond this test.
    box_close(nullptr);
}
