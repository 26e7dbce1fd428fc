// Steps of the library tests that need no fixture of their own: a category shown in an open browser, a
// preview file unpacked, and the library and the browser given back at a test's end.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/folders.h"
#include "core/memory.h"
#include "images/run_length.h"
#include "materials/lib_browser.h"
#include "materials/shader_library.h"

// A category "C" of those shader files, each labelled with its name, made current and shown from entry
// `first` in the opened browser; null (with a failure) when the browser does not open.
inline lib_category* show_test_category(const std::vector<std::string>& files, int first = 0) {
    const char* labels[] = {"C"};
    lib_category* c = lib_add_category(labels, 1);
    if (!c) return nullptr;
    for (const std::string& f : files) {
        const char* l[] = {f.c_str()};
        lib_add_entry(c, f.c_str(), l, 1);
    }
    lib_current_category = 0;
    lib_browser_set_find_folder(folder_enter_shaders);
    if (lib_browser_open_window() != 1) {
        ADD_FAILURE() << "the browser does not open";
        return nullptr;
    }
    lib_browser_show(c->entry_count, c->entries, first);
    return c;
}

inline void release_test_library() {
    lib_browser_close(0);
    mem_free(lib_browser.selected);
    lib_browser = lib_browser_state{};
    lib_free();
}

// The 6400 pixels (0xRRGGBB) of the ".prw" file at that path, the packed byte count through `count`; empty
// when the file is shorter or longer than its count says.
inline std::vector<uint32_t> read_test_preview(const std::string& path, int* count = nullptr) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2) return {};
    const int n = uint8_t(bytes[0]) * 256 + uint8_t(bytes[1]);
    if (count) *count = n;
    if (bytes.size() != size_t(n) + 2) return {};
    pixel32* px = catalog_rle_unpack(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, size_t(n), 6400, 1);
    if (!px) return {};
    std::vector<uint32_t> out;
    for (int i = 0; i < 6400; ++i) out.push_back(uint32_t(px[i].r) << 16 | uint32_t(px[i].g) << 8 | px[i].b);
    mem_free(px);
    return out;
}
