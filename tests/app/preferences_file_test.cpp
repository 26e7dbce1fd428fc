// The preferences file: its exact lines, the round trip through the command-file reader, the defaults
// file in its absence, the languages of the resource folder, a failed write, folders the file cannot hold,
// and the installer's three names and missing writer.
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "render/bsp_build.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "tests/ui/platform/platform_fixture.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/test_input.h"
#include "ui/platform/text.h"

namespace {

// One alert as the observer saw it: its message number and its first argument, if that was text.
struct alert_note {
    int number;
    std::string word;
};

// The observer is a plain function and cannot reach the fixture, so the list is shared by all
// tests and SetUp has to empty it.
std::vector<alert_note>& alerts() {
    static std::vector<alert_note> seen;
    return seen;
}

// An alert without arguments, or with a first one that is not text, is kept with an empty word, so
// its number can still be checked.
void note_alert(int n, std::span<const msg_arg> args) {
    alerts().push_back({n, !args.empty() && args[0].type == msg_arg::kind::text ? args[0].s : ""});
}

constexpr const char* two_windows = "name: tiny\n"
                                    "begin: one\nwindow: 3\nposition: 10 20\nsize: 100 50\nend\n"
                                    "begin: two\nwindow: 7\nposition: 30 40\nsize: 60 70\nend\n";

// The resource folder is "res" below the start-up folder, holding both languages and a small interface.
class preferences_file : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        make_folder(path("res"));
        write_file(path("res/quilvar.res"), "");
        // The real message and menu files are copied in, so the language names the tests expect
        // are those of the program's own resources.
        for (const char* f : {"quilva0.mes", "quilva1.mes", "quilva0.mnu", "quilva1.mnu"})
            write_file(std::string(path("res/")) + f, read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + f));
        write_file(path("res/quilva0.itf"), two_windows);
        language_table = {};
        alerts().clear();
        err_observe_format(note_alert);
    }
    void TearDown() override {
        // Both hooks are taken out before the platform goes down. The dialog answer may hold
        // references to locals of a test that has already ended.
        err_observe_format(nullptr);
        test_answer_file_dialogs(nullptr);
        platform_test::TearDown();
    }

    std::string res() const { return path("res"); }

    // Settings no default has, so that a read that loses one shows.
    void fix_settings() {
        // The start-up read comes first for two reasons: pref_write leaves the file alone until it
        // has run, and later it would replace the settings made below.
        pref_startup_read();
        itf_load(0);
        win_set_big_font("Arial", 16, 7);
        win_set_small_font("Arial", 12, 5);
        cur_render_settings.reflection_depth = 2;
        cur_render_settings.refraction_depth = 3;
        language_table.current = 1;
        view_width = 224;
        view_height = 168;
        make_folder(path("res/shaders"));
        folder_shaders = folder_rec{path("res/shaders"), 0, true};
        bsp_depth_limit = 5;
        bsp_split_limit = 12;
        itf_number = 0;
    }

    // Written out by hand so that a change in the writer shows as a difference. The interface
    // windows come out in the reverse of their order in the file, 7 before 3. The literal is split
    // after \xe7 because the a that follows is a hex digit and would be taken into the escape.
    std::string golden() const {
        return "#\n# Quilvar preferences - Tessor 1995\n#\n"
               "-reflex 2\n-refrac 3\n"
               "#Windows specific, Big Font:\n-win_big_font \"Arial\" 16 7\n"
               "#Windows specific, Small Font:\n-win_small_font \"Arial\" 12 5\n"
               "#Windows, reserved:\n-video_etr_step_value 128\n"
               "# Default language :\n-langue \"Fran\xe7"
               "ais\"\n"
               "# Preview size :\n-taille 224 168\n"
               "# Shaders folder :\n-shaders_folder 0 \"" +
               path("res/shaders") +
               "\"\n"
               "# Extensions folder :\n-extensions_folder -1 \"" +
               res() +
               "\"\n"
               "# Default itf format :\n"
               "# BSP tune for Ray Tracing:\n-bsp_depth 5\n-bsp_split 12\n"
               "# Interface positions:\n-itfnum 0\n"
               "-itf 7 30 40 60 70 0\n-itf 3 10 20 100 50 0\n";
    }
};

TEST_F(preferences_file, holds_exactly_the_lines_of_the_settings) {
    fix_settings();
    pref_write();
    EXPECT_EQ(read_file(path("res/Quilvar.prf")), golden());
    EXPECT_TRUE(alerts().empty());
}

TEST_F(preferences_file, read_back_at_start_up_gives_every_setting_and_the_same_bytes) {
    fix_settings();
    pref_write();
    const std::string first = read_file(path("res/Quilvar.prf"));

    // Every setting checked below is moved away from the value in the file, so one that the read
    // skips keeps its wrong value and fails.
    cur_render_settings.reflection_depth = cur_render_settings.refraction_depth = 0;
    win_set_big_font("Other", 9, 9);
    win_set_small_font("Other", 8, 8);
    language_table = {};
    view_width = 192;
    view_height = 144;
    folder_init();
    bsp_depth_limit = 3;
    bsp_split_limit = 2;
    itf_number = 4;
    pref_startup_read();

    EXPECT_EQ(cur_render_settings.reflection_depth, 2);
    EXPECT_EQ(cur_render_settings.refraction_depth, 3);
    EXPECT_STREQ(text_fonts.big.face, "Arial");
    EXPECT_EQ(text_fonts.small.height, 12);
    EXPECT_EQ(language_table.current, 1);
    // The language must also have reached the message table, not just the number of the current
    // entry.
    EXPECT_EQ(msg_table.language, 1);
    EXPECT_EQ(view_width, 224);
    EXPECT_EQ(view_height, 168);
    EXPECT_EQ(folder_shaders.path, path("res/shaders"));
    EXPECT_EQ(folder_resource.path, res());
    EXPECT_EQ(bsp_depth_limit, 5);
    EXPECT_EQ(bsp_split_limit, 12);
    EXPECT_EQ(itf_number, 0);
    // Placements are indexed by window number, so entry 7 is the second window of the interface
    // file.
    EXPECT_EQ(itf_placements[7].x, 30);
    EXPECT_EQ(itf_placements[3].height, 50);

    itf_load(0);
    pref_write();
    // The same bytes again mean that nothing is lost or altered on the way through the reader and
    // back.
    EXPECT_EQ(read_file(path("res/Quilvar.prf")), first);
}

TEST_F(preferences_file, the_languages_are_those_of_the_resource_folder_in_file_order) {
    pref_startup_read();
    ASSERT_EQ(language_table.count, 2);
    EXPECT_EQ(language_table.entries[0].name, "English");
    EXPECT_EQ(language_table.entries[1].name, "Fran\xe7" "ais");
    EXPECT_EQ(language_table.entries[1].file_number, 1);
}

TEST_F(preferences_file, without_its_file_the_defaults_are_read_and_without_a_language_the_first_is_taken) {
    struct read_case {
        const char* name;
        const char* prf; // null: no preferences file
        const char* def; // null: no defaults file
        int itfnum;
        int language;
    };
    // A preferences file shuts the defaults file out entirely: in the first case neither its 5 nor
    // its language 1 is used. Names of languages match whatever their case, and number 7 falls
    // back to 0 because there are only two languages.
    const read_case cases[] = {
        {"prf_without_langue", "-itfnum 2\n", "-itfnum 5\n-def_langue 1\n", 2, 0},
        {"prf_with_langue", "-langue \"fRAN\xe7" "AIS\"\n", nullptr, 0, 1},
        {"def_when_no_prf", nullptr, "-itfnum 5\n-def_langue 1\n", 5, 1},
        {"def_language_out_of_range", nullptr, "-def_langue 7\n", 0, 0},
        {"neither", nullptr, nullptr, 0, 0},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed and the globals reset for each case, or a file or value of the
        // case before could pass for the expected one.
        std::remove(path("res/Quilvar.prf").c_str());
        std::remove(path("res/Quilvar.def").c_str());
        if (c.prf) write_file(path("res/Quilvar.prf"), c.prf);
        if (c.def) write_file(path("res/Quilvar.def"), c.def);
        language_table = {};
        itf_number = 0;
        folder_init();
        pref_startup_read();
        EXPECT_EQ(itf_number, c.itfnum);
        EXPECT_EQ(language_table.current, c.language);
        EXPECT_EQ(msg_table.language, c.language);
    }
}

TEST_F(preferences_file, an_end_before_the_start_up_read_leaves_the_file_alone) {
    // A fresh program (each test runs in one): the file has not been read yet.
    write_file(path("res/Quilvar.prf"), "-itfnum 6\n");
    // Writing now would replace the user's settings with those of a program that has not loaded
    // them.
    pref_write();
    EXPECT_EQ(read_file(path("res/Quilvar.prf")), "-itfnum 6\n");
    EXPECT_FALSE(exists(path("Quilvar.prf")));
    pref_startup_read();
    EXPECT_EQ(itf_number, 6);
    pref_write();
    // After the read the same call does write, and the full set of lines replaces the single one.
    EXPECT_NE(read_file(path("res/Quilvar.prf")), "-itfnum 6\n");
}

TEST_F(preferences_file, a_failed_write_keeps_the_old_file_and_says_so) {
    fix_settings();
    // Written after fix_settings, whose start-up read would otherwise take it in. These are the
    // bytes that must survive each failure.
    write_file(path("res/Quilvar.prf"), "-itfnum 1\n");
    // Fails each stage of the save in turn. The old file can survive all of them only if the new
    // text goes to another file first and takes the name in the last step.
    for (const fio_op op : {fio_op::open, fio_op::write, fio_op::sync, fio_op::close, fio_op::rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        alerts().clear();
        fio_fail(op);
        pref_write();
        fio_clear_faults();
        EXPECT_EQ(read_file(path("res/Quilvar.prf")), "-itfnum 1\n");
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0].number, 21);
        EXPECT_EQ(alerts()[0].word, "Quilvar.prf");
    }
    // No temporary file is left behind.
    std::vector<std::string> left;
    // Looked at once after all five failures, so a leftover from any stage is found.
    for (const auto& e : std::filesystem::directory_iterator(res()))
        if (e.path().extension() == ".tmp") left.push_back(e.path().filename());
    EXPECT_TRUE(left.empty());
}

TEST_F(preferences_file, a_folder_the_file_could_not_quote_is_refused_and_never_written) {
    fix_settings();
    const std::string quoted = path("res/my \"best\" shaders");
    make_folder(quoted);
    // Stands in for the user, who picks a folder with quotes in its name and accepts the dialog.
    test_answer_file_dialogs([&](const file_dialog_request&, std::string& file, std::string& folder) {
        file = "-shaders.lst";
        folder = quoted;
        return true;
    });
    pref_choose_shaders_folder(nullptr, 0, 0, -1);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].number, 84);
    EXPECT_EQ(alerts()[0].word, quoted);
    // A refusal leaves the folder chosen before in force.
    EXPECT_EQ(folder_shaders.path, path("res/shaders"));

    // Set by other means, such a folder is left out of the file.
    for (const std::string& bad : {quoted, path("res/line\nbreak")}) {
        folder_shaders = folder_rec{bad, -1, true};
        pref_write();
        const std::string written = read_file(path("res/Quilvar.prf"));
        EXPECT_EQ(written.find("-shaders_folder"), std::string::npos);
        // Only the line of the bad folder is dropped; the settings after it are still written.
        EXPECT_NE(written.find("-extensions_folder"), std::string::npos);
    }
    EXPECT_FALSE(pref_path_fits(quoted));
    EXPECT_TRUE(pref_path_fits(res()));
}

TEST_F(preferences_file, the_installer_reads_its_three_names_in_turn_and_writes_nothing) {
    use_installer();
    make_folder(path("resource"));
    for (const char* f : {"mes", "mnu"})
        write_file(path(std::string("resource/quilvar0.") + f),
                   read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0." + f));
    struct name_case {
        std::vector<const char*> present;
        int itfnum;
    };
    // Each file holds a number of its own, so the number read tells which file was taken. Where
    // several are present the order is Quilvar.prf, Quilvars2.pref, Quilva.prf, and the defaults
    // file serves when none of them exists.
    const name_case cases[] = {
        {{"Quilva.prf"}, 3},
        {{"Quilvars2.pref", "Quilva.prf"}, 2},
        {{"Quilvar.prf", "Quilvars2.pref", "Quilva.prf"}, 1},
        {{"quilvar.def"}, 9},
    };
    const std::vector<std::pair<const char*, int>> numbers = {
        {"Quilvar.prf", 1}, {"Quilvars2.pref", 2}, {"Quilva.prf", 3}, {"quilvar.def", 9}};
    for (const name_case& c : cases) {
        // Removes all four names, as a file left from the case before could come earlier in the
        // order and win.
        for (const auto& [name, n] : numbers) std::remove(path(std::string("resource/") + name).c_str());
        for (const char* name : c.present)
            for (const auto& [known, n] : numbers)
                if (std::string(known) == name)
                    write_file(path(std::string("resource/") + name), "-itfnum " + std::to_string(n) + "\n");
        itf_number = 0;
        folder_init();
        pref_startup_read();
        EXPECT_EQ(itf_number, c.itfnum) << c.present[0];
    }
    ASSERT_EQ(language_table.count, 1);
    std::remove(path("resource/Quilvar.prf").c_str());
    // The start-up read has run, so the rule that guards an unread file is not what holds the
    // write back here.
    pref_write();
    EXPECT_FALSE(exists(path("resource/Quilvar.prf")));
}

} // namespace
