// Named images: registration, lazy loading with and without kept pixels, drawing, failures reported once,
// plain file names only, and the pool.
#include <string>
#include <vector>

#include "core/messages.h"
#include "image_support.h"
#include "images/named_images.h"
#include "tests/ui/platform/platform_fixture.h"

namespace {

// Message numbers in the order they were raised since the last clear. Tests compare the whole
// vector, so a repeated report fails them as surely as a wrong number.
std::vector<int> alerts;

class named_images : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        img_init();
        alerts.clear();
        err_observe_format([](int n, std::span<const msg_arg>) { alerts.push_back(n); });
    }
    void TearDown() override {
        err_observe_format(nullptr);
        // A slot with a format is in use. Looking here, after each test, pins a load or draw that
        // did not close its file on the test that ran it.
        for (image_file& f : image_files)
            if (f.format) ADD_FAILURE() << "an image handle was left open: " << f.name;
        imgreg_release_all();
        platform_test::TearDown();
    }

    // A picture whose rows each have their own colour, so that an upside-down copy shows.
    static picture rows_picture(int width, int height, uint32_t base) {
        picture p{width, height, std::vector<pixel32>(static_cast<size_t>(width) * height)};
        // The row number is added to the lowest byte of the base, so that byte plus the last row
        // number must not pass 255, or the next channel changes too. Base 0x102030 with 4 rows
        // gives 0x102030 to 0x102033.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) p.at(x, y) = pixel_from(base + static_cast<uint32_t>(y));
        return p;
    }
};

TEST_F(named_images, a_name_registered_twice_in_any_case_ends_the_program) {
    ASSERT_NE(imgreg_add("Logo", "logo.tga", 0, 0, 1), nullptr);
    EXPECT_PROGRAM_END(-1, imgreg_add("LOGO", "other.tga", 0, 0, 1));
    EXPECT_NE(read_file(folder() + "/-ERRORS.QVL").find("simage ecrasement"), std::string::npos);
}

TEST_F(named_images, registering_reads_nothing_and_finding_ignores_case) {
    simage* a = imgreg_add("Alpha", "a.tga", 7, -3, 1);
    simage* b = imgreg_add("beta", "B.TGA", 0, 0, 0);
    EXPECT_EQ(a->width, -1);
    EXPECT_EQ(a->height, -1);
    EXPECT_EQ(a->loaded, 0);
    EXPECT_EQ(a->user_a, 7);
    EXPECT_EQ(a->user_b, -3);
    EXPECT_EQ(imgreg.head, b);  // newest first
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(imgreg_find("ALPHA"), a);
    EXPECT_EQ(imgreg_find("gamma"), nullptr);
    EXPECT_EQ(imgreg_find_file("b.tga"), b);
    EXPECT_EQ(imgreg_find_file("beta"), nullptr);
    EXPECT_EQ(imgreg_get("beta"), b);
    // Neither file was written, and loading a missing file raises message 14, so an empty list
    // means that nothing tried to read them.
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(imgreg_get("gamma"), nullptr);
    EXPECT_EQ(alerts, std::vector<int>{57});
    // A name is kept cut to 31 characters, and found by what was kept.
    const std::string long_name(40, 'q');
    simage* c = imgreg_add(long_name.c_str(), "c.tga", 0, 0, 0);
    EXPECT_EQ(std::string(c->name), std::string(31, 'q'));
    EXPECT_EQ(imgreg_find(long_name.c_str()), c);
}

TEST_F(named_images, kept_pixels_of_a_bottom_up_targa_come_top_row_first) {
    const picture p = rows_picture(5, 4, 0x102030);
    ASSERT_TRUE(write_picture("tga24", "rows.tga", p));
    simage* r = imgreg_add("rows", "rows.tga", 0, 0, 1);
    int w = 0, h = 0;
    const pixel32* px = imgreg_pixels(r, &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    // Index y * 5 + 2 is the middle pixel of row y, and the mask drops the fourth byte. With the
    // rows left in bottom-up order, y = 0 would give 0x102033 instead of 0x102030.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(pixel_value(px[y * 5 + 2]) & 0xFFFFFF, 0x102030u + y) << y;
    EXPECT_EQ(r->loaded, 1);
    EXPECT_EQ(imgreg.bytes_loaded, 5 * 4 * 4);
    EXPECT_EQ(imgreg_load(r), 1);  // already loaded: nothing is read again
    EXPECT_EQ(imgreg.bytes_loaded, 5 * 4 * 4);
}

TEST_F(named_images, a_picture_without_kept_pixels_is_read_from_its_file_at_every_draw) {
    ASSERT_TRUE(write_picture("tga24", "face.tga", rows_picture(6, 3, 0x00FF00)));
    simage* r = imgreg_add("face", "face.tga", 0, 0, 0);
    int w = 0, h = 0;
    ASSERT_EQ(imgreg_size(r, &w, &h), 1);
    EXPECT_EQ(w * h, 18);
    EXPECT_EQ(imgreg_pixels(r, nullptr, nullptr), nullptr);
    EXPECT_EQ(imgreg_size(r, nullptr, nullptr), 1);

    window_rec* win = open(20, 10);
    ASSERT_EQ(imgreg_draw(r, 3, 2), 1);
    // Drawn at (3, 2), the 6 x 3 pixels cover x 3 to 8 and y 2 to 4. So (8, 4) is the end of
    // picture row 2, 0x00FF00 + 2, and (9, 4) is the first pixel outside.
    EXPECT_EQ(pixel(win, 3, 2), 0x00FF00u);
    EXPECT_EQ(pixel(win, 8, 4), 0x00FF02u);
    EXPECT_NE(pixel(win, 9, 4), 0x00FF02u);
    ASSERT_TRUE(write_picture("tga24", "face.tga", rows_picture(6, 3, 0x0000F0)));
    ASSERT_EQ(imgreg_draw(r, 3, 2), 1);
    EXPECT_EQ(pixel(win, 3, 2), 0x0000F0u);

    // With kept pixels, what was read first is drawn.
    simage* k = imgreg_add("kept", "face.tga", 0, 0, 1);
    // The load has to come before the file is replaced, or the draw below would show the new
    // 0xF00000 rows.
    ASSERT_EQ(imgreg_load(k), 1);
    ASSERT_TRUE(write_picture("tga24", "face.tga", rows_picture(6, 3, 0xF00000)));
    ASSERT_EQ(imgreg_draw(k, 0, 0), 1);
    EXPECT_EQ(pixel(win, 0, 0), 0x0000F0u);
    EXPECT_EQ(pixel(win, 5, 2), 0x0000F2u);
}

TEST_F(named_images, a_failure_is_reported_once_and_never_retried) {
    simage* missing = imgreg_add("missing", "missing.tga", 0, 0, 1);
    EXPECT_EQ(imgreg_load(missing), 0);
    EXPECT_EQ(missing->failure, 1);
    EXPECT_EQ(alerts, std::vector<int>{14});
    write_file("missing.tga", "");  // appearing later changes nothing
    EXPECT_EQ(imgreg_size(missing, nullptr, nullptr), 0);
    EXPECT_EQ(imgreg_draw(missing, 0, 0), 0);
    // A value no picture here has: it must survive, since a failed imgreg_pixels does not write
    // the caller's variable.
    int w = 9;
    EXPECT_EQ(imgreg_pixels(missing, &w, nullptr), nullptr);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(alerts.size(), 1u);

    write_file("junk.tga", std::string(40, '\x7f'));
    write_file("text.xyz", "not a picture");
    for (const char* file : {"junk.tga", "text.xyz"}) {
        alerts.clear();
        // Both files exist, so the failure is 2 with message 9 rather than 1 with message 14. The
        // first has a known extension over a junk header, the second an extension that no format
        // claims.
        simage* r = imgreg_add(file, file, 0, 0, 0);
        EXPECT_EQ(imgreg_load(r), 0) << file;
        EXPECT_EQ(r->failure, 2) << file;
        EXPECT_EQ(imgreg_load(r), 0) << file;
        EXPECT_EQ(alerts, std::vector<int>{9}) << file;
    }
    EXPECT_EQ(imgreg_load(nullptr), 0);
    EXPECT_EQ(imgreg_draw(nullptr, 0, 0), 0);
}

TEST_F(named_images, only_plain_file_names_are_opened) {
    make_folder("sub");
    // Real pictures stand at sub/p.tga and p.tga, so the 14 expected for "sub/p.tga" comes from
    // the form of the name and not from a missing file.
    ASSERT_TRUE(write_picture("tga24", "sub/p.tga", rows_picture(2, 2, 0)));
    ASSERT_TRUE(write_picture("tga24", "p.tga", rows_picture(2, 2, 0)));
    for (const char* file : {"sub/p.tga", "../p.tga", "sub\\p.tga", "", ".."}) {
        alerts.clear();
        simage* r = imgreg_add(file[0] ? file : "empty", file, 0, 0, 1);
        EXPECT_EQ(imgreg_load(r), 0) << file;
        EXPECT_EQ(alerts, std::vector<int>{14}) << file;
        alerts.clear();
        EXPECT_EQ(imgreg_draw_file(file, 0, 0), 0) << file;
        EXPECT_EQ(alerts, std::vector<int>{14}) << file;
    }
}

TEST_F(named_images, drawing_a_file_puts_it_top_row_first_at_the_point) {
    ASSERT_TRUE(write_picture("tga24", "strip.tga", rows_picture(3, 4, 0x404000)));
    window_rec* win = open(10, 10);
    ASSERT_EQ(imgreg_draw_file("strip.tga", 4, 5), 1);
    EXPECT_EQ(pixel(win, 4, 5), 0x404000u);
    EXPECT_EQ(pixel(win, 6, 8), 0x404003u);
    // Clipped at the window's edge.
    ASSERT_EQ(imgreg_draw_file("strip.tga", 8, -2), 1);
    // At (8, -2) only the first two columns and last two rows of the strip fall inside the 10 x 10
    // window. Window pixel (9, 0) is therefore column 1, row 2 of the strip: 0x404000 + 2.
    EXPECT_EQ(pixel(win, 9, 0), 0x404002u);
    EXPECT_EQ(imgreg_draw_file("absent.tga", 0, 0), 0);
    EXPECT_EQ(alerts, std::vector<int>{14});
}

TEST_F(named_images, released_records_go_back_to_the_pool_and_are_taken_again) {
    simage* only = imgreg_add("only", "only.tga", 0, 0, 1);
    EXPECT_EQ(imgreg_release(only), 1);
    EXPECT_EQ(imgreg.head, nullptr);
    EXPECT_EQ(imgreg_find("only"), nullptr);
    EXPECT_EQ(imgreg_add("again", "again.tga", 0, 0, 1), only);
    // A record released twice is not handed out twice.
    EXPECT_EQ(imgreg_release(only), 1);
    EXPECT_EQ(imgreg_release(only), 0);
    EXPECT_EQ(imgreg_release(nullptr), 0);
    simage* a = imgreg_add("a", "a.tga", 0, 0, 0);
    simage* b = imgreg_add("b", "b.tga", 0, 0, 0);
    // Had the second release put the record on the free list again, both names could have been
    // given the same record.
    EXPECT_NE(a, b);

    // More records than one block, then every one released.
    std::vector<simage*> many;
    // The records may share one file name; only record names must differ. The number goes into
    // user_a, so the lookup of n77 can prove that it found the right record.
    for (int i = 0; i < 120; ++i) many.push_back(imgreg_add(("n" + std::to_string(i)).c_str(), "n.tga", i, 0, 0));
    EXPECT_EQ(imgreg_find("n77")->user_a, 77);
    imgreg_release_all();
    EXPECT_EQ(imgreg.head, nullptr);
    // The name n0 was taken before the release. If its old record could still be found, adding it
    // again would end the program.
    EXPECT_NE(imgreg_add("n0", "n.tga", 0, 0, 0), nullptr);
}

TEST_F(named_images, an_owner_releases_only_its_own_records) {
    simage* mine = imgreg_add("mine", "m.tga", 0, 0, 0);
    mine->owner = imgreg_owner_interface;
    simage* theirs = imgreg_add("theirs", "t.tga", 0, 0, 0);
    simage* also_mine = imgreg_add("also", "a.tga", 0, 0, 0);
    also_mine->owner = imgreg_owner_interface;
    imgreg_release_owned(imgreg_owner_interface);
    // Newest first, the list was "also", "theirs", "mine". Releasing the owner's records takes
    // away both head and tail, so the survivor must become the head and have no next record.
    EXPECT_EQ(imgreg.head, theirs);
    EXPECT_EQ(theirs->next, nullptr);
    EXPECT_STREQ(theirs->file, "t.tga");
}

} // namespace
