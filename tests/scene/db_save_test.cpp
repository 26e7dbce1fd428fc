// Save: the scene written back as a database the reader reads back the same, and its option file; a
// failed save leaves the old files whole.
#include "scene/db_writer.h"

#include <clocale>
#include <cstring>

#include "app/atmosphere.h"
#include "app/viewpoints.h"
#include "render/background.h"
#include "save_fixture.h"
#include "scene/command_file.h"
#include "ui/interface_glue.h"

namespace {

// The sections run in the order objects, vertices, lines, faces and lights, each opening with its
// count, so the lone 0 after the vertices is an empty line section. A face line gives its object,
// its number of corners and the vertex indices: "p 1 4 0 1 2 3" is a four-cornered face of object
// 1, Roof. Roof's c node takes the two indented e nodes below it as its children.
const char* const house = R"(2
##-P 256 0.5 2
##-S ""
#"Walls"
e 180 175 165  40 40 40  0 0 0  0 0 0  10.0 1.0
#"Roof"
c  0 0 0  1 0 0  0 1 0  0 0 1  10 10 10  0.5 0.5 0.5
     e 20 20 25  200 200 200  30 30 30  210 220 220  60  1.5
     e 1 2 3 0 0 0 0 0 0 0 0 0 6 1
4
0 0 0
10 0 0
10 0 10
0 5 10
0
3
p 0 3 0 1 2
o 1 3 0 2 3
p 1 4 0 1 2 3
3
#Sun
0 100 0  255 255 255  0 0 0 0 0 D 10 50 R P 1
#Lamp
1 2 3  10 20 30
#Spot
4 5 6  200 100 0  0 0 0  30 0.25 N P 0.5
)";

class db_save_test : public save_fixture {};

} // namespace

TEST_F(db_save_test, a_saved_database_reads_back_the_same) {
    load("house.db", house);
    const scene_text before = describe_scene();
    // Two scenes that both failed to load would also compare equal, so the three lights are
    // required before the round trip means anything.
    ASSERT_EQ(before.lights.size(), 3u);
    // Raised by hand, as a successful save must be seen to lower it.
    ui_scene_modified = 1;
    EXPECT_EQ(db_save(), 1);
    EXPECT_EQ(ui_scene_modified, 0);
    EXPECT_TRUE(alerts().empty());
    const std::string saved = read_file(path("doc/house.db"));
    EXPECT_EQ(saved.find("#\n####"), 0u) << saved;
    // The text differs from the source even where the scene does not: 256 comes back as 320 and
    // 0.5 as 0.500000. That is why the round trip is judged by describe_scene and not by comparing
    // the file with the text it was loaded from.
    EXPECT_NE(saved.find("# Objects :\n2\n##-P 320 0.500000 2.000000\n##-S \"\"\n#\"Walls\"\ne     "),
              std::string::npos)
        << saved;
    reload("house.db");
    EXPECT_EQ(describe_scene(), before);
}

TEST_F(db_save_test, the_option_file_is_written_with_the_database_and_neither_survives_a_failure_half_done) {
    load("house.db", house);
    // With this name set, db_save writes the option file as well as the database, and the old
    // one-line file below is there to be replaced.
    std::strcpy(scene_opt_name.data(), "house.opt");
    write_file(path("doc/house.opt"), "-dbfile \"house.db\"\n");
    viewpoint v{};
    std::strcpy(v.name.data(), "Garden");
    v.eye = {1, 2, 3};
    v.flags = VP_CURRENT | VP_LISTED;
    vp_add(&v);
    folder_enter_document();
    EXPECT_EQ(db_save(), 1);
    const std::string opt = read_file(path("doc/house.opt"));
    EXPECT_EQ(opt.find("#\n-dbfile \"house.db\"\n"), 0u) << opt;
    EXPECT_NE(opt.find("-mpov \"Garden\" 1.000000  2.000000  3.000000  "), std::string::npos) << opt;

    // The database cannot be written: alert 19, both files as they were.
    const std::string db = read_file(path("doc/house.db"));
    // The fault stays armed until fio_clear_faults, so it is lifted straight after the save and
    // before the files are examined.
    fio_fail(fio_op::write);
    folder_enter_document();
    EXPECT_EQ(db_save(), 0);
    fio_clear_faults();
    // The list has not been cleared since the load, so a single 19 also shows that the first save
    // raised nothing and that the second gave no separate alert for the option file.
    EXPECT_EQ(alerts(), std::vector<int>{19});
    EXPECT_EQ(read_file(path("doc/house.db")), db);
    EXPECT_EQ(read_file(path("doc/house.opt")), opt);

    // Save would have to ask for a name: nothing is written.
    save_as_needed = 1;
    EXPECT_EQ(db_save(), 0);
}

namespace {

// The light section as written: the groups of each kind, every number by the writer's rule.
const std::string every_kind_lights =
    "########################################################\n# Lights :\n4\n"
    "#Sun\n0.000000  100.000000  0.000000      255  255  255      0.000000  0.000000  0.000000        0.0    0.0  "
    "    D  10.0   50.0  R    P   1.0  \n"
    "#Lamp\n1.000000  2.000000  3.000000      10  20  30          D   0.0    0.0  N    P 0.500000  \n"
    "#Spot\n4.000000  5.000000  6.000000      200  100  0      0.000000  0.000000  0.000000       30.0    1.0  "
    "    D   0.0    0.0  R    P 0.800000  \n"
    "#Spot2\n7.000000  8.000000  9.000000      50  50  50      1.000000  1.000000  1.000000       45.0  0.500000  "
    "    D   1.0    2.0  N    P 0.800000  \n";

// Settings of the option file whose numbers have fractions.
void fractional_settings() {
    // The fractions are sums of powers of two, so six decimals hold them exactly: -3.75 is written
    // as -3.750000 with no rounding to allow for. They also put a decimal separator into the
    // option file, without which the locale test would have nothing to catch there.
    bg_uniform = 0;
    bg_up = {0.25, 1, -0.5};
    bg_pow = 1.5;
    bg_level = 0.125;
    atm_near = 600.5;
    atm_far = 3000.25;
    viewpoint v{};
    std::strcpy(v.name.data(), "Garden");
    v.eye = {1.5, 2, -3.75};
    v.target = {0, 0.5, 0};
    v.up = {0, 1, 0};
    v.pitch = 0.25;
    v.focal = 45.5;
    v.flags = VP_CURRENT | VP_LISTED;
    vp_add(&v);
}

} // namespace

TEST_F(db_save_test, every_kind_saves_reloads_the_same_and_saves_again_byte_for_byte) {
    load_every_kind();
    const scene_text before = describe_scene();
    ui_scene_modified = 1;
    ASSERT_EQ(db_save(), 1);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(ui_scene_modified, 0);
    const std::string first = read_file(path("doc/house.db"));
    const size_t lights_at = first.find("########################################################\n# Lights :");
    ASSERT_NE(lights_at, std::string::npos) << first;
    // The comparison runs to the end of the file, so the lights must be the last section with
    // nothing after them. In the trailing columns a whole number is written short and a fraction
    // in full, 1 as "1.0" but 0.5 as "0.500000", while positions have six decimals either way.
    EXPECT_EQ(first.substr(lights_at), every_kind_lights);
    // The leading newline ties each letter to the start of a line. The last pattern has five
    // spaces before its e, so it matches only a leaf nested under another node, not one that is an
    // object's whole tree.
    for (const char* kind : {"\nc     ", "\nm     \"wood.tga\" ", "\nt     ", "\n     e     "})
        EXPECT_NE(first.find(kind), std::string::npos) << kind << "\n" << first;
    EXPECT_NE(first.find("# Faces :\n6\np\t0\t3\t0  1  2\no\t1\t3\t0  2  3\n"), std::string::npos) << first;

    reload("house.db");
    EXPECT_EQ(describe_scene(), before);
    // Saving what was just read back must give the same bytes; a number that lost digits on the
    // way out or in would drift here even if the scenes looked alike.
    ASSERT_EQ(db_save(), 1);
    EXPECT_EQ(read_file(path("doc/house.db")), first);
    EXPECT_TRUE(temporaries(path("doc")).empty());
}

TEST_F(db_save_test, saved_bytes_do_not_follow_the_locale) {
    load_every_kind();
    fractional_settings();
    std::strcpy(scene_opt_name.data(), "house.opt");
    ASSERT_EQ(db_save(), 1);
    const std::string db = read_file(path("doc/house.db"));
    const std::string opt = read_file(path("doc/house.opt"));
    EXPECT_NE(opt.find("-bgup 0.250000 1.000000 -0.500000\n-bgpow 1.500000\n-bglevel 0.125000\n"), std::string::npos)
        << opt;
    EXPECT_NE(opt.find("-atm_mini 600.500000\n-atm_maxi 3000.250000\n"), std::string::npos) << opt;
    // Eye, target and up come first in groups of three; the pitch 0.25 and the focal length 45.5
    // stand near the end of the line.
    EXPECT_NE(opt.find("-mpov \"Garden\" 1.500000  2.000000  -3.750000      0.000000  0.500000  0.000000      "
                       "0.000000  1.000000  0.000000      0.000000  0.000000  0.000000      3 0 0 0.250000 45.500000 "
                       "0.000000\n"),
              std::string::npos)
        << opt;

    // The bytes above are checked even where the locale is missing; only the comparison between
    // locales is skipped.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    // The locale belongs to the whole process. A destructor puts it back even when an ASSERT
    // leaves the test early, so later tests do not print decimal commas.
    struct back_to_c {
        ~back_to_c() { std::setlocale(LC_ALL, "C"); }
    } restore;
    // A locale that was accepted but still printed a point would let the comparison pass without
    // testing anything.
    char comma[16];
    std::snprintf(comma, sizeof comma, "%.1f", 0.5);
    ASSERT_STREQ(comma, "0,5") << "the locale writes a decimal comma";
    ASSERT_EQ(db_save(), 1);
    EXPECT_EQ(read_file(path("doc/house.db")), db);
    EXPECT_EQ(read_file(path("doc/house.opt")), opt);
}

// Every way a save can fail keeps both old files byte for byte, gives its alerts and leaves no temporary file;
// the scene still counts as modified.
TEST_F(db_save_test, a_failed_save_keeps_the_old_files_whole) {
    load_every_kind();
    std::strcpy(scene_opt_name.data(), "house.opt");
    fractional_settings();
    ASSERT_EQ(db_save(), 1); // both files as a save writes them, so a save that went through changes no byte
    const std::string db = read_file(path("doc/house.db"));
    const std::string opt = read_file(path("doc/house.opt"));
    struct failure {
        const char* what;
        fio_op op;
        // How many calls of the operation succeed before one fails. Writes and flushes are counted
        // per section, so the option file's comes after five, while open, sync, close and rename
        // happen once per file, so its turn comes after one.
        int skip;
        // In the order raised: 19 stands for the database and 20 for the option file, with 21
        // ahead of either when no temporary file could be created.
        std::vector<int> alerts;
    };
    // The database is written section by section (objects, vertices, lines, faces, lights), then the option file.
    const std::vector<failure> failures = {
        {"a short write of the objects", fio_op::write, 0, {19}},
        {"a short write of the vertices", fio_op::write, 1, {19}},
        {"a short write of the lines", fio_op::write, 2, {19}},
        {"a short write of the faces", fio_op::write, 3, {19}},
        {"a short write of the lights", fio_op::write, 4, {19}},
        {"a short write of the option file", fio_op::write, 5, {20}},
        {"a failed flush", fio_op::flush, 0, {19}},
        {"a failed flush of the option file", fio_op::flush, 5, {20}},
        {"a failed sync", fio_op::sync, 0, {19}},
        {"a failed sync of the option file", fio_op::sync, 1, {20}},
        {"a failed close", fio_op::close, 0, {19}},
        {"a failed close of the option file", fio_op::close, 1, {20}},
        {"a failed rename", fio_op::rename, 0, {19}},
        {"a failed rename of the option file", fio_op::rename, 1, {20}},
        {"no temporary database", fio_op::open, 0, {21, 19}},
        {"no temporary option file", fio_op::open, 1, {21, 20}},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.what);
        // Alerts pile up from one save to the next, so every round starts with an empty list and
        // compares only its own.
        alerts().clear();
        ui_scene_modified = 1;
        fio_fail(f.op, f.skip);
        EXPECT_EQ(db_save(), 0);
        fio_clear_faults();
        EXPECT_EQ(alerts(), f.alerts);
        EXPECT_EQ(read_file(path("doc/house.db")), db);
        EXPECT_EQ(read_file(path("doc/house.opt")), opt);
        EXPECT_EQ(temporaries(path("doc")), std::vector<std::string>{});
        EXPECT_EQ(ui_scene_modified, 1);
    }
}

TEST_F(db_save_test, an_object_without_a_tree_is_written_with_a_leaf_so_the_next_keeps_its_own) {
    load_every_kind();
    // The tree is freed before its pointer is dropped, and the null is what the writer then has to
    // handle.
    tree_free(material_table[0].tree);
    material_table[0].tree = nullptr;
    ASSERT_EQ(db_save(), 1);
    reload("house.db");
    ASSERT_EQ(material_count, 4);
    EXPECT_EQ(material_table[0].tree->kind, 'e');
    EXPECT_EQ(material_table[1].tree->kind, 'c');
    EXPECT_STREQ(material_table[1].name, "Roof");
    // Lights are read last, so the right count shows that the reader stayed in step through all
    // the sections before them.
    EXPECT_EQ(light_count, 4);
}

TEST_F(db_save_test, with_every_temporary_name_taken_nothing_is_replaced) {
    load("house.db", house);
    const std::string db = read_file(path("doc/house.db"));
    // Takes qvldb0.tmp to qvldb9999.tmp, after which the save gives the same alerts as when the
    // database's temporary file cannot be opened.
    for (int i = 0; i < 10000; ++i) write_file(path("doc/qvldb" + std::to_string(i) + ".tmp"), "");
    ui_scene_modified = 1;
    EXPECT_EQ(db_save(), 0);
    EXPECT_EQ(alerts(), (std::vector<int>{21, 19}));
    EXPECT_EQ(read_file(path("doc/house.db")), db);
    // The files already holding those names are not the save's own, and a failed save must leave
    // them alone.
    EXPECT_EQ(temporaries(path("doc")).size(), 10000u);
    EXPECT_EQ(ui_scene_modified, 1);
}

// A database whose folder does not fit its record is never saved into the cut folder: Save asks for a name.
TEST_F(db_save_test, a_folder_too_long_for_its_record_makes_save_ask) {
    std::string deep = path("doc");
    // Each step adds 24 characters, so the path ends between 300 and 323 long while every single
    // folder name stays short enough for the file system.
    while (deep.size() < 300) {
        deep += "/a_folder_of_a_long_name";
        make_folder(deep);
    }
    write_file(deep + "/house.db", house);
    folder_document = folder_rec{deep, -1, true};
    db_read_file("house.db");
    ASSERT_EQ(scene_file_count, 1);
    EXPECT_EQ(save_as_needed, 1);
    // Returning false answers the dialog as cancelled. The counter shows that Save did ask, once,
    // and the cancelled save then returns 0.
    file_dialog_responder = [this](const file_dialog_request&, std::string&, std::string&) {
        ++dialogs;
        return false;
    };
    EXPECT_EQ(db_save(), 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(read_file(deep + "/house.db"), house);
}
