// Pictures of what the tests draw, written into the build folder for a person to look at, and netpbm's
// reading of a Targa file as the independent check of what was written.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quilvar_test.h"
#include "resource_pictures.h"
#include "ui/platform/compositor.h"
#include "ui/platform/window.h"

// The built programs and the test programs stand in the build folder.
inline std::string build_folder() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return ".";
    exe[n] = 0;
    std::string path(exe);
    return path.substr(0, path.rfind('/'));
}

inline std::string tool(const char* name) {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string p = std::string(dir) + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// A binary netpbm picture of maxval 255, as 0x00RRGGBB values.
inline std::optional<resource_picture> read_ppm(const std::string& path) {
    const std::string bytes = read_file(path);
    int w = 0, h = 0, maxval = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &used) != 3 || maxval != 255) return std::nullopt;
    const size_t start = static_cast<size_t>(used) + 1;
    if (bytes.size() < start + static_cast<size_t>(w) * h * 3) return std::nullopt;
    resource_picture p{path, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        const auto* c = reinterpret_cast<const unsigned char*>(bytes.data() + start + 3 * i);
        p.pixels[i] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    return p;
}

// What netpbm's tgatoppm makes of a Targa file; nothing when it refuses it.
inline std::optional<resource_picture> netpbm_reading(const std::string& tga, const std::string& converter) {
    const std::string out = tga + ".ppm";
    const std::string command = "'" + converter + "' '" + tga + "' > '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return read_ppm(out);
}

// The client area of an open window, written into the build folder for a person to look at.
inline void write_window_picture(const window_rec* w, const std::string& file) {
    const native_window* n = native_find(w->hwnd);
    resource_picture shot{file, n->width, n->height, {}};
    for (uint32_t v : n->pixels) shot.pixels.push_back(v & 0xFFFFFF);
    EXPECT_TRUE(write_targa(build_folder() + "/" + file, shot)) << file;
}

