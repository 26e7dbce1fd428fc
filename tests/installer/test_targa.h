// True-colour Targa files of 24 bits written byte by byte for the tests, with the rows stored
// from the top or from the bottom, so that readers see both orders.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

// The bytes of such a picture: pixel (x, y from the top) is colour_at(x, y), 0xRRGGBB.
template <class F> std::string test_targa_bytes(int w, int h, bool top_first, F colour_at) {
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(w & 0xFF);
    s[13] = char(w >> 8);
    s[14] = char(h & 0xFF);
    s[15] = char(h >> 8);
    s[16] = 24;
    s[17] = top_first ? 0x20 : 0;
    for (int row = 0; row < h; ++row) {
        const int y = top_first ? row : h - 1 - row;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour_at(x, y);
            s += char(c & 0xFF);
            s += char(c >> 8 & 0xFF);
            s += char(c >> 16 & 0xFF);
        }
    }
    return s;
}

template <class F>
void write_test_targa(const std::string& path, int w, int h, bool top_first, F colour_at) {
    const std::string s = test_targa_bytes(w, h, top_first, colour_at);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
}

// A picture of one colour, rows from the bottom.
inline void write_test_targa(const std::string& path, int w, int h, uint32_t colour) {
    write_test_targa(path, w, h, false, [colour](int, int) { return colour; });
}
