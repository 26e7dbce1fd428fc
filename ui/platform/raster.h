// Software drawing on a pixel surface: the six pen modes, lines without their end pixel, frames that touch
// each pixel once, fills and blits, all clipped to the surface.
#pragma once

#include <cstdint>

#include "ui/platform/surface.h"

// The raster operations the pen modes select.
enum class raster_op : uint8_t {
    copy,      // d = pen
    merge,     // d |= pen
    xor_pen,   // d ^= pen
    mask_not,  // d &= ~pen
};

inline uint32_t raster_apply(raster_op op, uint32_t d, uint32_t c) {
    c &= 0xFFFFFF;
    switch (op) {
    case raster_op::copy: return c;
    case raster_op::merge: return (d | c) & 0xFFFFFF;
    case raster_op::xor_pen: return (d ^ c) & 0xFFFFFF;
    case raster_op::mask_not: return d & ~c & 0xFFFFFF;
    }
    return c;
}

void raster_pixel(const plat_surface& s, int x, int y, uint32_t colour, raster_op op);

// From (x0, y0) towards (x1, y1); the end pixel is not drawn.
void raster_line(const plat_surface& s, int x0, int y0, int x1, int y1, uint32_t colour, raster_op op);

// The outline of the box of w x h pixels at (x, y); every pixel of the outline is touched once.
void raster_frame(const plat_surface& s, int x, int y, int w, int h, uint32_t colour, raster_op op);

// Fills the box of w x h pixels at (x, y) with the colour (copy).
void raster_fill(const plat_surface& s, int x, int y, int w, int h, uint32_t colour);

// Copies `rows` rows of `width` pixels (no padding) with their top-left corner at (x, y).
void raster_blit(const plat_surface& s, int x, int y, int width, int rows, const uint32_t* pixels);

// The same, each source pixel becoming factor x factor pixels.
void raster_blit_zoomed(const plat_surface& s, int x, int y, int width, int rows, const uint32_t* pixels,
                        int factor);
