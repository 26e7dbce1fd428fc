// Steps of the library tests that need no fixture of their own: a category shown in an open browser, and
// the library and the browser given back at a test's end.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/folders.h"
#include "core/memory.h"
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
