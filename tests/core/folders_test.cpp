/*
 * Checks how the program finds its resource, document and shaders folders, looks up files across
 * them, sorts names by extension and copies files. Each test builds a small tree below the
 * start-up folder, calls one lookup and then compares the return value, the stored folder record
 * and the working directory, because entering a folder changes the directory of the whole process.
 * Alerts raised on the way are collected by an observer in a shared list. The tests therefore
 * return to a known directory wherever an earlier call has moved it.
 */
#include "core/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/text_scanner.h"
#include "images/image_file.h"
#include "quilvar_test.h"

namespace {

std::string cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

struct alert_seen {
    int n;
    std::string args;
};
// Global because the observer is a plain function without a context argument; SetUp empties it so
// that alerts do not carry over between tests.
std::vector<alert_seen> g_alerts;

// Flattens the arguments into one comma-separated string, so number 4 and path /x/gone are kept as
// "4,/x/gone" and one comparison checks both order and values. An argument that is not text is
// read as an integer.
void record_alert(int n, std::span<const msg_arg> args) {
    std::string text;
    for (const msg_arg& a : args)
        text += (text.empty() ? "" : ",") +
                (a.type == msg_arg::kind::text ? std::string(a.s) : std::to_string(static_cast<long long>(a.i)));
    g_alerts.push_back({n, text});
}

class folders_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        g_alerts.clear();
        err_observe_format(record_alert);
    }
    // The observer is removed and the scanner closed before the base class cleans up; the test of
    // name case leaves a file open in the scanner.
    void TearDown() override {
        err_observe_format(nullptr);
        scan_close();
        quilvar_test::TearDown();
    }

    // A start-up folder with a resource folder (marked), a document folder, a shaders folder and a folder
    // to start from.
    void five_places() {
        // The fifth place is the start-up folder itself. The document and shaders records are
        // filled in directly, so no search for them runs. Entering the resource folder moves the
        // working directory there, hence the final change to cur.
        for (const char* f : {"res", "doc", "sh", "cur"}) make_folder(path(f));
        write_file(path("res/quilvar.res"), "");
        folder_document = folder_rec{path("doc"), 1, true};
        folder_shaders = folder_rec{path("sh"), 2, true};
        ASSERT_EQ(folder_enter_resource(), 1);
        ASSERT_EQ(folder_resource.path, path("res"));
        ASSERT_EQ(chdir(path("cur").c_str()), 0);
    }
};

TEST_F(folders_test, a_file_is_found_in_the_first_of_the_five_places_that_holds_it) {
    five_places();
    // Places in their order, and where a file there is written.
    const std::vector<std::string> places = {path("cur"), path("res"), folder(), path("doc"), path("sh")};
    // Round k puts its file in place k and in all later ones, so the earliest holder must win:
    // f2.txt lies in the start-up, document and shaders folders and is found in the first of
    // these. A new name per round keeps older files out of the way, and the directory is reset
    // because a successful search leaves it in the folder of the find.
    for (size_t first = 0; first < places.size(); ++first) {
        const std::string name = "f" + std::to_string(first) + ".txt";
        for (size_t k = first; k < places.size(); ++k) write_file(places[k] + "/" + name, "x");
        ASSERT_EQ(chdir(path("cur").c_str()), 0);
        EXPECT_EQ(file_find(name.c_str()), 1) << name;
        EXPECT_EQ(cwd(), places[first]) << name;
    }
    ASSERT_EQ(chdir(path("cur").c_str()), 0);
    EXPECT_EQ(file_find("nowhere.txt"), 0);
    // A failed search ends in the last place it tried and raises no alert.
    EXPECT_EQ(cwd(), path("sh"));
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(folders_test, a_name_is_found_whatever_its_case_and_separators) {
    make_folder(path("Sub"));
    write_file(path("scene.opt"), "-eye 1 2 3\n");
    write_file(path("Sub/Map.TGA"), "x");
    EXPECT_EQ(file_find("SCENE.OPT"), 1);
    EXPECT_EQ(file_actual_name("SCENE.OPT"), "scene.opt");
    EXPECT_EQ(file_exists("Sub\\Map.TGA"), 1);
    EXPECT_EQ(file_actual_name("Sub\\map.tga"), "Sub/Map.TGA");
    EXPECT_EQ(file_exists("Sub"), 0); // a folder is not a file
    EXPECT_EQ(file_exists("missing.opt"), 0);
    // The scanner opens the name as it was asked for.
    ASSERT_EQ(scan_open("SCENE.OPT"), 1);
    char word[16];
    scan_word(word);
    EXPECT_STREQ(word, "-eye");
}

TEST_F(folders_test, the_resource_folder_is_the_last_marked_folder_of_the_walk) {
    make_folder(path("a/deep"));
    make_folder(path("b"));
    make_folder(path(".hidden"));
    write_file(path("a/deep/quilvar.res"), "");
    write_file(path("b/QUILVAR.RES"), "");
    write_file(path(".hidden/quilvar.res"), "");
    EXPECT_EQ(folder_enter_resource(), 1);
    // Both a/deep and b hold a marker, in different letter case, and the later one wins. The
    // marker in the hidden folder is not taken.
    EXPECT_EQ(folder_resource.path, path("b"));
    EXPECT_EQ(folder_resource.number, -1);
    EXPECT_EQ(cwd(), path("b"));
}

TEST_F(folders_test, without_a_marker_the_resource_folder_is_the_startup_folder) {
    make_folder(path("sub"));
    // Starting from sub tells the start-up folder apart from the folder that happens to be
    // current.
    ASSERT_EQ(chdir(path("sub").c_str()), 0);
    EXPECT_EQ(folder_enter_resource(), 1);
    EXPECT_EQ(folder_resource.path, folder());
    EXPECT_EQ(folder_resource.number, 0);
    EXPECT_EQ(cwd(), folder());
}

TEST_F(folders_test, a_resource_folder_that_cannot_be_entered_is_fatal_and_not_searched_again) {
    make_folder(path("res"));
    write_file(path("res/quilvar.res"), "");
    ASSERT_EQ(folder_enter_resource(), 1);
    std::filesystem::remove_all(path("res"));
    // The first call has stored the path, so this one goes straight to the removed folder and ends
    // the program with -1. A new search would find no marker and fall back to the start-up folder,
    // as the previous test shows, hiding the loss.
    EXPECT_PROGRAM_END(-1, folder_enter_resource());
    EXPECT_EQ(read_file(path("-ERRORS.QVL")), "ZIvI resource missing ! ");
}

TEST_F(folders_test, a_resource_folder_named_by_an_option_is_searched_below_it) {
    make_folder(path("opt/res"));
    write_file(path("opt/res/Quilvar.Res"), "");
    EXPECT_EQ(folder_find_resource_in(-1, "opt"), 1);
    EXPECT_EQ(folder_resource.path, path("opt/res"));
    // A failed or empty request returns 0 and keeps the folder found before.
    EXPECT_EQ(folder_find_resource_in(-1, "nowhere"), 0);
    EXPECT_EQ(folder_find_resource_in(-1, ""), 0);
    EXPECT_EQ(folder_resource.path, path("opt/res"));
}

TEST_F(folders_test, the_installer_keeps_its_resources_in_a_fixed_subfolder) {
    use_installer();
    EXPECT_EQ(folder_enter_resource(), 0); // no fatal end: the folder simply is not there
    make_folder(path("resource"));
    make_folder(path("other"));
    write_file(path("other/quilvar.res"), "");
    // The subfolder is entered by its name although it has no marker, and the marked folder beside
    // it is ignored.
    EXPECT_EQ(folder_enter_resource(), 1);
    EXPECT_EQ(cwd(), path("resource"));
}

TEST_F(folders_test, a_document_or_shaders_folder_that_cannot_be_entered_is_reported) {
    make_folder(path("res"));
    write_file(path("res/quilvar.res"), "");
    folder_document = folder_rec{path("gone"), 4, true};
    EXPECT_EQ(folder_enter_document(), 0);
    EXPECT_EQ(cwd(), path("res"));
    folder_shaders = folder_rec{path("gone2"), 5, true};
    EXPECT_EQ(folder_enter_shaders(), 0);
    EXPECT_EQ(cwd(), path("res"));
    // Each failure raises one alert of its own number, carrying the number and path of the folder
    // record, while the working directory falls back to the resource folder.
    ASSERT_EQ(g_alerts.size(), 2u);
    EXPECT_EQ(g_alerts[0].n, 0);
    EXPECT_EQ(g_alerts[0].args, "4," + path("gone"));
    EXPECT_EQ(g_alerts[1].n, 35);
    EXPECT_EQ(g_alerts[1].args, "5," + path("gone2"));
}

TEST_F(folders_test, the_installer_falls_back_to_the_startup_folder) {
    use_installer();
    make_folder(path("sub"));
    ASSERT_EQ(chdir(path("sub").c_str()), 0);
    folder_document = folder_rec{path("gone"), 4, true};
    EXPECT_EQ(folder_enter_document(), 0);
    // No marker search takes place on this path; the start is in sub so that the move to the
    // start-up folder can be seen.
    EXPECT_EQ(cwd(), folder());
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0].n, 0);
}

TEST_F(folders_test, the_shaders_folder_is_the_folder_of_the_library_list) {
    make_folder(path("lib/shaders"));
    write_file(path("lib/shaders/-SHADERS.lst"), "");
    make_folder(path("res"));
    write_file(path("res/quilvar.res"), "");
    EXPECT_EQ(folder_enter_shaders(), 1);
    EXPECT_EQ(folder_shaders.path, path("lib/shaders"));
    EXPECT_EQ(folder_shaders.number, -1);
    EXPECT_EQ(cwd(), path("lib/shaders"));
}

TEST_F(folders_test, without_a_library_list_the_user_is_asked_and_may_cancel) {
    EXPECT_EQ(folder_enter_shaders(), 0);
    // The flag stays false, so a cancelled request does not leave a record that looks usable.
    EXPECT_FALSE(folder_shaders.flag);
}

TEST_F(folders_test, a_shaders_folder_named_by_an_option_is_kept_when_it_can_be_entered) {
    make_folder(path("sh"));
    EXPECT_EQ(folder_set_shaders(3, "nowhere"), 0);
    EXPECT_FALSE(folder_shaders.flag);
    // The backslash is turned into a slash before the path is stored, as the next comparison
    // requires.
    EXPECT_EQ(folder_set_shaders(3, (folder() + "\\sh").c_str()), 1);
    EXPECT_EQ(folder_shaders.path, path("sh"));
    EXPECT_EQ(folder_shaders.number, 3);
    EXPECT_EQ(cwd(), folder()); // the resource folder: no marker, the start-up folder
}

TEST_F(folders_test, folders_are_entered_by_kind) {
    make_folder(path("doc"));
    make_folder(path("here"));
    folder_document = folder_rec{path("doc"), 1, true};
    ASSERT_EQ(chdir(path("here").c_str()), 0);
    EXPECT_EQ(folder_enter_kind(7), 0);
    EXPECT_EQ(folder_enter_kind(-1), 0);
    // Kinds 7 and -1 lie outside the accepted range and return 0. Kind 1 succeeds without leaving
    // the current folder, which is why the directory is still here.
    EXPECT_EQ(folder_enter_kind(1), 1);
    EXPECT_EQ(cwd(), path("here"));
    EXPECT_EQ(folder_enter_kind(2), 1);
    EXPECT_EQ(cwd(), path("doc"));
    EXPECT_EQ(folder_enter_kind(4), 1);
    EXPECT_EQ(cwd(), folder());
    folder_document_reset();
    EXPECT_EQ(folder_document.path, folder());
}

struct ext_case {
    const char* name;
    const char* list;
    int expected;
};

TEST_F(folders_test, extensions_are_told_by_the_first_word_of_a_name) {
    const ext_case cases[] = {
        {"Scene.OPT", ".opt-", 1},       {"Scene.OPT", ".op-", 0},   {"Scene.OPT", ".opts-", 0},
        {"my.dir\\scene", ".dir\\scene-", 0}, {"my.dir/scene", ".dir/scene-", 0},
        {"  a.opt and more", ".opt-", 1}, {"a.opt.bak", ".opt-", 0}, {"noext", ".-", 0},
        {"a.tga", ".dat-.tga-.bmp-", 1},
    };
    // A list item is a dot, the extension and a closing dash, and must match whole: .OPT fits
    // .opt- but neither .op- nor .opts-. The last dot of the first word counts, so a.opt.bak is no
    // .opt file, and a dot in a folder name gives no extension. A name without a dot does not
    // match even the bare item.
    for (const ext_case& c : cases) EXPECT_EQ(file_ext_in_list(c.name, c.list), c.expected) << c.name << " " << c.list;
}

TEST_F(folders_test, option_files_pictures_and_imports_are_recognised) {
    EXPECT_EQ(file_lists.option_exts, ".opt-");
    EXPECT_EQ(file_lists.picture_exts, ".dat-.rgb-.tgu-.t8-.t16-.t24-.t32-.u8-.u16-.u24-.u32-.tga-.bmp-");
    EXPECT_EQ(file_is_option_file("Room.OPT"), 1);
    EXPECT_EQ(file_has_option_ext("room.db"), 0);
    EXPECT_EQ(file_is_picture("wood.TGA"), 1);
    EXPECT_EQ(file_is_picture("wood.png"), 0);
    EXPECT_EQ(file_is_openable("plan.DXF"), 1);
    EXPECT_EQ(file_is_openable("plan.gs1"), 1);
    EXPECT_EQ(file_is_openable("room.opt"), 1);
    EXPECT_EQ(file_is_openable("notes.txt"), 0);
    EXPECT_EQ(file_is_scene_stub("room.opt"), 0);
}

TEST_F(folders_test, the_picture_list_follows_the_registry_of_the_running_program) {
    use_installer();
    img_init();
    // The order matters: the program kind is chosen first, img_init then sets up the registry, and
    // folder_init builds the list from it. For the installer the .bmp- item is missing.
    folder_init();
    EXPECT_EQ(file_lists.picture_exts, ".dat-.rgb-.tgu-.t8-.t16-.t24-.t32-.u8-.u16-.u24-.u32-.tga-");
    EXPECT_EQ(file_is_picture("wood.bmp"), 0);
}

TEST_F(folders_test, a_configured_list_takes_no_empty_item_and_nothing_beyond_its_room) {
    file_add_type("");
    file_add_type(nullptr);
    EXPECT_EQ(file_lists.types, "");
    const std::string name(50, 'n');
    for (int i = 0; i < 10; ++i) file_add_type(name.c_str());
    // An item takes 50 letters and a dash, 51 in all. Five make 255; the other five calls are
    // refused whole, so no cut-off item ends the list.
    EXPECT_EQ(file_lists.types.size(), 5u * 51u);
    file_add_ext("xyz");
    EXPECT_EQ(file_lists.third_exts, ".xyz-");
}

class file_copy_test : public folders_test {
protected:
    void SetUp() override {
        folders_test::SetUp();
        make_folder(path("src"));
        make_folder(path("dst"));
    }
    static std::string pattern(size_t n, char seed) {
        std::string s(n, '\0');
        // The values repeat after 251 bytes, which is no divisor of a power-of-two buffer size, so
        // a block that is swapped or written twice changes the contents.
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
        return s;
    }
    int copy(const char* src_name, const std::string& src, const char* dst_name, const std::string& dst) {
        return file_copy(src_name, -1, src.c_str(), dst_name, -1, dst.c_str());
    }
    // Names whatever is in the destination folder, so a temporary file left behind by a copy shows
    // up.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path("dst"))) names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(file_copy_test, a_copy_over_a_longer_file_leaves_exactly_the_source) {
    const std::string source = pattern(150000, 'a');
    write_file(path("src/a.qsd"), source);
    // The old file is 50000 bytes longer than the source, so a copy that wrote over it without
    // shortening it would leave a tail.
    write_file(path("dst/a.qsd"), pattern(200000, 'z'));
    EXPECT_EQ(copy("A.QSD", path("src"), "a.qsd", path("dst")), 1);
    EXPECT_EQ(read_file(path("dst/a.qsd")), source);
    EXPECT_EQ(cwd(), path("dst"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{"a.qsd"});
}

TEST_F(file_copy_test, a_file_copied_onto_itself_stays_whole_and_the_copy_fails) {
    const std::string source = pattern(70000, 'q');
    write_file(path("src/a.qsd"), source);
    EXPECT_EQ(copy("a.qsd", path("src"), "a.qsd", path("src")), 0);
    EXPECT_EQ(read_file(path("src/a.qsd")), source);
    // The same file reached through another spelling of its folder.
    ASSERT_EQ(symlink(path("src").c_str(), path("alias").c_str()), 0);
    // The two path strings differ here, so comparing names is not enough to notice that source and
    // destination are one file.
    EXPECT_EQ(copy("a.qsd", path("src"), "a.qsd", path("alias")), 0);
    EXPECT_EQ(read_file(path("src/a.qsd")), source);
}

TEST_F(file_copy_test, a_failed_read_or_write_leaves_the_destination_as_it_was) {
    write_file(path("dst/a.qsd"), "old");
    // Reading this file fails: address 0 is never mapped.
    EXPECT_EQ(copy("mem", "/proc/self", "a.qsd", path("dst")), 0);
    // The source could be opened and failed only on reading, so the old contents must outlive a
    // copy that has already begun.
    EXPECT_EQ(read_file(path("dst/a.qsd")), "old");
    write_file(path("src/a.qsd"), pattern(100000, 'b'));
    fio_fail(fio_op::write);
    EXPECT_EQ(copy("a.qsd", path("src"), "a.qsd", path("dst")), 0);
    EXPECT_EQ(read_file(path("dst/a.qsd")), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"a.qsd"});
}

TEST_F(file_copy_test, a_missing_source_or_folder_copies_nothing) {
    EXPECT_EQ(copy("none.qsd", path("src"), "a.qsd", path("dst")), 0);
    write_file(path("src/a.qsd"), "x");
    EXPECT_EQ(copy("a.qsd", path("gone"), "a.qsd", path("dst")), 0);
    EXPECT_EQ(copy("a.qsd", path("src"), "a.qsd", path("gone")), 0);
    EXPECT_EQ(copy("a.qsd", "", "a.qsd", path("dst")), 0);
    // Each call lacks one thing: the source file, its folder, the target folder or the source
    // folder's name. None may leave even an empty file.
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(folders_test, free_disk_space_is_not_measured) { EXPECT_EQ(file_free_space(), -1); }

} // namespace

TEST(plain_names, only_a_bare_file_name_is_plain) {
    struct row {
        const char* name;
        bool plain;
    };
    for (const row& r : {row{"brick.tga", true}, row{"..x", true}, row{"", false}, row{".", false},
                         row{"..", false}, row{"../brick.tga", false}, row{"/etc/passwd", false},
                         row{"maps\\brick.tga", false}}) {
        // Both separators disqualify a name, as do the empty name and the two dot entries, yet ..x
        // passes because it merely begins with dots.
        EXPECT_EQ(file_is_plain_name(r.name), r.plain) << r.name;
    }
    EXPECT_FALSE(file_is_plain_name(nullptr));
}
