// Colour-pick grids: the ".cpk" file beside a shader, whose coloured cells the installer's colour picker
// offers for the materials of that shader. So far only which grid a shader has; reading the cells and
// the picker's grid page come with the grids.
#pragma once

constexpr int cpk_name_size = 32;

struct cpk_grid {
    char file_name[cpk_name_size]; // the ".cpk" file it was read from
    cpk_grid* next;
};

// The grid of the shader file "X.qsd" (the file "X.cpk" in the current folder), or null when the name
// holds no ".qsd" or there is no such file.
cpk_grid* cpk_read_for_shader(const char* shader_file);
void cpk_free_grid(cpk_grid* grid);
