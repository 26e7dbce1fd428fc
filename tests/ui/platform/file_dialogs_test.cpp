// The four file dialogs: what they ask (filters, start folders, rules) in both programs, their results, and
// the chooser that shows them, driven by test input.
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/program.h"
#include "message_path_fixture.h"
#include "ui/platform/compositor.h"
#include "ui/platform/file_chooser.h"
#include "ui/platform/test_input.h"
#include "ui/platform/win_dialogs.h"

namespace {

// Exercises the four file dialogs at two depths. The tests on file_dialogs put a canned answer in
// place of the chooser and look at the request a dialog made, its outputs, and last_scene_folder
// and last_image_folder, which carry over from one dialog to the next. The tests on chooser leave
// the answer unset, so the real chooser opens, and feed it keys and clicks from its on_open hook.
// A dialog call returns only when the dialog is over, so the answer or hook must be set before
// run().
enum class dialog { folder, image, scene, save };

// Runs one dialog with fresh outputs marked "kept"; its result.
struct dialog_result {
    int chosen;
    std::string file = "kept", folder = "kept";
};

// Only the scene dialog uses scene_kind. The folder dialog has no file output, so its file stays
// "kept" even when a folder was chosen.
dialog_result run(dialog d, int scene_kind = 1) {
    dialog_result r{0};
    switch (d) {
    case dialog::folder: r.chosen = win_choose_folder("T", "", r.folder); break;
    case dialog::image: r.chosen = win_open_image_dialog("T", "", r.file, r.folder); break;
    case dialog::scene: r.chosen = win_open_scene_dialog("T", r.file, r.folder, scene_kind); break;
    case dialog::save: r.chosen = win_save_scene_dialog("T", r.file, r.folder); break;
    }
    return r;
}

// Base of the request and chooser tests. The start folders, the canned answer and the chooser hook
// are global, so they are set or cleared around each test.
class file_dialogs : public message_path_test {
protected:
    void SetUp() override {
        message_path_test::SetUp();
        // The two folders differ, so a dialog that starts in the wrong one is noticed.
        last_scene_folder = "/scenes";
        last_image_folder = "/pictures";
    }
    void TearDown() override {
        // The answer holds a pointer to this fixture and the hooks hold references to locals of a
        // test, so neither may outlive the test.
        test_answer_file_dialogs(nullptr);
        file_chooser.on_open = nullptr;
        message_path_test::TearDown();
    }
    // Every dialog is answered with this file and folder (or cancelled); what it asked is kept.
    void answer(bool chosen, const std::string& file = "", const std::string& folder = "") {
        // File and folder are captured by value because the answer outlives this call: it stays in
        // force for later run() calls until it is replaced. Requests pile up in asked, which this
        // function does not clear.
        test_answer_file_dialogs([this, chosen, file, folder](const file_dialog_request& r, std::string& f,
                                                              std::string& d) {
            asked.push_back(r);
            // Written on a cancel too, so the tests that expect "kept" also prove that a dialog
            // ignores what a cancelled answer left behind.
            f = file;
            d = folder;
            return chosen;
        });
    }
    std::vector<file_dialog_request> asked;
};

struct request_case {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool installer;
    dialog d;
    int scene_kind;
    std::vector<file_dialog_filter> filters;
    const char* start;
    bool must_exist, folder_must_exist, confirm_overwrite;
};

class dialog_requests : public file_dialogs, public ::testing::WithParamInterface<request_case> {};

TEST_P(dialog_requests, ask_with_their_filters_start_folder_and_rules_and_a_cancel_changes_nothing) {
    const request_case& c = GetParam();
    if (c.installer) use_installer();
    answer(false);
    const dialog_result r = run(c.d, c.scene_kind);
    ASSERT_EQ(asked.size(), 1u);
    const file_dialog_request& q = asked[0];
    EXPECT_EQ(q.title, "T");
    // The picture filter takes its text from the messages, which are not loaded here; a test of
    // its own checks it.
    if (c.d != dialog::image) {
        EXPECT_EQ(q.filters, c.filters);
    }
    EXPECT_EQ(q.start_folder, c.start);
    EXPECT_EQ(q.must_exist, c.must_exist);
    EXPECT_EQ(q.folder_must_exist, c.folder_must_exist);
    EXPECT_EQ(q.confirm_overwrite, c.confirm_overwrite);
    EXPECT_EQ(r.chosen, 0);
    EXPECT_EQ(r.file, "kept");
    EXPECT_EQ(r.folder, "kept");
    EXPECT_EQ(last_scene_folder, "/scenes");
    EXPECT_EQ(last_image_folder, "/pictures");
}

const std::vector<file_dialog_filter> opt = {{"Quilvaris OPT", "*.opt"}};

// The three flags at the end of a row are must_exist, folder_must_exist and confirm_overwrite, in
// that order. Saving is where the programs part: the main one wants an existing folder and asks
// before overwriting (false, true, true), while the installer asks for none of the three. A scene
// kind that the installer does not know, here 0, gives an empty filter list.
INSTANTIATE_TEST_SUITE_P(
    dialogs, dialog_requests,
    ::testing::Values(
        request_case{"folder", false, dialog::folder, 0, {{" ", "*.*"}}, "/scenes", true, true, false},
        request_case{"image", false, dialog::image, 0, {}, "/pictures", true, true, false},
        request_case{"scene_1", false, dialog::scene, 1, {{"Quilvaris", "*.opt"}}, "/scenes", true, true, false},
        request_case{"scene_2", false, dialog::scene, 2, {{"ARC GS1", "*.gs1"}}, "/scenes", true, true, false},
        request_case{"scene_3", false, dialog::scene, 3, {{"*.DXF", "*.dxf"}, {"*.*", "*.*"}}, "/scenes", true, true,
                     false},
        request_case{"scene_4", false, dialog::scene, 4, opt, "/scenes", true, true, false},
        request_case{"save", false, dialog::save, 0, opt, "/scenes", false, true, true},
        request_case{"installer_folder", true, dialog::folder, 0, {{" ", "*.*"}}, "/scenes", true, true, false},
        request_case{"installer_image", true, dialog::image, 0, {}, "/pictures", true, true, false},
        request_case{"installer_scene_1", true, dialog::scene, 1, {{"Quilvaris Native", "*.opt"}, {"Cad Render", "*.cad"}},
                     "/scenes", true, true, false},
        request_case{"installer_scene_2", true, dialog::scene, 2,
                     {{"ARC+ GS1 ( *.gs1 )", "*.gs1"}, {"ARC+ GS1 ( *.* )", "*.*"}}, "/scenes", true, true, false},
        request_case{"installer_scene_3", true, dialog::scene, 3,
                     {{"Autodesk DXF 12 ( *.dxf )", "*.dxf"}, {"Autodesk DXF 12 ( *.* )", "*.*"}}, "/scenes", true, true,
                     false},
        request_case{"installer_scene_other", true, dialog::scene, 0, {}, "/scenes", true, true, false},
        request_case{"installer_save", true, dialog::save, 0, {{"Quilvaris DB", "*.db"}}, "/scenes", false, false,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(file_dialogs, the_picture_filter_is_message_321_with_targa_and_bmp) {
    // Taken from the source tree, so the expected filter is checked against the real message text,
    // not a copy kept in the test.
    write_file("quilva0.mes", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes"));
    write_file("quilva0.mnu", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mnu"));
    write_file("quilvar.res", "");
    msg_load(0);
    answer(false);
    run(dialog::image);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filters, (std::vector<file_dialog_filter>{{"Pictures", "*.TGA;*.BMP"}}));
}

TEST_F(file_dialogs, a_chosen_file_gives_its_name_and_folder_and_the_next_dialog_starts_there) {
    for (dialog d : {dialog::scene, dialog::save, dialog::image}) {
        SCOPED_TRACE(int(d));
        // The folder comes with a slash at its end and is expected back without it, both in the
        // output and as the next start folder.
        answer(true, "x.opt", "/data/scenes/");
        const dialog_result r = run(d);
        EXPECT_EQ(r.chosen, 1);
        EXPECT_EQ(r.file, "x.opt");
        EXPECT_EQ(r.folder, "/data/scenes");
        // Leaves the request of the second run as asked[0].
        asked.clear();
        run(d);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].start_folder, "/data/scenes");
    }
    EXPECT_EQ(last_scene_folder, "/data/scenes");
    EXPECT_EQ(last_image_folder, "/data/scenes");
}

TEST_F(file_dialogs, the_folder_dialog_gives_the_chosen_files_folder_and_the_next_dialog_starts_in_it) {
    answer(true, "marker.lst", "/data/shaders");
    dialog_result r = run(dialog::folder);
    EXPECT_EQ(r.chosen, 1);
    EXPECT_EQ(r.folder, "/data/shaders");
    EXPECT_EQ(last_scene_folder, "/data/shaders") << "the folder, not the file";
    // An empty file name is still a choice here, since this dialog gives only the folder.
    answer(true, "", "/data/other/");
    r = run(dialog::folder);
    EXPECT_EQ(r.folder, "/data/other");
    asked.clear();
    run(dialog::scene);
    EXPECT_EQ(asked.at(0).start_folder, "/data/other");
}

TEST_F(file_dialogs, a_name_past_63_characters_is_refused_with_a_beep_and_changes_nothing) {
    // 59 letters and the 4 of ".opt" make 63, the longest name taken; one more letter makes the 64
    // that is refused.
    const std::string name63 = std::string(59, 'n') + ".opt", name64 = "n" + name63;
    answer(true, name64, "/d");
    for (dialog d : {dialog::scene, dialog::save, dialog::image}) {
        // Beeps add up over the loop, so each dialog is measured against the count just before it.
        const size_t beeps = backend().beeps.size();
        const dialog_result r = run(d);
        EXPECT_EQ(r.chosen, 0);
        EXPECT_EQ(r.file, "kept");
        EXPECT_EQ(r.folder, "kept");
        EXPECT_EQ(backend().beeps.size(), beeps + 1);
    }
    EXPECT_EQ(last_scene_folder, "/scenes");
    answer(true, name63, "/d");
    EXPECT_EQ(run(dialog::scene).file, name63);
}

TEST_F(file_dialogs, a_file_in_the_root_keeps_the_roots_slash_in_both_programs) {
    // The main program has to come first, because the loop only ever switches the installer on.
    for (bool installer : {false, true}) {
        if (installer) use_installer();
        answer(true, "x.opt", "/");
        EXPECT_EQ(run(dialog::scene).folder, "/");
        // With no folder in the answer, the folder is cut from the file's path. Dropping the slash
        // at the end, as for other folders, would leave nothing of "/".
        answer(true, "/x.opt", "");
        EXPECT_EQ(run(dialog::save).folder, "/");
        EXPECT_EQ(last_scene_folder, "/");
    }
}

TEST_F(file_dialogs, the_start_folders_begin_as_the_current_folder) {
    last_scene_folder.clear();
    last_image_folder.clear();
    answer(false);
    run(dialog::scene);
    run(dialog::image);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].start_folder, folder());
    EXPECT_EQ(asked[1].start_folder, folder());
}

TEST(file_dialog_filters, patterns_match_without_regard_to_case) {
    struct match_case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    // "*.*" takes names without a dot, such as README, while "*.TGA" needs the dot and so refuses
    // "tga". A pattern must reach the end of the name, which rules out "scene.opts", and an empty
    // list matches nothing.
    for (const match_case& c : std::vector<match_case>{{"a.tga", "*.TGA;*.BMP", true},
                                                       {"A.BMP", "*.TGA;*.BMP", true},
                                                       {"b.Bmp", "*.TGA;*.BMP", true},
                                                       {"c.txt", "*.TGA;*.BMP", false},
                                                       {"tga", "*.TGA;*.BMP", false},
                                                       {"Scene.OPT", "*.opt", true},
                                                       {"scene.opts", "*.opt", false},
                                                       {"README", "*.*", true},
                                                       {"x.dxf", "", false}})
        EXPECT_EQ(win_dialog_matches(c.name, c.patterns), c.matches) << c.name << " " << c.patterns;
}

// The chooser itself, answered by test input queued once it shows.
class chooser : public file_dialogs {
protected:
    void SetUp() override {
        file_dialogs::SetUp();
        settle();
    }
    // Press and release carry no position; they act where the last move put the pointer.
    static void click(int x, int y) {
        test_move(x, y);
        test_press();
        test_release();
    }
    // ASSERT_TRUE leaves only the function it stands in: a failure here skips the click, but the
    // calling hook goes on with its next step.
    static void click_entry(int index) {
        int x = 0, y = 0;
        ASSERT_TRUE(file_chooser_entry_point(index, x, y));
        click(x, y);
    }
    // Reads the chooser's global list, which keeps its last content after the chooser has closed,
    // so the tests can call this after run() as well.
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const chooser_entry& e : file_chooser.entries) out.push_back(e.folder ? "[" + e.name + "]" : e.name);
        return out;
    }
};

TEST_F(chooser, enters_a_sub_folder_lists_the_picture_types_and_takes_a_typed_name) {
    make_folder(path("pics"));
    make_folder(path("pics/sub"));
    // Two of the four must not be listed: b.txt has the wrong type, and .hidden.tga fits the
    // filter but starts with a dot.
    for (const char* f : {"a.tga", "A.BMP", "b.txt", ".hidden.tga"}) write_file(path("pics/sub/") + f, "x");
    write_file(path("pics/top.tga"), "x");
    last_image_folder = path("pics");
    bool shown = false;
    std::vector<std::string> listed_first;
    file_chooser.on_open = [&] {
        const native_window* n = native_find(file_chooser.hwnd);
        shown = n && n->layer == native_layer::dialog && n->title == "T";
        // Taken here because entering [sub] replaces the list before run() returns.
        listed_first = names();
        click_entry(0);
        click_entry(0);  // a double click enters [sub]
        test_type("a.tga\r");
    };
    const dialog_result r = run(dialog::image);
    EXPECT_TRUE(shown);
    EXPECT_EQ(listed_first, (std::vector<std::string>{"[sub]", "top.tga"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"A.BMP", "a.tga"}));
    EXPECT_EQ(r.chosen, 1);
    EXPECT_EQ(r.file, "a.tga");
    EXPECT_EQ(r.folder, path("pics/sub"));
    EXPECT_EQ(last_image_folder, path("pics/sub"));
    EXPECT_EQ(file_chooser.hwnd, 0);
}

TEST_F(chooser, a_click_on_a_file_and_ok_take_it_and_up_goes_to_the_parent) {
    make_folder(path("s"));
    write_file(path("s/one.opt"), "x");
    write_file(path("s/two.opt"), "x");
    write_file(path("top.opt"), "x");
    last_scene_folder = path("s");
    file_chooser.on_open = [&] {
        int x = 0, y = 0;
        ASSERT_TRUE(file_chooser_point(file_chooser.up, x, y));
        click(x, y);
        // The parent lists [s] then top.opt at the place of two.opt; the click selects it and OK takes it.
        int ex = 0, ey = 0;
        // Clicks are handled only after the hook returns, so the list still shows the folder s.
        // The point for index 1 can be asked for now only because s has a second entry too.
        ASSERT_TRUE(file_chooser_entry_point(1, ex, ey));
        click(ex, ey);
        ASSERT_TRUE(file_chooser_point(file_chooser.ok, x, y));
        click(x, y);
    };
    const dialog_result r = run(dialog::scene);
    EXPECT_EQ(r.chosen, 1);
    EXPECT_EQ(r.file, "top.opt");
    EXPECT_EQ(r.folder, folder());
}

TEST_F(chooser, saving_over_an_existing_file_is_confirmed_first) {
    write_file(path("scene.opt"), "old");
    last_scene_folder = folder();
    // Return asks; Escape answers no and the chooser stays; Return asks again and Yes takes it.
    file_chooser.on_open = [&] {
        // The name is typed once and survives the refused question, so the second Return asks
        // about the same file.
        test_type("scene.opt\r\x1b\r");
        int x = 0, y = 0;
        ASSERT_TRUE(file_chooser_point(file_chooser.ok, x, y));
        // This click arrives while the second question is open, so the point of the OK button is
        // also where Yes is answered.
        click(x, y);
    };
    const dialog_result r = run(dialog::save);
    EXPECT_EQ(r.chosen, 1);
    EXPECT_EQ(r.file, "scene.opt");
    EXPECT_EQ(r.folder, folder());
    EXPECT_EQ(read_file(path("scene.opt")), "old") << "the dialog only chooses";
}

TEST_F(chooser, an_open_dialog_refuses_a_missing_file_and_a_long_name_and_escape_cancels) {
    last_scene_folder = folder();
    std::vector<std::string> notices;
    file_chooser.on_open = [&] { test_type("missing.opt\r"); };
    // The notice is read when the input has run out: the chooser then closes as cancelled.
    dialog_result r = run(dialog::scene);
    EXPECT_EQ(r.chosen, 0);
    EXPECT_EQ(file_chooser.notice, "missing.opt: file not found");
    // One past the limit of 63. The file is created, so the length is the only reason left to
    // refuse it.
    const std::string long_name = std::string(64, 'l');
    write_file(path(long_name), "x");
    file_chooser.on_open = [&] { test_type((long_name + "\r").c_str()); };
    r = run(dialog::scene, 4);
    EXPECT_EQ(r.chosen, 0);
    EXPECT_EQ(file_chooser.notice, "The name is too long: at most 63 characters");
    // With no question open, Escape closes the whole chooser, unlike in the overwrite test, where
    // it only answers no.
    file_chooser.on_open = [&] { test_type("\x1b"); };
    r = run(dialog::scene);
    EXPECT_EQ(r.chosen, 0);
    EXPECT_EQ(r.file, "kept");
    EXPECT_EQ(last_scene_folder, folder());
}

TEST_F(chooser, the_type_box_switches_to_the_next_filter) {
    for (const char* f : {"plan.dxf", "notes.txt"}) write_file(path(f), "x");
    last_scene_folder = folder();
    std::vector<std::string> before, after;
    file_chooser.on_open = [&] {
        before = names();
        int x = 0, y = 0;
        ASSERT_TRUE(file_chooser_point(file_chooser.type_box, x, y));
        click(x, y);
    };
    // Kind 3 has two filters, "*.dxf" and then "*.*", so one click on the type box lets notes.txt
    // in. Nothing else is queued, so the chooser closes as cancelled and leaves the new list to be
    // read.
    run(dialog::scene, 3);
    after = names();
    EXPECT_EQ(before, std::vector<std::string>{"plan.dxf"});
    EXPECT_EQ(after, (std::vector<std::string>{"notes.txt", "plan.dxf"}));
}

} // namespace
