// The installation as it runs: window 20 showing each shader's preview, count and name, Escape typed
// while it runs, copies, renames and the list write failing, a list that cannot be read, sources that are or hold
// the shaders folder, the current folder moved under it, and the runs that must change nothing.
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "install_fixture.h"
#include "ui/itf_windows.h"
#include "ui/platform/pump.h"
#include "ui/widget_lines.h"

namespace {

// The first argument comes back as the list label: wood.qsd holds s_b and is later expected in the
// list as "B". The four contents differ, so a comparison of folder contents tells which shader's
// bytes stand under a name.
const std::string s_a = shader_file("A", 20);
const std::string s_b = shader_file("B", 120);
const std::string s_c = shader_file("C", 220);
const std::string s_twin = shader_file("Twin", 70);
// A source list as a shaders folder holds it: the first line names the language columns, "> "
// opens a category, and an indented line gives a file name and its label.
const std::string three_list = "0\n> Set\n a.qsd A\n b.qsd B\n c.qsd C\n";

std::string item_text(int index) {
    const widget* w = inst_state.items[size_t(index)].live();
    const char* t = w ? wid_line_text(w, 0) : nullptr;
    return t ? t : "<none>";
}

// What window 20 shows at a pump step: the count, the name and a pixel inside the preview area.
struct shown {
    std::string count, name;
    uint32_t preview_pixel;
    // watch_window compares with this to drop repeated steps, and the tests to match a whole state
    // at once.
    bool operator==(const shown&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of shown.
// Hexadecimal lets a failed pixel be read as red, green and blue bytes.
void PrintTo(const shown& s, std::ostream* os) { *os << s.count << " " << s.name << " " << std::hex << s.preview_pixel; }

class install_run_test : public install_test {
protected:
    // Runs one installation with a hook on every pump step and returns the distinct states of
    // window 20 in order. The installer's own result goes to ok, since the return value is taken
    // by the states.
    std::vector<shown> watch_window() {
        std::vector<shown> seen;
        test_set_step_hook([&seen, this] {
            window_rec* w = itf_window_of(inst_progress_window);
            // Steps also come while the window is closed, when there is no preview area to take a
            // pixel from.
            if (!w) return;
            // Item 3 carries the count and item 2 the name. The offset (10, 20) must stay the one
            // that drawn() computes its colour for.
            shown s{item_text(3), item_text(2), pixel(w, inst_state.preview_x + 10, inst_state.preview_y + 20)};
            // Only a change is recorded, so the indexes do not depend on how many steps a shader
            // takes: seen[0] is the state before the first shader, seen[1] the first shader,
            // seen[2] the second.
            if (seen.empty() || !(seen.back() == s)) seen.push_back(s);
        });
        ok = inst_install_run();
        // The hook refers to the local vector, so it has to be gone before the function returns.
        test_set_step_hook({});
        return seen;
    }
    // The colour of preview_pixels(blue) at (10, 20) as drawn.
    static uint32_t drawn(uint8_t blue) { return uint32_t(10 * 3) << 16 | uint32_t(20 * 3) << 8 | blue; }

    // Starts at a value that is neither of the results 0 and 1 the tests expect, so a test that
    // forgets to run watch_window fails.
    int ok = -1;
};

TEST_F(install_run_test, window_20_shows_each_shaders_preview_count_and_name) {
    put({{"a.qsd", s_a}, {"a.prw", preview_file(preview_pixels(50))}, {"b.qsd", s_b},
         {"b.prw", preview_file(preview_pixels(150))}, {"c.qsd", s_c}},
        src());
    const std::vector<shown> seen = watch_window();
    ASSERT_EQ(ok, 1);
    ASSERT_GE(seen.size(), 3u);
    // The colour of the empty preview area is taken from the run itself. The check that it differs
    // from drawn(50) is needed, or the later match could pass with nothing drawn.
    const uint32_t before = seen.front().preview_pixel;
    EXPECT_EQ(seen.front(), (shown{" ", " ", before})) << "nothing shown before the first shader";
    EXPECT_NE(before, drawn(50));
    // drawn(50) is 30, 60, 50, that is 0x1E3C32. The second preview differs from it only in blue,
    // 150, which gives 0x1E3C96, so a preview left over from the first shader would be noticed.
    EXPECT_EQ(seen[1], (shown{"(1)", "a.qsd", drawn(50)}));
    EXPECT_EQ(seen[2], (shown{"(2)", "b.qsd", drawn(150)}));
    EXPECT_EQ(itf_window_of(inst_progress_window), nullptr) << "closed at the end";
}

TEST_F(install_run_test, a_preview_that_the_file_or_the_decoder_cannot_fill_draws_nothing) {
    std::vector<pixel32> fewer = preview_pixels(90);
    // The pixel list is cut to 6000 entries, so the file built from it cannot fill the preview
    // area.
    fewer.resize(6000);
    // Three kinds of bad preview: one built with a different second argument, one with too few
    // pixels, and a file of a single byte.
    for (const std::string& bad : {preview_file(preview_pixels(90), 7), preview_file(fewer), std::string("\x01")}) {
        put({{"a.qsd", s_a}, {"a.prw", bad}, {"b.qsd", s_b}}, src());
        const std::vector<shown> seen = watch_window();
        ASSERT_EQ(ok, 1);
        ASSERT_GE(seen.size(), 2u);
        // The count and name move on while the pixel keeps the value it had before the first
        // shader, which shows that nothing was drawn, not even a part.
        EXPECT_EQ(seen[1], (shown{"(1)", "a.qsd", seen.front().preview_pixel}));
        EXPECT_EQ(installed().count("a.prw"), 1u) << "the preview is installed all the same";
        // Each round has to begin with an empty shaders folder, or a.prw from the round before
        // would satisfy the check above. remove_all takes the folder itself too, so it is made
        // again.
        std::filesystem::remove_all(shaders());
        make_folder(shaders());
    }
}

TEST_F(install_run_test, escape_typed_after_the_first_of_three_shaders_installs_only_it) {
    put({{"a.qsd", s_a}, {"b.qsd", s_b}, {"c.qsd", s_c}}, src());
    write_file(src(lib_list_name), three_list);
    bool typed = false;
    test_set_step_hook([&] {
        // The count may stay at 1 for several steps, so the flag makes sure Escape is typed once
        // only. Waiting for the count puts the key after the first shader is complete and before
        // the third.
        if (typed || inst_state.installed_count != 1) return;
        typed = true;
        test_type("\x1b");
    });
    // Stopping by Escape still counts as a run that went through: the result is 1 and the finished
    // box appears.
    ASSERT_EQ(inst_install_run(), 1);
    EXPECT_TRUE(typed);
    EXPECT_EQ(installed(), (file_map{{"a.qsd", s_a}}));
    // The source list names three shaders, but only the installed one may be listed. Entries for
    // b.qsd and c.qsd would name files that are not there.
    EXPECT_EQ(read_file(shaders(lib_list_name)), written_list({0}, {{{"Set"}, {{"a.qsd", {"A"}}}}}));
    EXPECT_EQ(finished_boxes(), 1);
}

// A copy failing at each file of stone.qsd's set in turn: pictures 0 and 1, grid, preview, the shader.
class install_copy_failure_test : public install_test, public ::testing::WithParamInterface<int> {};

// The parameter is the number of writes let through before one fails: with 2, both pictures are
// copied and the grid file fails. Whatever the place, the shader's whole set must be withdrawn.
TEST_P(install_copy_failure_test, leaves_the_installed_twin_whole_and_installs_the_others) {
    // stonem.qsd is the twin that stone.qsd would replace. Its set has one picture and the new one
    // two, so any mixture of the two sets shows in the folder comparison.
    const file_map twin = {{"stonem.qsd", s_twin}, {"stonem.cpk", "\"g.tga\" 2 2 -1 -1\n"},
                           {"stonem0.tga", targa_file(1)}, {"stonem.prw", preview_file(preview_pixels(3))}};
    put(twin, shaders());
    const std::string list = written_list({0}, {{{"Stones"}, {{"stonem.qsd", {"Twin"}}}}});
    write_file(shaders(lib_list_name), list);
    put({{"stone.qsd", s_a}, {"stone0.tga", targa_file(2)}, {"stone1.tga", targa_file(3)},
         {"stone.cpk", "\"h.tga\" 2 2 -1 -1\n"}, {"stone.prw", preview_file(preview_pixels(4))}, {"wood.qsd", s_b}},
        src());
    // Each copy's file reaches the disk in one write; the walk meets stone.qsd before wood.qsd.
    fio_fail(fio_op::write, GetParam());
    // One shader failing does not fail the run, so the result stays 1 and wood.qsd is still
    // installed.
    ASSERT_EQ(inst_install_run(), 1);
    file_map expected = twin;
    expected["wood.qsd"] = s_b;
    EXPECT_EQ(installed(), expected) << "no temporary is left, the twin is whole";
    // The entry of the twin keeps its file name because the twin stays. The source has no list of
    // its own, so wood.qsd goes into the category "New shaders" under its own label.
    EXPECT_EQ(read_file(shaders(lib_list_name)),
              written_list({0}, {{{"Stones"}, {{"stonem.qsd", {"Twin"}}}}, {{"New shaders"}, {{"wood.qsd", {"B"}}}}}));
    // One alert for the shader, not one for each file of its set.
    EXPECT_EQ(count_alerts(2), 1);
    EXPECT_EQ(finished_boxes(), 1);
}

// The upper end is excluded: 0 to 4, one for each of the five files of the set.
INSTANTIATE_TEST_SUITE_P(files, install_copy_failure_test, ::testing::Range(0, 5));

// stone.qsd over its twin, whose files are spelt otherwise, and over an old preview of its own name.
class install_replace_test : public install_test {
protected:
    // Puts the old set with its list into the shaders folder and the new set into the source. The
    // derived failure test starts from the same state, so a change here also changes the number of
    // renames it has to cover.
    void SetUp() override {
        install_test::SetUp();
        // The spelling differs from file to file, so the old set is found only by comparing names
        // without regard to case. stone.prw already bears the new name and would be overwritten if
        // it were not moved aside first.
        old_files = {{"StoneM.QSD", s_twin}, {"stonem.CPK", "\"g.tga\" 2 2 -1 -1\n"}, {"STONEM0.tga", targa_file(1)},
                     {"stone.prw", preview_file(preview_pixels(3))}};
        new_files = {{"stone.qsd", s_a}, {"stone0.tga", targa_file(2)}, {"stone1.tga", targa_file(3)},
                     {"stone.cpk", "\"h.tga\" 2 2 -1 -1\n"}, {"stone.prw", preview_file(preview_pixels(4))}};
        put(old_files, shaders());
        write_file(shaders(lib_list_name), written_list({0}, {{{"Stones"}, {{"StoneM.QSD", {"Twin"}}}}}));
        put(new_files, src());
        // Put apart from new_files, so that this map stays exactly the five files of stone.qsd's
        // set.
        put({{"wood.qsd", s_b}}, src());
    }
    file_map old_files, new_files;
};

TEST_F(install_replace_test, the_old_files_give_way_under_the_names_found) {
    ASSERT_EQ(inst_install_run(), 1);
    // The map comparison is exact, so every old spelling must be gone, not merely joined by the
    // new names.
    file_map expected = new_files;
    expected["wood.qsd"] = s_b;
    EXPECT_EQ(installed(), expected);
    // The entry keeps its category and its label "Twin" and only changes its file name, so the
    // user's arrangement of the list survives the replacement.
    EXPECT_EQ(read_file(shaders(lib_list_name)),
              written_list({0}, {{{"Stones"}, {{"stone.qsd", {"Twin"}}}}, {{"New shaders"}, {{"wood.qsd", {"B"}}}}}));
    EXPECT_EQ(count_alerts(2), 0);
    EXPECT_EQ(finished_boxes(), 1);
}

// A rename failing at each step of stone.qsd's installation in turn: each of its five copies completing,
// its four old files going aside, its five new ones going in.
class install_rename_failure_test : public install_replace_test, public ::testing::WithParamInterface<int> {};

TEST_P(install_rename_failure_test, puts_the_old_files_back_and_installs_the_others) {
    // The walk meets stone.qsd before wood.qsd; the fault fails one rename only.
    fio_fail(fio_op::rename, GetParam());
    // Putting the files back needs renames too. They succeed, as do those of wood.qsd, because the
    // single fault is already spent.
    ASSERT_EQ(inst_install_run(), 1);
    // Old files return under their exact old spelling, StoneM.QSD and STONEM0.tga included, so the
    // list entry still names a file that exists.
    file_map expected = old_files;
    expected["wood.qsd"] = s_b;
    EXPECT_EQ(installed(), expected) << "no temporary is left, the old files are whole under their names";
    EXPECT_EQ(read_file(shaders(lib_list_name)),
              written_list({0}, {{{"Stones"}, {{"StoneM.QSD", {"Twin"}}}}, {{"New shaders"}, {{"wood.qsd", {"B"}}}}}));
    EXPECT_EQ(count_alerts(2), 1);
    EXPECT_EQ(finished_boxes(), 1);
}

// 5 copies, 4 old files aside and 5 new files in make 14 renames: 0 to 4, 5 to 8 and 9 to 13. At 9
// all four old files are aside and none of the new ones is in; at 13 four new files have to be
// taken out again.
INSTANTIATE_TEST_SUITE_P(renames, install_rename_failure_test, ::testing::Range(0, 14));

TEST_F(install_run_test, with_every_copy_failing_nothing_is_installed_and_no_box_says_so) {
    const file_map before = {{"a.qsd", s_twin}};
    put(before, shaders());
    const std::string list = written_list({0}, {{{"Set"}, {{"a.qsd", {"A"}}}}});
    write_file(shaders(lib_list_name), list);
    put({{"a.qsd", s_a}, {"b.qsd", s_b}}, src());
    // The first number lets no write through and the second makes a thousand fail, enough for
    // every copy of the run.
    fio_fail(fio_op::write, 0, 1000);
    ASSERT_EQ(inst_install_run(), 1);
    // Faults left over would reach later writes, so they are cleared as soon as the run is over.
    fio_clear_faults();
    EXPECT_EQ(installed(), before);
    EXPECT_EQ(read_file(shaders(lib_list_name)), list);
    // Two shaders fail here, and the test leaves open how many alerts that gives. What it fixes is
    // that the failure is told and that no box speaks of a finished installation.
    EXPECT_GE(count_alerts(2), 1);
    EXPECT_EQ(finished_boxes(), 0);
}

TEST_F(install_run_test, a_failing_list_write_leaves_the_old_list_whole) {
    const std::string list = "0\n> Set\n old.qsd Old\n";
    write_file(shaders(lib_list_name), list);
    put({{"old.qsd", s_twin}}, shaders());
    put({{"a.qsd", s_a}}, src());
    // The copy syncs once; the list's own sync comes next.
    fio_fail(fio_op::sync, 1);
    ASSERT_EQ(inst_install_run(), 1);
    EXPECT_EQ(read_file(shaders(lib_list_name)), list);
    // The copied shader stays although the list does not name it. Only the list write failed, and
    // it does not undo the copies.
    EXPECT_EQ(installed(), (file_map{{"old.qsd", s_twin}, {"a.qsd", s_a}}));
    EXPECT_EQ(count_alerts(2), 1);
}

TEST_F(install_run_test, an_installed_list_that_cannot_be_read_stops_before_anything_is_copied) {
    const std::string list = "0\n> Set\n old.qsd Old\n";
    write_file(shaders(lib_list_name), list);
    put({{"a.qsd", s_a}}, src());
    // With no count given the very first open fails, which is the one that reads the installed
    // list. Reading it must therefore come before any copy.
    fio_fail(fio_op::open);
    EXPECT_EQ(inst_install_run(), 0);
    EXPECT_EQ(alerts_seen(), std::vector<int>{6});
    // installed() leaves the list file out, so it can be empty while the list is still there.
    EXPECT_TRUE(installed().empty());
    EXPECT_EQ(read_file(shaders(lib_list_name)), list);
    // The old list is not set aside either, as the run stops before it prepares a new one.
    EXPECT_FALSE(exists(shaders(lib_old_list_name)));
}

TEST_F(install_run_test, the_shaders_folder_as_the_source_is_refused_and_its_parent_leaves_it_alone) {
    // am.qsd is to a.qsd what stonem.qsd is to stone.qsd, so installing a.qsd from this folder
    // into itself would take am.qsd away.
    const file_map before = {{"a.qsd", s_a}, {"a0.tga", targa_file(9)}, {"am.qsd", s_twin}};
    put(before, shaders());
    const std::string list = written_list({0}, {{{"Set"}, {{"a.qsd", {"A"}}, {"am.qsd", {"Am"}}}}});
    write_file(shaders(lib_list_name), list);

    // The added "/." spells the same folder differently, so comparing the two names as text would
    // not be enough to refuse it.
    source = shaders() + "/.";
    EXPECT_EQ(inst_install_run(), 0);
    EXPECT_EQ(alerts_seen(), std::vector<int>{85});
    EXPECT_NE(message_boxes.shown.back().text.find(shaders()), std::string::npos) << "the alert names the folder";
    EXPECT_EQ(installed(), before);
    EXPECT_EQ(read_file(shaders(lib_list_name)), list);

    // The parent is a valid source and the run returns 1, but the shaders folder inside it must be
    // passed over. As nothing else is found, no finished box appears.
    source = folder();
    EXPECT_EQ(inst_install_run(), 1);
    EXPECT_EQ(installed(), before);
    EXPECT_EQ(read_file(shaders(lib_list_name)), list);
    EXPECT_EQ(finished_boxes(), 0);
}

TEST_F(install_run_test, the_current_folder_moved_between_shaders_changes_no_result) {
    put({{"a.qsd", s_a}, {"a0.tga", targa_file(5)}, {"b.qsd", s_b}}, src());
    write_file(src(lib_list_name), "0\n> Set\n a.qsd A\n b.qsd B\n");
    // Taken before the run, to show afterwards that no file landed in the folder the process was
    // moved to.
    const file_map resource_before = files_under(path("resource"));
    // Moves the process at every pump step, so any relative name used after the first step would
    // be looked up in the resource folder.
    test_set_step_hook([this] { ASSERT_EQ(::chdir(path("resource").c_str()), 0); });
    ASSERT_EQ(inst_install_run(), 1);
    test_set_step_hook({});
    EXPECT_EQ(installed(), (file_map{{"a.qsd", s_a}, {"a0.tga", targa_file(5)}, {"b.qsd", s_b}}));
    EXPECT_EQ(read_file(shaders(lib_list_name)), written_list({0}, {{{"Set"}, {{"a.qsd", {"A"}}, {"b.qsd", {"B"}}}}}));
    EXPECT_EQ(files_under(path("resource")), resource_before);
}

TEST_F(install_run_test, a_cancelled_dialog_or_a_missing_window_20_changes_nothing) {
    const std::string list = "0\n> Set\n old.qsd Old\n";
    write_file(shaders(lib_list_name), list);
    put({{"a.qsd", s_a}}, src());

    // An empty source stands for a cancelled dialog. The count of dialogs shows that the question
    // was asked before the run gave up.
    source.clear();
    EXPECT_EQ(inst_install_run(), 0);
    EXPECT_EQ(dialogs, 1);

    source = src();
    std::string itf = read_file(path("resource/quilvar0.itf"));
    // Cuts from the definition of the window to the end of the file. If the text is not found,
    // erase throws, so a renamed section cannot turn this into an empty test.
    itf.erase(itf.find("begin: install_progress"));
    write_file(path("resource/quilvar0.itf"), itf);
    itf_load(0);
    // Makes sure that the definition is really gone, so that the result 0 below has no other
    // cause.
    ASSERT_EQ(itf_find_def(inst_progress_window), nullptr);
    EXPECT_EQ(inst_install_run(), 0);

    // These checks serve both runs above, as neither may leave a trace.
    EXPECT_TRUE(installed().empty());
    EXPECT_EQ(read_file(shaders(lib_list_name)), list);
    EXPECT_FALSE(exists(shaders(lib_old_list_name)));
    EXPECT_TRUE(alerts_seen().empty());
    EXPECT_TRUE(message_boxes.shown.empty());
}

TEST_F(install_run_test, ctrl_held_at_the_end_leaves_the_list_unwritten_and_the_shaders_installed) {
    const std::string list = "0\n> Set\n old.qsd Old\n";
    write_file(shaders(lib_list_name), list);
    put({{"old.qsd", s_twin}}, shaders());
    put({{"a.qsd", s_a}}, src());
    test_key_down(key_ctrl);
    // The key counts as held only once its event has been pumped, so this comes before the run and
    // the state is checked.
    ASSERT_TRUE(test_pump_all());
    ASSERT_EQ(win_ctrl_down(), 1);
    ASSERT_EQ(inst_install_run(), 1);
    EXPECT_EQ(read_file(shaders(lib_list_name)), list);
    EXPECT_EQ(installed(), (file_map{{"old.qsd", s_twin}, {"a.qsd", s_a}}));
}

TEST_F(install_run_test, the_source_is_asked_with_label_264) {
    std::string title;
    // Returning false cancels the dialog, so the run ends with 0 once the title has been noted.
    test_answer_file_dialogs([&](const file_dialog_request& r, std::string&, std::string&) {
        title = r.title;
        return false;
    });
    EXPECT_EQ(inst_install_run(), 0);
    EXPECT_EQ(title, msg_text(264));
}

TEST_F(install_run_test, the_language_column_is_added_once_and_made_current) {
    folder_enter_resource();
    msg_load(1);
    write_file(shaders(lib_list_name), "0\n> Set\n old.qsd Old\n");
    put({{"old.qsd", s_twin}}, shaders());
    put({{"a.qsd", s_a}}, src());
    std::vector<int> current;
    // Notes the current language at every step, to show that the added column is current during
    // the run and not only at its end.
    test_set_step_hook([&] { current.push_back(lib_language); });
    ASSERT_EQ(inst_install_with_language(), 1);
    // The second run finds column 1 in the list and must not add it again.
    ASSERT_EQ(inst_install_with_language(), 1);
    test_set_step_hook({});
    // The old entry gets an empty label in the new column, while the new category and its entry
    // carry the same text in both.
    EXPECT_EQ(read_file(shaders(lib_list_name)),
              written_list({0, 1}, {{{"Set"}, {{"old.qsd", {"Old", ""}}}},
                                    {{"Nouveaux shaders", "Nouveaux shaders"}, {{"a.qsd", {"A", "A"}}}}}));
    // Without a single recorded step the loop below would check nothing and pass.
    ASSERT_FALSE(current.empty());
    for (int c : current) EXPECT_EQ(c, 1);
    // The live entry adds none.
    ASSERT_EQ(inst_install_run(), 1);
    const std::string written = read_file(shaders(lib_list_name));
    // Compares the first line only, its line feed included. A list without categories is just that
    // line.
    EXPECT_EQ(written.substr(0, written.find('\n') + 1), written_list({0, 1}, {}));
}

TEST_F(install_run_test, the_language_column_stays_when_the_source_list_is_read_whole) {
    folder_enter_resource();
    msg_load(1);
    put({{"a.qsd", s_a}}, src());
    write_file(src(lib_list_name), "0\n> Set\n a.qsd A\n");
    ASSERT_EQ(inst_install_with_language(), 1);
    // The source list knows only column 0 and gives the entry one label, yet the first line must
    // still name both columns.
    EXPECT_EQ(read_file(shaders(lib_list_name)), written_list({0, 1}, {{{"Set"}, {{"a.qsd", {"A"}}}}}));
}

TEST_F(install_run_test, the_helpers_append_a_group_and_an_entry_labelled_in_every_column) {
    // Only two columns are in use, but label 9 is checked too: the helper fills the slots beyond
    // the column count as well, so a column added later finds a label.
    lib_column_count = 2;
    lib_category* g = inst_append_group("Group");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(lib_category_count, 1);
    EXPECT_STREQ(g->labels[0], "Group");
    EXPECT_STREQ(g->labels[9], "Group");
    lib_entry* e = inst_append_entry(g, "a.qsd", "A");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->file_name, "a.qsd");
    EXPECT_STREQ(e->labels[1], "A");
    // Each argument is null once in turn. The counts at the end show that a refused call adds
    // neither a category nor an entry.
    for (const auto& [group, name, label] : std::vector<std::tuple<lib_category*, const char*, const char*>>{
             {nullptr, "b.qsd", "B"}, {g, nullptr, "B"}, {g, "b.qsd", nullptr}})
        EXPECT_EQ(inst_append_entry(group, name, label), nullptr);
    EXPECT_EQ(inst_append_group(nullptr), nullptr);
    EXPECT_EQ(lib_category_count, 1);
    EXPECT_EQ(g->entry_count, 1);
}

} // namespace
