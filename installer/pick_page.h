// The colour picker's grid page in the installer: the current colour-pick grid's cells in the picker's
// area in place of the mode's controls. Until the page is built it shows nothing, no cell matches a colour
// and there is no cell under the pad; a colour given from outside goes straight to the picker's callback.
#pragma once

#include <cstdint>

struct rgb_triple;

// The colour of the cell that the page handled last, -1 none: the pointer still on that cell with no
// button held changes nothing.
extern int32_t cpk_last_cell_colour;

// Shows the current grid's page in the colour picker's area in place of the mode's controls.
void cpk_page_open();
// Selects the cell of the colour given from outside; when none matches, the picker's colour callback is
// called with it unless mode is 3.
void cpk_select_cell(const rgb_triple* rgb, int mode);
// The colour of the cell under the grid pad's cursor; 0 (out untouched) when there is none.
int cpk_cell_at_pointer(rgb_triple* out);
