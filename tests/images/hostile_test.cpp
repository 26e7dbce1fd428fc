// Damaged and hostile files: each is refused, or read as far as it goes, never beyond a buffer.
#include <cstring>

#include "image_support.h"

using hostile_test = image_test;

namespace {

std::string le16(uint32_t v) { return std::string{char(v & 255), char(v >> 8 & 255)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
std::string be16(uint32_t v) { return std::string{char(v >> 8 & 255), char(v & 255)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

std::string tga(int type, int depth, int w, int h, int map_type = 0, int map_first = 0, int map_len = 0) {
    return std::string{0, char(map_type), char(type)} + le16(map_first) + le16(map_len) +
           char(map_type ? 24 : 0) + le16(0) + le16(0) + le16(w) + le16(h) + char(depth) + char(0);
}

std::string bmp(int32_t w, int32_t h, int bits, uint32_t offset, uint32_t used = 0) {
    return "BM" + le32(0) + le32(0) + le32(offset) + le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) +
           le16(uint32_t(bits)) + le32(0) + le32(0) + le32(0) + le32(0) + le32(used) + le32(0);
}

std::string sgi(int type, int dim, int x, int y, int z) {
    std::string h = be16(474) + be16(uint32_t(type)) + be16(uint32_t(dim)) + be16(uint32_t(x)) +
                    be16(uint32_t(y)) + be16(uint32_t(z)) + be32(0) + be32(255);
    h.resize(512, '\0');
    return h;
}

// A big-endian run-length file of 3 x 1, one channel, whose row table entry is given.
std::string sgi_row(uint32_t start, uint32_t length, const std::string& data) {
    return sgi(0x0101, 2, 3, 1, 1) + be32(start) + be32(length) + data;
}

enum outcome { refused, complete, ended };

struct read_report {
    outcome result;
    std::vector<pixel32> pixels;
    int64_t heap_while_open;
};

// Opens by probing and reads every row into a buffer of exactly the image's size.
read_report open_and_read(const std::string& name) {
    int64_t before = mem_live_bytes();
    image_file* f = img_open_read(nullptr, name.c_str(), nullptr, 0, nullptr);
    if (!f) return {refused, {}, mem_live_bytes() - before};
    int64_t heap = mem_live_bytes() - before;
    std::vector<pixel32> px(size_t(f->width) * f->height);
    for (int y = 0; y < f->height; ++y) img_read_rows(f, px.data() + size_t(y) * f->width, f->width);
    outcome r = f->mode & img_mode_end ? ended : complete;
    img_close(f);
    return {r, px, heap};
}

} // namespace

TEST_F(hostile_test, hostile_files_are_refused_or_read_safely) {
    const pixel32 black{0, 0, 0, 0};
    struct row {
        const char* name;
        std::string bytes;
        outcome expected;
        std::vector<pixel32> pixels;  // checked when given
    } rows[] = {
        // nothing at all
        {"empty.tga", "", refused, {}},
        {"empty.t8", "", refused, {}},
        {"empty.u32", "", refused, {}},
        {"empty.bmp", "", refused, {}},
        {"empty.rgb", "", refused, {}},
        {"empty.dat", "", refused, {}},
        // sizes beyond the bound, or none
        {"huge.tga", tga(2, 24, 65535, 65535) + "abc", refused, {}},
        {"wide.tga", tga(2, 24, 40000, 1) + "abc", refused, {}},
        {"zero.tga", tga(2, 24, 0, 5), refused, {}},
        {"huge.bmp", bmp(1000000000, 2, 24, 54), refused, {}},
        {"negative.bmp", bmp(-5, 2, 24, 54), refused, {}},
        {"lowest.bmp", bmp(2, INT32_MIN, 24, 54), refused, {}},
        {"huge.dat", "\xff\xff\xff\xff" + std::string(30, 'x'), refused, {}},
        {"huge.rgb", sgi(0x0001, 3, 65535, 65535, 3) + "xyz", refused, {}},
        {"zero.rgb", sgi(0x0001, 3, 0, 2, 3), refused, {}},
        // tables larger than the file are refused before they are allocated
        {"tables.rgb", sgi(0x0101, 3, 100, 32767, 65535) + std::string(64, '\0'), refused, {}},
        {"channels.rgb", sgi(0x0001, 3, 1, 1, 0) + "a", refused, {}},
        {"depth.rgb", sgi(0x0003, 3, 1, 1, 1) + "a", refused, {}},
        {"dimension.rgb", sgi(0x0001, 4, 1, 1, 1) + "a", refused, {}},
        {"magic.rgb", "\x01\xdb" + sgi(0x0001, 3, 1, 1, 1).substr(2) + "a", refused, {}},
        {"colours.bmp", bmp(2, 2, 8, 54, 0xFFFFFFFF), refused, {}},
        {"map.tga", tga(1, 8, 2, 2, 1, 0, 65535) + "short", refused, {}},
        // runs past the row and the image: no more than the image is ever delivered
        {"run.tga", tga(10, 24, 2, 2) + "\xff" + "abc" + "\xff" + "def", complete,
         std::vector<pixel32>(4, pixel32{'a', 'b', 'c', 0})},
        {"raw.tga", tga(10, 24, 2, 2) + "\x7f" + "abcdef", ended,
         {{'a', 'b', 'c', 0}, {'d', 'e', 'f', 0}, black, black}},
        // colour-map indices beyond the map, and a colour-mapped image without one
        {"index.tga", tga(1, 8, 2, 2, 1, 0, 2) + "\x01\x02\x03\x04\x05\x06" + std::string("\x05\xc8\x01\x00", 4),
         complete, {black, black, {4, 5, 6, 0}, {1, 2, 3, 0}}},
        {"first.tga", tga(1, 8, 2, 1, 1, 300, 2) + "abcdef" + std::string("\x00\xff", 2), complete, {black, black}},
        {"nomap.tga", tga(9, 8, 2, 1) + "\x81\x07", complete, {black, black}},
        // BMP pixel data that lies past the end of the file
        {"offset.bmp", bmp(2, 2, 24, 0xFFFFFFF0) + std::string(16, 'x'), ended, std::vector<pixel32>(4, black)},
        // SGI row tables pointing outside the file, rows too long, packets longer than the row
        {"outside.rgb", sgi_row(1u << 30, 4, ""), ended, std::vector<pixel32>(3, black)},
        {"past_end.rgb", sgi_row(520, 400, std::string("\x83\x01\x02\x03\x00", 5)), ended, {}},
        {"negative.rgb", sgi_row(520, 0xFFFFFFFF, std::string("\x83\x01\x02\x03\x00", 5)), ended, {}},
        {"long.rgb", sgi_row(520, 5, std::string("\x7f\x09\x7f\x08\x00", 5)), complete,
         std::vector<pixel32>(3, pixel32{9, 9, 9, 0})},
        {"short_row.rgb", sgi_row(520, 3, std::string("\x81\x09\x00", 3)), complete,
         {{9, 9, 9, 0}, black, black}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write_file(r.name, r.bytes);
        read_report got = open_and_read(r.name);
        EXPECT_EQ(got.result, r.expected);
        EXPECT_LT(got.heap_while_open, 1 << 20);
        if (!r.pixels.empty()) {
            EXPECT_EQ(got.pixels, r.pixels);
        }
    }
}

TEST_F(hostile_test, a_file_cut_anywhere_is_refused_in_its_headers_and_read_as_far_as_it_goes_after) {
    // Widths whose rows need no padding: every byte after the headers holds pixels.
    picture p = test_picture(8, 5, true);
    std::string four_bit = bmp(8, 3, 4, 54 + 64) + std::string(64, '\x11') + std::string(12, '\x5a');
    write_file("four.bmp", four_bit);
    // Rows right to left: a cut row keeps what it holds at its right end.
    ASSERT_TRUE(write_picture("utga24", "left.tga", p));
    write_file("right.tga", tga_mirrored(read_file("left.tga"), false));
    ASSERT_TRUE(write_picture("tga24", "left.tga", p));
    write_file("right.t24", tga_mirrored(read_file("left.tga"), true));
    struct row {
        const char* name;
        const char* format;  // written by us; null: the file above
        size_t headers;      // bytes before the first pixel
    } rows[] = {
        {"a.t8", "tga8", 0},   {"a.tga", "tga", 0}, {"a.u16", "utga16", 0}, {"a.bmp", "bmp", 54},
        {"four.bmp", nullptr, 54 + 64}, {"a.rgb", "rgb", 512 + 5 * 3 * 8}, {"a.dat", "dat", 4},
        {"right.tga", nullptr, 0}, {"right.t24", nullptr, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.format) {
            ASSERT_TRUE(write_picture(r.format, r.name, p));
        }
        std::string whole = read_file(r.name);
        size_t headers = r.headers;
        if (!headers) headers = 18 + uint8_t(whole[0]) + (whole[1] ? 768 : 0);
        auto full = open_and_read(r.name);
        ASSERT_EQ(full.result, complete);
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            std::string name = std::string("cut") + std::strchr(r.name, '.');
            write_file(name, whole.substr(0, cut));
            read_report got = open_and_read(name);
            ASSERT_EQ(got.result, cut < headers ? refused : ended) << cut;
            // What was read before the cut is what the whole file holds.
            for (size_t i = 0; i < got.pixels.size(); ++i) {
                if (got.pixels[i] != pixel32{0, 0, 0, 0}) {
                    ASSERT_EQ(got.pixels[i], full.pixels[i]) << cut;
                }
            }
        }
    }
}

TEST_F(hostile_test, short_transfers_give_the_same_pixels) {
    picture p = test_picture(40, 30, true);
    for (const char* format : {"tga", "tgu", "tga8", "utga16", "bmp", "rgb", "dat"}) {
        SCOPED_TRACE(format);
        std::string name = std::string("a.") + format;
        ASSERT_TRUE(write_picture(format, name, p));
        auto want = read_picture(format, name);
        fio_fail(fio_op::read, 0, 1 << 20);  // every read transfers half of what was asked
        bool ended = true;
        auto got = read_picture(format, name, &ended);
        fio_clear_faults();
        ASSERT_TRUE(want && got);
        EXPECT_FALSE(ended);
        EXPECT_EQ(got->pixels, want->pixels);
    }
}
