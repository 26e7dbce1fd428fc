// The user palette of the colour picker: a grid of colour cells that the user fills and that is kept
// between runs in a text file of the resource folder, one "red green blue" line per cell, row by row from
// the top. The file is outside data: whatever it lacks stays grey and every number is held to 0..255, so a
// short or damaged file never ends the program. Saving goes through a temporary file; the palette stays
// modified until a save has succeeded.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t palette_grey = 0x7F7F7F;

struct picker_palette {
    std::vector<int32_t> cells;  // 0x00RRGGBB, row by row from the top
    int columns = 0;
    int rows = 0;
    int modified = 0;
    bool made = false;           // read once a run, when the palette is first shown
};
extern picker_palette palette;

// "quilvars.pal"; the installer's is its resource prefix with ".pal".
const char* palette_file_name();

// The first call of a run makes columns x rows cells and reads the file into them (all grey when there
// is none). A later call with another size makes the cells again, keeping those the two grids share.
void picker_load_palette(int columns, int rows);
// The cell at (column, row), both held inside the grid; null while there are no cells.
int32_t* palette_cell(int column, int row);
// Writes the palette when it has cells and is modified; true when nothing needed writing or it was written.
bool picker_save_palette();
