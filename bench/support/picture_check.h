// What a benchmark's picture shows: read back from its file, written out to be looked at, tested for
// showing anything at all, and held against a peer's picture of the same scene. A render that draws
// nothing is fast, so a timing means nothing until its picture passes these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "images/image_file.h"
#include "images/pixel.h"

struct bench_image {
    int width = 0, height = 0;
    std::vector<pixel32> pixels; // top row first

    const pixel32& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline bool same_colour(pixel32 p, pixel32 q) { return p.r == q.r && p.g == q.g && p.b == q.b; }

// Through our own reader, upright whatever order the file keeps its rows in; empty when unreadable.
inline bench_image bench_read_image(const std::string& path) {
    bench_image p;
    image_file* f = img_open_read(nullptr, path.c_str(), nullptr, -1, nullptr);
    if (!f) return p;
    if (f->width > 0 && f->height > 0) {
        p.width = f->width;
        p.height = f->height;
        p.pixels.resize(size_t(p.width) * size_t(p.height));
        for (int k = 0; k < p.height; ++k) {
            const int y = f->bottom_up ? p.height - 1 - k : k;
            img_read_rows(f, &p.pixels[size_t(y) * size_t(p.width)], p.width);
            if (f->mode & img_mode_end) {
                p = {};
                break;
            }
        }
    }
    img_close(f);
    return p;
}

// An uncompressed 24-bit Targa file; false when it could not be written.
inline bool bench_write_image(const std::string& path, const bench_image& p) {
    image_file* f = img_open_write("utga24", path.c_str(), nullptr, p.width, p.height, 0, nullptr);
    if (!f) return false;
    bool ok = true;
    for (int k = 0; k < p.height && ok; ++k) {
        const int y = f->bottom_up ? p.height - 1 - k : k;
        ok = img_write_rows(f, &p.pixels[size_t(y) * size_t(p.width)], p.width) == p.width;
    }
    return img_close(f) && ok;
}

// The share of pixels other than the background colour.
inline double bench_covered(const bench_image& p, pixel32 background) {
    int64_t n = 0;
    for (const pixel32 q : p.pixels) n += !same_colour(q, background);
    return p.pixels.empty() ? 0 : double(n) / double(p.pixels.size());
}

// Null when the picture shows something; else what is wrong with it.
inline const char* bench_image_fault(const bench_image& p, int width, int height, pixel32 background) {
    if (p.width != width || p.height != height || p.pixels.size() != size_t(width) * size_t(height))
        return "the picture is missing or of another size";
    bool uniform = true;
    for (const pixel32 q : p.pixels) uniform = uniform && same_colour(q, p.pixels[0]);
    if (uniform) return "the picture is of one colour";
    if (bench_covered(p, background) == 0) return "the picture shows only the background";
    return nullptr;
}

struct bench_agreement {
    double mean[3] = {0, 0, 0};  // mean absolute difference per channel, red first
    double coverage_differs = 0; // share of pixels that are background in one picture only
    double worst() const { return std::max({mean[0], mean[1], mean[2]}); }
};

// Two pictures of one size.
inline bench_agreement bench_compare(const bench_image& a, const bench_image& b, pixel32 background) {
    bench_agreement g;
    int64_t sum[3] = {0, 0, 0}, differs = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const pixel32 p = a.pixels[i], q = b.pixels[i];
        sum[0] += std::abs(p.r - q.r);
        sum[1] += std::abs(p.g - q.g);
        sum[2] += std::abs(p.b - q.b);
        differs += same_colour(p, background) != same_colour(q, background);
    }
    const double n = double(std::max<size_t>(std::min(a.pixels.size(), b.pixels.size()), 1));
    for (int c = 0; c < 3; ++c) g.mean[c] = double(sum[c]) / n;
    g.coverage_differs = double(differs) / n;
    return g;
}
