// Our files against independent decoders and encoders: netpbm and ImageMagick.
#include <cstdlib>

#include "image_support.h"

using interop_test = image_test;

namespace {

// ImageMagick's own convert; another "convert" on PATH may be something else.
const char* const im_convert = "convert";

enum class compare { exact, exact_with_alpha, five_bits, dithered };

// A decoded picture against what we wrote. Five-bit channels are compared as levels: each decoder's value
// scaled to 0-31 with rounding must equal the top five bits of ours.
void expect_same(const picture& got, const picture& want, compare how, const char* who) {
    SCOPED_TRACE(who);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int bad = 0;
    for (size_t i = 0; i < want.pixels.size() && bad < 5; ++i) {
        const pixel32 &g = got.pixels[i], &w = want.pixels[i];
        bool same = true;
        switch (how) {
        case compare::exact:
        case compare::dithered: same = g.r == w.r && g.g == w.g && g.b == w.b; break;
        case compare::exact_with_alpha: same = g == w; break;
        case compare::five_bits:
            for (auto [a, b] : {std::pair{g.r, w.r}, {g.g, w.g}, {g.b, w.b}})
                same = same && (a * 31 + 127) / 255 == b >> 3;
            break;
        }
        if (!same) {
            ++bad;
            ADD_FAILURE() << "pixel " << i % want.width << "," << i / want.width << ": got " << std::hex
                          << pixel_value(g) << ", want " << pixel_value(w);
        }
    }
}

// Every variant we write, and how a decoder's reading of it compares with the source. Eight-bit Targa
// files compare with the map colours that our own reader finds.
struct written_variant {
    const char* format;
    compare how;
};
constexpr written_variant written_variants[] = {
    {"tga", compare::exact},        {"tga24", compare::exact},
    {"utga24", compare::exact},     {"tgu", compare::exact_with_alpha},
    {"tga32", compare::exact_with_alpha}, {"utga32", compare::exact_with_alpha},
    {"tga16", compare::five_bits},  {"utga16", compare::five_bits},
    {"tga8", compare::dithered},    {"utga8", compare::dithered},
    {"bmp", compare::exact},        {"rgb", compare::exact},
};

// Decodes `path` with a tool into a netpbm file; nothing when the tool failed.
std::optional<picture> decode(const std::vector<std::string>& argv, const std::string& out) {
    if (run_tool(argv, out) != 0) return std::nullopt;
    auto f = pnm_read(out);
    if (!f) return std::nullopt;
    return pnm_picture(*f);
}

} // namespace

TEST_F(interop_test, independent_decoders_read_every_variant_we_write) {
    REQUIRE_TOOL(tgatoppm, "tgatoppm");
    REQUIRE_TOOL(bmptopnm, "bmptopnm");
    REQUIRE_TOOL(sgitopnm, "sgitopnm");
    REQUIRE_TOOL(convert, im_convert);
    picture source = test_picture(37, 29, true);
    for (const written_variant& r : written_variants) {
        SCOPED_TRACE(r.format);
        std::string path = std::string("ours.") + r.format;
        ASSERT_TRUE(write_picture(r.format, path, source));
        // What the decoders must show: the source, or for 8-bit files the map colours that our own reader
        // finds, which must lie within one dither level of the source.
        picture want = source;
        if (r.how == compare::dithered) {
            auto ours = read_picture(r.format, path);
            ASSERT_TRUE(ours);
            for (size_t i = 0; i < want.pixels.size(); ++i) {
                const pixel32 &o = ours->pixels[i], &s = source.pixels[i];
                ASSERT_TRUE(std::abs(o.r - s.r) <= 36 && std::abs(o.g - s.g) <= 36 && std::abs(o.b - s.b) <= 85);
            }
            want = *ours;
        }
        std::string file = path, kind = "tga:";
        std::vector<std::string> netpbm{tgatoppm, file};
        if (r.how == compare::exact_with_alpha) netpbm = {tgatoppm, "--alphaout=alpha.pgm", file};
        if (std::string(r.format) == "bmp") {
            netpbm = {bmptopnm, file};
            kind = "bmp:";
        } else if (std::string(r.format) == "rgb") {
            // The tools read SGI files in big-endian order only.
            file = "ours_be.rgb";
            write_file(file, sgi_swap_byte_order(read_file(path)));
            netpbm = {sgitopnm, file};
            kind = "sgi:";
        }
        auto got = decode(netpbm, "netpbm.pnm");
        ASSERT_TRUE(got) << netpbm[0];
        if (r.how == compare::exact_with_alpha) {
            auto alpha = pnm_read("alpha.pgm");
            ASSERT_TRUE(alpha);
            picture a = pnm_picture(*alpha);
            for (size_t i = 0; i < got->pixels.size(); ++i) got->pixels[i].a = a.pixels[i].r;
        }
        expect_same(*got, want, r.how, netpbm[0].c_str());
        // ImageMagick reads a Targa in file order and only tags it bottom-up: -auto-orient turns it over.
        ASSERT_EQ(run_tool({convert, kind + file, "-auto-orient", "-depth", "16", "pam:im.pam"}, ""), 0);
        auto im = pnm_read("im.pam");
        ASSERT_TRUE(im);
        expect_same(pnm_picture(*im), want, r.how, "ImageMagick");
    }
}

TEST_F(interop_test, we_read_every_variant_that_independent_encoders_write) {
    REQUIRE_TOOL(pamtotga, "pamtotga");
    REQUIRE_TOOL(ppmtobmp, "ppmtobmp");
    REQUIRE_TOOL(pnmtosgi, "pnmtosgi");
    REQUIRE_TOOL(tgatoppm, "tgatoppm");
    REQUIRE_TOOL(convert, im_convert);
    picture rich = test_picture(37, 29, true);
    picture opaque = rich;
    for (pixel32& q : opaque.pixels) q.a = 0;
    picture few = few_colours_picture(37, 29, 200);
    picture sixteen = few_colours_picture(37, 29, 16);
    picture grey = opaque;
    for (pixel32& q : grey.pixels) q.g = q.b = q.r;
    ppm_write("rich.ppm", opaque);
    ppm_write("rich16.ppm", opaque, 65535);
    ppm_write("few.ppm", few);
    ppm_write("sixteen.ppm", sixteen);
    pgm_write("grey.pgm", grey);
    pam_write_rgba("alpha.pam", rich);

    struct row {
        std::vector<std::string> argv;  // writes the file on its standard output, or names it last
        const char* file;
        const picture* want;
        compare how;
        int type_byte;  // the Targa image type the tool must have chosen; -1 for other formats
    } rows[] = {
        {{pamtotga, "-rgb", "-norle", "rich.ppm"}, "a.tga", &opaque, compare::exact, 2},
        {{pamtotga, "-rgb", "rich.ppm"}, "b.tga", &opaque, compare::exact, 10},
        {{pamtotga, "-cmap", "-norle", "few.ppm"}, "c.tga", &few, compare::exact, 1},
        {{pamtotga, "-cmap", "few.ppm"}, "d.tga", &few, compare::exact, 9},
        // ImageMagick stores the top row first under a bottom-left origin: flipped first, its file is
        // standard (tgatoppm checks that below).
        {{convert, "alpha.pam", "-flip", "-compress", "None", "tga:e.tga"}, "e.tga", &rich, compare::exact_with_alpha, 2},
        {{convert, "alpha.pam", "-flip", "-compress", "RLE", "tga:f.tga"}, "f.tga", &rich, compare::exact_with_alpha, 10},
        {{ppmtobmp, "-bpp=4", "sixteen.ppm"}, "g.bmp", &sixteen, compare::exact, -1},
        {{ppmtobmp, "-bpp=8", "few.ppm"}, "h.bmp", &few, compare::exact, -1},
        {{ppmtobmp, "-bpp=24", "rich.ppm"}, "i.bmp", &opaque, compare::exact, -1},
        {{convert, "rich.ppm", "BMP3:j.bmp"}, "j.bmp", &opaque, compare::exact, -1},
        {{pnmtosgi, "rich.ppm"}, "k.rgb", &opaque, compare::exact, -1},
        {{pnmtosgi, "-verbatim", "rich.ppm"}, "l.rgb", &opaque, compare::exact, -1},
        {{pnmtosgi, "rich16.ppm"}, "m.rgb", &opaque, compare::exact, -1},
        {{pnmtosgi, "grey.pgm"}, "n.rgb", &grey, compare::exact, -1},
        {{convert, "rich.ppm", "sgi:o.rgb"}, "o.rgb", &opaque, compare::exact, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        bool names_output = r.argv[0] == convert;
        ASSERT_EQ(run_tool(r.argv, names_output ? "" : r.file), 0) << r.argv[0];
        if (r.type_byte >= 0) {
            ASSERT_EQ(int(uint8_t(read_file(r.file)[2])), r.type_byte);
            auto check = decode({tgatoppm, r.file}, "check.ppm");
            ASSERT_TRUE(check);
            expect_same(*check, *r.want, compare::exact, "tgatoppm on the fixture");
        }
        bool ended = true;
        auto got = read_picture(nullptr, r.file, &ended);
        ASSERT_TRUE(got) << "refused";
        EXPECT_FALSE(ended);
        expect_same(*got, *r.want, r.how, "our reader");
    }
}

TEST_F(interop_test, imagemagick_reads_rows_stored_right_to_left_as_we_do) {
    // netpbm's reader does not honour the right-hand origin; ImageMagick tags it and -auto-orient turns
    // the picture round.
    REQUIRE_TOOL(convert, im_convert);
    picture source = test_picture(37, 29, true);
    for (const written_variant& r : written_variants) {
        if (r.format == std::string("bmp") || r.format == std::string("rgb")) continue;
        ASSERT_TRUE(write_picture(r.format, "left.tga", source));
        for (bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << r.format << (top ? " top right" : " bottom right"));
            write_file("right.tga", tga_mirrored(read_file("left.tga"), top));
            auto ours = read_picture(nullptr, "right.tga");
            ASSERT_TRUE(ours);
            ASSERT_EQ(run_tool({convert, "tga:right.tga", "-auto-orient", "-depth", "16", "pam:im.pam"}, ""), 0);
            auto im = pnm_read("im.pam");
            ASSERT_TRUE(im);
            expect_same(pnm_picture(*im), *ours, r.how, "ImageMagick");
        }
    }
}

TEST_F(interop_test, long_information_headers_of_imagemagick_read_as_imagemagick_reads_them) {
    // ImageMagick writes the 124-byte header, and the 108-byte one for a picture without a rendering
    // intent; colour tables follow the header.
    REQUIRE_TOOL(convert, im_convert);
    ppm_write("few.ppm", few_colours_picture(37, 29, 200));
    ppm_write("sixteen.ppm", few_colours_picture(37, 29, 16));
    ppm_write("rich.ppm", test_picture(37, 29, false));
    struct row {
        const char* source;
        std::vector<std::string> options;
        int info_size, bits;
    } rows[] = {
        {"few.ppm", {"-type", "Palette", "-intent", "Undefined"}, 108, 8},
        {"few.ppm", {"-type", "Palette"}, 124, 8},
        {"sixteen.ppm", {"-type", "Palette", "-intent", "Undefined"}, 108, 4},
        {"sixteen.ppm", {"-type", "Palette"}, 124, 4},
        {"rich.ppm", {}, 124, 24},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.info_size << " bytes, " << r.bits << " bits");
        std::vector<std::string> argv{convert, r.source, "-compress", "None"};
        argv.insert(argv.end(), r.options.begin(), r.options.end());
        argv.push_back("BMP:long.bmp");
        ASSERT_EQ(run_tool(argv, ""), 0);
        std::string f = read_file("long.bmp");
        ASSERT_GE(f.size(), 54u);
        ASSERT_EQ(uint8_t(f[14]) | uint8_t(f[15]) << 8, r.info_size);
        ASSERT_EQ(uint8_t(f[28]), r.bits);
        ASSERT_EQ(run_tool({convert, "bmp:long.bmp", "-depth", "16", "pam:im.pam"}, ""), 0);
        auto im = pnm_read("im.pam");
        ASSERT_TRUE(im);
        bool ended = true;
        auto ours = read_picture(nullptr, "long.bmp", &ended);
        ASSERT_TRUE(ours) << "refused";
        EXPECT_FALSE(ended);
        expect_same(*ours, pnm_picture(*im), compare::exact, "our reader");
    }
}

TEST_F(interop_test, two_byte_sgi_files_read_within_one_level_of_imagemagick) {
    // ImageMagick writes two-byte channels from a 16-bit netpbm file; the twin whose header says 255 as
    // its largest value (as writers that leave the one-byte default there do) must read the same.
    REQUIRE_TOOL(convert, im_convert);
    const int w = 23, h = 7;
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n65535\n";
    uint32_t seed = 7;
    for (int i = 0; i < w * h * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint32_t v = i % 5 == 0 ? 65535 : i % 7 == 0 ? 0 : seed >> 16;
        ppm += char(v >> 8);
        ppm += char(v & 255);
    }
    write_file("deep.ppm", ppm);
    ASSERT_EQ(run_tool({convert, "deep.ppm", "sgi:deep.rgb"}, ""), 0);
    std::string f = read_file("deep.rgb");
    ASSERT_GE(f.size(), 512u);
    ASSERT_EQ(hex_bytes(f, 2, 2), "00 02");  // verbatim, two bytes per channel, big-endian
    std::string low = f;
    low.replace(16, 4, std::string("\x00\x00\x00\xff", 4));
    write_file("low.rgb", low);
    for (const char* name : {"deep.rgb", "low.rgb"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run_tool({convert, std::string("sgi:") + name, "-depth", "16", "pam:im.pam"}, ""), 0);
        auto im = pnm_read("im.pam");
        ASSERT_TRUE(im);
        picture theirs = pnm_picture(*im);
        auto ours = read_picture(nullptr, name);
        ASSERT_TRUE(ours);
        ASSERT_EQ(ours->pixels.size(), theirs.pixels.size());
        for (size_t i = 0; i < ours->pixels.size(); ++i) {
            const pixel32 &a = ours->pixels[i], &b = theirs.pixels[i];
            ASSERT_TRUE(std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1)
                << "pixel " << i << ": ours " << std::hex << pixel_value(a) << ", theirs " << pixel_value(b);
        }
    }
}
