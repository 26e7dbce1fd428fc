// Windows with a picture no blank paper or margin makes by chance, and the P6 files that netpbm and
// Ghostscript write, for the tests that compare a window's pixels with what another program made of them.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform/compositor.h"
#include "ui/platform/window.h"

// A window of the size with a picture no page margin or blank paper could make by chance.
inline window_rec* patterned_window(int width, int height, uint32_t seed) {
    window_rec* w = win_create(10, 30, width, height, 0, "view", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!w) return nullptr;
    native_window* n = native_find(w->hwnd);
    uint32_t s = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s = s * 1103515245 + 12345;
            n->pixels[size_t(y) * n->width + x] = (x * 7 + y * 3) % 256 << 16 | (s >> 24) << 8 | (x ^ y) % 256;
        }
    return w;
}

inline std::vector<uint32_t> client(const window_rec* w) { return native_find(w->hwnd)->pixels; }

// A P6 file (comments allowed) as 0x00RRGGBB pixels.
struct ppm {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
inline std::optional<ppm> read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P6") return std::nullopt;
    std::vector<int> numbers;
    while (numbers.size() < 3 && in) {
        in >> std::ws;
        if (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            continue;
        }
        int v = 0;
        in >> v;
        numbers.push_back(v);
    }
    in.get();
    if (numbers.size() != 3 || numbers[2] != 255) return std::nullopt;
    ppm p{numbers[0], numbers[1], {}};
    std::vector<unsigned char> bytes(size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) return std::nullopt;
    for (size_t i = 0; i < bytes.size(); i += 3) p.pixels.push_back(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    return p;
}

