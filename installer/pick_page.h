// The colour picker's grid page in the installer: the current colour-pick grid's cells as a value pad in
// the picker's area in place of the mode's controls, with a field for the cells' names below it. A pick
// on a cell gives the picker its colour, shows its name and gives its picture to the selected image map.
// The mosaic composes the cells' pictures into a background for the grid.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/widget.h"

struct rgb_triple;
struct cpk_grid;
struct cpk_cell;
struct graph;
struct tree_map;

// The page's widgets in the picker's host window, and the background as the pad draws it.
struct cpk_page_rec {
    wid_ref pad;
    wid_ref name_field;
    std::vector<uint32_t> picture; // the background cut or widened to the grid, rows from the top
};
extern cpk_page_rec cpk_page;

// The name field's place below the pad.
constexpr int cpk_name_gap = 15;
constexpr int cpk_name_min_width = 100;
constexpr int cpk_name_item = 9001;   // its height
constexpr int cpk_name_style_item = 9002; // its colours and font when the grid has no text style

// The colour of the cell that the page handled last, -1 none: the pointer still on that cell with no
// button held changes nothing.
extern int32_t cpk_last_cell_colour;

// The grid of the picker's page, null none: the picker shows the page while it has one.
void cpk_set_current(cpk_grid* grid);
// The grid of the material whose shader control panel shows the graph (the current material first).
cpk_grid* cpk_grid_for_panel(const graph* g);

// Shows the current grid's page in the colour picker's area: the pad, and the name field when some cell
// has a name.
void cpk_page_open();
// The pad as large as the grid, centred in the picker's area.
void cpk_page_make_pad();
// The name field under the pad; once while it exists.
void cpk_page_make_name_field();
// The pad's drawing: the cells in their colours without a background, the grid's lines over it.
void cpk_page_draw(widget* pad);
// The pad's value changed: it snaps to the cell's centre, and a new cell (or any with the button held)
// is shown, gives its picture and its colour.
void cpk_page_pointer(widget* pad, int x, int y, int line);
// The one-shot hover callback after a pick: the cross-hair is shown again once the button is up.
void cpk_page_pointer_done(widget* w, int x, int y, int line);
// The colour of the cell under the grid pad's cursor, column and row held inside the grid; 0 (out
// untouched) when there is no page.
int cpk_cell_at_pointer(rgb_triple* out);
// Selects the cell whose picture is the selected map's texture, else the cell of the colour; when none
// matches the cross-hair is hidden and the picker's colour callback is called, unless mode is 3.
void cpk_select_cell(const rgb_triple* rgb, int mode);
void cpk_show_name(const char* text);
// The cell's picture becomes the texture of the selected image map, which is re-shaded; nothing without
// a picture, a selected map, or when the picture cannot be loaded.
void cpk_assign_picture(const cpk_cell* cell);
// The map takes the picture of the shaders folder as its texture (the old one released) and the current
// material is shaded again; 0 when the picture cannot be loaded, the map then as it was.
int inst_map_take_picture(tree_map* map, const char* file);
void cpk_page_closed();
// The page's widgets gone (the picker closes, or the grid it shows is freed).
void cpk_page_drop();
// Composes the cells' pictures into "Xc.tga" beside the current material's shader "X.qsd" and makes it
// the grid's background: Ctrl held scales each picture to the cell, Ctrl with Shift to half its size,
// otherwise each keeps its size. A failed write keeps the old background; the grid file is written in
// either case. 1 when the picture was written.
int cpk_build_mosaic();
