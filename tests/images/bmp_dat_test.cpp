/*
 * Checks the BMP and DAT readers and writers down to single bytes. Input files are put together in
 * memory from a header, an optional colour table and pixel rows, then read through read_picture()
 * or, where the handle's fields or the size of each call matter, through img_open_read() and
 * img_read_rows(). The colour table follows a formula, so table_colour() can work out an expected
 * pixel from its index. Output goes the other way: write_picture() makes the file and its raw
 * bytes are compared. BMP rows are stored bottom first unless the height is negative, DAT rows top
 * first.
 */
#include "image_support.h"
#include "images/bmp.h"
#include "images/dat.h"

using bmp_test = image_test;
using dat_test = image_test;

namespace {

std::string le16(uint32_t v) { return std::string{char(v & 255), char(v >> 8 & 255)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// Each byte goes through uint8_t first, since a plain char can be signed and a byte such as 0xFF
// would then fill the higher bits with ones. There is no bounds check: the caller makes sure that
// four bytes exist from `at` on.
uint32_t get32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// An information header longer than 40 bytes, up to the longest standard one, has its later fields
// (masks, colour space) left zero.
std::string bmp_header(int32_t w, int32_t h, int bits, uint32_t offset, uint32_t colours_used = 0,
                       uint32_t compression = 0, uint32_t info_size = 40) {
    std::string s = "BM" + le32(0) + le32(0) + le32(offset) + le32(info_size) + le32(uint32_t(w)) +
                    le32(uint32_t(h)) + le16(1) + le16(uint32_t(bits)) + le32(compression) + le32(0) + le32(0) +
                    le32(0) + le32(colours_used) + le32(0);
    // The size field need not be true: 108 gives 14 + 108 = 122 bytes, but 0xFFFFFF00 is only
    // stated in the header and adds no bytes.
    if (info_size <= 124) s.resize(std::max<size_t>(s.size(), 14 + info_size), '\0');
    return s;
}

// Entries are stored in the order of pixel32's fields and wrap at 256, so entry 255 is 255, 0,
// 253. A change to the formula has to be made in table_colour() too.
std::string colour_table(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string{char(i), char(255 - i), char(i * 3), 0};
    return s;
}

pixel32 table_colour(int i) { return pixel32{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0}; }

} // namespace

TEST_F(bmp_test, the_written_layout_pads_rows_to_four_bytes) {
    struct row {
        int w, h;
        // Size of the whole file: a row of 3 pixels takes 9 bytes, padded to 12, so 54 + 2 * 12 =
        // 78. A row of 4 pixels fills 12 bytes and gets no padding.
        uint32_t size;
    } rows[] = {{3, 2, 78}, {1, 3, 54 + 3 * 4}, {4, 2, 54 + 2 * 12}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.w);
        picture p = test_picture(r.w, r.h, true);
        ASSERT_TRUE(write_picture("bmp", "a.bmp", p));
        std::string f = read_file("a.bmp");
        ASSERT_EQ(f.size(), r.size);
        EXPECT_EQ(f.substr(0, 2), "BM");
        EXPECT_EQ(get32(f, 2), r.size);
        EXPECT_EQ(get32(f, 10), 54u);
        EXPECT_EQ(get32(f, 14), 40u);
        EXPECT_EQ(get32(f, 28), 24u);  // 24 bits, no compression
        EXPECT_EQ(get32(f, 34), r.size - 54);
        auto back = read_picture(nullptr, "a.bmp");
        ASSERT_TRUE(back);
        // The picture was made with alpha, which 24 bits per pixel cannot carry, so it reads back
        // as 0.
        for (pixel32& q : p.pixels) q.a = 0;
        EXPECT_EQ(back->pixels, p.pixels);
    }
    EXPECT_EQ(hex_bytes(read_file("a.bmp"), 26, 2), "01 00");
}

TEST_F(bmp_test, colour_tables_must_hold_sixteen_or_256_entries) {
    // The lengths are given because a plain literal would end at its first zero byte.
    std::string pixels = std::string("\x00\x01\xfe\xff", 4) + std::string("\x10\x20\x30\x40", 4);
    // Without a count in the header, the entries are counted from the space before the data: 1024
    // / 4 = 256 here, 800 / 4 = 200 in table200.bmp and none in none8.bmp.
    write_file("used0.bmp", bmp_header(4, 2, 8, 54 + 1024) + colour_table(256) + pixels);
    write_file("used256.bmp", bmp_header(4, 2, 8, 54 + 1024, 256) + colour_table(256) + pixels);
    write_file("table200.bmp", bmp_header(4, 2, 8, 54 + 800) + colour_table(200) + pixels);
    write_file("none8.bmp", bmp_header(4, 2, 8, 54) + pixels);
    write_file("rle.bmp", bmp_header(4, 2, 8, 54 + 1024, 0, 1) + colour_table(256) + pixels);
    for (const char* name : {"used0.bmp", "used256.bmp"}) {
        SCOPED_TRACE(name);
        auto p = read_picture(nullptr, name);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->at(0, 1), table_colour(0));  // the first row in the file is the bottom one
        EXPECT_EQ(p->at(3, 1), table_colour(255));
        EXPECT_EQ(p->at(2, 0), table_colour(0x30));
        // With want_indices set, the first field holds the index itself and the table is not
        // applied.
        auto indices = read_picture(nullptr, name, nullptr, true);
        EXPECT_EQ(indices->at(2, 1), (pixel32{0xfe, 0, 0, 0}));
    }
    for (const char* name : {"table200.bmp", "none8.bmp", "rle.bmp"}) EXPECT_FALSE(read_picture(nullptr, name)) << name;
}

TEST_F(bmp_test, the_colour_table_follows_an_information_header_longer_than_40_bytes) {
    // 8 bits with the entry count taken from the data offset, 4 bits with it given.
    std::string rows8 = std::string("\x00\x01\xfe\xff", 4) + std::string("\x10\x20\x30\x40", 4);
    std::string rows4 = std::string("\x12\x3f\x00\x00\x45\x6f\x00\x00", 8);
    for (uint32_t info : {108u, 124u}) {
        SCOPED_TRACE(info);
        // The room for the table is measured from here. In short.bmp the data starts at 1078,
        // which leaves (1078 - 122) / 4 = 239 entries after a 108-byte header, fewer than 256.
        const uint32_t table = 14 + info;
        write_file("long8.bmp", bmp_header(4, 2, 8, table + 1024, 0, 0, info) + colour_table(256) + rows8);
        write_file("long4.bmp", bmp_header(3, 2, 4, table + 64, 16, 0, info) + colour_table(16) + rows4);
        auto p8 = read_picture(nullptr, "long8.bmp");
        auto p4 = read_picture(nullptr, "long4.bmp");
        ASSERT_TRUE(p8 && p4);
        EXPECT_EQ(p8->pixels, (std::vector<pixel32>{table_colour(0x10), table_colour(0x20), table_colour(0x30),
                                                    table_colour(0x40), table_colour(0), table_colour(1),
                                                    table_colour(0xfe), table_colour(0xff)}));
        EXPECT_EQ(p4->pixels, (std::vector<pixel32>{table_colour(4), table_colour(5), table_colour(6),
                                                    table_colour(1), table_colour(2), table_colour(3)}));
        // A table that would have to reach into the header, or past the file, is refused.
        write_file("short.bmp", bmp_header(4, 2, 8, 54 + 1024, 0, 0, info) + colour_table(256) + rows8);
        // The stated size puts the table at 0xFFFFFF0E. Adding its 1024 bytes passes the range of
        // 32 bits, so a check on the wrapped sum would compare the wrong number.
        write_file("beyond.bmp", bmp_header(4, 2, 8, 0, 256, 0, 0xFFFFFF00u) + rows8);
        EXPECT_FALSE(read_picture(nullptr, "short.bmp"));
        EXPECT_FALSE(read_picture(nullptr, "beyond.bmp"));
    }
}

TEST_F(bmp_test, four_bit_rows_deliver_high_nibbles_first_in_calls_of_any_size) {
    // 3 x 2: each row is 2 bytes plus 2 of padding; the last pixel of a row is the high nibble of its
    // second byte.
    std::string rows = std::string("\x12\x3f\x00\x00\x45\x6f\x00\x00", 8);
    write_file("t.bmp", bmp_header(3, 2, 4, 54 + 64) + colour_table(16) + rows);
    // The data follows the header at once, so the reader has to supply 16 colours of its own.
    write_file("builtin.bmp", bmp_header(3, 2, 4, 54) + rows);
    std::vector<pixel32> bottom_up{table_colour(1), table_colour(2), table_colour(3),
                                   table_colour(4), table_colour(5), table_colour(6)};
    // Rows are 3 pixels wide, so steps 2 and 4 make a call run across a row end, and step 1 splits
    // the two halves of a byte between calls.
    for (int step : {6, 1, 2, 4}) {
        SCOPED_TRACE(step);
        image_file* f = img_open_read(nullptr, "t.bmp", nullptr, 0, nullptr);
        ASSERT_NE(f, nullptr);
        f->want_indices = 1;  // 4-bit files always deliver colours
        std::vector<pixel32> px(8);
        for (int i = 0; i < 6; i += step) img_read_rows(f, px.data() + i, std::min(step, 6 - i));
        px.resize(6);
        EXPECT_EQ(px, bottom_up);
        // Taking exactly the last pixel does not count as running out of data.
        EXPECT_FALSE(f->mode & img_mode_end);
        img_close(f);
    }
    auto p = read_picture(nullptr, "builtin.bmp");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->at(0, 1), (pixel32{0, 0, 128, 0}));    // 1: dark red
    EXPECT_EQ(p->at(1, 0), (pixel32{128, 0, 128, 0}));  // 5: purple
    EXPECT_EQ(p->at(2, 0), (pixel32{128, 128, 0, 0}));  // 6: teal
}

TEST_F(bmp_test, a_negative_height_gives_rows_top_row_first) {
    // Each row is one pixel of 3 bytes plus one byte of padding. The first row, 1, 2, 3, must come
    // out at y = 0.
    write_file("top.bmp", bmp_header(1, -2, 24, 54) + std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8));
    image_file* f = img_open_read(nullptr, "top.bmp", nullptr, 0, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->height, 2);
    EXPECT_EQ(f->bottom_up, 0);
    img_close(f);
    auto p = read_picture(nullptr, "top.bmp");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->at(0, 0), (pixel32{1, 2, 3, 0}));
}

TEST_F(dat_test, the_layout_is_a_big_endian_size_and_rgb_rows_top_first) {
    // pixel32 lists blue first, so 3, 2, 1 has to appear in the file as 1, 2, 3.
    picture p{2, 1, {pixel32{3, 2, 1, 0}, pixel32{6, 5, 4, 0}}};
    ASSERT_TRUE(write_picture("dat", "a.dat", p));
    EXPECT_EQ(read_file("a.dat"), std::string("\x00\x02\x00\x01\x01\x02\x03\x04\x05\x06", 10));
    // 300 is 0x012C, so both bytes of the width are put to use. Alpha is off because the file has
    // three bytes per pixel.
    picture big = test_picture(300, 7, false);
    ASSERT_TRUE(write_picture("dat", "big.dat", big));
    EXPECT_EQ(read_file("big.dat").substr(0, 4), std::string("\x01\x2c\x00\x07", 4));
    image_file* f = img_open_read(nullptr, "big.dat", nullptr, 0, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->bottom_up, 0);
    img_close(f);
    auto back = read_picture(nullptr, "big.dat");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, big.pixels);

    write_file("zero.dat", std::string("\x00\x00\x00\x01\x01\x02\x03", 7));
    EXPECT_FALSE(read_picture(nullptr, "zero.dat"));
}
