// Texture tests: the scene fixture with the image registry, pictures written as netpbm files and turned
// into Targa and BMP files by netpbm and ImageMagick, and those tools' own reading of a file as the referee.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "images/image_file.h"
#include "shading/texture.h"
#include "tests/scene/scene_fixture.h"

// Pixels as R, G, B bytes, top row first.
struct rgb_picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* at(int x, int y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 3]; }
};

class picture_fixture : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        img_init();
    }
    void TearDown() override {
        tex_free_all();
        scene_fixture::TearDown();
    }

    static bool have(const char* tool) { return exists(std::string("/usr/bin/") + tool); }
    static int run(const std::string& command) {
        return std::system(("cd . && " + command + " 2>/dev/null").c_str());
    }

    // A netpbm picture whose pixel (x, y) is colour(x, y).
    template <class Colour> static void write_ppm(const std::string& name, int w, int h, Colour colour) {
        std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = colour(x, y);
                s += static_cast<char>(c >> 16);
                s += static_cast<char>(c >> 8);
                s += static_cast<char>(c);
            }
        write_file(name, s);
    }

    // A binary netpbm picture as netpbm writes it (P6, maximum 255, one whitespace before the pixels).
    static rgb_picture read_ppm(const std::string& name) {
        rgb_picture p;
        const std::string s = read_file(name);
        int maxval = 0, used = 0;
        if (std::sscanf(s.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &used) != 3 || maxval != 255)
            return {};
        p.bytes.assign(s.begin() + used + 1, s.end());
        if (p.bytes.size() != static_cast<size_t>(p.width) * p.height * 3) return {};
        return p;
    }

    // What netpbm reads from a Targa or BMP file.
    static rgb_picture referee(const std::string& name) {
        const bool bmp = name.size() > 4 && name.substr(name.size() - 4) == ".bmp";
        if (run(std::string(bmp ? "/usr/bin/bmptopnm " : "/usr/bin/tgatoppm ") + name + " > referee.ppm") != 0)
            return {};
        return read_ppm("referee.ppm");
    }

    // Registers and loads a picture of the test's folder.
    int32_t load(const std::string& name) {
        const int32_t t = tex_add(name.c_str(), 0, folder().c_str());
        tex_load(t);
        return t;
    }
};
