// The final render's output files: each output type, with and without alpha, as independent decoders read
// them, against the rows the writer was given.
#include <string>

#include "decoded_picture.h"
#include "final_run_fixture.h"

namespace {

struct output_case {
    const char* label;
    int type;
    int alpha;
    const char* file;
    int stored_type;  // the type the settings keep
    int targa_type;   // the image type byte; 0 for BMP
    int depth;        // bits per pixel
};

// Both pict rows are kept as 0 and still written as a Targa of image type 10, the run-length one,
// while the plain type gives 2. A BMP stays at 24 bits even when alpha is asked for, and type 5
// ends as a BMP with 3 kept in the settings.
const output_case output_cases[] = {
    {"pict", render_type_pict, 0, "image.tga", 0, 10, 24},
    {"pict_alpha", render_type_pict, 1, "image.tga", 0, 10, 32},
    {"targa", render_type_targa, 0, "image.tga", 1, 10, 24},
    {"targa_alpha", render_type_targa, 1, "image.tga", 1, 10, 32},
    {"plain_targa", render_type_plain_targa, 0, "image.tga", 2, 2, 24},
    {"plain_targa_alpha", render_type_plain_targa, 1, "image.tga", 2, 2, 32},
    {"bmp", render_type_bmp, 0, "image.bmp", 3, 0, 24},
    {"bmp_alpha", render_type_bmp, 1, "image.bmp", 3, 0, 24},
    {"beyond_the_table", 5, 0, "image.bmp", 3, 0, 24},
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// output_case.
void PrintTo(const output_case& c, std::ostream* os) { *os << c.label; }

class render_output : public final_run_test, public ::testing::WithParamInterface<output_case> {};

// At 24 bits a row takes 37 * 3 = 111 bytes, which BMP pads to 112, so a row without its padding
// would skew the decoded picture.
constexpr int width = 37, height = 29;

} // namespace

TEST_P(render_output, is_read_upright_by_independent_decoders) {
    if (!tool_installed("/usr/bin/tgatoppm") || !tool_installed("/usr/bin/bmptopnm") ||
        !tool_installed("/usr/bin/convert"))
        GTEST_SKIP() << "netpbm or ImageMagick is not installed";
    const output_case& c = GetParam();
    settings(width, height, c.type, c.alpha);
    rows_from(test_pattern);
    render_run(nullptr, 0);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(render_abort, 0);
    EXPECT_EQ(cur_render_settings.type, c.stored_type);
    ASSERT_TRUE(exists(c.file));
    const std::string bytes = read_file(c.file);
    const bool bmp = c.targa_type == 0;
    if (bmp) {
        EXPECT_EQ(bytes.substr(0, 2), "BM");
    } else {
        EXPECT_EQ(int(uint8_t(bytes[2])), c.targa_type);
        EXPECT_EQ(int(uint8_t(bytes[16])), c.depth);
    }
    // The writer took every row, in file order: the bottom row first.
    ASSERT_EQ(rows.size(), size_t(height));
    // Writer row 0 must be picture row 28, and writer row 28 picture row 0.
    for (int j = 0; j < height; ++j)
        for (int x = 0; x < width; ++x) ASSERT_EQ(rows[size_t(j)][size_t(x)], test_pattern(x, height - 1 - j));

    // Taken from the depth and not from c.alpha: bmp_alpha asks for alpha but stores 24 bits, so
    // it is compared by colour alone.
    const bool alpha = c.depth == 32;
    auto netpbm = netpbm_decode(c.file, bmp, alpha);
    auto magick = magick_decode(c.file, bmp, width, height);
    ASSERT_TRUE(netpbm);
    ASSERT_TRUE(magick);
    for (const auto* got : {&*netpbm, &*magick}) {
        SCOPED_TRACE(got == &*netpbm ? "netpbm" : "ImageMagick");
        ASSERT_EQ(got->width, width);
        ASSERT_EQ(got->height, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                pixel32 want = test_pattern(x, y), seen = got->at(x, y);
                // Without stored alpha the decoder's value says nothing about the file, so both
                // sides are set to 0 before they are compared.
                if (!alpha) want.a = seen.a = 0;
                ASSERT_EQ(pixel_value(seen), pixel_value(want)) << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(types, render_output, ::testing::ValuesIn(output_cases),
                         [](const auto& info) { return std::string(info.param.label); });
