/*
 * Tests SGI image files at two levels: the row packer and unpacker called directly, and whole
 * files that are written or built by hand and then read back. Small helpers assemble headers and
 * numbers in either byte order for the hand-made files. The expected pixels rest on two
 * conventions: a file stores its bottom row first while a picture is top-down, and its channels
 * come red, green, blue while pixel32 starts with blue.
 */
#include <cstring>

#include "image_support.h"
#include "images/sgi.h"

using sgi_test = image_test;

namespace {

// The conversion to char keeps the low 8 bits, so v may carry higher ones; u32 relies on this when
// it passes its whole value for the low half.
std::string u16(uint32_t v, bool big) {
    return big ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
}
std::string u32(uint32_t v, bool big) { return big ? u16(v >> 16, big) + u16(v, big) : u16(v, big) + u16(v >> 16, big); }

// The numbers take 24 bytes, the name 80 more, a word follows at 104, and zeros fill up to 512,
// where the row tables or pixels begin. The high byte of type is 1 for run-length and the low byte
// is the bytes per channel, so 0x0102 is run-length with two.
std::string sgi_header(bool big, int type, int dim, int x, int y, int z, int largest = 255) {
    std::string h = u16(474, big) + u16(uint32_t(type), big) + u16(uint32_t(dim), big) + u16(uint32_t(x), big) +
                    u16(uint32_t(y), big) + u16(uint32_t(z), big) + u32(0, big) + u32(uint32_t(largest), big) +
                    u32(0, big);
    h += std::string(80, '\0');
    h += u32(0, big);
    h.resize(512, '\0');
    return h;
}

std::string bytes_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

} // namespace

// A stretch starts with a count. With bit 7 set that many separate values follow, without it one
// value to repeat, and 0 ends the row. So 300 sevens are 126 + 126 + 48. The pair in 4, 4, 9 does
// not become a repeat of two but a literal of one and a repeat of one.
TEST_F(sgi_test, rows_compact_into_literal_and_repeat_stretches) {
    struct row {
        std::vector<uint16_t> values;
        std::vector<uint8_t> packed;
    } rows[] = {
        {std::vector<uint16_t>(300, 7), {126, 7, 126, 7, 48, 7, 0}},
        {{1, 2, 5, 5, 5, 7}, {0x82, 1, 2, 3, 5, 1, 7, 0}},
        {{4, 4, 9}, {0x81, 4, 1, 4, 1, 9, 0}},
        {{8}, {1, 8, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.values.size());
        int n = int(r.values.size());
        // The row 4, 4, 9 needs all of this: 7 bytes for 3 values.
        std::vector<uint8_t> out(2 * n + 1);
        size_t size = sgi_compact(r.values.data(), n, out.data(), 1, false);
        out.resize(size);
        EXPECT_EQ(out, r.packed);
        std::vector<uint16_t> back(n);
        EXPECT_EQ(sgi_expand(out.data(), out.size(), back.data(), n, 1, false), n);
        EXPECT_EQ(back, r.values);
    }
    // Two-byte units, big-endian.
    std::vector<uint16_t> wide{0x1234, 0x1234, 0x1234, 0xABCD};
    // Counts and the end mark are two-byte units as well, hence 2 x 4 + 1 = 9 units of room, of
    // which this row uses 5.
    std::vector<uint8_t> out(9 * 2);
    out.resize(sgi_compact(wide.data(), 4, out.data(), 2, true));
    EXPECT_EQ(hex_bytes(bytes_of(out), 0, out.size()), "00 03 12 34 00 01 ab cd 00 00");
    std::vector<uint16_t> back(4);
    EXPECT_EQ(sgi_expand(out.data(), out.size(), back.data(), 4, 2, true), 4);
    EXPECT_EQ(back, wide);
}

TEST_F(sgi_test, written_files_are_little_endian_run_length_and_read_in_either_order) {
    picture p = test_picture(37, 29, false);
    ASSERT_TRUE(write_picture("rgb", "a.rgb", p));
    std::string f = read_file("a.rgb");
    // Low byte first, 474 is da 01, and 25 00, 1d 00 and 03 00 are 37, 29 and three channels.
    EXPECT_EQ(hex_bytes(f, 0, 12), "da 01 01 01 03 00 25 00 1d 00 03 00");
    EXPECT_EQ(std::string(f.data() + 24), "no name");
    EXPECT_EQ(hex_bytes(f, 104, 4), "00 00 00 00");
    EXPECT_EQ(hex_bytes(f, 20, 4), "00 00 00 00");  // nothing written twice
    uint8_t lo = 255, hi = 0;
    for (const pixel32& q : p.pixels)
        for (uint8_t v : {q.r, q.g, q.b}) lo = std::min(lo, v), hi = std::max(hi, v);
    // The smallest and largest values are four-byte fields at 12 and 16, so in this byte order
    // their low bytes are found there.
    EXPECT_EQ(uint8_t(f[12]), lo);
    EXPECT_EQ(uint8_t(f[16]), hi);
    write_file("b.rgb", sgi_swap_byte_order(f));
    EXPECT_EQ(hex_bytes(read_file("b.rgb"), 0, 4), "01 da 01 01");
    for (const char* name : {"a.rgb", "b.rgb"}) {
        SCOPED_TRACE(name);
        auto back = read_picture(nullptr, name);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pixels, p.pixels);
    }
}

TEST_F(sgi_test, verbatim_files_keep_each_channel_in_its_own_plane) {
    // 4 x 2, three channels, one byte: the green bottom row starts at 512 + (0 + 1 x 2) x 4 = 520.
    std::string f = sgi_header(false, 0x0001, 3, 4, 2, 3);
    // Each sample tells its own place: plane x 100 + row x 10 + x, at most 213, which still fits a
    // byte.
    for (int plane = 0; plane < 3; ++plane)
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 4; ++x) f += char(plane * 100 + row * 10 + x);
    EXPECT_EQ(uint8_t(f[520]), 100);
    write_file("v.rgb", f);
    auto p = read_picture(nullptr, "v.rgb");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->at(1, 1), (pixel32{201, 101, 1, 0}));  // the bottom row is the last of a top-down picture
    EXPECT_EQ(p->at(3, 0), (pixel32{213, 113, 13, 0}));

    // One channel reads as grey; big-endian, dimension 2.
    write_file("g.rgb", sgi_header(true, 0x0001, 2, 3, 1, 1) + "\x05\x06\x07");
    auto g = read_picture(nullptr, "g.rgb");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->pixels, (std::vector<pixel32>{{5, 5, 5, 0}, {6, 6, 6, 0}, {7, 7, 7, 0}}));
}

TEST_F(sgi_test, two_byte_channels_scale_to_eight_bits_from_the_largest_value) {
    // Little-endian run-length files with two bytes per channel, which no tool at hand writes: one
    // channel, 3 x 1. A largest value below 256 cannot describe two-byte samples: those scale from 65535.
    struct row {
        // Results are rounded to the nearest: 500 x 255 / 1000 = 127.5 gives 128. A largest value
        // of 70000 is more than two bytes can hold, so it too falls back to 65535.
        int largest;
        uint16_t samples[3];
        std::vector<pixel32> expected;
    } rows[] = {
        {1000, {1000, 500, 0}, {{255, 255, 255, 0}, {128, 128, 128, 0}, {0, 0, 0, 0}}},
        {256, {256, 128, 1}, {{255, 255, 255, 0}, {128, 128, 128, 0}, {1, 1, 1, 0}}},
        {255, {65535, 32768, 255}, {{255, 255, 255, 0}, {128, 128, 128, 0}, {1, 1, 1, 0}}},
        {0, {65535, 257, 0}, {{255, 255, 255, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}}},
        {70000, {65535, 257, 0}, {{255, 255, 255, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.largest);
        std::string f = sgi_header(false, 0x0102, 2, 3, 1, 1, r.largest);
        // One row of one channel needs one offset and one length, 8 bytes, so its data starts at
        // 520. It is six units long, 12 bytes: a repeat of one, a literal of two and the end mark.
        f += u32(512 + 8, false) + u32(12, false);
        f += u16(1, false) + u16(r.samples[0], false) + u16(0x82, false) + u16(r.samples[1], false) +
             u16(r.samples[2], false) + u16(0, false);
        write_file("w.rgb", f);
        auto p = read_picture(nullptr, "w.rgb");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->pixels, r.expected);
    }
}

TEST_F(sgi_test, a_file_cut_short_while_written_reads_up_to_the_last_header_rewrite) {
    picture p = test_picture(6, 30, false);
    image_file* f = img_open_write("rgb", "cut.rgb", nullptr, 6, 30, 0, nullptr);
    ASSERT_NE(f, nullptr);
    // Rows are handed over from the bottom of the picture upwards, in file order.
    for (int i = 0; i < 24; ++i) img_write_rows(f, &p.pixels[size_t(p.height - 1 - i) * 6], 6);
    // The rewrite after the 22nd row put the tables on disk; rows 23 and 24 may still wait in the buffer.
    write_file("copy.rgb", read_file("cut.rgb"));
    // Has to come after the copy, since closing completes the file.
    for (int i = 24; i < 30; ++i) img_write_rows(f, &p.pixels[size_t(p.height - 1 - i) * 6], 6);
    ASSERT_EQ(img_close(f), 1);
    bool ended = false;
    auto cut = read_picture(nullptr, "copy.rgb", &ended);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(ended);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 6; ++x) {
            // True for the bottom 22 rows, y = 8 to 29. The two rows written after the rewrite are
            // expected as 0, like those never written.
            bool written = 30 - 1 - y < 22;
            pixel32 want = written ? p.at(x, y) : pixel32{0, 0, 0, 0};
            ASSERT_EQ(cut->at(x, y), want) << x << "," << y;
        }
    auto whole = read_picture(nullptr, "cut.rgb");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->pixels, p.pixels);
}
