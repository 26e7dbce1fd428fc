// The pictures of the interface files, drawn by code: resources/*.tga are what this makes. Running the
// interface tests with QUILVAR_WRITE_PICTURES=1 in the environment writes them into resources/ again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct resource_picture {
    std::string file;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top-down

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The colours the pictures share with the interface files.
constexpr uint32_t picture_face = 0xD4D0C8;
constexpr uint32_t picture_key = 0xFF00FF;  // replaced by the widget's own colour

std::vector<resource_picture> resource_pictures();

// Through the program's own Targa writer (24 bits, uncompressed); false when anything failed.
bool write_targa(const std::string& path, const resource_picture& p);
// Through the program's own reader; an empty picture when it cannot be read.
resource_picture read_targa(const std::string& path);
