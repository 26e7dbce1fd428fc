/*
 * Checks the table that lets several holders share one texture record by name: registering,
 * counting holds, releasing, growing and reading a picture's size. Callers keep an index, because
 * growth can move the records while their indices stay the same. The load case makes real Targa
 * files with netpbm and is skipped where those tools are missing.
 */
#include "shading/texture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "images/image_file.h"
#include "materials/selection.h"
#include "picture_fixture.h"

using texture_test = quilvar_test;
using texture_load_test = picture_fixture;

TEST_F(texture_test, one_image_is_registered_once_and_counted_by_its_holders) {
    int32_t a = tex_add("Wood.TGA", 3, "/maps");
    // Names match without regard to letter case, and a second add only raises the count: the first
    // spelling, number and folder stay.
    EXPECT_EQ(tex_add("wood.tga", 9, "/elsewhere"), a);
    texture* t = tex_record(a);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->refs, 2);
    EXPECT_STREQ(t->name, "Wood.TGA");
    EXPECT_EQ(t->folder_number, 3);
    EXPECT_STREQ(t->folder_path, "/maps");
    EXPECT_EQ(tex_load(a), 0); // not loaded
    tex_release(a);
    EXPECT_EQ(tex_find("WOOD.tga"), t);
    tex_release(a);
    EXPECT_EQ(tex_find("wood.tga"), nullptr);
    EXPECT_EQ(tex_record(a), nullptr);
    EXPECT_EQ(texture_table.used, 0);
    // By now index a is a free slot, -1 lies below the table and 5000 above it.
    for (int32_t bad : {-1, a, 5000}) tex_release(bad); // nothing held: nothing happens
    EXPECT_EQ(texture_table.used, 0);
}

TEST_F(texture_test, a_full_table_grows_by_20_and_long_names_are_cut) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(tex_add(("t" + std::to_string(i)).c_str(), 0, ""), i);
    EXPECT_EQ(texture_table.capacity, 20);
    std::string longname(40, 'n');
    int32_t i = tex_add(longname.c_str(), 0, std::string(300, 'p').c_str());
    EXPECT_EQ(i, 20);
    EXPECT_EQ(texture_table.capacity, 40);
    // A name keeps 31 characters of the 40 given, and a folder path 255 of 300.
    EXPECT_EQ(std::string(tex_record(i)->name), longname.substr(0, 31));
    EXPECT_EQ(std::string(tex_record(i)->folder_path).size(), 255u);
    EXPECT_STREQ(tex_record(19)->name, "t19");
    tex_release(3);
    EXPECT_EQ(tex_add("again", 0, ""), 3); // the first free slot
}

TEST_F(texture_test, the_current_texture_moves_with_a_growing_table) {
    for (int i = 0; i < 20; ++i) tex_add(("t" + std::to_string(i)).c_str(), 0, "");
    cur_texture = tex_record(7);
    tex_add("one more", 0, "");
    EXPECT_EQ(cur_texture, tex_record(7));
    EXPECT_STREQ(cur_texture->name, "t7");
    cur_texture = nullptr;
    // With 21 records in use, 20 more make 41 and force a growth past 40; a null current texture
    // must stay null then.
    for (int i = 0; i < 20; ++i) tex_add(("u" + std::to_string(i)).c_str(), 0, "");
    EXPECT_EQ(cur_texture, nullptr);
    tex_free_all();
}

TEST_F(texture_load_test, loading_reads_the_size_once_and_a_failure_stays) {
    if (!exists("/usr/bin/ppmmake") || !exists("/usr/bin/pamtotga")) GTEST_SKIP() << "netpbm is not installed";
    make_folder("maps");
    ASSERT_EQ(std::system("/usr/bin/ppmmake rgb:10/20/30 12 7 | /usr/bin/pamtotga > maps/Brick.tga"), 0);
    const int32_t brick = tex_add("brick.tga", 0, path("maps").c_str());
    EXPECT_EQ(tex_load(brick), 1);
    EXPECT_EQ(tex_record(brick)->width, 12);
    EXPECT_EQ(tex_record(brick)->height, 7);
    // With the file gone, a second success can only come from the record.
    std::remove(path("maps/Brick.tga").c_str());
    EXPECT_EQ(tex_load(brick), 1) << "read once";

    const int32_t later = tex_add("later.tga", 0, path("maps").c_str());
    EXPECT_EQ(tex_load(later), 0);
    ASSERT_EQ(std::system("/usr/bin/ppmmake rgb:10/20/30 4 4 | /usr/bin/pamtotga > maps/later.tga"), 0);
    EXPECT_EQ(tex_load(later), 0) << "a failure is not tried again";
    // A name that is no plain file name is never opened, even where it names a picture.
    const int32_t outside = tex_add("../maps/later.tga", 0, path("maps").c_str());
    EXPECT_EQ(tex_load(outside), 0);

    tex_free_all();
    EXPECT_EQ(texture_table.used, 0);
    EXPECT_EQ(tex_record(brick), nullptr);
}
