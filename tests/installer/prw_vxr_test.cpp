// The installer's PRW and VXR picture formats: their bytes, hostile files, the coder of the previews, and
// independent readers and writers where there are any.
#include <cstring>
#include <utility>

#include "images/run_length.h"
#include "installer_fixture.h"

using prw_vxr_test = installer_test;

namespace {

// The cast comes before the multiplication, so the product is formed in size_t rather than in int.
picture uniform(int width, int height, pixel32 colour) {
    return picture{width, height, std::vector<pixel32>(size_t(width) * height, colour)};
}

// Runs of (count, 0x00RRGGBB) that together cover a picture.
using runs = std::vector<std::pair<int, uint32_t>>;

// The counts must add up to width times height, as the reading test compares sizes before pixels.
// {127, grey}, {6273, 0} gives 6400 pixels, those of an 80 by 80 picture.
std::vector<pixel32> expand(const runs& r) {
    std::vector<pixel32> out;
    for (auto [count, value] : r) out.insert(out.end(), size_t(count), pixel_from(value));
    return out;
}

// The packets of a run of n pixels of one colour, and of literal pixels.
std::string run_packet(int n, int r, int g, int b) { return bytes_of({128 + n, r, g, b}); }
// The count goes in one byte and must stay below 128, because run_packet marks a run by adding
// 128. {0x010203, 0x040506} gives 2, 1, 2, 3, 4, 5, 6. The top byte of a value is dropped, so a
// packet carries no alpha.
std::string literal_packet(std::initializer_list<uint32_t> pixels) {
    std::string s(1, char(pixels.size()));
    for (uint32_t v : pixels) s += bytes_of({int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)});
    return s;
}

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

// The marker DD DD, then width and height in two bytes each, high byte first. Cases append their
// packets straight to these six bytes.
const std::string new_2x2 = bytes_of({0xDD, 0xDD, 0, 2, 0, 2});

} // namespace

// ---- what we write

struct written_case {
    const char* name;
    const char* format;
    picture source;
    std::string want;  // the file's first bytes
    // False where the packets are not part of the case, so that want can stop after the header.
    bool whole;        // and all of them
};

TEST_F(prw_vxr_test, files_we_write_hold_these_bytes) {
    const pixel32 c{30, 20, 10, 0};  // red 10, green 20, blue 30
    // Sizes are stored high byte first: 120 is 0x0078, 90 is 0x005A and 300 is 0x012C. A run's
    // count has seven bits, so 300 equal pixels need 127 + 127 + 46. The VXR has no marker: four
    // bytes of size and two pixels of four bytes make 12, each pixel in the order of its fields in
    // pixel32.
    const written_case cases[] = {
        {"prw_header_of_120_by_90", "prw", uniform(120, 90, c), bytes_of({0xDD, 0xDD, 0x00, 0x78, 0x00, 0x5A}),
         false},
        {"prw_300_equal_pixels_are_runs_of_127_127_46", "prw", uniform(300, 1, c),
         bytes_of({0xDD, 0xDD, 0x01, 0x2C, 0x00, 0x01}) + run_packet(127, 10, 20, 30) + run_packet(127, 10, 20, 30) +
             run_packet(46, 10, 20, 30),
         true},
        {"vxr_of_2_by_1_is_12_bytes", "vxr", picture{2, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
         bytes_of({0, 2, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8}), true},
    };
    for (const written_case& w : cases) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(write_picture(w.format, "out.img", w.source));
        const std::string got = read_file("out.img");
        // For a whole file the length comes from what was written, so that a surplus byte at the
        // end shows as a difference. Otherwise got is cut to the length of want.
        EXPECT_EQ(hex_bytes(got, 0, w.whole ? got.size() : w.want.size()), hex_bytes(w.want, 0, w.want.size()));
    }
}

// 40000 would fit an unsigned 16-bit field but is above 32767, the largest signed value, and is
// refused as well. 70000 would wrap to 4464 if its low 16 bits were stored, giving a plausible but
// false header.
TEST_F(prw_vxr_test, sizes_beyond_16_bits_or_zero_are_refused_on_writing) {
    for (const char* format : {"prw", "vxr"})
        for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {40000, 1}, {1, 40000}, {70000, 2}}) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(w) + " x " + std::to_string(h));
            EXPECT_EQ(img_open_write(format, "big.img", nullptr, w, h, 0, nullptr), nullptr);
            EXPECT_FALSE(exists("big.img"));
            // The operation itself refuses too, whoever calls it.
            fio_stream out;
            // Opening with truncation creates the file, so here the proof of refusal is that it
            // stays empty, not that it is absent.
            ASSERT_TRUE(out.open("direct.img", fio_write_truncate));
            // Zeroed, so that state is null before the call and the check below shows that a
            // refused open leaves nothing there to release.
            image_file f{};
            f.stream = &out;
            f.mode = img_mode_write;
            f.width = w;
            f.height = h;
            const image_format* d = std::strcmp(format, "prw") == 0 ? &prw_format : &vxr_format;
            // Called through the format's own entry, past img_open_write, so the size check has to
            // exist in the format as well.
            EXPECT_EQ(d->open_write(&f), 0);
            EXPECT_EQ(f.state, nullptr);
            // Closed before the file is read back, so that header bytes still held by the stream
            // would reach the file and be seen.
            out.close();
            EXPECT_EQ(read_file("direct.img"), "");
        }
}

// ---- what we read

struct read_case {
    const char* name;
    const char* path;  // its extension chooses the format
    std::string bytes;
    // When false, the test stops after checking that nothing was opened, and the fields below are
    // not compared.
    bool opens;
    int width, height;
    // Pixels that the file did not deliver are listed with value 0, alpha included.
    runs pixels;       // top-down, covering the picture
    bool ended;        // the file came short
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const read_case& c, std::ostream* os) { *os << c.name; }

class prw_vxr_read_test : public installer_test, public ::testing::WithParamInterface<read_case> {};

// A short file is not a failed open: once the header is accepted the picture has its full size,
// the pixels that were read stand in place, the rest are zero and ended is set. A bad or cut
// header gives no picture at all.
TEST_P(prw_vxr_read_test, reads_as_far_as_the_file_goes_and_never_past_it) {
    const read_case& c = GetParam();
    write_file(c.path, c.bytes);
    bool ended = false;
    const auto p = read_picture(nullptr, c.path, &ended);
    // Fatal on a mismatch, because the lines below dereference p.
    ASSERT_EQ(p.has_value(), c.opens);
    if (!c.opens) return;
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(p->height, c.height);
    const std::vector<pixel32> want = expand(c.pixels);
    // Checked first, since the loop indexes both vectors by the length of want.
    ASSERT_EQ(want.size(), p->pixels.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(pixel_value(p->pixels[i]), pixel_value(want[i])) << "pixel " << i;
    EXPECT_EQ(ended, c.ended);
}

const uint32_t grey = 0x0A141E;  // red 10, green 20, blue 30
// 6400 pixels of grey as runs, 51 packets of 4 bytes.
const std::string old_grey = repeat(run_packet(127, 10, 20, 30), 50) + run_packet(50, 10, 20, 30);

// An older preview stores no size: two bytes of count, high byte first, then packets for 80 by 80.
// old_grey is 51 * 4 = 204 bytes, so its header is 0, 204. A count of 4 admits one packet, leaving
// 6400 - 127 = 6273 pixels zero. A run cut inside its colour yields nothing, while a literal cut
// after five bytes keeps its one complete pixel. A packet of no pixels ends the reading, even with
// good packets behind it. VXR keeps the fourth byte as alpha: 6, 5, 4, 9 reads as 0x09040506.
INSTANTIATE_TEST_SUITE_P(
    files, prw_vxr_read_test,
    ::testing::Values(
        read_case{"prw_runs_and_literals", "a.prw",
                  bytes_of({0xDD, 0xDD, 0, 5, 0, 1}) + run_packet(3, 10, 20, 30) + literal_packet({0x010203, 0x040506}),
                  true, 5, 1, {{3, grey}, {1, 0x010203}, {1, 0x040506}}, false},
        read_case{"prw_run_carried_over_rows", "a.prw",
                  bytes_of({0xDD, 0xDD, 0, 3, 0, 3}) + run_packet(7, 10, 20, 30) + literal_packet({1, 2}),
                  true, 3, 3, {{7, grey}, {1, 1}, {1, 2}}, false},
        read_case{"older_preview_is_80_by_80", "a.prw", bytes_of({0, int(old_grey.size())}) + old_grey, true, 80, 80,
                  {{6400, grey}}, false},
        read_case{"older_preview_stops_at_its_byte_count", "a.prw", bytes_of({0, 4}) + old_grey, true, 80, 80,
                  {{127, grey}, {6273, 0}}, true},
        read_case{"older_count_beyond_the_file", "a.prw", bytes_of({0x10, 0x00}) + run_packet(2, 10, 20, 30), true, 80,
                  80, {{2, grey}, {6398, 0}}, true},
        read_case{"older_count_0xDDDD_reads_as_a_new_file", "a.prw",
                  bytes_of({0xDD, 0xDD, 0, 2, 0, 2}) + run_packet(4, 10, 20, 30), true, 2, 2, {{4, grey}}, false},
        read_case{"prw_cut_in_a_run_colour", "a.prw", new_2x2 + bytes_of({0x84, 10, 20}), true, 2, 2, {{4, 0}}, true},
        read_case{"prw_cut_in_a_literal", "a.prw", new_2x2 + bytes_of({4, 1, 2, 3, 4, 5}), true, 2, 2,
                  {{1, 0x010203}, {3, 0}}, true},
        read_case{"prw_literal_of_no_pixels", "a.prw", new_2x2 + bytes_of({0}) + run_packet(4, 10, 20, 30), true, 2, 2,
                  {{4, 0}}, true},
        read_case{"prw_run_of_no_pixels", "a.prw", new_2x2 + run_packet(1, 10, 20, 30) + bytes_of({0x80, 1, 2, 3}) +
                  run_packet(3, 10, 20, 30), true, 2, 2, {{1, grey}, {3, 0}}, true},
        read_case{"prw_without_packets", "a.prw", new_2x2, true, 2, 2, {{4, 0}}, true},
        read_case{"prw_width_0", "a.prw", bytes_of({0xDD, 0xDD, 0, 0, 0, 5}), false, 0, 0, {}, false},
        read_case{"prw_width_40000", "a.prw", bytes_of({0xDD, 0xDD, 0x9C, 0x40, 0, 1}), false, 0, 0, {}, false},
        read_case{"prw_cut_header", "a.prw", bytes_of({0xDD, 0xDD, 0, 2, 0}), false, 0, 0, {}, false},
        read_case{"prw_of_one_byte", "a.prw", bytes_of({0}), false, 0, 0, {}, false},
        read_case{"vxr_pixels_as_stored", "a.vxr", bytes_of({0, 2, 0, 1, 3, 2, 1, 0, 6, 5, 4, 9}), true, 2, 1,
                  {{1, 0x010203}, {1, 0x09040506}}, false},
        read_case{"vxr_short_reads_as_far_as_it_goes", "a.vxr", bytes_of({0, 2, 0, 2, 3, 2, 1, 0, 6, 5}), true, 2, 2,
                  {{1, 0x010203}, {3, 0}}, true},
        read_case{"vxr_height_0", "a.vxr", bytes_of({0, 2, 0, 0}), false, 0, 0, {}, false},
        read_case{"vxr_width_40000", "a.vxr", bytes_of({0x9C, 0x40, 0, 1, 0, 0, 0, 0}), false, 0, 0, {}, false},
        read_case{"vxr_cut_header", "a.vxr", bytes_of({0, 2, 0}), false, 0, 0, {}, false}),
    [](const ::testing::TestParamInfo<read_case>& i) { return std::string(i.param.name); });

// ---- the coder

TEST_F(prw_vxr_test, a_written_preview_reads_back_within_the_coders_tolerance) {
    const picture source = test_picture(37, 29, true);
    ASSERT_TRUE(write_picture("prw", "p.prw", source));
    // Starts as true, so that the check below also proves that read_picture sets it.
    bool ended = true;
    const auto back = read_picture(nullptr, "p.prw", &ended);
    ASSERT_TRUE(back);
    EXPECT_FALSE(ended);
    ASSERT_EQ(back->width, 37);
    ASSERT_EQ(back->height, 29);
    // The picture catalogue's own decoder, over the packets behind the header, gives the same pixels.
    const std::string file = read_file("p.prw");
    // The six bytes skipped are the marker and the size. This decoder knows no header, so the
    // number of pixels, 37 * 29 = 1073, is passed in.
    const pixel32* reference = catalog_rle_unpack(reinterpret_cast<const uint8_t*>(file.data()) + 6, file.size() - 6,
                                                  37 * 29, 0);
    for (size_t i = 0; i < source.pixels.size(); ++i) {
        const pixel32 s = source.pixels[i], g = back->pixels[i];
        // The two decoders must agree exactly, as they read the same packets. The tolerance below
        // applies to the source, which the coder may have changed.
        ASSERT_EQ(g, reference[i]) << "pixel " << i;
        // A run holds pixels within 4 of its first and stores their mean: none is more than 8 away.
        EXPECT_LE(std::abs(s.r - g.r), 8) << "pixel " << i;
        EXPECT_LE(std::abs(s.g - g.g), 8) << "pixel " << i;
        EXPECT_LE(std::abs(s.b - g.b), 8) << "pixel " << i;
        // Packets hold three bytes of colour, so whatever alpha the source had comes back as 0.
        EXPECT_EQ(g.a, 0);
    }
}

TEST_F(prw_vxr_test, a_capture_tools_preview_reads_through_prw) {
    // The capture tool's file: the byte count high byte first, then 6400 pixels packed at tolerance 8.
    const picture square = test_picture(80, 80, false);
    int size = 0;
    const uint8_t* packed = catalog_rle_pack(square.pixels.data(), 6400, &size, 8);
    // Copies the packed bytes, which then serve both the file and the second decoder.
    const std::string data(reinterpret_cast<const char*>(packed), size_t(size));
    // The count must fit two bytes and must not be 0xDDDD, which would read as the newer header.
    // Even at one four-byte packet for each pixel, 6400 pixels take 25600 bytes, well below
    // 0xDDDD, which is 56797.
    write_file("stonem.prw", bytes_of({size >> 8, size & 255}) + data);
    const auto p = read_picture(nullptr, "stonem.prw");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->width, 80);
    ASSERT_EQ(p->height, 80);
    const pixel32* want = catalog_rle_unpack(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 6400, 0);
    for (int i = 0; i < 6400; ++i) ASSERT_EQ(p->pixels[size_t(i)], want[i]) << "pixel " << i;
}

TEST_F(prw_vxr_test, two_previews_open_at_once_each_read_their_own_file) {
    // Noise codes to literals of several kilobytes, so that both handles refill their input in turn.
    const picture a = test_picture(64, 40, false), b = uniform(64, 40, pixel32{1, 2, 3, 0});
    ASSERT_TRUE(write_picture("prw", "a.prw", a));
    ASSERT_TRUE(write_picture("prw", "b.prw", b));
    // Read with no other handle open, as the reference for the interleaved reading. The source
    // would not do, because coding may shift its pixels within the tolerance.
    const auto a_alone = read_picture("prw", "a.prw");
    ASSERT_TRUE(a_alone);
    image_file* fa = img_open_read("prw", "a.prw", nullptr, 0, nullptr);
    image_file* fb = img_open_read("prw", "b.prw", nullptr, 0, nullptr);
    ASSERT_TRUE(fa && fb);
    std::vector<pixel32> row_a(64), row_b(64);
    // The handles take turns row by row, so input or a half-used packet kept in common would put
    // one file's pixels into the other's rows.
    for (int y = 0; y < 40; ++y) {
        img_read_rows(fa, row_a.data(), 64);
        img_read_rows(fb, row_b.data(), 64);
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(row_a[size_t(x)], a_alone->pixels[size_t(y) * 64 + x]) << x << "," << y;
            // One colour throughout survives the coding unchanged, as the mean of equal pixels is
            // that pixel, so b can be compared with its source.
            ASSERT_EQ(row_b[size_t(x)], b.pixels[0]) << x << "," << y;
        }
    }
    // Reading exactly 64 * 40 pixels must not raise the end flag, which stands for a file that
    // came short.
    EXPECT_FALSE(fa->mode & img_mode_end);
    EXPECT_FALSE(fb->mode & img_mode_end);
    EXPECT_EQ(img_close(fa), 1);
    EXPECT_EQ(img_close(fb), 1);
}

TEST_F(prw_vxr_test, rows_that_do_not_reach_the_file_count_as_none) {
    // Noise over 200 x 200 pixels codes to more than the stream holds, so one call meets the failing write.
    const picture noise = test_picture(200, 200, false);
    for (const char* format : {"prw", "vxr"}) {
        SCOPED_TRACE(format);
        image_file* f = img_open_write(format, "n.img", nullptr, 200, 200, 0, nullptr);
        ASSERT_NE(f, nullptr);
        // Set after the open has succeeded, so that the failure falls on the rows and not on
        // creating the file.
        fio_fail(fio_op::write, 0, 100);
        const int written = img_write_rows(f, noise.pixels.data(), 200 * 200);
        // PRW reports a failed call as no pixels at all, while VXR may report those written before
        // the failure, but never the full 40000.
        if (std::strcmp(format, "prw") == 0)
            EXPECT_EQ(written, 0);
        else
            EXPECT_LT(written, 200 * 200);  // the whole pixels that went through
        // The close reports the earlier failure too: 0 here, against 1 for a handle that met no
        // error.
        EXPECT_EQ(img_close(f), 0);
        // Cleared inside the loop, or the second format would start with the first one's fault
        // still set.
        fio_clear_faults();
    }
}

// ---- the registry

TEST_F(prw_vxr_test, both_stand_last_and_are_found_by_their_extension) {
    std::string tags;
    // The table ends with a null pointer. Its order is checked as well as its contents, so a
    // format added or moved changes this string.
    for (const image_format* const* d = image_formats; *d; ++d) tags += std::string((*d)->tag) + " ";
    EXPECT_EQ(tags, "dat rgb tgu t8 t16 t24 t32 u8 u16 u24 u32 tga prw vxr ");
    const std::string& list = file_lists.picture_exts;
    // Ten characters cover the last two entries, each a dot, three letters and the closing dash.
    EXPECT_EQ(list.substr(list.size() - 10), ".prw-.vxr-");
    for (auto [path, name] : {std::pair{"P.PRW", "prw"}, {"v.Vxr", "vxr"}}) {
        ASSERT_TRUE(write_picture(name, path, uniform(3, 2, pixel32{})));
        // With no format named, the extension decides, and P.PRW and v.Vxr show that its case does
        // not matter.
        image_file* f = img_open_read(nullptr, path, nullptr, 0, nullptr);
        ASSERT_NE(f, nullptr) << path;
        EXPECT_STREQ(f->format->name, name);
        EXPECT_EQ(f->bottom_up, 0);
        EXPECT_STREQ(f->description, " ");
        img_close(f);
    }
    // A preview named otherwise is not probed as one.
    ASSERT_TRUE(write_picture("prw", "p.tga", uniform(3, 2, pixel32{})));
    EXPECT_EQ(img_open_read(nullptr, "p.tga", nullptr, 0, nullptr), nullptr);
}

// ---- independent tools

TEST_F(prw_vxr_test, imagemagick_reads_our_vxr_as_bgra_behind_its_header) {
    REQUIRE_TOOL(convert, "convert");
    const picture source = test_picture(37, 29, true);
    ASSERT_TRUE(write_picture("vxr", "ours.vxr", source));
    // The +4 in the size makes ImageMagick skip the four header bytes before it takes the rest as
    // raw pixels.
    ASSERT_EQ(run_tool({convert, "-size", "37x29+4", "-depth", "8", "bgra:ours.vxr", "rgba:out.raw"}, ""), 0);
    const std::string raw = read_file("out.raw");
    ASSERT_EQ(raw.size(), source.pixels.size() * 4);
    for (size_t i = 0; i < source.pixels.size(); ++i) {
        const pixel32 s = source.pixels[i];
        const auto* q = reinterpret_cast<const uint8_t*>(raw.data()) + i * 4;
        // The raw output runs red, green, blue, alpha, while pixel32 lists blue first, hence the
        // swap of q[0] and q[2].
        ASSERT_EQ((pixel32{q[2], q[1], q[0], q[3]}), s) << "pixel " << i;
    }
}

TEST_F(prw_vxr_test, a_netpbm_targa_written_as_vxr_reads_back_equal) {
    REQUIRE_TOOL(pamtotga, "pamtotga");
    picture source = test_picture(37, 29, false);
    ppm_write("source.ppm", source);
    // The -rgb option asks for true colour instead of a colour map. pamtotga writes to standard
    // output, which run_tool puts into netpbm.tga.
    ASSERT_EQ(run_tool({pamtotga, "-rgb", "source.ppm"}, "netpbm.tga"), 0);
    const auto tga = read_picture(nullptr, "netpbm.tga");
    ASSERT_TRUE(tga);
    ASSERT_TRUE(write_picture("vxr", "copy.vxr", *tga));
    const auto back = read_picture(nullptr, "copy.vxr");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 37);
    ASSERT_EQ(back->height, 29);
    for (size_t i = 0; i < source.pixels.size(); ++i) {
        ASSERT_EQ(back->pixels[i], tga->pixels[i]) << "pixel " << i;
        // Alpha is masked off here because a PPM carries none. The line above compares all four
        // bytes, since VXR stores them all.
        ASSERT_EQ(pixel_value(back->pixels[i]) & 0xFFFFFF, pixel_value(source.pixels[i]) & 0xFFFFFF) << "pixel " << i;
    }
}
