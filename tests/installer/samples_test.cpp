// The sample shader library: the committed files are what its generator writes, and each reads back as
// what it is, through our readers and, for the pictures, through netpbm.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/folders.h"
#include "images/image_file.h"
#include "installer/pick_grid.h"
#include "installer_fixture.h"
#include "materials/shader_library.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/texture_tree.h"
#include "tests/render/decoded_picture.h"

namespace {

namespace fs = std::filesystem;

// Kept in byte order, because the test compares it with a sorted listing: the dash comes before
// letters, and the dot before digits, so wood.qsd precedes wood0.tga.
const std::vector<std::string> sample_files = {"-shaders.lst", "marblem.prw", "marblem.qsd", "stone.cpk",
                                               "stone.prw",    "stone.qsd",   "wood.prw",    "wood.qsd",
                                               "wood0.tga",    "wood1.tga"};

class samples_test : public installer_test {
protected:
    // Gives a path in the source tree, not in the test's own folder, so tests should read from it
    // and copy what they need to change.
    static std::string committed(const std::string& name) {
        return std::string(QUILVAR_SOURCE_DIR) + "/samples/shaders/" + name;
    }
};

TEST_F(samples_test, the_committed_library_is_what_its_generator_writes) {
    const std::string command = "python3 " + std::string(QUILVAR_SOURCE_DIR) + "/samples/make_shaders.py " + path("made");
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(path("made"))) made.push_back(e.path().filename().string());
    // Directory iteration has no defined order. Comparing whole lists catches a file too many as
    // well as one missing.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, sample_files);
    for (const std::string& f : sample_files) EXPECT_EQ(read_file(path("made/" + f)), read_file(committed(f))) << f;
}

TEST_F(samples_test, the_shaders_grid_and_previews_read_back) {
    for (const char* name : {"stone.qsd", "wood.qsd", "marblem.qsd"}) {
        tree_node* tree = nullptr;
        // The graph comes back as the result and the tree through the pointer. The caller owns
        // both and frees each on its own, with null checks because the expectations above do not
        // stop the test.
        graph* g = qsd_read_file(committed(name).c_str(), &tree, nullptr);
        EXPECT_NE(g, nullptr) << name;
        EXPECT_NE(tree, nullptr) << name;
        if (g) graph_free(g);
        if (tree) tree_free(tree);
    }
    cpk_grid* grid = cpk_read(committed("stone.cpk").c_str());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns, 2);
    EXPECT_EQ(grid->lines, 2);
    cpk_free_grid(grid);
    for (const char* name : {"stone.prw", "wood.prw", "marblem.prw"}) {
        image_file* f = img_open_read(nullptr, committed(name).c_str(), nullptr, 0, name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->width, 80);
        EXPECT_EQ(f->height, 80);
        std::vector<pixel32> rows(80 * 80);
        EXPECT_EQ(img_read_rows(f, rows.data(), 80 * 80), 80 * 80);
        // Compares the first pixel of the top row with the last of the bottom row, so a preview of
        // one flat colour would fail.
        EXPECT_NE(rows.front(), rows.back()) << "two halves";
        img_close(f);
    }
}

TEST_F(samples_test, the_list_names_the_three_shaders_in_english_and_french) {
    fs::copy_file(committed("-shaders.lst"), path("-shaders.lst"));
    // lib_read_list takes its folder from this global, so it is pointed at the test's folder,
    // where the list was just copied.
    folder_shaders = folder_rec{folder(), 0, true};
    ASSERT_EQ(lib_read_list(), 1);
    // Column i of the list has its language in lib_column_languages[i] and its text in labels[i],
    // for categories and entries alike.
    EXPECT_EQ(lib_column_count, 2);
    EXPECT_EQ(lib_column_languages[0], 0);
    EXPECT_EQ(lib_column_languages[1], 1);
    ASSERT_EQ(lib_category_count, 1);
    const lib_category& c = lib_categories[0];
    EXPECT_STREQ(c.labels[0], "Samples");
    EXPECT_STREQ(c.labels[1], "Exemples");
    // Fatal, because entries[2] is read next.
    ASSERT_EQ(c.entry_count, 3);
    EXPECT_STREQ(c.entries[2].file_name, "marblem.qsd");
    EXPECT_STREQ(c.entries[2].labels[1], "Marbre");
    // The list lives in globals, so it is released here and not left for a later test.
    lib_free();
}

TEST_F(samples_test, the_numbered_pictures_read_in_netpbm_as_we_read_them) {
    if (!tool_installed("/usr/bin/tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
    for (const char* name : {"wood0.tga", "wood1.tga"}) {
        auto theirs = netpbm_decode(committed(name), false, false);
        ASSERT_TRUE(theirs) << name;
        image_file* f = img_open_read(nullptr, committed(name).c_str(), nullptr, 0, name);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->width, theirs->width);
        ASSERT_EQ(f->height, theirs->height);
        std::vector<pixel32> ours(static_cast<size_t>(f->width * f->height));
        img_read_rows(f, ours.data(), f->width * f->height);
        // Saved before the close, after which f must not be used.
        const int bottom_up = f->bottom_up;
        img_close(f);
        // Alpha is cleared on both sides, so that the comparison rests on colour alone.
        for (pixel32& p : ours) p.a = 0;
        for (pixel32& p : theirs->pixels) p.a = 0;
        // The file's rows run top row first, as netpbm gives them.
        EXPECT_EQ(bottom_up, 0) << name;
        // Compared inside EXPECT_TRUE, so a mismatch is reported without printing both pictures'
        // pixels.
        EXPECT_TRUE(ours == theirs->pixels) << name;
    }
}

} // namespace
