/*
 * Tests Targa files from both sides: the bytes the writer makes, and how the reader takes files
 * built by hand or altered after writing. Some helpers build headers and numbers for fixtures,
 * others find the pixel data of a written file and list its packet heads, so that packing can be
 * checked apart from colours. The format name given to the writer chooses depth and compression,
 * and on reading a file's suffix can overrule its header. Some tests read in small calls, because
 * a packet may stretch over rows and the reader has to carry its place in it from one call to the
 * next.
 */
#include <set>

#include "image_support.h"
#include "images/targa.h"

using targa_test = image_test;

namespace {

std::string le16(int v) { return std::string{char(v & 255), char(v >> 8 & 255)}; }

// The fixed part is 18 bytes, followed by the id, whose length sits in the first byte and so must
// not exceed 255. The last fixed byte is 0: bottom row first, each row from left to right.
std::string tga_header(int type, int depth, int w, int h, int map_type = 0, int map_first = 0, int map_len = 0,
                       int map_bits = 0, std::string id = "") {
    std::string s;
    s += char(id.size());
    s += char(map_type);
    s += char(type);
    s += le16(map_first) + le16(map_len);
    s += char(map_bits);
    s += le16(0) + le16(0) + le16(w) + le16(h);
    s += char(depth);
    s += char(0);
    return s + id;
}

// The packet bytes of run-length pixel data starting at `at`, walked to the end of the file.
std::vector<int> packets(const std::string& file, size_t at, int bytes_per_pixel) {
    std::vector<int> out;
    while (at < file.size()) {
        // Where char is signed, a head with bit 7 set would come out negative without the cast.
        int p = static_cast<uint8_t>(file[at++]);
        out.push_back(p);
        // Bit 7 marks a run, with one pixel after the head; otherwise p + 1 raw pixels follow. At
        // 3 bytes a pixel, head 130 is followed by 3 bytes and head 2 by 9.
        at += size_t(p & 0x80 ? 1 : p + 1) * bytes_per_pixel;
    }
    EXPECT_EQ(at, file.size()) << "the last packet runs past the end of the file";
    return out;
}

// Counts a map as 256 entries of 3 bytes, as the writer makes it. The hand-made files with maps of
// two entries do not fit this.
size_t pixel_data_start(const std::string& file) {
    size_t map = static_cast<uint8_t>(file[1]) ? 768 : 0;
    return 18 + static_cast<uint8_t>(file[0]) + map;
}

picture uniform(int w, int h, pixel32 p) { return picture{w, h, std::vector<pixel32>(size_t(w) * h, p)}; }

} // namespace

TEST_F(targa_test, a_one_pixel_image_is_a_header_an_id_and_one_raw_packet) {
    ASSERT_TRUE(write_picture("tga", "one.tga", uniform(1, 1, pixel32{1, 2, 3, 4})));
    std::string f = read_file("one.tga");
    // The id is cut out by its length from byte 0, and just its opening words are compared; for
    // the same reason the header check starts at byte 1.
    std::string id = f.substr(18, static_cast<uint8_t>(f[0]));
    EXPECT_EQ(id.rfind("targa 1x1, compress, 24 bytes (", 0), 0u) << id;
    EXPECT_EQ(hex_bytes(f, 1, 17), "00 0a 00 00 00 00 00 00 00 00 00 01 00 01 00 18 00");
    // The length 4 is given because the text starts with a zero byte. Alpha is not stored at 24
    // bits, and comparing up to the end of the file shows that nothing follows the packet.
    EXPECT_EQ(f.substr(18 + id.size()), std::string("\x00\x01\x02\x03", 4));
}

// A packet holds at most 128 pixels. Its head is the count less one, plus 128 for a run, so 300
// equal pixels are 128 + 128 + 44, or 255, 255, 171. Row ends do not break a packet: 3 x 2 equal
// pixels are one run of 6, head 133.
TEST_F(targa_test, run_length_packets_follow_the_packer_and_end_with_the_last_pixel) {
    // Alpha is 0 because 24-bit files read back with alpha 0 and whole pixels are compared.
    pixel32 a{10, 20, 30, 0}, b{40, 50, 60, 0};
    picture alternating{256, 1, {}};
    for (int i = 0; i < 256; ++i) alternating.pixels.push_back(i % 2 ? a : b);
    picture distinct{128, 1, {}};
    for (int i = 0; i < 128; ++i) distinct.pixels.push_back(pixel32{uint8_t(i), 0, 0, 0});
    picture raw_then_run{5, 1, {a, b, b, b, a}};
    struct row {
        const char* what;
        picture p;
        std::vector<int> expected;
    } rows[] = {
        {"300 equal", uniform(300, 1, a), {255, 255, 171}},
        {"256 equal: nothing after the second full run", uniform(16, 16, a), {255, 255}},
        {"alternating", alternating, {127, 127}},
        {"128 distinct: nothing after the full raw packet", distinct, {127}},
        {"a run between raw pixels", raw_then_run, {0, 130, 0}},
        {"runs span rows", uniform(3, 2, a), {133}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(write_picture("tga24", "p.tga", r.p));
        std::string f = read_file("p.tga");
        EXPECT_EQ(packets(f, pixel_data_start(f), 3), r.expected);
        auto back = read_picture("tga", "p.tga");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pixels, r.p.pixels);
    }
}

// Each channel keeps its upper five bits: 0x81 and 0x86 both give 16, 0x42 and 0x47 both give 8,
// 0xF8 and 0xFF both give 31.
TEST_F(targa_test, sixteen_bit_values_compare_without_their_low_bits) {
    // Two pixels that differ only below the five kept bits make one run (alpha takes part, as at 24 and
    // 32 bits).
    picture p{2, 1, {pixel32{0x81, 0x42, 0xF8, 0}, pixel32{0x86, 0x47, 0xFF, 0}}};
    ASSERT_TRUE(write_picture("tga16", "p.tga", p));
    std::string f = read_file("p.tga");
    size_t at = pixel_data_start(f);
    EXPECT_EQ(packets(f, at, 2), std::vector<int>{129});
    // red 31, green 8, blue 16; bit 15 stays 0
    EXPECT_EQ(hex_bytes(f, at + 1, 2), hex_bytes(le16(31 << 10 | 8 << 5 | 16), 0, 2));
    auto back = read_picture(nullptr, "p.tga");
    ASSERT_TRUE(back);
    // Reading shifts the five bits back up and leaves the low three at 0, so 0x86 returns as 0x80.
    EXPECT_EQ(back->pixels[1], (pixel32{0x80, 0x40, 0xF8, 0}));
}

TEST_F(targa_test, the_eight_bit_writer_dithers_onto_the_fixed_map) {
    ASSERT_TRUE(write_picture("utga8", "red.tga", uniform(4, 4, pixel32{0, 0, 255, 0})));
    std::string f = read_file("red.tga");
    size_t map = 18 + static_cast<uint8_t>(f[0]);
    EXPECT_EQ(hex_bytes(f, 7, 1), "18");  // 24-bit entries
    EXPECT_EQ(hex_bytes(f, 5, 2), "00 01");
    // Entry 224 is pure red, 28 pure green, 3 pure blue, 0x49 (2, 2, 1) = (72, 72, 85), as B, G, R.
    EXPECT_EQ(hex_bytes(f, map + 224 * 3, 3), "00 00 ff");
    EXPECT_EQ(hex_bytes(f, map + 28 * 3, 3), "00 ff 00");
    EXPECT_EQ(hex_bytes(f, map + 3 * 3, 3), "ff 00 00");
    // An index is three bits of red, three of green and two of blue. The levels are cut to whole
    // numbers: 2 x 255 / 7 gives 72 and 1 x 255 / 3 gives 85.
    EXPECT_EQ(hex_bytes(f, map + 0x49 * 3, 3), "55 48 48");
    // Pure red is itself a map entry, so dithering leaves every pixel on it. The file is
    // uncompressed, so each byte after the map is an index.
    for (size_t i = map + 768; i < f.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(f[i]), 224);

    // A mid grey becomes a 4x4 pattern of neighbouring levels whose mean stays the grey.
    picture grey = uniform(8, 8, pixel32{128, 128, 128, 0});
    ASSERT_TRUE(write_picture("tga8", "grey.tga", grey));
    auto back = read_picture(nullptr, "grey.tga", nullptr, true);
    ASSERT_TRUE(back);
    std::set<int> indices;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // With the last argument true, read_picture puts the index in the blue channel instead
            // of looking up its colour.
            indices.insert(back->at(x, y).b);
            EXPECT_EQ(back->at(x, y), back->at(x % 4, y % 4));
        }
    EXPECT_GE(indices.size(), 2u);
    back = read_picture(nullptr, "grey.tga");
    ASSERT_TRUE(back);
    double sum[3] = {};
    for (const pixel32& q : back->pixels) {
        // 128 lies between the red and green levels 3 and 4 of 7, which are 109 and 145, and
        // between the blue levels 1 and 2 of 3, which are 85 and 170.
        EXPECT_TRUE((q.r == 109 || q.r == 145) && (q.g == 109 || q.g == 145) && (q.b == 85 || q.b == 170));
        sum[0] += q.r;
        sum[1] += q.g;
        sum[2] += q.b;
    }
    // One cell of the 4 x 4 pattern moves the blue mean by 85 / 16, about 5.3, so a limit of 6
    // leaves room for about one cell.
    for (double s : sum) EXPECT_NEAR(s / 64, 128, 6);
}

TEST_F(targa_test, forced_variants_override_the_header) {
    picture p = test_picture(9, 5, false);
    ASSERT_TRUE(write_picture("tga8", "a.tga", p));
    auto truth = read_picture(nullptr, "a.tga");
    ASSERT_TRUE(truth);
    // The header now says: plain, 24 bits. Named .t8, it still reads as run-length 8-bit.
    std::string f = read_file("a.tga");
    // Byte 2 is the type and byte 16 the depth. The map and the packets stay as written, so the
    // pixels read before the change are still the right answer.
    f[2] = 1;
    f[16] = 24;
    write_file("a.t8", f);
    write_file("b.tga", f);
    auto forced = read_picture(nullptr, "a.t8");
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->pixels, truth->pixels);
    EXPECT_FALSE(read_picture(nullptr, "b.tga"));  // type 1 needs 8 bits
    // Forced plain on a run-length file reads packet bytes as pixels, without faulting.
    write_file("c.u8", read_file("a.tga"));
    bool ended = false;
    // The contents have no expected value, since packet heads among the pixels shift everything
    // after them.
    ASSERT_TRUE(read_picture(nullptr, "c.u8", &ended));
}

TEST_F(targa_test, colour_maps_are_read_per_file) {
    // A map with 16-bit entries, even on a true-colour file, is refused.
    write_file("m16.tga", tga_header(2, 24, 1, 1, 1, 0, 2, 16) + std::string(4 + 3, '\x7f'));
    EXPECT_FALSE(read_picture(nullptr, "m16.tga"));
    // A true-colour file's 24-bit map is passed over.
    write_file("skip.tga", tga_header(2, 24, 1, 1, 1, 0, 2, 24) + std::string(6, '\x7f') + "\x01\x02\x03");
    auto skip = read_picture(nullptr, "skip.tga");
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->pixels[0], (pixel32{1, 2, 3, 0}));

    // Two colour-mapped files open at once keep their own maps, also after one of them is closed.
    auto mapped = [](int first, std::vector<uint32_t> colours, std::string indices) {
        // The argument first is the number of the first stored entry: with 2, two colours become
        // entries 2 and 3, and the pixel indices use those numbers.
        std::string s = tga_header(1, 8, int(indices.size()), 1, 1, first, int(colours.size()), 24);
        // Entries are stored blue, green, red, which is 0xRRGGBB from its low byte up.
        for (uint32_t c : colours) s += std::string{char(c), char(c >> 8), char(c >> 16)};
        return s + indices;
    };
    write_file("a.tga", mapped(0, {0x112233, 0x445566}, std::string("\x00\x01\x01\x00", 4)));
    write_file("b.tga", mapped(2, {0xAABBCC, 0xDDEEFF}, std::string("\x02\x03\x02\x03", 4)));
    image_file* a = img_open_read(nullptr, "a.tga", nullptr, 0, nullptr);
    image_file* b = img_open_read(nullptr, "b.tga", nullptr, 0, nullptr);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->palette && b->palette);
    EXPECT_NE(a->palette, b->palette);
    EXPECT_EQ(a->palette[1], 0x445566);
    EXPECT_EQ(b->palette[3], 0xDDEEFF);
    EXPECT_EQ(b->palette[255], 0);  // always 256 entries
    pixel32 px[4];
    // The order matters: b is opened last, read and closed before a is read at all, so a map
    // shared between files would show b's colours in a.
    img_read_rows(b, px, 2);
    EXPECT_EQ(pixel_value(px[0]), 0xAABBCCu);
    img_close(b);
    img_read_rows(a, px, 4);
    EXPECT_EQ(pixel_value(px[1]), 0x445566u);
    EXPECT_EQ(pixel_value(px[3]), 0x112233u);
    img_close(a);

    // Indices on request, and at every one of the 256.
    picture ramp{256, 1, {}};
    for (int i = 0; i < 256; ++i) ramp.pixels.push_back(pixel32{uint8_t(i % 4 * 85), uint8_t(i >> 2 & 7), 0, 0});
    ASSERT_TRUE(write_picture("utga8", "ramp.tga", ramp));
    std::string f = read_file("ramp.tga");
    // In the uncompressed 8-bit file the pixels are the last 256 bytes. Overwriting them puts in
    // each index once, so the colours of the ramp and their dithering play no part.
    for (int i = 0; i < 256; ++i) f[f.size() - 256 + i] = char(i);
    write_file("ramp.tga", f);
    auto indices = read_picture(nullptr, "ramp.tga", nullptr, true);
    ASSERT_TRUE(indices);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(indices->pixels[i], (pixel32{uint8_t(i), 0, 0, 0})) << i;
}

TEST_F(targa_test, packets_span_rows_and_calls) {
    // One run of 6 and one raw packet of 6 across the two rows of a 3 x 2 image, read in calls of 1, 2
    // and 3 pixels.
    std::string run = tga_header(10, 24, 3, 2) + "\x85" + "abc";
    std::string raw = tga_header(10, 24, 3, 2) + "\x05" + "abcdefghijklmnopqr";
    write_file("run.tga", run);
    write_file("raw.tga", raw);
    for (int step : {1, 2, 3}) {
        SCOPED_TRACE(step);
        for (const char* name : {"run.tga", "raw.tga"}) {
            image_file* f = img_open_read(nullptr, name, nullptr, 0, nullptr);
            ASSERT_NE(f, nullptr);
            std::vector<pixel32> px(6);
            // In steps of 2 the second call takes pixels 2 and 3, which lie on either side of the
            // row end, with the packet still open before and after it.
            for (int i = 0; i < 6; i += step) img_read_rows(f, px.data() + i, step);
            // Taking exactly the last pixel does not count as running out of data.
            EXPECT_FALSE(f->mode & img_mode_end);
            EXPECT_EQ(px[5], name == std::string("run.tga") ? (pixel32{'a', 'b', 'c', 0}) : (pixel32{'p', 'q', 'r', 0}));
            EXPECT_EQ(px[3], name == std::string("run.tga") ? (pixel32{'a', 'b', 'c', 0}) : (pixel32{'j', 'k', 'l', 0}));
            img_close(f);
        }
    }
}

TEST_F(targa_test, sixteen_bit_files_from_the_standard_read_with_five_bit_channels) {
    // No tool at hand writes 16-bit Targa: plain and run-length fixtures made here. Bit 15 is ignored.
    uint16_t white = 0x7FFF, odd = 1 << 15 | 3 << 10 | 17 << 5 | 30;
    std::string plain = tga_header(2, 16, 2, 1) + le16(white) + le16(odd);
    // A run of two and a raw packet of one. The zero head is built by count, because adding the
    // literal "\0" would append nothing.
    std::string rle = tga_header(10, 16, 3, 1) + "\x81" + le16(odd) + std::string(1, '\0') + le16(white);
    write_file("plain.tga", plain);
    write_file("rle.tga", rle);
    auto p = read_picture(nullptr, "plain.tga");
    auto r = read_picture(nullptr, "rle.tga");
    ASSERT_TRUE(p && r);
    // The largest five-bit value 31 becomes 31 << 3 = 248, not 255.
    pixel32 w{248, 248, 248, 0}, o{30 << 3, 17 << 3, 3 << 3, 0};
    EXPECT_EQ(p->pixels, (std::vector<pixel32>{w, o}));
    EXPECT_EQ(r->pixels, (std::vector<pixel32>{o, o, w}));
}

TEST_F(targa_test, a_file_that_says_its_top_row_comes_first_reads_the_right_way_up) {
    picture p = test_picture(7, 4, false);
    ASSERT_TRUE(write_picture("utga24", "a.tga", p));
    std::string f = read_file("a.tga");
    size_t start = pixel_data_start(f), row = 7 * 3;
    std::string flipped = f.substr(0, start);
    // Without compression every row is 7 x 3 = 21 bytes, so rows can be reordered by plain
    // copying. Packets that reach across rows would not allow this.
    for (int y = 3; y >= 0; --y) flipped += f.substr(start + size_t(y) * row, row);
    // Bit 5 of this byte says that the top row comes first.
    flipped[17] = 0x20;
    write_file("b.tga", flipped);
    auto back = read_picture(nullptr, "b.tga");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, p.pixels);
}

TEST_F(targa_test, a_file_whose_rows_run_right_to_left_reads_as_its_left_origin_twin) {
    // Every type, depth and compression, bottom and top origin; the twin's packets reach across rows.
    picture p = test_picture(37, 9, true);
    for (const char* format : {"utga8", "utga16", "utga24", "utga32", "tga8", "tga16", "tga24", "tga32"}) {
        ASSERT_TRUE(write_picture(format, "left.tga", p));
        auto want = read_picture(nullptr, "left.tga");
        ASSERT_TRUE(want);
        for (bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << format << (top ? " top right" : " bottom right"));
            write_file("right.tga", tga_mirrored(read_file("left.tga"), top));
            // Starts as true, so that the check below proves the reader set it to false.
            bool ended = true;
            auto got = read_picture(nullptr, "right.tga", &ended);
            ASSERT_TRUE(got);
            EXPECT_FALSE(ended);
            EXPECT_EQ(got->pixels, want->pixels);
            // Calls that end inside rows and reach across them.
            image_file* f = img_open_read(nullptr, "right.tga", nullptr, 0, nullptr);
            ASSERT_NE(f, nullptr);
            // The 37 x 9 = 333 pixels are read in calls of 10 with a last one of 3, so calls begin
            // and end at changing places in the rows.
            std::vector<pixel32> rows(p.pixels.size());
            for (size_t i = 0; i < rows.size(); i += 10)
                img_read_rows(f, rows.data() + i, int(std::min<size_t>(10, rows.size() - i)));
            EXPECT_FALSE(f->mode & img_mode_end);
            img_close(f);
            for (int y = 0; y < p.height; ++y) {
                // Rows arrive in file order, so the origin decides which one holds y. Within a row
                // the pixels already come from left to right, so x is used as it is.
                int file_row = top ? y : p.height - 1 - y;
                for (int x = 0; x < p.width; ++x)
                    ASSERT_EQ(rows[size_t(file_row) * p.width + x], want->at(x, y)) << x << "," << y;
            }
        }
    }
    // Cut five pixels into the second row: those five are its rightmost, the rest of it is black, and
    // the file counts as ended.
    ASSERT_TRUE(write_picture("utga24", "left.tga", p));
    auto want = read_picture(nullptr, "left.tga");
    std::string right = tga_mirrored(read_file("left.tga"), false);
    // Keeps 37 + 5 = 42 pixels, 126 bytes: the whole bottom row and the first five stored pixels
    // of the row above it.
    write_file("cut.tga", right.substr(0, pixel_data_start(right) + size_t(p.width + 5) * 3));
    bool ended = false;
    auto cut = read_picture(nullptr, "cut.tga", &ended);
    ASSERT_TRUE(want && cut);
    EXPECT_TRUE(ended);
    // The file starts at the bottom, so its second row is y = 7 of 9. Of that row x = 32 to 36
    // hold data and the rest is black.
    int second = p.height - 2;
    for (int x = 0; x < p.width; ++x)
        EXPECT_EQ(cut->at(x, second), x < p.width - 5 ? pixel32{} : want->at(x, second)) << x;
}
