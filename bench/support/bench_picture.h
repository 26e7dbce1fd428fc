// The generated picture the texture benchmarks read: every texel differs from its neighbours, so that
// lookups and gradients see real data.
#pragma once

#include <cstdlib>
#include <vector>

#include "images/image_file.h"

inline void bench_write_picture(const char* name, int side) {
    image_file* f = img_open_write("utga24", name, nullptr, side, side, 0, nullptr);
    if (!f) std::abort();
    std::vector<pixel32> row(static_cast<size_t>(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            row[size_t(x)] = pixel32{uint8_t(x ^ y), uint8_t(x * 3 + y), uint8_t(y * 5), 0};
        img_write_rows(f, row.data(), side);
    }
    if (!img_close(f)) std::abort();
}
