/*
 * Converts colours between integer RGB records and the HSV, HLS and CMY models, and stores them as
 * picture bytes. The HSV and HLS readers share one hue formula, while the conversions from HLS to
 * RGB all interpolate each component between the same two limits. The pixel writers convert first
 * and leave the byte order to one helper. A null record or pixel makes a call do nothing, and no
 * state is kept between calls.
 */
#include "core/colour_models.h"

#include <algorithm>
#include <cmath>

#include "core/convert.h"

namespace {

// For components in 0..255 the smallest saturation above zero is 1/255, far over this limit, so
// there only true greys lose their hue.
constexpr double grey_threshold = 0.00001;
constexpr double one_60th = 0.016666666666666666;
constexpr double one_255th = 0.00392156862745098;

int32_t trunc_int(double v) { return double_to_i32(v); }

// 255 - (int)(c x 255), kept in range for any c.
int32_t cmy_component(double c) { return double_to_i32(255.0 - double(trunc_int(c * 255))); }

// The hue of the HSV and HLS readers: later tests win, so on ties blue beats green and green beats red.
// Components beyond 0..255 are computed in 64 bits, so no difference overflows.
double hue_of(int64_t red, int64_t green, int64_t blue, int64_t max, int64_t delta) {
    // Needs a delta above zero, which both callers check first. For 255, 128, 0 the three ratios
    // are 0, 0.498 and 1, so red as the maximum gives 0.502, or about 30 degrees.
    const double rc = double(max - red) / double(delta);
    const double gc = double(max - green) / double(delta);
    const double bc = double(max - blue) / double(delta);
    double hue = 0;
    if (red == max) hue = bc - gc;
    if (green == max) hue = 2 + rc - bc;
    if (blue == max) hue = 4 + gc - rc;
    hue = hue * 60;
    // Red as the maximum with more blue than green comes out negative: 255, 0, 128 gives about
    // -30, reported as 330.
    if (hue < 0) hue += 360;
    return hue;
}

// Rises from m1 to m2 over 0..60, stays at m2 until 180, falls back by 240 and rests at m1. Just
// one turn is folded, so the hue behind x must lie from -240 to below 600.
double hls_value(double m1, double m2, double x) {
    if (x < 0) x += 360;
    if (x >= 360) x -= 360;
    if (x < 60) return m1 + (m2 - m1) * x * one_60th;
    if (x >= 240) return m1;
    if (x >= 180) return m1 + (m2 - m1) * (240 - x) * one_60th;
    return m2;
}

void hls_components(double h, double l, double s, double out[3]) {
    if (s < grey_threshold) {
        out[0] = out[1] = out[2] = l;
        return;
    }
    // Lightness is the midpoint of m1 and m2. With l 0.5 and s 1 they are 0 and 1, and hue 0 then
    // reads positions 120, 0 and 240, giving 1, 0, 0.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s * (1 - l);
    const double m1 = 2 * l - m2;
    out[0] = hls_value(m1, m2, h + 120);
    out[1] = hls_value(m1, m2, h);
    out[2] = hls_value(m1, m2, h - 120);
}

// Keeps the low eight bits without clamping, so 256 is stored as 0 and -1 as 255. A fourth byte is
// left untouched.
void put_pixel(int32_t red, int32_t green, int32_t blue, uint8_t* px) {
    px[2] = static_cast<uint8_t>(red & 0xff);
    px[1] = static_cast<uint8_t>(green & 0xff);
    px[0] = static_cast<uint8_t>(blue & 0xff);
}

} // namespace

void colour_hsv_to_rgb(double h, double s, double v, rgb_triple* out) {
    if (!out) return;
    const double e = v * 255;
    if (s < grey_threshold) {
        out->red = out->green = out->blue = trunc_int(e);
        return;
    }
    // fmod equals repeated subtraction of 360 wherever that would finish, and cannot hang on a huge hue.
    if (!std::isfinite(h)) h = 0;
    if (h >= 360) h = std::fmod(h, 360);
    if (h < 0) {
        h = std::fmod(h, 360) + 360;
        // A tiny negative hue plus 360 can round to exactly 360, which has to become 0 to stay in
        // the first sector.
        if (h >= 360) h = 0;
    }
    // The whole part picks one of six 60 degree sectors and the fraction the place within it. Hue
    // 90 at full s and v is sector 1 with fraction 0.5, so q is 127 and the result 127, 255, 0.
    const double hh = h * one_60th;
    const double i = std::floor(hh);
    const double f = hh - i;
    const int32_t ei = trunc_int(e);
    const int32_t p = trunc_int(e * (1 - s));
    const int32_t q = trunc_int(e * (1 - s * f));
    const int32_t t = trunc_int(e * (1 - s * (1 - f)));
    switch (static_cast<int>(i)) {
    case 0: *out = {ei, t, p}; break;
    case 1: *out = {q, ei, p}; break;
    case 2: *out = {p, ei, t}; break;
    case 3: *out = {p, q, ei}; break;
    case 4: *out = {t, p, ei}; break;
    default: *out = {ei, p, q}; break;
    }
}

void colour_rgb_to_hsv(const rgb_triple* rgb, double* h, double* s, double* v) {
    if (!rgb) return;
    const int64_t red = rgb->red, green = rgb->green, blue = rgb->blue;
    const int64_t max = std::max({red, green, blue});
    const int64_t min = std::min({red, green, blue});
    const int64_t delta = max - min;
    const double sat = max < 1 ? 0.0 : double(delta) / double(max);
    // Equal components give saturation 0, so this test also keeps hue_of from dividing by a zero
    // delta.
    const double hue = sat >= grey_threshold ? hue_of(red, green, blue, max, delta) : 0.0;
    if (h) *h = hue;
    if (s) *s = sat;
    if (v) *v = double(max) * one_255th;
}

void colour_hls_to_rgb_real(double h, double l, double s, double* r, double* g, double* b) {
    double c[3];
    hls_components(h, l, s, c);
    if (r) *r = c[0];
    if (g) *g = c[1];
    if (b) *b = c[2];
}

void colour_hls_to_rgb(double h, double l, double s, rgb_triple* out) {
    if (!out) return;
    double c[3];
    hls_components(h, l, s, c);
    *out = {trunc_int(c[0] * 255), trunc_int(c[1] * 255), trunc_int(c[2] * 255)};
}

void colour_rgb_to_hls(const rgb_triple* rgb, double* h, double* l, double* s) {
    if (!rgb) return;
    const int64_t red = rgb->red, green = rgb->green, blue = rgb->blue;
    const int64_t max = std::max({red, green, blue});
    const int64_t min = std::min({red, green, blue});
    const int64_t sum = max + min;
    const int64_t delta = max - min;
    // The halving is done in integers, so an odd sum loses its half: 255 and 0 give 127/255.
    const double light = double(sum / 2) * one_255th;
    double hue = 0, sat = 0;
    if (delta >= 1) {
        // Only components outside 0..255 can make the divisor 0; the colour then counts as grey.
        const int64_t divisor = sum <= 255 ? sum : 510 - sum;
        sat = divisor != 0 ? double(delta) / double(divisor) : 0.0;
        hue = hue_of(red, green, blue, max, delta);
    }
    if (h) *h = hue;
    if (l) *l = light;
    if (s) *s = sat;
}

void colour_cmy_to_rgb(double c, double m, double y, rgb_triple* out) {
    if (!out) return;
    *out = {cmy_component(c), cmy_component(m), cmy_component(y)};
}

void colour_rgb_to_cmy(const rgb_triple* rgb, double* c, double* m, double* y) {
    if (!rgb) return;
    if (c) *c = rgb->red * -one_255th + 1;
    if (m) *m = rgb->green * -one_255th + 1;
    if (y) *y = rgb->blue * -one_255th + 1;
}

void colour_hls_to_pixel(double h, double l, double s, uint8_t* px) {
    if (!px) return;
    rgb_triple c;
    colour_hls_to_rgb(h, l, s, &c);
    put_pixel(c.red, c.green, c.blue, px);
}

void colour_hsv_to_pixel(double h, double s, double v, uint8_t* px) {
    if (!px) return;
    rgb_triple c;
    colour_hsv_to_rgb(h, s, v, &c);
    put_pixel(c.red, c.green, c.blue, px);
}

// Unlike the model values of the other writers, these components are already on the 0..255 scale
// and are only truncated.
void colour_rgb_to_pixel(double r, double g, double b, uint8_t* px) {
    if (!px) return;
    put_pixel(trunc_int(r), trunc_int(g), trunc_int(b), px);
}

void colour_cmy_to_pixel(double c, double m, double y, uint8_t* px) {
    if (!px) return;
    put_pixel(cmy_component(c), cmy_component(m), cmy_component(y), px);
}
