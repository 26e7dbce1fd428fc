// Colour-pick grids: the ".cpk" text file beside a shader ("X.cpk" beside "X.qsd" in the shaders folder),
// a grid of coloured cells, each with an optional name and picture, over an optional background picture.
// In the installer a material keeps the grid of its shader, and the colour picker offers its cells.
//
// A grid file is outside data: a short or malformed one gives its alert and no grid, and whatever the
// read took goes back to the pools. Records come from pools that only grow.
#pragma once

#include <cstdint>
#include <string>

struct simage;

constexpr int cpk_name_size = 32;     // names keep 31 characters
constexpr int cpk_pool_block = 100;   // records added to a pool when it runs empty
constexpr int cpk_side_max = 32767;   // the largest picture side

struct cpk_cell {
    int32_t colour;                   // 0xRRGGBB
    char name[cpk_name_size];
    char picture[cpk_name_size];      // as the file says; see cpk_cell_picture
    cpk_cell* next;
};

struct cpk_grid {
    int grid_width, grid_height;      // columns x cell width, lines x cell height
    int columns, lines;
    int cell_width, cell_height;
    int frame_style;                  // the interface's frame style, -1 none
    int text_style;                   // the interface's text style, -1 none
    int32_t grid_colour;              // 0xRRGGBB, -1 none
    char background_name[cpk_name_size]; // empty: none
    simage* background;               // registered as "cpk_" + its name
    int cells_named;                  // some cell has a name
    int picking;
    cpk_cell* first_cell;             // row by row from the top-left
    cpk_grid* next;                   // in cpk_grid_list or a free list
};

// Free lists over blocks that are never returned to the heap; `taken` counts the records handed out.
struct cpk_pool_state {
    cpk_grid* free_grids = nullptr;
    cpk_cell* free_cells = nullptr;
    int32_t grids_taken = 0;
    int32_t cells_taken = 0;
};
extern cpk_pool_state cpk_pools;

// Every grid read, newest first.
extern cpk_grid* cpk_grid_list;
// The grid of the picker's grid page, null when none.
extern cpk_grid* cpk_current;

void cpk_grid_pool_refill();
void cpk_cell_pool_refill();
void cpk_init_pools();
// A cleared record from its pool.
cpk_grid* cpk_new_grid();
cpk_cell* cpk_new_cell();
void cpk_grid_release(cpk_grid* grid);
void cpk_cell_release(cpk_cell* cell);

// The grid file at `path`, found from the shaders folder by the scanner's search, put at the head of
// cpk_grid_list; null when the file is missing (without a message) or cannot be read as a grid.
cpk_grid* cpk_read(const char* path);
// The grid of the shader file "X.qsd" (any case), read from "X.cpk"; null when the name ends otherwise.
cpk_grid* cpk_read_for_shader(const char* shader_file);
// Writes the grid as "X.cpk" beside the shader "X.qsd" in the shaders folder, through a temporary file so
// that a failure leaves the old file whole; 1 when written.
int cpk_write(const char* shader_file, const cpk_grid* grid);
// Unlinks the grid and gives its records back; its background stays registered while another grid uses
// it. Freeing the current grid takes the picker out of grid mode first. Null, or a grid not in the list,
// does nothing.
void cpk_free_grid(cpk_grid* grid);

// "X" of the shader file "X.qsd", its extension found by the last '.' without regard to case; "" when the
// name ends otherwise or is no plain file name. The grid is "X.cpk", the mosaic "Xc.tga".
std::string cpk_shader_stem(const char* shader_file);
// The cell's picture file name, or null when it has none ("", "NULL" or "NIL") or the name is no plain
// file name.
const char* cpk_cell_picture(const cpk_cell* cell);
