// The picture catalogue: reading the list, the lookup, the display and the rebuild, against pictures made by
// netpbm.
#include "images/catalog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "image_support.h"
#include "images/named_images.h"
#include "tests/ui/platform/message_path_fixture.h"
#include "ui/platform/cursor.h"

namespace {

// Alert numbers in the order they were raised. The list lives outside the fixture because the
// observer captures nothing and so cannot reach members of the test.
std::vector<int> alerts_seen;

class catalog_test : public message_path_test {
protected:
    void SetUp() override {
        message_path_test::SetUp();
        img_init();
        write_file("quilvar.res", "");
        alerts_seen.clear();
        err_observe_format([](int n, std::span<const msg_arg>) { alerts_seen.push_back(n); });
    }
    void TearDown() override {
        // The observer is removed before the fixture shuts down, so it does not outlast the test
        // it records for.
        err_observe_format(nullptr);
        for (image_file& f : image_files)
            if (f.format) ADD_FAILURE() << "an image handle was left open: " << f.name;
        message_path_test::TearDown();
    }

    // A picture of that size written by netpbm from a P6 file: "tga" through pamtotga, "bmp" through
    // ppmtobmp. False when the tool is missing.
    bool netpbm_picture(const std::string& name, int width, int height, const std::string& kind) {
        const std::string tool = tool_path(kind == "tga" ? "pamtotga" : "ppmtobmp");
        if (tool.empty()) return false;
        // Made without alpha, as a P6 file has no place for it.
        const picture p = test_picture(width, height, false);
        ppm_write(path("src.ppm"), p);
        std::vector<std::string> argv{tool};
        // Asks for a true-colour file instead of a colour-mapped or grey one.
        if (kind == "tga") argv.push_back("-rgb");
        argv.push_back(path("src.ppm"));
        // The tool writes to standard output, which run_tool() sends to the named file. A tool
        // that fails gives false as well, and the caller then skips its test.
        return run_tool(argv, path(name)) == 0;
    }

    // The same layout as the rebuild writes, so the result serves both as input and as expected
    // text. Names are padded to 31 characters, the most that an entry keeps.
    static std::string line(const char* name, int w, int h, int id) {
        char text[128];
        std::snprintf(text, sizeof text, "%-31s %4d %4d %4d\n", name, w, h, id);
        return text;
    }
};

TEST_F(catalog_test, a_list_of_120_lines_gives_the_first_100_entries) {
    std::string list = "# pictures\n";
    // The three numbers differ within a line, so swapped columns would show: entry 99 must read
    // 99, 198 and 128 + 99 = 227. The comment line above takes up no entry.
    for (int i = 0; i < 120; ++i) list += line(("p" + std::to_string(i) + ".tga").c_str(), i, 2 * i, 128 + i);
    write_file(catalog_file_name, list);
    catalog_load();
    ASSERT_EQ(catalog.count, catalog_capacity);
    EXPECT_STREQ(catalog.entries[0].name, "p0.tga");
    EXPECT_STREQ(catalog.entries[99].name, "p99.tga");
    EXPECT_EQ(catalog.entries[99].width, 99);
    EXPECT_EQ(catalog.entries[99].height, 198);
    EXPECT_EQ(catalog.entries[99].id, 227);
}

TEST_F(catalog_test, reading_takes_quoted_names_whole_cuts_long_ones_and_ends_without_a_line_end) {
    write_file(catalog_file_name, "\"my picture.tga\"  10 20 130 # a comment\r\n" +
                                      std::string(40, 'x') + " 1 2 3\n"
                                      "last.bmp 4 5 6");
    catalog_load();
    ASSERT_EQ(catalog.count, 3);
    EXPECT_STREQ(catalog.entries[0].name, "my picture.tga");
    EXPECT_EQ(catalog.entries[0].id, 130);
    EXPECT_EQ(std::string(catalog.entries[1].name), std::string(31, 'x'));
    EXPECT_EQ(catalog.entries[2].id, 6);
}

TEST_F(catalog_test, a_missing_list_leaves_the_catalogue_empty) {
    // A leftover count shows that loading resets the catalogue even when there is no file to read.
    catalog.count = 5;
    catalog_load();
    EXPECT_EQ(catalog.count, 0);
}

TEST_F(catalog_test, the_lookup_ignores_case_takes_the_last_match_and_leaves_outputs_alone_without_one) {
    // The first two names differ only in case but carry different sizes, so the sizes tell which
    // entry was taken.
    write_file(catalog_file_name, line("a.tga", 1, 2, 128) + line("A.TGA", 3, 4, 129) + line("b.tga", 5, 6, 130));
    catalog_load();
    // No entry holds -7, so it marks an output that was not written.
    int w = -7, h = -7;
    // The result is null even on a match; the sizes come back through the pointers.
    EXPECT_EQ(catalog_lookup("a.Tga", &w, &h), nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    w = h = -7;
    catalog_lookup("c.tga", &w, &h);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
    // A null width pointer is passed over and the height is still delivered.
    catalog_lookup("b.tga", nullptr, &h);
    EXPECT_EQ(h, 6);
    // After this call the first match counts, so the answer is 1 x 2 and no longer 3 x 4.
    use_installer();
    catalog_lookup("A.tga", &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 2);
}

TEST_F(catalog_test, a_rebuild_writes_each_listed_picture_with_its_size_and_a_missing_one_as_0_x_0) {
    if (!netpbm_picture("a.tga", 7, 3, "tga") || !netpbm_picture("b.bmp", 5, 9, "bmp")) GTEST_SKIP() << "no netpbm";
    // A line may hold a name alone or start with blanks. Old sizes and numbers are not kept:
    // numbers are given anew from 128 in list order, and the missing picture uses up 129.
    write_file(catalog_file_name, "a.tga 0 0 0\nmissing.tga\n  b.bmp  1 1 1\n");
    catalog_rebuild();
    EXPECT_EQ(read_file(catalog_file_name), line("a.tga", 7, 3, 128) + line("missing.tga", 0, 0, 129) +
                                                 line("b.bmp", 5, 9, 130));
    // One alert for three entries, one of which has no file.
    EXPECT_EQ(alerts_seen, std::vector<int>{14});
    ASSERT_EQ(catalog.count, 3);
    EXPECT_EQ(catalog.entries[2].width, 5);
    EXPECT_EQ(imgreg.head, nullptr) << "the picture read for its size is released";
    EXPECT_EQ(busy_cursor, 0);
    EXPECT_EQ(catalog.window, nullptr);
    for (const window_rec& w : window_table) EXPECT_EQ(w.kind, -1);
}

TEST_F(catalog_test, a_name_with_a_blank_is_written_quoted_and_reads_back_whole) {
    if (!netpbm_picture("my pic.tga", 2, 2, "tga")) GTEST_SKIP() << "no netpbm";
    write_file(catalog_file_name, "\"my pic.tga\"\n");
    catalog_rebuild();
    EXPECT_EQ(read_file(catalog_file_name), line("\"my pic.tga\"", 2, 2, 128));
    // Emptied so that the count below can only come from reading the file.
    catalog.count = 0;
    catalog_load();
    ASSERT_EQ(catalog.count, 1);
    EXPECT_STREQ(catalog.entries[0].name, "my pic.tga");
    EXPECT_EQ(catalog.entries[0].width, 2);
}

TEST_F(catalog_test, escape_during_a_rebuild_leaves_the_list_and_the_catalogue_as_they_were) {
    if (!netpbm_picture("a.tga", 2, 2, "tga")) GTEST_SKIP() << "no netpbm";
    // The listed sizes differ from the real 2 x 2, so a 9 afterwards shows that no measured size
    // was stored.
    const std::string old = "a.tga 9 9 1\na.tga 9 9 2\na.tga 9 9 3\n";
    write_file(catalog_file_name, old);
    catalog_load();
    settle();
    // The key has to be waiting beforehand, because the test gets no turn while catalog_rebuild()
    // runs.
    test_type("\x1b");  // reaches the catalogue window at its first pump step
    catalog_rebuild();
    EXPECT_EQ(read_file(catalog_file_name), old);
    ASSERT_EQ(catalog.count, 3);
    EXPECT_EQ(catalog.entries[0].width, 9);
    EXPECT_EQ(catalog.stop, 1);
}

TEST_F(catalog_test, a_failed_write_keeps_the_old_list_and_says_so) {
    const std::string old = "missing.tga 9 9 1\n";
    write_file(catalog_file_name, old);
    // The new list goes to a temporary file that is renamed over the old one. With the rename
    // failing, the old list must survive and the temporary file must be gone.
    fio_fail(fio_op::rename);
    catalog_rebuild();
    EXPECT_EQ(read_file(catalog_file_name), old);
    // The missing picture is reported first, the failed write after it.
    EXPECT_EQ(alerts_seen, (std::vector<int>{14, 2}));
    EXPECT_FALSE(exists("-etoc0.tmp"));
}

TEST_F(catalog_test, without_a_list_the_rebuild_writes_nothing) {
    catalog_rebuild();
    EXPECT_FALSE(exists(catalog_file_name));
    // Leaving early must put the cursor back as well.
    EXPECT_EQ(busy_cursor, 0);
}

TEST_F(catalog_test, the_display_shows_each_entry_and_restores_the_cursor_and_windows) {
    write_file(catalog_file_name, line("a.tga", 1, 2, 128) + line("b.tga", 3, 4, 129));
    catalog_load();
    catalog_show();
    EXPECT_EQ(busy_cursor, 0);
    for (const window_rec& w : window_table) EXPECT_EQ(w.kind, -1);
}

} // namespace
