/*
 * Checks the conversions between integer RGB triples and HSV, HLS and CMY values, and the writers
 * that put such colours into four-byte pixels. Reading from RGB is compared with tabulated
 * figures, the opposite direction with triples worked out by truncation, and a round trip over a
 * grid of colours ties the two together. The last tests feed hues, components and pixel values
 * outside their normal range. The helpers hsv and hls wrap the out-parameter calls so that a
 * result fits into one comparison.
 */
#include "core/colour_models.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "quilvar_test.h"

using colour_models_test = quilvar_test;

// Found by argument lookup, so beside the record's own namespace.
static bool operator==(const rgb_triple& a, const rgb_triple& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

static std::ostream& operator<<(std::ostream& o, const rgb_triple& c) {
    return o << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

namespace {

// The record starts at -9 in each channel, a value no expected triple contains, so a channel that
// is not written fails a comparison with a literal triple.
rgb_triple hsv(double h, double s, double v) {
    rgb_triple c{-9, -9, -9};
    colour_hsv_to_rgb(h, s, v, &c);
    return c;
}

rgb_triple hls(double h, double l, double s) {
    rgb_triple c{-9, -9, -9};
    colour_hls_to_rgb(h, l, s, &c);
    return c;
}

} // namespace

TEST_F(colour_models_test, rgb_reads_as_hue_saturation_value_and_lightness) {
    // Hue, HSV saturation, value and HLS saturation from Python's colorsys; HLS lightness halves the sum
    // of max and min in integers.
    struct row {
        rgb_triple rgb;
        double hue, hsv_s, v, hls_s;
    };
    const row rows[] = {
        {{255, 0, 0}, 0, 1, 1, 1},
        {{0, 255, 0}, 120, 1, 1, 1},
        {{0, 0, 255}, 240, 1, 1, 1},
        {{255, 0, 255}, 300, 1, 1, 1},
        {{128, 128, 128}, 0, 0, 0.50196078431372548, 0},
        {{0, 0, 0}, 0, 0, 0, 0},
        {{255, 255, 255}, 0, 0, 1, 0},
        {{12, 200, 99}, 147.765957446808, 0.94000000000000006, 0.78431372549019607, 0.88679245283018882},
        {{250, 128, 3}, 30.3643724696356, 0.98799999999999999, 0.98039215686274506, 0.97628458498023729},
        {{40, 30, 220}, 243.157894736842, 0.86363636363636365, 0.86274509803921573, 0.76000000000000001},
        {{255, 255, 0}, 60, 1, 1, 1},
        {{0, 255, 255}, 180, 1, 1, 1},
        {{201, 17, 140}, 319.891304347826, 0.91542288557213936, 0.78823529411764703, 0.84403669724770647},
    };
    for (const row& r : rows) {
        double h = -1, s = -1, v = -1;
        colour_rgb_to_hsv(&r.rgb, &h, &s, &v);
        EXPECT_NEAR(h, r.hue, 1e-9) << r.rgb;
        EXPECT_NEAR(s, r.hsv_s, 1e-15) << r.rgb;
        EXPECT_NEAR(v, r.v, 1e-15) << r.rgb;
        double l = -1;
        colour_rgb_to_hls(&r.rgb, &h, &l, &s);
        EXPECT_NEAR(h, r.hue, 1e-9) << r.rgb;
        EXPECT_NEAR(s, r.hls_s, 1e-15) << r.rgb;
        const int max = std::max({r.rgb.red, r.rgb.green, r.rgb.blue});
        const int min = std::min({r.rgb.red, r.rgb.green, r.rgb.blue});
        // The comparison is exact, so the half must be dropped before scaling: 250 and 3 give 253
        // / 2 = 126, not 126.5.
        EXPECT_EQ(l, ((max + min) / 2) * 0.00392156862745098) << r.rgb;
    }
    double h, l, s;
    const rgb_triple red{255, 0, 0};
    colour_rgb_to_hls(&red, &h, &l, &s);
    EXPECT_EQ(l, 127 * 0.00392156862745098);
    // Null outputs are skipped, a null colour is ignored.
    colour_rgb_to_hsv(&red, nullptr, &s, nullptr);
    colour_rgb_to_hls(&red, nullptr, nullptr, nullptr);
    // The 7 is a sentinel: h is the first output of all three calls, so a write through it by any
    // of them shows.
    h = 7;
    colour_rgb_to_hsv(nullptr, &h, &s, &l);
    colour_rgb_to_hls(nullptr, &h, &s, &l);
    colour_rgb_to_cmy(nullptr, &h, &s, &l);
    EXPECT_EQ(h, 7);
}

TEST_F(colour_models_test, models_convert_back_to_rgb_with_truncation) {
    EXPECT_EQ(hsv(0, 1, 1), (rgb_triple{255, 0, 0}));
    EXPECT_EQ(hsv(360, 1, 1), (rgb_triple{255, 0, 0}));
    EXPECT_EQ(hsv(720, 1, 1), (rgb_triple{255, 0, 0}));
    EXPECT_EQ(hsv(30, 1, 1), (rgb_triple{255, 127, 0}));
    EXPECT_EQ(hsv(120, 1, 0.5), (rgb_triple{0, 127, 0}));
    // 169.99999999999997 for green: every conversion truncates.
    EXPECT_EQ(hsv(200, 0.5, 0.8), (rgb_triple{102, 169, 204}));
    EXPECT_EQ(hsv(330, 1, 1), (rgb_triple{255, 0, 127}));
    EXPECT_EQ(hsv(90, 0.000001, 0.5), (rgb_triple{127, 127, 127}));
    EXPECT_EQ(hls(0, 0.5, 1), (rgb_triple{255, 0, 0}));
    EXPECT_EQ(hls(240, 0.25, 1), (rgb_triple{0, 0, 127}));
    // Lightness 0.75 and saturation 0.5 give a high level of 0.75 + 0.5 - 0.375 = 0.875 and a low
    // level of 1.5 - 0.875 = 0.625; times 255 these are 223.125 and 159.375.
    EXPECT_EQ(hls(60, 0.75, 0.5), (rgb_triple{223, 223, 159}));
    EXPECT_EQ(hls(10, 0.3, 0.000001), (rgb_triple{76, 76, 76}));
    double r, g, b;
    colour_hls_to_rgb_real(10, 0.3, 0.000001, &r, &g, &b);
    // Exact equality shows that so small a saturation counts as none; the usual formula would put
    // red near 0.3000003.
    EXPECT_EQ(r, 0.3);
    EXPECT_EQ(b, 0.3);
    colour_hls_to_rgb_real(180, 0.5, 1, &r, nullptr, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 1);
    rgb_triple c;
    colour_cmy_to_rgb(0, 0, 0, &c);
    EXPECT_EQ(c, (rgb_triple{255, 255, 255}));
    colour_cmy_to_rgb(1, 0.5, 0.25, &c);
    // The scaled ink is cut first and then taken from 255: 0.5 gives 255 - 127 = 128 and 0.25
    // gives 255 - 63 = 192. Scaling 1 - 0.5 instead would give 127.
    EXPECT_EQ(c, (rgb_triple{0, 128, 192}));
    const rgb_triple white{255, 255, 255}, teal{0, 128, 192};
    double m, y;
    colour_rgb_to_cmy(&white, &r, &m, &y);
    EXPECT_EQ(r + m + y, 0);
    colour_rgb_to_cmy(&teal, &r, &m, &y);
    EXPECT_EQ(r, 1);
    EXPECT_NEAR(m, 127.0 / 255, 1e-15);
    EXPECT_NEAR(y, 63.0 / 255, 1e-15);
    colour_hsv_to_rgb(10, 1, 1, nullptr);
    colour_hls_to_rgb(10, 1, 1, nullptr);
    colour_cmy_to_rgb(10, 1, 1, nullptr);
}

TEST_F(colour_models_test, every_colour_survives_a_trip_through_hsv_and_hls_within_truncation) {
    int worst_hsv = 0, worst_hls = 0;
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                const rgb_triple c{r, g, b};
                double h, s, v;
                colour_rgb_to_hsv(&c, &h, &s, &v);
                const rgb_triple o = hsv(h, s, v);
                // Truncation can only lose.
                ASSERT_TRUE(o.red <= r && o.green <= g && o.blue <= b) << c << " -> " << o;
                worst_hsv = std::max({worst_hsv, r - o.red, g - o.green, b - o.blue});
                colour_rgb_to_hls(&c, &h, &v, &s);
                const rgb_triple p = hls(h, v, s);
                worst_hls = std::max({worst_hls, std::abs(r - p.red), std::abs(g - p.green), std::abs(b - p.blue)});
            }
    EXPECT_LE(worst_hsv, 1);
    // The wider limit covers the integer halving of lightness: 255, 0, 0 reads as 127 / 255, so
    // red comes back as about 254 even before truncation.
    EXPECT_LE(worst_hls, 2);
}

TEST_F(colour_models_test, hues_out_of_range_and_wild_components_give_defined_colours) {
    // A negative hue is taken modulo 360; a huge or non-finite one ends at once.
    EXPECT_EQ(hsv(-120, 1, 1), hsv(240, 1, 1));
    EXPECT_EQ(hsv(-360, 1, 1), hsv(0, 1, 1));
    // Adding 360 to a hue this close to zero rounds to exactly 360, which has to act as hue 0.
    EXPECT_EQ(hsv(-1e-300, 1, 1), hsv(0, 1, 1));
    EXPECT_EQ(hsv(1e300, 1, 1), hsv(std::fmod(1e300, 360), 1, 1));
    EXPECT_EQ(hsv(INFINITY, 1, 1), hsv(0, 1, 1));
    EXPECT_EQ(hsv(NAN, 1, 1), hsv(0, 1, 1));
    EXPECT_EQ(hsv(30, 1, 1e300), (rgb_triple{INT_MAX, INT_MAX, 0}));
    rgb_triple c;
    colour_cmy_to_rgb(-1e300, 1e300, 0.5, &c);
    // Green shows the product held at INT_MAX before it is taken from 255. For red the difference
    // would pass INT_MAX, so it stops there.
    EXPECT_EQ(c, (rgb_triple{INT_MAX, 255 - INT_MAX, 128}));
    // Components far outside 0..255 neither overflow nor divide by zero.
    const rgb_triple wild[] = {{INT_MAX, INT_MIN, 0}, {300, 210, 255}, {-5, 5, 0}, {INT_MIN, INT_MIN, INT_MIN}};
    // INT_MAX with INT_MIN strains the difference, three times INT_MIN the sum. The sums 300 + 210
    // = 510 and -5 + 5 = 0 are the ones that make a divisor of the HLS saturation zero.
    for (const rgb_triple& w : wild) {
        double h, s, v;
        colour_rgb_to_hsv(&w, &h, &s, &v);
        EXPECT_TRUE(std::isfinite(h) && std::isfinite(s) && std::isfinite(v)) << w;
        colour_rgb_to_hls(&w, &h, &v, &s);
        EXPECT_TRUE(std::isfinite(h) && std::isfinite(s) && std::isfinite(v)) << w;
    }
}

TEST_F(colour_models_test, pixel_writers_store_blue_green_red_and_leave_the_fourth_byte) {
    struct row {
        colour_pixel_writer writer;
        double a, b, c;
        uint8_t blue, green, red;
    };
    const row rows[] = {
        {colour_hsv_to_pixel, 30, 1, 1, 0, 127, 255},
        {colour_hls_to_pixel, 240, 0.25, 1, 127, 0, 0},
        {colour_rgb_to_pixel, 10.9, 200.2, 255.99, 255, 200, 10},
        {colour_rgb_to_pixel, 256, -1, 511, 255, 255, 0},
        {colour_cmy_to_pixel, 1, 0.5, 0.25, 192, 128, 0},
    };
    // The RGB writer cuts its values to whole numbers and keeps the low byte: 255.99 stores 255,
    // 256 stores 0, and both -1 and 511 store 255.
    for (const row& r : rows) {
        uint8_t px[4] = {1, 2, 3, 0xaa};
        r.writer(r.a, r.b, r.c, px);
        EXPECT_EQ(px[0], r.blue);
        EXPECT_EQ(px[1], r.green);
        EXPECT_EQ(px[2], r.red);
        EXPECT_EQ(px[3], 0xaa);
        r.writer(r.a, r.b, r.c, nullptr);
    }
}
