// Save As: the whole scene into one database under the chosen name, with its option file beside it.
#include <cstring>
#include <set>
#include <string>

#include "render/render_window.h"
#include "save_fixture.h"
#include "scene/db_writer.h"
#include "scene/open_queue.h"

namespace {

// Loads scenes, answers the save dialog with a prepared name, saves, and checks the names recorded
// in scene_file_table and the files on disk. Several tests then reopen the result through its
// option file, and two of them compare the scene with its description from before saving. The
// flags save_as_needed and ui_scene_modified tie the steps together: the first sends a plain
// db_save to the dialog, and a completed save clears both.
class save_as_test : public save_fixture {
protected:
    // Two databases, each with an object, its vertices and faces; the second brings the lights.
    void load_two() {
        load_queued("a.db", one_object_db("Front", "", leaf_line()));
        load_queued("b.db", every_kind_db);
        ASSERT_EQ(scene_file_count, 2);
        // With two databases loaded there is no single file to save to, so db_save has to ask for
        // a name.
        ASSERT_EQ(save_as_needed, 1);
    }
    // A set makes the comparison independent of directory order, and equality also rules out
    // leftover files.
    static std::set<std::string> names_in(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename());
        return names;
    }
};

} // namespace

TEST_F(save_as_test, a_scene_of_two_databases_is_saved_through_save_as_into_one) {
    // The picture must be there before loading, since the second database names it in its image
    // map.
    ASSERT_TRUE(targa(path("doc/wood.tga"), 8, 4));
    load_two();
    const scene_text before = describe_scene();
    // Set by hand so that the check after saving can see it cleared.
    ui_scene_modified = 1;
    answer_save("villa.cad", path("own"));
    EXPECT_EQ(db_save(), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(ui_scene_modified, 0);
    EXPECT_EQ(save_as_needed, 0);
    // Slot 0 now stands for the merged scene: name keeps the chosen text, while save_name is the
    // database file written.
    const scene_file& r = scene_file_table[0];
    EXPECT_STREQ(r.name, "villa.cad");
    EXPECT_STREQ(r.save_name, "villa.cad.db");
    EXPECT_STREQ(r.folder, path("own").c_str());
    EXPECT_STREQ(r.save_folder, path("own").c_str());
    EXPECT_STREQ(scene_opt_name.data(), "villa.opt");
    EXPECT_STREQ(render_win_title, "villa.cad");
    EXPECT_EQ(names_in(path("own")), (std::set<std::string>{"villa.cad.db", "villa.opt"}));
    // Position 0 means the option file opens with these two lines.
    EXPECT_EQ(read_file(path("own/villa.opt")).find("#\n-dbfile \"villa.cad.db\"\n"), 0u);

    // Save now writes there without asking.
    EXPECT_EQ(db_save(), 1);
    // Still one dialog in total, so the second save went straight to the file.
    EXPECT_EQ(dialogs, 1);

    // Read back through its option file: one database with both files' objects, vertices, faces and lights
    // (the map's picture found in the folder its line names).
    reopen(path("own"), "villa.opt");
    ASSERT_EQ(scene_file_count, 1);
    // Faces are described by material and vertex numbers, so equality also proves that the
    // numbering came through the merge.
    EXPECT_EQ(describe_scene(), before);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(save_as_test, the_saved_scene_reopens_through_its_option_file) {
    load_queued("a.db", one_object_db("Front", "", leaf_line()));
    load_queued("b.db", one_object_db("Back", "", leaf_line(), 5));
    const scene_text before = describe_scene();
    answer_save("my villa.db", path("own"));
    ASSERT_EQ(db_save(), 1);
    EXPECT_EQ(names_in(path("own")), (std::set<std::string>{"my villa.db", "my villa.opt"}));
    // The quotes keep a name with a space together as one argument.
    EXPECT_NE(read_file(path("own/my villa.opt")).find("-dbfile \"my villa.db\"\n"), std::string::npos);
    reopen(path("own"), "my villa.opt");
    ASSERT_EQ(scene_file_count, 1);
    EXPECT_EQ(describe_scene(), before);
    EXPECT_STREQ(scene_file_table[0].save_name, "my villa.db");
}

TEST_F(save_as_test, the_chosen_name_gives_the_option_file_and_the_database_names) {
    // An ending of .db, in either case, stays for the database and is replaced for the option
    // file; .opt works the other way round. .cad is replaced in the option name but kept before
    // .db, and an unknown ending such as .x is kept in both.
    struct naming {
        const char* chosen;
        const char* option_file;
        const char* database;
    };
    const naming cases[] = {
        {"villa.cad", "villa.opt", "villa.cad.db"}, {"villa.db", "villa.opt", "villa.db"},
        {"VILLA.DB", "VILLA.opt", "VILLA.DB"},      {"plan.opt", "plan.opt", "plan.db"},
        {"plan", "plan.opt", "plan.db"},            {"v.2.x", "v.2.x.opt", "v.2.x.db"},
        // Kept whole: no name is cut to a field.
        {"a_scene_name_of_forty_characters_long.db", "a_scene_name_of_forty_characters_long.opt",
         "a_scene_name_of_forty_characters_long.db"},
    };
    load("a.db", one_object_db("Front", "", leaf_line()));
    for (const naming& n : cases) {
        SCOPED_TRACE(n.chosen);
        // A folder per case, so that the listing below holds the files of that one save.
        make_folder(path(std::string("own/") + n.chosen + ".d"));
        const std::string folder = path(std::string("own/") + n.chosen + ".d");
        answer_save(n.chosen, folder);
        // db_save_as is called directly because after the first save db_save would no longer ask.
        ASSERT_EQ(db_save_as(), 1);
        EXPECT_STREQ(scene_opt_name.data(), n.option_file);
        EXPECT_STREQ(scene_file_table[0].save_name, n.database);
        EXPECT_STREQ(scene_file_table[0].name, n.chosen);
        EXPECT_EQ(names_in(folder), (std::set<std::string>{n.database, n.option_file}));
    }
    // Guards the premise of the last case, the name that must come through uncut.
    EXPECT_EQ(std::strlen(cases[6].database), 40u);
    reopen(path("own/") + cases[6].chosen + ".d", cases[6].option_file);
    EXPECT_EQ(scene_file_count, 1);
    EXPECT_STREQ(scene_file_table[0].save_name, cases[6].database);
}

TEST_F(save_as_test, a_cancelled_dialog_changes_nothing) {
    load("a.db", one_object_db("Front", "", leaf_line()));
    load("b.db", one_object_db("Back", "", leaf_line(), 5));
    std::strcpy(scene_opt_name.data(), "scene.opt");
    ui_scene_modified = 1;
    // Returning false is the cancel; the count shows that the dialog was really reached.
    file_dialog_responder = [this](const file_dialog_request&, std::string&, std::string&) {
        ++dialogs;
        return false;
    };
    const scene_file before = scene_file_table[0];
    const std::set<std::string> doc = names_in(path("doc")), own = names_in(path("own"));
    EXPECT_EQ(db_save(), 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(alerts().empty());
    // Compares the whole record at once, so a change in any of its fields is noticed.
    EXPECT_EQ(std::memcmp(&before, &scene_file_table[0], sizeof before), 0);
    EXPECT_STREQ(scene_opt_name.data(), "scene.opt");
    // The next save has to ask again, and the changes still count as unsaved.
    EXPECT_EQ(save_as_needed, 1);
    EXPECT_EQ(ui_scene_modified, 1);
    EXPECT_EQ(names_in(path("doc")), doc);
    EXPECT_EQ(names_in(path("own")), own);
}
