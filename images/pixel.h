// The image pixel shared by every subsystem: bytes blue, green, red, alpha in memory, which read as one
// little-endian integer are 0xAARRGGBB (0x00RRGGBB with alpha in the top byte).
#pragma once

#include <cstdint>

struct pixel32 {
    uint8_t b, g, r, a;

    friend constexpr bool operator==(pixel32, pixel32) = default;
};
static_assert(sizeof(pixel32) == 4);

constexpr uint32_t pixel_value(pixel32 p) {
    return uint32_t(p.b) | uint32_t(p.g) << 8 | uint32_t(p.r) << 16 | uint32_t(p.a) << 24;
}

constexpr pixel32 pixel_from(uint32_t v) {
    return pixel32{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
