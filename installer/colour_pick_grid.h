// Colour-pick grids: the ".cpk" file beside a shader, whose coloured cells the installer's colour picker
// offers for the materials of that shader. So far only which grid a shader has; reading the cells and
// the picker's grid page come with the grids: until then a grid page shows nothing, no cell matches a
// colour and there is no cell under the pad.
#pragma once

struct rgb_triple;

constexpr int cpk_name_size = 32;

struct cpk_grid {
    char file_name[cpk_name_size]; // the ".cpk" file it was read from
    cpk_grid* next;
};

// The grid of the shader file "X.qsd" (the file "X.cpk" in the current folder), or null when the name
// holds no ".qsd" or there is no such file.
cpk_grid* cpk_read_for_shader(const char* shader_file);
void cpk_free_grid(cpk_grid* grid);

// The grid of the picker's grid page, null when none.
extern cpk_grid* cpk_current;
// Shows the current grid's page in the colour picker's area in place of the mode's controls.
void cpk_page_open();
// Selects the cell of the colour given from outside; when none matches, the picker's colour callback is
// called with it unless notify is 3.
void cpk_select_cell(const rgb_triple* rgb, int notify);
// The colour of the cell under the grid pad's cursor; 0 (out untouched) when there is none.
int cpk_cell_at_pointer(rgb_triple* out);
