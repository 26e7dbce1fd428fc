// Colour records and conversions between colour models.
#pragma once

#include <cstdint>

struct rgb_triple {
    int32_t r, g, b; // 0..255 in normal use
};
