/*
 * Keeps one grid of colours in memory and moves it to and from a text file in the resource folder.
 * The first load makes a grey grid and lays the file's numbers over it; later loads only refit the
 * grid and leave the file alone. Users of the grid write through the pointer to a cell and set the
 * modified mark themselves, and without that mark a save returns at once.
 */
#include "ui/colour_palette.h"

#include <algorithm>
#include <string>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/program.h"
#include "core/text_scanner.h"
#include "installer/run.h"

picker_palette palette;

namespace {

int channel(int32_t v) { return std::clamp(v, 0, 255); }

// The next number of the file; false at the end or at anything that is not a number, where the usable
// part of the file ends.
bool next_number(int& v) {
    const int c = scan_peek_nonblank();
    if (c != '-' && (c < '0' || c > '9')) return false;
    v = scan_int();
    return true;
}

void read_file_into_cells() {
    folder_enter_resource();
    scan_guarded([] {
        scan_end_ok = 1;
        if (!scan_open_file(palette_file_name())) return;
        for (int32_t& cell : palette.cells) {
            int r = 0, g = 0, b = 0;
            // A cell is stored only when all three numbers were read, so a file that ends in "10
            // 20" leaves that cell grey.
            if (!next_number(r) || !next_number(g) || !next_number(b)) break;
            cell = channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    });
}

} // namespace

const char* palette_file_name() { return g_profile.installer ? inst_resource_name(".pal") : "quilvars.pal"; }

void picker_load_palette(int columns, int rows) {
    // Held at 0 before the product below, where a negative number turned into size_t would ask for
    // a huge grid.
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (palette.made && columns == palette.columns && rows == palette.rows) return;
    std::vector<int32_t> cells(size_t(columns) * size_t(rows), palette_grey);
    if (palette.made) {
        // The interface now gives the palette another grid: what both grids hold stays in its place.
        for (int r = 0; r < std::min(rows, palette.rows); ++r)
            for (int c = 0; c < std::min(columns, palette.columns); ++c)
                cells[size_t(r) * columns + c] = palette.cells[size_t(r) * palette.columns + c];
    }
    palette.cells = std::move(cells);
    palette.columns = columns;
    palette.rows = rows;
    if (palette.made) return;
    palette.made = true;
    read_file_into_cells();
}

int32_t* palette_cell(int column, int row) {
    if (palette.cells.empty()) return nullptr;
    column = std::clamp(column, 0, palette.columns - 1);
    row = std::clamp(row, 0, palette.rows - 1);
    // The pointer holds only until picker_load_palette next replaces the cells.
    return &palette.cells[size_t(row) * palette.columns + column];
}

bool picker_save_palette() {
    if (!palette.made || !palette.modified) return true;
    // The target is a bare file name, so the folder must be entered first.
    if (!folder_enter_resource()) return false;
    const std::string target = palette_file_name();
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, target, "qvpal%d.tmp", tmp)) return false;
    for (const int32_t cell : palette.cells)
        out.printf("%d %d %d\n", cell >> 16 & 0xFF, cell >> 8 & 0xFF, cell & 0xFF);
    if (!fio_save_commit(out, tmp, target)) return false;
    palette.modified = 0;
    return true;
}
