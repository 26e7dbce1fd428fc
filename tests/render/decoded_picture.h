// Pictures as independent tools read them: netpbm and ImageMagick run on a file, their output parsed here.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "images/pixel.h"
#include "quilvar_test.h"

// Top-down pixels; alpha 0 where the tool gave none.
struct decoded_picture {
    int width = 0, height = 0;
    std::vector<pixel32> pixels;
    pixel32 at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline bool tool_installed(const char* path) { return access(path, X_OK) == 0; }

// Runs a command line (the arguments are ours, quoted plainly); its exit status.
inline int run_command(const std::string& line) {
    const int status = std::system((line + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A binary netpbm file, P5 or P6 with maxval 255.
inline std::optional<decoded_picture> read_netpbm(const std::string& path) {
    const std::string bytes = read_file(path);
    int width = 0, height = 0, maxval = 0, used = 0;
    char kind = 0;
    if (std::sscanf(bytes.c_str(), "P%c %d %d %d%n", &kind, &width, &height, &maxval, &used) != 4) return {};
    const size_t channels = kind == '6' ? 3 : kind == '5' ? 1 : 0;
    const size_t start = size_t(used) + 1, n = size_t(width) * size_t(height);
    if (!channels || maxval != 255 || bytes.size() < start + n * channels) return {};
    decoded_picture p{width, height, std::vector<pixel32>(n)};
    for (size_t i = 0; i < n; ++i) {
        const auto* s = reinterpret_cast<const uint8_t*>(bytes.data() + start + i * channels);
        p.pixels[i] = channels == 3 ? pixel32{s[2], s[1], s[0], 0} : pixel32{s[0], s[0], s[0], 0};
    }
    return p;
}

// netpbm: tgatoppm (with the alpha channel as a second file) or bmptopnm.
inline std::optional<decoded_picture> netpbm_decode(const std::string& file, bool bmp, bool alpha) {
    const std::string tool = bmp ? "/usr/bin/bmptopnm " : "/usr/bin/tgatoppm ";
    const std::string alpha_out = alpha ? "--alphaout=decoded_alpha.pgm " : "";
    if (run_command(tool + alpha_out + file + " > decoded.ppm") != 0) return {};
    auto p = read_netpbm("decoded.ppm");
    if (!p || !alpha) return p;
    auto a = read_netpbm("decoded_alpha.pgm");
    if (!a || a->pixels.size() != p->pixels.size()) return {};
    for (size_t i = 0; i < p->pixels.size(); ++i) p->pixels[i].a = a->pixels[i].r;
    return p;
}

// ImageMagick, turned upright as the file's origin says; 8-bit RGBA.
inline std::optional<decoded_picture> magick_decode(const std::string& file, bool bmp, int width, int height) {
    const std::string kind = bmp ? "bmp:" : "tga:";
    if (run_command("/usr/bin/convert " + kind + file + " -auto-orient -depth 8 rgba:decoded.rgba") != 0) return {};
    const std::string bytes = read_file("decoded.rgba");
    const size_t n = size_t(width) * size_t(height);
    if (bytes.size() != n * 4) return {};
    decoded_picture p{width, height, std::vector<pixel32>(n)};
    for (size_t i = 0; i < n; ++i) {
        const auto* s = reinterpret_cast<const uint8_t*>(bytes.data() + i * 4);
        p.pixels[i] = pixel32{s[2], s[1], s[0], s[3]};
    }
    return p;
}
