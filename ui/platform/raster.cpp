/*
 * Pixels are drawn straight into the caller's surface, each shape being clipped before its pixels
 * are touched. Lines, frames and single pixels go through raster_apply with a pen mode, while
 * fills and blits overwrite. Coordinates are widened to 64 bits before sums and differences, so
 * boxes and lines far outside the surface do not overflow. A shape wholly outside draws nothing.
 */
#include "ui/platform/raster.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One row of pixels from x0 to x1 (both included) at y, clipped.
void span_h(const plat_surface& s, int64_t x0, int64_t x1, int64_t y, uint32_t colour, raster_op op) {
    if (y < 0 || y >= s.height) return;
    // A span wholly to one side ends up with x0 beyond x1, and the loop does not run.
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, s.width - 1);
    uint32_t* p = s.row(static_cast<int>(y));
    for (int64_t x = x0; x <= x1; ++x) p[x] = raster_apply(op, p[x], colour);
}

// One column from y0 to y1 (both included) at x, clipped.
void span_v(const plat_surface& s, int64_t x, int64_t y0, int64_t y1, uint32_t colour, raster_op op) {
    if (x < 0 || x >= s.width) return;
    y0 = std::max<int64_t>(y0, 0);
    y1 = std::min<int64_t>(y1, s.height - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        uint32_t* p = s.row(static_cast<int>(y)) + x;
        *p = raster_apply(op, *p, colour);
    }
}

} // namespace

void raster_pixel(const plat_surface& s, int x, int y, uint32_t colour, raster_op op) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    uint32_t* p = s.row(y) + x;
    *p = raster_apply(op, *p, colour);
}

// Pixel i of n (0 <= i < n, n the longer extent) lies at start + round(i * delta / n) on each axis, ties
// away from the start, so that a line and its clipped part agree pixel for pixel.
void raster_line(const plat_surface& s, int x0, int y0, int x1, int y1, uint32_t colour, raster_op op) {
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int64_t n = std::max(adx, ady);
    // Start and end are the same pixel, and the end pixel is not drawn, so there is nothing to do;
    // this also keeps n from being a zero divisor below.
    if (n == 0) return;
    // The line steps one pixel at a time along its longer axis, x on a tie, and works out the
    // other coordinate from the step number.
    const bool x_major = adx >= ady;
    const int64_t major0 = x_major ? x0 : y0;
    const int64_t minor0 = x_major ? y0 : x0;
    const int64_t sm = (x_major ? dx : dy) < 0 ? -1 : 1;
    const int64_t sn = (x_major ? dy : dx) < 0 ? -1 : 1;
    const int64_t dminor = x_major ? ady : adx;
    const int64_t extent = x_major ? s.width : s.height;
    const int64_t minor_extent = x_major ? s.height : s.width;
    // Steps whose major coordinate lies inside the surface.
    int64_t first, last;  // [first, last)
    // Going up from -5 on an extent of 100, the steps 5 to 104 are inside, so first is 5 and last
    // 105.
    if (sm > 0) {
        first = -major0;
        last = extent - major0;
    } else {
        // Going down from 120 on an extent of 100, step 21 lands on 99 and step 120 on 0, so first
        // is 21 and last 121.
        first = major0 - extent + 1;
        last = major0 + 1;
    }
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, n);
    // i counts from the true start even when the first steps are cut off, so clipping does not
    // shift the rounding.
    for (int64_t i = first; i < last; ++i) {
        const int64_t m = major0 + sm * i;
        // Adding n before dividing by 2n rounds to nearest. From (0, 0) to (4, 2), steps 0 to 3
        // give y = 0, 1, 1, 2. The product can outgrow 64 bits for extreme coordinates, hence the
        // 128-bit type.
        const int64_t k = minor0 + sn * static_cast<int64_t>((__int128{2} * i * dminor + n) / (2 * n));
        // Only the major axis was clipped in advance; the minor one is tested per pixel because a
        // line may enter and leave the surface.
        if (k < 0 || k >= minor_extent) continue;
        const int px = static_cast<int>(x_major ? m : k), py = static_cast<int>(x_major ? k : m);
        uint32_t* p = s.row(py) + px;
        *p = raster_apply(op, *p, colour);
    }
}

void raster_frame(const plat_surface& s, int x, int y, int w, int h, uint32_t colour, raster_op op) {
    if (w <= 0 || h <= 0) return;
    const int64_t x1 = static_cast<int64_t>(x) + w - 1, y1 = static_cast<int64_t>(y) + h - 1;
    span_h(s, x, x1, y, colour, op);
    if (h > 1) span_h(s, x, x1, y1, colour, op);
    // The rows own the corners and the columns run strictly between them: a 3 x 3 frame is 3 + 3 +
    // 1 + 1 = 8 pixels. A pixel touched twice under xor_pen would return to its old colour.
    if (h > 2) {
        span_v(s, x, static_cast<int64_t>(y) + 1, y1 - 1, colour, op);
        if (w > 1) span_v(s, x1, static_cast<int64_t>(y) + 1, y1 - 1, colour, op);
    }
}

void raster_fill(const plat_surface& s, int x, int y, int w, int h, uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    const int64_t xa = std::max<int64_t>(x, 0), xb = std::min<int64_t>(static_cast<int64_t>(x) + w, s.width);
    const int64_t ya = std::max<int64_t>(y, 0), yb = std::min<int64_t>(static_cast<int64_t>(y) + h, s.height);
    // A box that starts right of the surface has its clipped start beyond its clipped end.
    if (xa >= xb) return;
    colour &= 0xFFFFFF;
    for (int64_t r = ya; r < yb; ++r) std::fill(s.row(static_cast<int>(r)) + xa, s.row(static_cast<int>(r)) + xb, colour);
}

void raster_blit(const plat_surface& s, int x, int y, int width, int rows, const uint32_t* pixels) {
    if (!pixels || width <= 0 || rows <= 0) return;
    const int64_t xa = std::max<int64_t>(x, 0), xb = std::min<int64_t>(static_cast<int64_t>(x) + width, s.width);
    const int64_t ya = std::max<int64_t>(y, 0), yb = std::min<int64_t>(static_cast<int64_t>(y) + rows, s.height);
    if (xa >= xb) return;
    for (int64_t r = ya; r < yb; ++r) {
        // Skips the source rows and columns that were clipped off. With x = -3, y = -2 and a width
        // of 10, the first pixel copied is 2 * 10 + 3 = 23.
        const uint32_t* src = pixels + (r - y) * width + (xa - x);
        uint32_t* dst = s.row(static_cast<int>(r)) + xa;
        const int64_t n = xb - xa;
        for (int64_t i = 0; i < n; ++i) dst[i] = src[i] & 0xFFFFFF;
    }
}

void raster_blit_zoomed(const plat_surface& s, int x, int y, int width, int rows, const uint32_t* pixels,
                        int factor) {
    if (factor == 1) return raster_blit(s, x, y, width, rows, pixels);
    if (!pixels || width <= 0 || rows <= 0 || factor <= 0) return;
    const int64_t f = factor;
    const int64_t xa = std::max<int64_t>(x, 0), xb = std::min<int64_t>(x + width * f, s.width);
    const int64_t ya = std::max<int64_t>(y, 0), yb = std::min<int64_t>(y + rows * f, s.height);
    for (int64_t r = ya; r < yb; ++r) {
        // Dividing the distance from the box's corner by the factor gives the source pixel, so
        // clipping may start inside an enlarged one. With x = -4 and factor 3, column 0 shows
        // source pixel 4 / 3 = 1.
        const uint32_t* src = pixels + ((r - y) / f) * width;
        uint32_t* dst = s.row(static_cast<int>(r));
        for (int64_t c = xa; c < xb; ++c) dst[c] = src[(c - x) / f] & 0xFFFFFF;
    }
}
