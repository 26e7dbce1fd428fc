// The user palette's file, read into a grid the input's length picks (up to 16 x 16, empty ones too, so
// that a file always reads the same way): every cell a colour, nothing marked modified; saved, it reads
// back the same; made again in another grid, the cells both grids share stay.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "fuzz_support.h"
#include "ui/colour_palette.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages);
    return 0;
}

namespace {

void load(int columns, int rows) {
    palette = picker_palette{};
    picker_load_palette(columns, rows);
    if (palette.cells.size() != size_t(columns) * size_t(rows)) fuzz_finding("the palette has another size");
    for (const int32_t c : palette.cells)
        if (c < 0 || c > 0xFFFFFF) fuzz_finding("a palette cell holds no colour");
    if (palette.modified) fuzz_finding("a palette just read is marked modified");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input(palette_file_name(), data, size);
    const int columns = static_cast<int>(size % 17), rows = static_cast<int>(size / 17 % 17);
    load(columns, rows);
    const std::vector<int32_t> read = palette.cells;

    palette.modified = 1;
    if (!picker_save_palette()) fuzz_finding("the palette cannot be saved");
    load(columns, rows);
    if (palette.cells != read) fuzz_finding("a saved palette reads back as another");

    const int wider = columns + 3, shorter = rows / 2;
    picker_load_palette(wider, shorter);
    for (int r = 0; r < std::min(rows, shorter); ++r)
        for (int c = 0; c < columns; ++c)
            if (palette.cells[size_t(r) * wider + c] != read[size_t(r) * columns + c])
                fuzz_finding("another grid lost a cell both grids share");
    palette = picker_palette{};
    return 0;
}
