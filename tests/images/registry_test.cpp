/*
 * Opens, reads and writes small image files to pin down how the layer picks a format, hands out
 * its handle slots and reports failures. Files come from write_picture or are built byte by byte,
 * and the results are judged by the bytes on disk, the handle's fields and the return values. The
 * slot table image_files is shared by all opens, so several tests count its free slots after an
 * open that was refused or closed again. Injected write faults and the choice of program are
 * global state too: each is undone before code that relies on normal behaviour runs.
 */
#include <cstring>

#include "core/program.h"
#include "image_support.h"
#include "images/image_file.h"

using registry_test = image_test;

namespace {

const char* opened_format(const char* format, const std::string& path) {
    image_file* f = img_open_read(format, path.c_str(), nullptr, 0, nullptr);
    if (!f) return nullptr;
    // The name has to be fetched before the close, because a closed handle's slot has no format
    // any more. The pointer stays usable, as the text belongs to the format and not to the slot.
    const char* name = f->format->name;
    img_close(f);
    return name;
}

int free_slots() {
    int n = 0;
    for (const image_file& f : image_files) n += f.format == nullptr;
    return n;
}

} // namespace

TEST_F(registry_test, probing_goes_by_the_extension_tag_alone) {
    picture p = test_picture(5, 4, false);
    ASSERT_TRUE(write_picture("tga", "a.tga", p));
    ASSERT_TRUE(write_picture("utga24", "b.tga", p));
    std::string rle = read_file("a.tga"), plain = read_file("b.tga");
    struct row {
        const char* path;
        const std::string* bytes;
        const char* format;  // given to the open; null probes
        const char* expected;
    } rows[] = {
        {"A.TGA", &rle, nullptr, "tga"},
        {"c.u24", &plain, nullptr, "utga24"},
        {"c.U24", &plain, nullptr, "utga24"},
        {"c.t24", &rle, nullptr, "tga24"},
        {"c.jpg", &rle, nullptr, nullptr},
        {"noext", &rle, nullptr, nullptr},
        {"noext", &rle, "TGA", "tga"},
        {"dir.v2/noext", &rle, nullptr, nullptr},  // the extension is "v2/noext"
        {"c.tga", &rle, "png", nullptr},
        {"c.dat", &rle, "tga", "tga"},
    };
    make_folder("dir.v2");
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        write_file(r.path, *r.bytes);
        // The bytes are a valid Targa file in each row, so c.jpg and noext are refused for their
        // names alone. A format that is given decides by itself: "TGA" opens noext, while the
        // unknown "png" is refused for c.tga without falling back to the extension.
        const char* got = opened_format(r.format, r.path);
        if (r.expected)
            EXPECT_STREQ(got, r.expected);
        else
            EXPECT_EQ(got, nullptr);
        EXPECT_EQ(free_slots(), MAX_MIFS);
    }
}

TEST_F(registry_test, writing_by_extension_chooses_the_format) {
    picture p = test_picture(3, 2, false);
    struct row {
        const char* path;
        size_t at;
        // Expected bytes that begin with a zero need the explicit length. Without it the string
        // would be empty, and the comparison with a zero-length substr would pass for whatever was
        // written.
        std::string bytes;
    } rows[] = {
        {"a.tga", 1, std::string("\x00\x0a", 2)},  // no map, run-length true colour
        {"a.bmp", 0, "BM"},
        {"a.dat", 0, std::string("\x00\x03\x00\x02", 4)},
        {"a.rgb", 0, "\xda\x01\x01\x01"},
        {"a.u8", 1, "\x01\x01"},  // a map, plain colour-mapped
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        ASSERT_TRUE(write_picture(nullptr, r.path, p));
        EXPECT_EQ(read_file(r.path).substr(r.at, r.bytes.size()), r.bytes);
    }
    // Byte 16 of a Targa header is the number of bits per pixel.
    EXPECT_EQ(static_cast<uint8_t>(read_file("a.tga")[16]), 24);
}

TEST_F(registry_test, opening_for_writing_never_empties_a_file_that_no_format_takes) {
    write_file("photo.jpg", "someone's photo");
    write_file("render.tga", "an older render");
    // Format and size have to be settled before the file is opened for writing, which would empty
    // it. The four refusals are an extension nobody claims, an unknown format name over a good
    // extension, a zero width and a height of 40000.
    EXPECT_EQ(img_open_write(nullptr, "photo.jpg", nullptr, 4, 4, 0, nullptr), nullptr);
    EXPECT_EQ(img_open_write("png", "render.tga", nullptr, 4, 4, 0, nullptr), nullptr);
    EXPECT_EQ(img_open_write(nullptr, "render.tga", nullptr, 0, 4, 0, nullptr), nullptr);
    EXPECT_EQ(img_open_write(nullptr, "render.tga", nullptr, 4, 40000, 0, nullptr), nullptr);
    EXPECT_EQ(read_file("photo.jpg"), "someone's photo");
    EXPECT_EQ(read_file("render.tga"), "an older render");
    EXPECT_EQ(free_slots(), MAX_MIFS);
}

TEST_F(registry_test, a_failed_open_leaves_the_slot_free_and_the_callers_stream_at_its_start) {
    write_file("junk.tga", std::string("\x00\x00\x03junk header, image type 3 ..", 30));
    fio_stream s;
    ASSERT_TRUE(s.open("junk.tga", fio_read_only));
    EXPECT_EQ(img_open_read(nullptr, "junk.tga", &s, -1, nullptr), nullptr);
    EXPECT_EQ(free_slots(), MAX_MIFS);
    ASSERT_TRUE(s.is_open());
    // These reads start at the first byte only if the failed open wound the stream back after
    // trying the header.
    char first[3];
    EXPECT_EQ(s.read(first, 3), 3u);
    EXPECT_EQ(std::string(first, 3), std::string("\x00\x00\x03", 3));
    // A stream the caller gave is the handle's once the open succeeded: closing closes it.
    ASSERT_TRUE(write_picture("tga", "good.tga", test_picture(2, 2, false)));
    ASSERT_TRUE(s.open("good.tga", fio_read_only));
    int w = -1, h = -1;
    EXPECT_EQ(img_probe_size(nullptr, "good.tga", &s, -1, nullptr, &w, &h), 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(img_probe_size(nullptr, "missing.tga", nullptr, -1, nullptr, &w, &h), 0);
    // Both held 2 from the call before, so the failed call itself must have written the zeros.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(registry_test, the_handle_keeps_the_callers_fields_cut_to_size) {
    std::string long_path = std::string(50, 'n') + ".abcdefghijkl";
    ASSERT_TRUE(write_picture("dat", long_path, test_picture(2, 2, false)));
    image_file* f = img_open_read("dat", long_path.c_str(), nullptr, 7, std::string(300, 'd').c_str());
    ASSERT_NE(f, nullptr);
    // Each field has its own limit: 31 characters of the path, 9 of the 12 in the extension, 255
    // of the 300 in the description.
    EXPECT_EQ(std::string(f->name), long_path.substr(0, 31));
    EXPECT_STREQ(f->extension, "abcdefghi");
    EXPECT_EQ(std::strlen(f->description), 255u);
    EXPECT_EQ(f->caller_value, 7);
    img_close(f);
}

TEST_F(registry_test, an_eleventh_handle_ends_the_program) {
    ASSERT_TRUE(write_picture("dat", "a.dat", test_picture(2, 2, false)));
    image_file* open[MAX_MIFS];
    for (image_file*& f : open) ASSERT_NE(f = img_open_read(nullptr, "a.dat", nullptr, 0, nullptr), nullptr);
    EXPECT_PROGRAM_END(-1, img_open_read(nullptr, "a.dat", nullptr, 0, nullptr));
    EXPECT_NE(read_file("-ERRORS.QVL").find("MAX_MIFS too small"), std::string::npos);
    for (image_file* f : open) img_close(f);
}

TEST_F(registry_test, a_short_file_reads_as_zeros_and_says_so) {
    // 10 x 10 declared, 40 pixels present.
    std::string bytes("\x00\x0a\x00\x0a", 4);
    // Pixel i is stored as red i, green i + 1, blue i + 2. Pixel 39 thus has the bytes 39, 40, 41
    // in the file and reads as {41, 40, 39}, since pixel32 starts with blue.
    for (int i = 0; i < 40; ++i) bytes += std::string{char(i), char(i + 1), char(i + 2)};
    write_file("short.dat", bytes);
    image_file* f = img_open_read(nullptr, "short.dat", nullptr, 0, nullptr);
    ASSERT_NE(f, nullptr);
    std::vector<pixel32> px(100, pixel32{9, 9, 9, 9});
    // The count is the full 100 although 60 pixels are missing; only img_mode_end in the handle's
    // mode tells a short file from a whole one.
    EXPECT_EQ(img_read_rows(f, px.data(), 100), 100);
    EXPECT_EQ(px[39], (pixel32{41, 40, 39, 9}));  // "dat" leaves the fourth byte alone
    for (int i = 40; i < 100; ++i) ASSERT_EQ(px[i], (pixel32{0, 0, 0, 0})) << i;
    EXPECT_TRUE(f->mode & img_mode_end);
    px.assign(10, pixel32{9, 9, 9, 9});
    EXPECT_EQ(img_read_rows(f, px.data(), 10), 10);
    EXPECT_EQ(px[0], (pixel32{0, 0, 0, 0}));
    EXPECT_EQ(img_read_rows(nullptr, px.data(), 10), 0);
    img_close(f);

    // A whole file read exactly is no short read; asking beyond the image is.
    ASSERT_TRUE(write_picture("tga", "whole.tga", test_picture(4, 3, false)));
    f = img_open_read(nullptr, "whole.tga", nullptr, 0, nullptr);
    ASSERT_NE(f, nullptr);
    px.resize(16);
    EXPECT_EQ(img_read_rows(f, px.data(), 12), 12);
    EXPECT_FALSE(f->mode & img_mode_end);
    EXPECT_EQ(img_read_rows(f, px.data(), 4), 4);
    EXPECT_TRUE(f->mode & img_mode_end);
    img_close(f);
}

TEST_F(registry_test, a_full_disk_is_reported_by_every_writer) {
    // Big enough to overflow the stream's buffer while rows are written, small enough to stay fast.
    picture big = test_picture(600, 240, true);
    picture small = test_picture(3, 2, true);
    for (const char* format :
         {"tga", "tgu", "tga8", "tga16", "tga32", "utga8", "utga16", "utga24", "utga32", "bmp", "dat", "rgb"}) {
        SCOPED_TRACE(format);
        // The header itself.
        fio_fail(fio_op::write, 0, 1000);
        EXPECT_EQ(img_open_write(format, "x.img", nullptr, 8, 8, 0, nullptr), nullptr);
        fio_clear_faults();
        EXPECT_EQ(free_slots(), MAX_MIFS);
        // Rows that never reach the file: the writes or the close say so.
        for (const picture* p : {&big, &small}) {
            image_file* f = img_open_write(format, "x.img", nullptr, p->width, p->height, 0, nullptr);
            ASSERT_NE(f, nullptr);
            fio_fail(fio_op::write, 0, 1000);
            bool all_rows = true;
            for (int y = 0; y < p->height; ++y)
                all_rows = img_write_rows(f, &p->pixels[size_t(y) * p->width], p->width) == p->width && all_rows;
            EXPECT_EQ(img_close(f), 0);
            // The small picture can sit in the stream's buffer until the end, so its row writes
            // may all succeed and only img_close is sure to fail.
            if (p == &big) {
                EXPECT_FALSE(all_rows);
            }
            // The next open writes a header, which must get through, so the fault cannot stay
            // armed.
            fio_clear_faults();
        }
        EXPECT_TRUE(write_picture(format, "x.img", small));
    }
}

TEST_F(registry_test, the_installer_has_its_own_registry) {
    auto tags = [] {
        std::string s;
        for (const image_format* const* d = image_formats; *d; ++d) s += std::string((*d)->tag) + " ";
        return s;
    };
    EXPECT_EQ(tags(), "dat rgb tgu t8 t16 t24 t32 u8 u16 u24 u32 tga bmp ");
    use_installer();
    img_init();
    // Static, so that the pointer given to img_add_format stays valid after this test returns.
    static const image_format prw = {"prw", "preview", "prw", 32, [](image_file*, int) { return 0; },
                                     nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(img_add_format(&prw), 1);
    EXPECT_EQ(tags(), "dat rgb tgu t8 t16 t24 t32 u8 u16 u24 u32 tga prw ");
    write_file("a.bmp", "BM");
    EXPECT_EQ(opened_format(nullptr, "a.bmp"), nullptr);
    // Going back and running img_init again drops prw and restores bmp, so the added format does
    // not outlive the installer's registry.
    use_renderer();
    img_init();
    EXPECT_EQ(tags(), "dat rgb tgu t8 t16 t24 t32 u8 u16 u24 u32 tga bmp ");
}
