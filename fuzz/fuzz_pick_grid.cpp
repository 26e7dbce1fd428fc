// The installer's colour-pick grid files, read with a small picture at hand for a background. A grid that
// reads has cells of at least a pixel, sides a picture can have and exactly columns x lines cells with
// bounded names; written, it reads back as the same grid and writes again the same bytes. A refused file
// leaves no grid, and once everything is freed the pools hold no record and no background stays
// registered.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/folders.h"
#include "fuzz_support.h"
#include "images/named_images.h"
#include "installer/pick_grid.h"
#include "installer/prw_vxr.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages);
    fuzz_use_profile(true);
    if (!inst_add_image_formats()) fuzz_finding("the installer's formats did not join the registry");
    // wall.tga: 4 x 3 uncompressed 24-bit Targa, rows from the bottom.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 3;
    tga[16] = 24;
    for (int i = 0; i < 12; ++i) tga += std::string{char(i * 20), char(i * 7), char(255 - i * 9)};
    std::ofstream(fuzz_folder() + "/wall.tga", std::ios::binary) << tga;
    return 0;
}

namespace {

bool bounded(const char* name) { return std::memchr(name, 0, cpk_name_size) != nullptr; }

void check(const cpk_grid& g) {
    if (g.columns < 1 || g.lines < 1 || g.cell_width < 1 || g.cell_height < 1)
        fuzz_finding("a grid has no cells or cells of no pixel");
    if (g.grid_width != g.columns * g.cell_width || g.grid_height != g.lines * g.cell_height)
        fuzz_finding("a grid's sides are not the multiples of its cells");
    if (g.grid_width > cpk_side_max || g.grid_height > cpk_side_max) fuzz_finding("a grid is larger than a picture");
    if (g.grid_colour < -1 || g.grid_colour > 0xFFFFFF) fuzz_finding("a grid colour is no colour");
    if (!bounded(g.background_name) || (g.background_name[0] != 0) != (g.background != nullptr))
        fuzz_finding("a background name and its picture disagree");
    int64_t n = 0;
    for (const cpk_cell* c = g.first_cell; c; c = c->next, ++n) {
        if (c->colour < 0 || c->colour > 0xFFFFFF) fuzz_finding("a cell colour is no colour");
        if (!bounded(c->name) || !bounded(c->picture)) fuzz_finding("a cell name runs past its field");
    }
    if (n != int64_t{g.columns} * g.lines) fuzz_finding("a grid holds another number of cells");
}

bool same(const cpk_grid& a, const cpk_grid& b) {
    if (a.columns != b.columns || a.lines != b.lines || a.cell_width != b.cell_width ||
        a.cell_height != b.cell_height || a.grid_colour != b.grid_colour || a.picking != b.picking ||
        a.cells_named != b.cells_named || std::strcmp(a.background_name, b.background_name) != 0 ||
        a.background != b.background)
        return false;
    const cpk_cell *p = a.first_cell, *q = b.first_cell;
    for (; p && q; p = p->next, q = q->next)
        if (p->colour != q->colour || std::strcmp(p->name, q->name) != 0 || std::strcmp(p->picture, q->picture) != 0)
            return false;
    return !p && !q;
}

std::string written(const cpk_grid& g, const char* shader) {
    if (!cpk_write(shader, &g)) fuzz_finding("a grid that was read cannot be written");
    const std::string name = cpk_shader_stem(shader) + ".cpk";
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    folder_shaders = folder_rec{fuzz_folder(), 0, true};
    fuzz_write_input("input.cpk", data, size);
    if (cpk_grid* g = cpk_read("input.cpk")) {
        check(*g);
        const std::string first = written(*g, "first.qsd");
        cpk_grid* again = cpk_read("first.cpk");
        if (!again) fuzz_finding("a written grid does not read back");
        if (!same(*g, *again)) fuzz_finding("a written grid reads back as another");
        if (written(*again, "second.qsd") != first) fuzz_finding("a grid written twice gives other bytes");
        cpk_free_grid(g);
        cpk_free_grid(again);
    }
    if (cpk_grid_list || cpk_pools.grids_taken != 0 || cpk_pools.cells_taken != 0)
        fuzz_finding("records stayed taken from the pools");
    if (imgreg.head) fuzz_finding("a background stayed registered");
    return 0;
}
