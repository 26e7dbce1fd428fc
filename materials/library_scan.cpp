// The scan of the shaders folder for shader files that no entry names: a shader's file begins with "!",
// then, unless it holds a tree only ("!!"), its quoted name and label.
#include <cstring>
#include <strings.h>

#include "core/folders.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "materials/shader_library.h"
#include "ui/platform/cursor.h"
#include "ui/platform/folder_walk.h"

void lib_scan_folder() {
    cursor_busy(1);
    if (folder_enter_shaders()) win_walk_folder(folder_shaders.path.c_str(), lib_scan_file, 0);
    cursor_busy(0);
}

int lib_scan_file(const char* path) {
    if (!path || lib_category_count >= lib_categories_max) return 1;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    if (!dot || ::strcasecmp(dot, ".qsd") != 0) return 1;
    if (lib_find_shader(name, nullptr)) return 1;
    char file_name[lib_file_name_size];
    text_copy(file_name, name, lib_file_name_size);
    if (!lib_entry_name_ok(file_name)) return 1;

    char label[lib_file_name_size];
    text_copy(label, file_name, lib_file_name_size);
    bool shader = false;
    scan_guarded([&] {
        scan_end_ok = 1;
        if (!scan_open_file(path)) return;
        if (scan_peek_nonblank() != '!') return;
        scan_next_nonblank();
        shader = true;
        if (scan_peek_nonblank() != '"') return;
        char word[256];
        scan_word(word);
        scan_word(word);
        text_copy(label, word, lib_file_name_size);
    });
    if (!shader) return 1;
    const char* labels[1] = {label};
    lib_category& slot = lib_categories[size_t(lib_category_count)];
    lib_entry* e = lib_add_entry(&slot, file_name, labels, 1);
    // Every column shows the one label.
    if (e)
        for (int32_t i = 1; i < lib_columns_max; ++i) e->labels[i] = e->labels[0];
    lib_changed = 1;
    return 1;
}
