/*
 * Ties a shader file to the ".cpk" file that shares its stem and hands a colour given from outside
 * on to the colour picker. A grid record holds just the file's name; its owner gives it back
 * through cpk_free_grid, which also clears cpk_current if it points there.
 */
#include "installer/colour_pick_grid.h"

#include <cstring>
#include <string>

#include "core/folders.h"
#include "core/memory.h"
#include "core/strings.h"
#include "ui/colour_picker.h"

cpk_grid* cpk_current = nullptr;

cpk_grid* cpk_read_for_shader(const char* shader_file) {
    const char* qsd = shader_file ? std::strstr(shader_file, ".qsd") : nullptr;
    if (!qsd) return nullptr;
    // The name is cut at the first ".qsd": "wall.qsd" and "wall.qsd.bak" both give "wall.cpk".
    const std::string name = std::string(shader_file, static_cast<size_t>(qsd - shader_file)) + ".cpk";
    if (!file_is_plain_name(name.c_str()) || !file_exists(name.c_str())) return nullptr;
    auto* grid = static_cast<cpk_grid*>(mem_alloc(sizeof(cpk_grid)));
    *grid = cpk_grid{};
    text_copy(grid->file_name, name.c_str(), cpk_name_size);
    return grid;
}

void cpk_free_grid(cpk_grid* grid) {
    if (cpk_current == grid) cpk_current = nullptr;
    mem_free(grid);
}

void cpk_page_open() {}

void cpk_select_cell(const rgb_triple* rgb, int notify) {
    if (!rgb || notify == 3 || !picker.callback) return;
    // The callback gets a local copy, so it cannot alter the caller's colour and must not keep the
    // pointer.
    rgb_triple colour = *rgb;
    picker.callback(&colour);
}

int cpk_cell_at_pointer(rgb_triple*) { return 0; }
