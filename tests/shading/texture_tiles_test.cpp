/*
 * Checks how a picture file becomes a tiled texture and how its texels are read back. The layout
 * cases set width, height and palette by hand and look at the tiles alone; the picture cases have
 * netpbm or ImageMagick write a Targa or BMP file, load it, and compare each texel with what
 * netpbm reads from the same file. Further cases cover short, missing and malformed files, name
 * matching, memory given back on release, and bump gradients. Tests that need an outside tool skip
 * themselves when it is absent.
 */
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/memory.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "picture_fixture.h"
#include "shading/texture.h"

namespace {

using texture_tiles_test = picture_fixture;

// ---- Layout

struct layout_case {
    // The name becomes part of the test's name, so it must be unique and hold only letters, digits
    // and underscores. The fields from tiles_down on are the expected results for a picture of w
    // by h texels.
    const char* name;
    int w, h, palette;
    int tiles_down, tile_height, tiles_across, tile_width, element_bytes;
};

class tile_layout : public picture_fixture, public ::testing::WithParamInterface<layout_case> {};

// The sizes are put straight into the record, so sides up to 32767 are tested without a file of
// that size.
TEST_P(tile_layout, tiles_cover_the_image_in_rows_from_the_top) {
    const layout_case& c = GetParam();
    const int32_t index = tex_add("layout.tga", 0, "");
    texture& t = *tex_record(index);
    t.width = c.w;
    t.height = c.h;
    // Only the presence of a palette matters to the layout: a texel then takes one byte in place
    // of three.
    if (c.palette) t.palette = static_cast<uint8_t*>(mem_alloc(768));
    ASSERT_EQ(tex_build_tiles(t), 1);
    EXPECT_EQ(t.tiles_down, c.tiles_down);
    EXPECT_EQ(t.tile_height, c.tile_height);
    EXPECT_EQ(t.tiles_across, c.tiles_across);
    EXPECT_EQ(t.tile_width, c.tile_width);
    EXPECT_EQ(t.tile_count, c.tiles_down * c.tiles_across);
    EXPECT_EQ(t.tile_store->elem_size, c.element_bytes);
    EXPECT_EQ(vm_last(t.tile_store), t.tile_count - 1);

    // Every texel lies in exactly the tile the lookup computes, and the tiles hold nothing else.
    int64_t covered = 0;
    // Tiles are numbered along each row, then downwards. For 400 by 300 with 8 tiles across,
    // number 9 has first row 9 / 8 * 100 = 100 and first column 9 % 8 * 50 = 50.
    for (int32_t n = 0; n < t.tile_count; ++n) {
        const texture_tile& d = t.tile_table[n];
        EXPECT_EQ(d.element, n);
        EXPECT_EQ(d.first_row, n / t.tiles_across * t.tile_height);
        EXPECT_EQ(d.first_col, n % t.tiles_across * t.tile_width);
        EXPECT_EQ(d.width, d.last_col - d.first_col + 1);
        EXPECT_EQ(d.height, d.last_row - d.first_row + 1);
        EXPECT_EQ(d.count, d.width * d.height);
        // A width of 0 is allowed: of 55 tiles 54 wide, the last starts at column 54 * 54 = 2916,
        // just past a picture 2916 wide, and its last column is 2915.
        EXPECT_GE(d.width, 0);
        EXPECT_LE(d.width, t.tile_width);
        EXPECT_LE(d.height, t.tile_height);
        covered += d.count;
    }
    EXPECT_EQ(covered, int64_t(c.w) * c.h);
    for (int y : {0, c.h / 2, c.h - 1})
        for (int x : {0, c.w / 2, c.w - 1}) {
            const texture_tile& d = t.tile_table[(y / t.tile_height) * t.tiles_across + x / t.tile_width];
            EXPECT_TRUE(x >= d.first_col && x <= d.last_col && y >= d.first_row && y <= d.last_row)
                << x << "," << y;
        }
    tex_release(index);
}

// Tile sides are the picture's sides divided by the tile counts, rounded up: 32767 / 3 gives
// 10923, and 32767 / 319 gives 103. The element size is tile height times tile width times bytes
// per texel, so 100 * 50 * 3 = 15000 in colour and 100 * 150 = 15000 with a palette.
INSTANTIATE_TEST_SUITE_P(
    cases, tile_layout,
    ::testing::Values(layout_case{"one_texel", 1, 1, 0, 1, 1, 1, 1, 3},
                      layout_case{"colour_400_by_300", 400, 300, 0, 3, 100, 8, 50, 15000},
                      layout_case{"palette_height_200", 300, 200, 1, 2, 100, 2, 150, 15000},
                      layout_case{"palette_one_row", 32767, 1, 1, 1, 1, 3, 10923, 10923},
                      layout_case{"colour_tallest", 100, 32767, 0, 319, 103, 2, 50, 15450},
                      // 55 tiles of 54 columns for 2916: the last one lies beyond the edge and holds nothing.
                      layout_case{"rounding_leaves_an_empty_tile", 2916, 100, 0, 1, 100, 55, 54, 16200}),
    [](const auto& info) { return std::string(info.param.name); });

// The lookup divides by a multiply and a shift: exact wherever the quotient steps, for every divisor and
// coordinate a picture can have.
TEST(texture_divide, equals_the_integer_division) {
    int wrong = 0;
    for (int32_t d = 1; d <= img_max_side; ++d) {
        const uint64_t m = tex_divisor_magic(d);
        // x is the last coordinate before a step and x + 1 the first after it: for d = 50, 49 must
        // give 0 and 50 must give 1. In between, a multiply and a shift cannot decrease, so the
        // two ends settle the whole run.
        for (int32_t x = d - 1; x <= img_max_side; x += d)
            for (int32_t at : {x, x + 1})
                if (at <= img_max_side && tex_divide(at, m) != at / d && ++wrong < 5)
                    ADD_FAILURE() << at << " / " << d;
        if (tex_divide(img_max_side, m) != img_max_side / d) ++wrong;
    }
    EXPECT_EQ(tex_divide(0, tex_divisor_magic(1)), 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(texture_tiles_test, the_descriptors_of_a_loaded_400_by_300_picture) {
    if (!have("pamtotga")) GTEST_SKIP() << "netpbm is not installed";
    write_ppm("big.ppm", 400, 300, [](int x, int y) { return uint32_t(x * 7 + y) << 8 | uint32_t(y & 255); });
    ASSERT_EQ(run("/usr/bin/pamtotga -rgb big.ppm > big.tga"), 0);
    const texture& t = *tex_record(load("big.tga"));
    ASSERT_EQ(t.flags, TEX_LOADED);
    EXPECT_EQ(t.palette, nullptr);
    const texture_tile& d = t.tile_table[9]; // second tile of the second tile row
    EXPECT_EQ(d.first_col, 50);
    EXPECT_EQ(d.first_row, 100);
    EXPECT_EQ(d.last_col, 99);
    EXPECT_EQ(d.last_row, 199);
    EXPECT_EQ(d.count, 5000);
    EXPECT_EQ(t.tile_store->elem_size, 15000);
}

// ---- Texels against netpbm's reading of the same files

struct picture_case {
    // One way of writing a picture file: command makes file from the source pictures, post, unless
    // null, then alters it, and palette and bottom_up say how the loaded record should keep it.
    const char* name;
    const char* tool; // must be installed
    const char* command;
    const char* file;
    int palette;   // kept as indices into the palette
    int bottom_up; // as the file stores its rows
    void (*post)(const std::string& file);
};

// ppmtobmp writes bottom-up files only: the rows turned round and the height negated make the top-down
// form of the same picture.
void turn_bmp_top_down(const std::string& file) {
    // Works on fields of the BMP header: the offset of the pixel data at byte 10, the width at 18
    // and the height at 22. Rows are moved whole, so the pixel data keeps its length and the
    // height is the only header field to change.
    std::string b = read_file(file);
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    const size_t offset = le32(10);
    const int w = int(le32(18)), h = int(le32(22));
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    std::string rows;
    for (int r = h - 1; r >= 0; --r) rows += b.substr(offset + size_t(r) * stride, stride);
    b.replace(offset, rows.size(), rows);
    // The wrap to unsigned gives the two's complement pattern: a height of 300 becomes 0xFFFFFED4,
    // written low byte first.
    const uint32_t negative = uint32_t(-h);
    for (int k = 0; k < 4; ++k) b[22 + size_t(k)] = char(negative >> (8 * k));
    write_file(file, b);
}

class picture_texels : public picture_fixture, public ::testing::WithParamInterface<picture_case> {};

// netpbm is the judge: the expected pixels come from its reading of the finished file, so a colour
// changed by the writing tool does not count against the loader.
TEST_P(picture_texels, equal_the_pixels_netpbm_reads) {
    const picture_case& c = GetParam();
    if (!have(c.tool) || !have("tgatoppm") || !have("bmptopnm")) GTEST_SKIP() << c.tool << " or netpbm is missing";
    // Several tiles across and down; the palette pictures hold 256 colours, the 4-bit one 16.
    write_ppm("colour.ppm", 400, 300, [](int x, int y) {
        return uint32_t((x * 7 + y * 3) & 255) << 16 | uint32_t((x ^ y) & 255) << 8 | uint32_t(x * y & 255);
    });
    // x % 16 and y % 16 each give one channel 16 levels, so the picture has exactly 16 * 16 = 256
    // colours and fits an 8-bit palette.
    write_ppm("indexed.ppm", 300, 200,
              [](int x, int y) { return uint32_t(x % 16 * 17) << 16 | uint32_t(y % 16 * 17) << 8 | 99; });
    write_ppm("sixteen.ppm", 150, 120,
              [](int x, int y) { return uint32_t((x / 10 + y / 30) % 16 * 16) << 8 | 7; });
    ASSERT_EQ(run(c.command), 0) << c.command;
    if (c.post) c.post(c.file);
    const rgb_picture want = referee(c.file);
    ASSERT_GT(want.width, 0) << "netpbm cannot read " << c.file;

    const texture& t = *tex_record(load(c.file));
    ASSERT_EQ(t.flags, TEX_LOADED);
    EXPECT_EQ(t.width, want.width);
    EXPECT_EQ(t.height, want.height);
    EXPECT_EQ(t.palette != nullptr, c.palette != 0);
    EXPECT_EQ(t.bottom_up, c.bottom_up);
    int wrong = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const rgb_triple got = tex_texel(t, x, y);
            const uint8_t* p = want.at(x, y);
            if ((got.red != p[0] || got.green != p[1] || got.blue != p[2]) && ++wrong <= 5)
                ADD_FAILURE() << "texel " << x << "," << y << ": " << got.red << " " << got.green << " "
                              << got.blue << ", netpbm " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    cases, picture_texels,
    ::testing::Values(picture_case{"netpbm_targa_rle", "pamtotga", "/usr/bin/pamtotga -rgb colour.ppm > pic.tga",
                                   "pic.tga", 0, 1, nullptr},
                      picture_case{"netpbm_targa_palette", "pamtotga",
                                   "/usr/bin/pamtotga -cmap indexed.ppm > pic.tga", "pic.tga", 1, 1, nullptr},
                      picture_case{"imagemagick_targa_top_down", "convert",
                                   "/usr/bin/convert colour.ppm -orient TopLeft pic.tga", "pic.tga", 0, 0,
                                   nullptr},
                      picture_case{"imagemagick_targa_palette", "convert",
                                   "/usr/bin/convert indexed.ppm -type Palette pic.tga", "pic.tga", 1, 1, nullptr},
                      picture_case{"netpbm_bmp", "ppmtobmp", "/usr/bin/ppmtobmp -bpp 24 colour.ppm > pic.bmp",
                                   "pic.bmp", 0, 1, nullptr},
                      picture_case{"bmp_top_down", "ppmtobmp", "/usr/bin/ppmtobmp -bpp 24 colour.ppm > pic.bmp",
                                   "pic.bmp", 0, 0, turn_bmp_top_down},
                      picture_case{"netpbm_bmp_palette", "ppmtobmp",
                                   "/usr/bin/ppmtobmp -bpp 8 indexed.ppm > pic.bmp", "pic.bmp", 1, 1, nullptr},
                      picture_case{"imagemagick_bmp_palette", "convert",
                                   "/usr/bin/convert indexed.ppm -type Palette -compress None BMP3:pic.bmp",
                                   "pic.bmp", 1, 1, nullptr},
                      // Fewer than 8 bits give no indices: the colours are kept instead.
                      picture_case{"netpbm_bmp_4_bits", "ppmtobmp",
                                   "/usr/bin/ppmtobmp -bpp 4 sixteen.ppm > pic.bmp", "pic.bmp", 0, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Without run-length packing each pixel has a fixed place in the file, so a cut at a known byte
// decides exactly which texels are missing.
TEST_F(texture_tiles_test, what_a_short_file_does_not_hold_reads_as_zeros) {
    if (!have("pamtotga") || !have("tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
    // Every source pixel has non-zero channels, and the additions stay within a byte (6 * 0x20 +
    // 0x30 = 0xF0), so a zero can only come from the missing part.
    write_ppm("src.ppm", 7, 5, [](int x, int y) { return 0x102030u + uint32_t(x * 0x20 + y * 0x2000); });
    ASSERT_EQ(run("/usr/bin/pamtotga -rgb -norle src.ppm > whole.tga"), 0);
    const rgb_picture want = referee("whole.tga");
    ASSERT_EQ(want.width, 7);
    std::string b = read_file("whole.tga");
    ASSERT_EQ(b[2], 2) << "uncompressed";
    ASSERT_EQ(b[17] & 0x20, 0) << "bottom row first";
    const size_t header = 18 + uint8_t(b[0]);
    const size_t kept = 17; // pixels: two rows and three of the third
    // The two extra bytes are a started eighteenth pixel, which must read as zeros like those
    // never begun.
    write_file("short.tga", b.substr(0, header + kept * 3 + 2));

    const texture& t = *tex_record(load("short.tga"));
    ASSERT_EQ(t.flags, TEX_LOADED);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // The file starts with the bottom row: texel (2, 2) is number (4 - 2) * 7 + 2 = 16,
            // the last one kept, and (3, 2) is 17, the first one lost.
            const size_t in_file = size_t(4 - y) * 7 + size_t(x);
            const rgb_triple got = tex_texel(t, x, y);
            const uint8_t* p = want.at(x, y);
            if (in_file < kept) {
                EXPECT_EQ(got.red, p[0]) << x << "," << y;
                EXPECT_EQ(got.blue, p[2]) << x << "," << y;
            } else {
                EXPECT_EQ(got.red + got.green + got.blue, 0) << x << "," << y;
            }
        }
}

// ---- Bad input

TEST_F(texture_tiles_test, a_missing_file_gives_alert_14_and_a_failed_record) {
    const int32_t index = load("absent.tga");
    EXPECT_EQ(alerts(), std::vector<int>{14});
    EXPECT_NE(std::strstr(msg_buffer, "absent.tga"), nullptr);
    EXPECT_EQ(tex_record(index)->flags, TEX_FAILED);

    // A record that failed, and a slot that holds nothing, give 0 without a word.
    alerts().clear();
    EXPECT_EQ(tex_load(index), 0);
    EXPECT_EQ(tex_load(index + 1), 0);
    EXPECT_EQ(tex_load(-1), 0);
    EXPECT_TRUE(alerts().empty());
}

struct header_case {
    const char* name;
    int w, h;
};

class bad_header : public picture_fixture, public ::testing::WithParamInterface<header_case> {};

// A rejected size must leave no memory behind, so the live bytes are compared around the load
// alone, after the record has been added.
TEST_P(bad_header, gives_alert_9_and_allocates_nothing) {
    const header_case& c = GetParam();
    std::string b(18, '\0');
    b[2] = 2; // uncompressed true colour
    // Targa stores sizes as 16 bits, low byte first: 40000 is 0x9C40, so 0x40 then 0x9C.
    b[12] = char(c.w & 255);
    b[13] = char(c.w >> 8);
    b[14] = char(c.h & 255);
    b[15] = char(c.h >> 8);
    b[16] = 24;
    write_file("bad.tga", b + std::string(300, '\x7f'));
    const int32_t index = tex_add("bad.tga", 0, folder().c_str());
    const int64_t before = mem_live_bytes();
    EXPECT_EQ(tex_load(index), 0);
    EXPECT_EQ(mem_live_bytes(), before);
    EXPECT_EQ(alerts(), std::vector<int>{9});
    const texture& t = *tex_record(index);
    EXPECT_EQ(t.flags, TEX_FAILED);
    EXPECT_EQ(t.tile_store, nullptr);
    EXPECT_EQ(t.tile_table, nullptr);
}

INSTANTIATE_TEST_SUITE_P(cases, bad_header,
                         ::testing::Values(header_case{"width_0", 0, 5}, header_case{"height_0", 5, 0},
                                           header_case{"width_40000", 40000, 5},
                                           header_case{"height_40000", 5, 40000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(texture_tiles_test, names_are_matched_in_any_letter_case_but_never_outside_their_folder) {
    if (!have("pamtotga")) GTEST_SKIP() << "netpbm is not installed";
    write_ppm("src.ppm", 4, 3, [](int x, int y) { return uint32_t(x * 60) << 16 | uint32_t(y * 80); });
    ASSERT_EQ(run("/usr/bin/pamtotga -rgb src.ppm > Wood.Tga"), 0);
    make_folder("sub");
    ASSERT_EQ(run("cp Wood.Tga sub/wood.tga"), 0);
    EXPECT_EQ(tex_record(load("wood.tga"))->flags, TEX_LOADED);
    EXPECT_TRUE(alerts().empty());

    // Two of these would reach a real picture if simply joined to the folder sub: ../wood.tga
    // leads to Wood.Tga above it when case is ignored, and ./Wood.Tga to sub/wood.tga. They are
    // refused for their form, with the same alert as a missing file.
    for (const char* outside : {"sub/wood.tga", "../wood.tga", "..", "./Wood.Tga"}) {
        alerts().clear();
        const int32_t index = tex_add(outside, 0, path("sub").c_str());
        EXPECT_EQ(tex_load(index), 0) << outside;
        EXPECT_EQ(alerts(), std::vector<int>{14}) << outside;
    }
}

TEST_F(texture_tiles_test, loading_ends_in_the_resource_folder) {
    if (!have("pamtotga")) GTEST_SKIP() << "netpbm is not installed";
    make_folder("maps");
    make_folder("elsewhere");
    write_ppm("maps/src.ppm", 2, 2, [](int, int) { return 0x808080u; });
    ASSERT_EQ(run("/usr/bin/pamtotga -rgb maps/src.ppm > maps/grey.tga"), 0);
    // Starting from a third folder shows that the load itself changes the working folder.
    ASSERT_EQ(chdir(path("elsewhere").c_str()), 0);
    const int32_t index = tex_add("grey.tga", 0, path("maps").c_str());
    EXPECT_EQ(tex_load(index), 1);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), folder_resource.path);
    EXPECT_EQ(tex_texel(*tex_record(index), 1, 1).green, 128);
}

// ---- Freeing

TEST_F(texture_tiles_test, the_last_release_frees_the_pixels_and_free_all_frees_every_record) {
    if (!have("pamtotga")) GTEST_SKIP() << "netpbm is not installed";
    write_ppm("c.ppm", 200, 150, [](int x, int y) { return uint32_t(x ^ y); });
    write_ppm("p.ppm", 40, 30, [](int x, int) { return uint32_t(x % 4 * 60); });
    ASSERT_EQ(run("/usr/bin/pamtotga -rgb c.ppm > c.tga && /usr/bin/pamtotga -cmap p.ppm > p.tga"), 0);
    int32_t colour = 0, indexed = 0;
    // The colour picture gets two references and the indexed one a single one; the indices are
    // taken anew each time.
    auto add_both = [&] {
        colour = tex_add("c.tga", 0, folder().c_str());
        indexed = tex_add("p.tga", 0, folder().c_str());
        tex_add("c.tga", 0, folder().c_str());
    };
    // Frames straight from the heap, so that its figure shows each one given back; and a first round
    // fills the pools of records the paged memory keeps for itself.
    g_profile.spare_frames = false;
    add_both();
    tex_load(colour);
    tex_load(indexed);
    tex_free_all();
    add_both();
    // Taken with the records present but unloaded, so growth from here on comes from loading
    // alone.
    const int64_t empty = mem_live_bytes();
    ASSERT_EQ(tex_load(colour), 1);
    ASSERT_EQ(tex_load(indexed), 1);
    ASSERT_NE(tex_record(indexed)->palette, nullptr);
    const int64_t both = mem_live_bytes();
    EXPECT_GT(both, empty);

    tex_release(colour);
    EXPECT_EQ(mem_live_bytes(), both) << "still held";
    tex_release(colour);
    EXPECT_EQ(tex_record(colour), nullptr);
    EXPECT_LT(mem_live_bytes(), both);

    // The slot just released is the first free one, so these adds land on the old index and colour
    // is still right.
    tex_add("c.tga", 0, folder().c_str());
    tex_add("c.tga", 0, folder().c_str());
    ASSERT_EQ(tex_load(colour), 1);
    tex_free_all(); // whatever their references
    EXPECT_EQ(texture_table.used, 0);
    EXPECT_EQ(mem_live_bytes(), empty);
}

// ---- Bump gradients

TEST_F(texture_tiles_test, bump_gradients_take_the_neighbours_across_every_edge) {
    if (!have("pamtotga") || !have("tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
    write_ppm("b.ppm", 5, 4,
              [](int x, int y) { return uint32_t((x * 41 + y * 13) % 256) << (8 * ((x + y) % 3)); });
    ASSERT_EQ(run("/usr/bin/pamtotga -rgb b.ppm > b.tga"), 0);
    const rgb_picture p = referee("b.tga");
    ASSERT_EQ(p.width, 5);
    const int32_t index = load("b.tga");
    // Adding the size before the remainder keeps it from going negative: x = -1 gives (-1 + 5) % 5
    // = 4, the opposite edge. The height at a texel is its largest channel.
    auto b = [&](int x, int y) {
        const uint8_t* c = p.at((x + 5) % 5, (y + 4) % 4);
        return std::max({int(c[0]), int(c[1]), int(c[2])});
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            int32_t gx = -1, gy = -1;
            tex_bump_gradient(index, x, y, &gx, &gy);
            // The gradient is the plain difference of the two neighbours, not halved: at (0, 0) it
            // is b(1, 0) - b(4, 0) = 41 - 164 = -123.
            EXPECT_EQ(gx, b(x + 1, y) - b(x - 1, y)) << x << "," << y;
            EXPECT_EQ(gy, b(x, y + 1) - b(x, y - 1)) << x << "," << y;
        }
    // For an index that holds no texture the outputs are set to 0, not left alone, which the
    // starting 7 shows.
    int32_t gx = 7, gy = 7;
    tex_bump_gradient(index + 1, 0, 0, &gx, &gy);
    EXPECT_EQ(gx, 0);
    EXPECT_EQ(gy, 0);
}

} // namespace
