// A view of 32-bit pixels 0x00RRGGBB (bytes B, G, R, x in memory), rows top-down.
#pragma once

#include <cstdint>

struct plat_surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // pixels per row

    uint32_t* row(int y) const { return pixels + static_cast<int64_t>(y) * stride; }
};

// A clip rectangle inside a surface: [x0, x1) x [y0, y1).
struct plat_rect {
    int x0, y0, x1, y1;
};
