/*
 * Checks the folder walk on a small tree built afresh for each test, by collecting the paths it
 * hands to a callback and comparing them, order included, with a fixed list. The base folder is
 * cut from those paths, so the lists do not depend on where the tree lies. The last test's
 * callback also changes the current folder and starts a second walk inside the first.
 */
#include "ui/platform/folder_walk.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "quilvar_test.h"

namespace {

std::vector<std::string> g_seen;
std::string g_base; // cut from the reported paths

int record(const char* path) {
    std::string p = path;
    // Cuts the base only where the path begins with it; other paths are kept whole, so they show
    // up in a comparison.
    g_seen.push_back(p.rfind(g_base, 0) == 0 ? p.substr(g_base.size()) : p);
    return 1;
}

class folder_walk_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        g_seen.clear();
        g_base = folder() + "/";
        // Created in an order unlike the walk's, with a folder link, a file link and folders the walk
        // never enters.
        make_folder(path("top/B2/inner"));
        make_folder(path("top/.hidden"));
        write_file(path("top/c.TGA"), "");
        write_file(path("top/b.tga"), "");
        write_file(path("top/B2/x"), "");
        write_file(path("top/B2/inner/y"), "");
        write_file(path("top/A.tga"), "");
        write_file(path("top/.dotfile"), "");
        write_file(path("top/.hidden/z"), "");
        ASSERT_EQ(symlink(path("top/B2").c_str(), path("top/link").c_str()), 0);
        ASSERT_EQ(symlink(path("top/A.tga").c_str(), path("top/alias.tga").c_str()), 0);
    }
};

TEST_F(folder_walk_test, files_come_in_the_order_of_their_upper_cased_names) {
    // With 0 the subfolders are left out. Upper-cased, "A.TGA" precedes "ALIAS.TGA" because a dot
    // sorts before L; the file link is reported like a file.
    win_walk_folder(path("top").c_str(), record, 0);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"top/.dotfile", "top/A.tga", "top/alias.tga", "top/b.tga",
                                                "top/c.TGA"}));
}

TEST_F(folder_walk_test, subfolders_are_walked_where_they_are_listed) {
    win_walk_folder(path("top").c_str(), record, 1);
    // B2 comes after b.tga because a dot sorts before 2. The hidden folder and the folder link are
    // not entered.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"top/.dotfile", "top/A.tga", "top/alias.tga", "top/b.tga",
                                                "top/B2/inner/y", "top/B2/x", "top/c.TGA"}));
}

TEST_F(folder_walk_test, a_relative_folder_is_walked_from_the_current_folder) {
    win_walk_folder("top/B2/", record, 1);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"top/B2/inner/y", "top/B2/x"}));
}

TEST_F(folder_walk_test, a_folder_that_cannot_be_listed_gives_no_call) {
    // Three cases: a missing folder, a plain file and an empty path.
    win_walk_folder(path("none").c_str(), record, 1);
    win_walk_folder(path("top/A.tga").c_str(), record, 1);
    win_walk_folder("", record, 1);
    EXPECT_TRUE(g_seen.empty());
}

int change_folder_and_walk(const char* path) {
    record(path);
    // Callbacks may change folders and walk again while the walk goes on.
    if (chdir("/") != 0) return 0;
    // Just x starts the inner walk, which meets only y, so the nesting ends there. Its path is
    // absolute because the current folder is now the root.
    if (std::string(path).ends_with("/x")) win_walk_folder((g_base + "top/B2/inner").c_str(), record, 0);
    return 0;
}

TEST_F(folder_walk_test, a_callback_may_change_folders_and_walk_again) {
    // The start is relative and the folder changes at the first file, yet x must still be found.
    // Returning 0 does not end the walk.
    win_walk_folder("top/B2", change_folder_and_walk, 1);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"top/B2/inner/y", "top/B2/x", "top/B2/inner/y"}));
}

} // namespace
