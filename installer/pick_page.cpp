/*
 * Shows the current grid in the colour picker as a pad, with a name field when cells are named,
 * and turns a pointer position into a colour, a name and a picture for the selected image map. Pad
 * rows count from the bottom but cells are linked from the top-left, so rows are flipped between
 * the two. The functions share cpk_current and cpk_page: the grid is set first, then the pad is
 * made, then the name field, which is placed from the pad. The mosaic code joins the cells'
 * pictures into one image, which becomes the grid's background.
 */
#include "installer/pick_page.h"

#include <algorithm>
#include <string>

#include "app/thumb_cache.h"
#include "core/colour_models.h"
#include "core/convert.h"
#include "core/folders.h"
#include "core/strings.h"
#include "images/catalog.h"
#include "images/named_images.h"
#include "installer/pick_grid.h"
#include "materials/property_tree.h"
#include "materials/selection.h"
#include "render/reshade.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "ui/colour_picker.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"
#include "ui/widget_draw.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"

cpk_page_rec cpk_page;
// Packed colour of the cell last shown or pointed at. pack gives 0 to 0xFFFFFF, so -1 matches no
// cell and the next pointer event is not taken for a repeat.
int32_t cpk_last_cell_colour = -1;

namespace {

// One less than cpk_name_size, which leaves room for the terminating NUL.
constexpr int name_length = 31;

// Clamping comes before the shifts so that an out-of-range part cannot spill into its neighbour:
// 300, -5, 16 gives 0xFF0010.
int32_t pack(const rgb_triple& c) {
    return std::clamp(c.red, 0, 255) << 16 | std::clamp(c.green, 0, 255) << 8 | std::clamp(c.blue, 0, 255);
}

rgb_triple unpack(int32_t v) { return rgb_triple{v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF}; }

// The page of the current grid, or null.
widget* page_pad() { return cpk_current ? cpk_page.pad.get() : nullptr; }

// Walks the list from the first cell, so the cost grows with the index. An index past the end
// gives null, and callers test for it.
const cpk_cell* cell_at(const cpk_grid& g, int64_t index) {
    const cpk_cell* c = g.first_cell;
    for (int64_t i = 0; c && i < index; ++i) c = c->next;
    return c;
}

// Column and row (from the bottom, as the pad's y runs) of a pad value, held inside the grid: the pad's
// values reach the grid's width and height, one past the last column and the top row.
int column_of(const cpk_grid& g, double x) {
    // With 4 columns of 40 pixels, a value of 160 divides to 4 and is held at column 3.
    return int(std::clamp<int64_t>(double_to_i64(x) / g.cell_width, 0, g.columns - 1));
}
int row_of(const cpk_grid& g, double y) {
    return int(std::clamp<int64_t>(double_to_i64(y) / g.cell_height, 0, g.lines - 1));
}

// The cell's centre as the pad holds it; a cell one pixel wide keeps its own column.
void snap(widget* pad, const cpk_grid& g, int column, int row, int redraw) {
    // Column 2 of cells 40 pixels wide gives 80 + 19 = 99. Without the max, a width of 1 would
    // give -1 and land in the column to the left.
    const int64_t x = int64_t(column) * g.cell_width + std::max(g.cell_width / 2 - 1, 0);
    const int64_t y = int64_t(row) * g.cell_height + g.cell_height / 2;
    wid_set_values(pad, double(x), double(y), redraw, 3);
}

// Shows cell `index` (row by row from the top-left) on the pad and its name.
void show_cell(widget* pad, const cpk_grid& g, int64_t index, const cpk_cell& cell) {
    // In a grid of 4 columns and 3 lines, index 6 is column 2 of the second line from the top,
    // which is row 3 - 1 - 1 = 1 from the bottom.
    const int column = int(index % g.columns);
    const int row = g.lines - 1 - int(index / g.columns);
    snap(pad, g, column, row, 1);
    wid_show_thumb(pad, 1);
    cpk_show_name(cell.name);
    // Recorded as if the pointer had chosen it, so that a pointer event on this colour with the
    // button up does not report it again.
    cpk_last_cell_colour = cell.colour;
}

// The selected image map of the current material; a shading leaf carries no picture.
tree_map* selected_map() {
    // The kind is tested before the downcast, since a node of another kind is not a tree_map.
    tree_node* n = ptree_current_node();
    return n && n->kind == 'm' ? static_cast<tree_map*>(n) : nullptr;
}

// The background's pixels cut or widened (in black) to the grid, for the pad to draw as its picture.
bool take_picture(const cpk_grid& g) {
    int w = 0, h = 0;
    const pixel32* pixels = g.background ? imgreg_pixels(g.background, &w, &h) : nullptr;
    if (!pixels || w <= 0 || h <= 0) return false;
    std::vector<uint32_t>& out = cpk_page.picture;
    // Starts wholly black, so the part of the grid that the background does not reach needs no
    // further work. The buffer has the grid's row length, while the source keeps its own, hence
    // the two different strides in the copy below.
    out.assign(size_t(g.grid_width) * size_t(g.grid_height), 0);
    const int rows = std::min(h, g.grid_height), columns = std::min(w, g.grid_width);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            out[size_t(y) * size_t(g.grid_width) + size_t(x)] = pixel_value(pixels[size_t(y) * size_t(w) + size_t(x)]) & 0xFFFFFF;
    return true;
}

// ---- The mosaic

struct picture_pixels {
    // Holds width * height values, row after row, with the top byte cleared so that they compare
    // and mix with cell colours.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

// The cell's picture from the shaders folder as a named image, registered for the occasion when it is
// not one yet; false when it cannot be read.
bool read_cell_picture(const char* file, picture_pixels& out) {
    const std::string key = std::string("cpk_") + file;
    simage* image = imgreg_find(key.c_str());
    // Remembers whether the record was registered here. One that was already in the registry may
    // be a grid's background and must outlive this call, so it is not released below.
    const bool own = image == nullptr;
    if (own) image = imgreg_add(key.c_str(), file, 0, 0, 1);
    int w = 0, h = 0;
    folder_enter_shaders();
    const pixel32* p = imgreg_pixels(image, &w, &h);
    const bool read = p && w > 0 && h > 0;
    if (read) {
        out.width = w;
        out.height = h;
        // The pixels are copied out before the release, so the result does not depend on the
        // registry's record.
        out.pixels.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = pixel_value(p[i]) & 0xFFFFFF;
    }
    if (own) imgreg_release(image);
    return read;
}

// The size the mode gives a picture.
void mosaic_size(const cpk_grid& g, int mode, int w, int h, int& nw, int& nh) {
    // Mode 0, or another value than 1 and 2, keeps the picture's size. Mode 1 asks for the cell's
    // size and mode 2 for half the picture, at least one pixel a side: 5 by 1 becomes 2 by 1.
    nw = w;
    nh = h;
    if (mode == 1) {
        nw = g.cell_width;
        nh = g.cell_height;
    } else if (mode == 2) {
        nw = std::max(w / 2, 1);
        nh = std::max(h / 2, 1);
    }
}

// Does no clipping: x0 and y0 are the cell's top-left corner on the canvas, and the caller must
// make sure that the whole cell fits.
void fill_cell(std::vector<uint32_t>& canvas, const cpk_grid& g, int x0, int y0, uint32_t colour) {
    for (int y = 0; y < g.cell_height; ++y)
        std::fill_n(canvas.begin() + int64_t(y0 + y) * g.grid_width + x0, g.cell_width, colour);
}

// A picture smaller than the cell stands in its centre; a larger one is cut from its top-left corner.
void place_picture(std::vector<uint32_t>& canvas, const cpk_grid& g, int x0, int y0, const uint32_t* pixels, int w,
                   int h) {
    // In a cell 40 wide, a picture 20 wide starts 10 pixels in, and one 60 wide starts at 0 with
    // its first 40 columns copied. Width and height are treated apart, so a picture may be centred
    // one way and cut the other.
    const int dx = w < g.cell_width ? (g.cell_width - w) / 2 : 0;
    const int dy = h < g.cell_height ? (g.cell_height - h) / 2 : 0;
    const int columns = std::min(w, g.cell_width), rows = std::min(h, g.cell_height);
    for (int y = 0; y < rows; ++y)
        std::copy_n(pixels + int64_t(y) * w, columns, canvas.begin() + int64_t(y0 + dy + y) * g.grid_width + x0 + dx);
}

// Builds the mosaic in the grid's own size, cell after cell from the top-left. A cell without a
// readable picture, or whose picture cannot be scaled, is filled with its colour. Where a picture
// is smaller than its cell, the rest stays black.
std::vector<uint32_t> compose(const cpk_grid& g, int mode) {
    std::vector<uint32_t> canvas(size_t(g.grid_width) * size_t(g.grid_height), 0);
    int x = 0, y = 0;
    for (const cpk_cell* c = g.first_cell; c && y + g.cell_height <= g.grid_height; c = c->next) {
        picture_pixels pic;
        const char* file = cpk_cell_picture(c);
        if (file && read_cell_picture(file, pic)) {
            int nw = 0, nh = 0;
            mosaic_size(g, mode, pic.width, pic.height, nw, nh);
            const uint32_t* scaled = pic.pixels.data();
            if (nw != pic.width || nh != pic.height) {
                scaled = app_scale_image(pic.pixels.data(), pic.width, pic.height, nw, nh);
                // Shrinking keeps the picture's shape inside the size asked for.
                const thumb_fit f = app_scaled_size(pic.width, pic.height, nw, nh);
                // The fitted size replaces the one asked for, because place_picture uses the width
                // as the row length of the scaled pixels.
                nw = f.width;
                nh = f.height;
            }
            if (scaled)
                place_picture(canvas, g, x, y, scaled, nw, nh);
            else
                fill_cell(canvas, g, x, y, uint32_t(c->colour));
        } else {
            fill_cell(canvas, g, x, y, uint32_t(c->colour));
        }
        x += g.cell_width;
        // Moves to the next line once another whole cell would not fit: with a grid 160 wide and
        // cells of 40, x reaches 160 after the fourth cell and returns to 0.
        if (x + g.cell_width > g.grid_width) {
            x = 0;
            y += g.cell_height;
        }
    }
    return canvas;
}

// Compares records, not names, and skips the grid itself, so the answer holds whether or not its
// own background has been changed yet.
bool used_elsewhere(const cpk_grid& g, const simage* image) {
    for (const cpk_grid* o = cpk_grid_list; o; o = o->next)
        if (o != &g && o->background == image) return true;
    return false;
}

// The grid's background becomes the named image of `name`; the old one is released unless another grid
// shows it.
void change_background(cpk_grid& g, const std::string& name) {
    simage* old = g.background;
    text_copy(g.background_name, name.c_str(), cpk_name_size);
    const std::string key = "cpk_" + name;
    simage* image = imgreg_find(key.c_str());
    // The picture just written is read again, unless another grid still shows the earlier one.
    if (image && !used_elsewhere(g, image)) {
        // The old background and the found record can be the same one. Clearing old keeps it from
        // being released a second time at the end.
        if (image == old) old = nullptr;
        imgreg_release(image);
        image = nullptr;
    }
    if (!image) image = imgreg_add(key.c_str(), name.c_str(), 0, 0, 1);
    folder_enter_shaders();
    imgreg_load(image);
    g.background = image;
    // Comes after the grid has taken the new record, so the grid does not point at a released
    // picture.
    if (old && old != image && !used_elsewhere(g, old)) imgreg_release(old);
}

} // namespace

void cpk_set_current(cpk_grid* grid) {
    // The page holds the pad, name field and picture of the former grid, so it goes when the grid
    // changes. Setting the same grid again keeps the page.
    if (grid != cpk_current) cpk_page_drop();
    cpk_current = grid;
    picker_set_grid_mode(grid ? 1 : 0);
}

cpk_grid* cpk_grid_for_panel(const graph* g) {
    // Without this test, a null graph would match a material that has none.
    if (!g) return nullptr;
    // The current material is asked first, so its grid wins when another material in the table has
    // the same graph.
    if (cur_material && cur_material->graph == g) return cur_material->pick_grid;
    for (int32_t i = 0; i < material_count; ++i)
        if (material_table[i].graph == g) return material_table[i].pick_grid;
    return nullptr;
}

void cpk_page_open() {
    if (!cpk_current) return;
    // The pad must come first: the name field takes its position from it and is not made without
    // it.
    cpk_page_make_pad();
    if (cpk_current->cells_named) cpk_page_make_name_field();
}

void cpk_page_make_pad() {
    const cpk_grid* g = cpk_current;
    window_rec* window = itf_window_of(picker.host_window);
    if (!g || !window) return;
    widget* old = cpk_page.pad.get();
    wid_destroy(&old);
    // Centres the pad in the picker's area. A grid larger than the area sticks out equally on both
    // sides: 300 pixels in an area of 200 starts 50 to the left.
    const int64_t x = picker.area_x + (int64_t(picker.area_width) - g->grid_width) / 2;
    const int64_t y = picker.area_y + (int64_t(picker.area_height) - g->grid_height) / 2;
    widget* pad = wid_create(WID_PAD, window, int32_t(x), int32_t(y), g->grid_width, g->grid_height);
    if (!pad) return;
    cpk_page.pad.set(pad);
    wid_enable(pad, 1);
    // The ranges equal the grid's size, so one unit of a value is one pixel and dividing by the
    // cell size gives the column or row.
    wid_set_ranges(pad, 0, g->grid_width, 0, g->grid_height, 3);
    wid_set_values(pad, 0, 0, 3, 3);
    cpk_page.picture.clear();
    if (take_picture(*g)) wid_set_picture(pad, cpk_page.picture.data(), g->grid_width, g->grid_height, 2);
    pad->callbacks.after_draw = cpk_page_draw;
    pad->callbacks.action = cpk_page_pointer;
    if (const frame_style* f = itf_frame_style_at(g->frame_style))
        wid_set_frame(pad, f->colours[0], f->colours[1], f->colours[2], f->colours[3], f->colours[4], f->colours[5]);
    wid_show_thumb(pad, 1);
    wid_show(pad, 1);
}

void cpk_page_make_name_field() {
    const cpk_grid* g = cpk_current;
    const widget* pad = cpk_page.pad.get();
    window_rec* window = itf_window_of(picker.host_window);
    // A field that already exists is kept, so a repeated call makes no second one.
    if (!g || !pad || !window || cpk_page.name_field.get()) return;
    const int host = picker.host_window;
    int item_w = 0, item_h = 0;
    if (!itf_item_size(host, cpk_name_item, &item_w, &item_h) || item_h <= 0) return;
    int c[6] = {};
    font_metrics* font = nullptr;
    int alignment = 1;
    // The grid's own text style comes first. When its index finds none, colours, font and
    // alignment come from the host window's style item.
    if (const text_style* s = itf_text_style_at(g->text_style)) {
        std::copy(std::begin(s->colours), std::end(s->colours), c);
        font = s->font;
        alignment = s->alignment;
    } else {
        itf_item_colours(host, cpk_name_style_item, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
        itf_item_font(host, cpk_name_style_item, &font);
        itf_item_alignment(host, cpk_name_style_item, &alignment);
    }
    const int width = std::max(g->grid_width, cpk_name_min_width);
    // Centred under the pad, and starts left of it when the minimum width is the larger: a field
    // 160 wide under a pad 100 wide begins 30 pixels before the pad.
    const int64_t x = pad->x + (int64_t(pad->w) - width) / 2;
    const int64_t y = int64_t(pad->y) + pad->h + cpk_name_gap;
    widget* field = wid_create(WID_TEXT, window, int32_t(x), int32_t(y), width, item_h);
    if (!field) return;
    wid_add_line(field, " ", 0, 0, width, item_h, font, name_length, alignment, 1, 0, 0, c[0], c[1], c[2], c[3], c[4],
                 c[5]);
    wid_enable(field, 1);
    wid_show(field, 1);
    cpk_page.name_field.set(field);
}

void cpk_page_draw(widget* pad) {
    const cpk_grid* g = cpk_current;
    window_rec* window = wid_window(pad);
    if (!g || !window || pad != cpk_page.pad.get()) return;
    // The cross-hair is XOR: it comes off while the cells cover it.
    const int thumb = (pad->flags & WIDF_THUMB) ? 1 : 0;
    wid_draw_pad_marker(pad, 0);
    win_set_port(window);
    gfx_set_pen_mode(0);
    // With a background the cells are not painted, since their colours would cover the picture.
    if (!g->background) {
        int x = 0, y = 0;
        for (const cpk_cell* c = g->first_cell; c && y < g->grid_height; c = c->next) {
            gfx_set_colour(c->colour);
            gfx_move_to(pad->x + x, pad->y + y);
            gfx_paint_rect(g->cell_width, g->cell_height);
            x += g->cell_width;
            if (x >= g->grid_width) {
                x = 0;
                y += g->cell_height;
            }
        }
    }
    if (g->grid_colour != -1) {
        gfx_set_colour(g->grid_colour);
        // Starts at 1 because lines are drawn between cells, not along the outer edge: 4 columns
        // give 3 vertical lines.
        for (int i = 1; i < g->columns; ++i) {
            gfx_move_to(pad->x + i * g->cell_width, pad->y);
            gfx_line(0, pad->h - 1);
        }
        for (int i = 1; i < g->lines; ++i) {
            gfx_move_to(pad->x, pad->y + i * g->cell_height);
            gfx_line(pad->w - 1, 0);
        }
    }
    if (thumb) wid_draw_pad_marker(pad, 1);
}

// Handles a pointer event on the pad: hides the marker, snaps the values to the cell's centre,
// then passes the cell on as name, picture and colour. The marker comes back through
// cpk_page_pointer_done.
void cpk_page_pointer(widget* w, int, int, int) {
    widget* pad = page_pad();
    const cpk_grid* g = cpk_current;
    if (!pad || w != pad) return;
    wid_show_thumb(pad, 0);
    wid_set_hover_callback(cpk_page_pointer_done);
    snap(pad, *g, column_of(*g, wid_x_value(pad)), row_of(*g, wid_y_value(pad)), 3);
    rgb_triple colour{};
    if (!cpk_cell_at_pointer(&colour)) return;
    const int32_t packed = pack(colour);
    // An unchanged colour is dropped while the button is up, which spares the texture and render
    // work below. With the button down it is reported again.
    if (packed == cpk_last_cell_colour && !win_mouse_down) return;
    cpk_last_cell_colour = packed;
    const int64_t index = int64_t(g->lines - 1 - row_of(*g, wid_y_value(pad))) * g->columns + column_of(*g, wid_x_value(pad));
    const cpk_cell* cell = cell_at(*g, index);
    if (cell) {
        cpk_show_name(cell->name);
        cpk_assign_picture(cell);
    }
    // Assigning a picture redoes the current material, so the page is looked up again before going
    // on. The colour below is a local copy and does not need the cell.
    if (!page_pad()) return;
    picker.last_colour = colour;
    picker_show_values(&colour);
    if (picker.callback) picker.callback(&colour);
}

void cpk_page_pointer_done(widget*, int, int, int) {
    wid_set_hover_callback(nullptr);
    if (widget* pad = page_pad()) wid_show_thumb(pad, 1);
}

// Returns 1 with the cell's colour in out. On 0, without a page or a cell, out is left as it was.
int cpk_cell_at_pointer(rgb_triple* out) {
    const widget* pad = page_pad();
    const cpk_grid* g = cpk_current;
    if (!pad || !out) return 0;
    const int column = column_of(*g, wid_x_value(pad));
    const int row_from_top = g->lines - 1 - row_of(*g, wid_y_value(pad));
    const cpk_cell* cell = cell_at(*g, int64_t(row_from_top) * g->columns + column);
    if (!cell) return 0;
    *out = unpack(cell->colour);
    return 1;
}

// Marks the cell that fits the current material: first one whose picture is the selected map's
// texture, then one of exactly the given colour. The first match ends the call without the
// callback. With no match the marker is hidden, and the callback gets the colour unless mode is 3.
void cpk_select_cell(const rgb_triple* rgb, int mode) {
    if (!rgb) return;
    widget* pad = page_pad();
    if (pad) {
        const cpk_grid& g = *cpk_current;
        const tree_map* map = selected_map();
        const texture* t = map ? tex_record(map->texture) : nullptr;
        int64_t i = 0;
        if (t && t->name[0])
            for (const cpk_cell* c = g.first_cell; c; c = c->next, ++i) {
                const char* picture = cpk_cell_picture(c);
                if (picture && text_compare_nocase(picture, t->name) == 0) {
                    show_cell(pad, g, i, *c);
                    return;
                }
            }
        const int32_t wanted = pack(*rgb);
        i = 0;
        for (const cpk_cell* c = g.first_cell; c; c = c->next, ++i)
            if (c->colour == wanted) {
                show_cell(pad, g, i, *c);
                return;
            }
        wid_show_thumb(pad, 0);
    }
    if (mode == 3 || !picker.callback) return;
    // The callback takes a pointer it could write through, so it gets a copy and the caller's
    // colour stays unchanged.
    rgb_triple colour = *rgb;
    picker.callback(&colour);
}

void cpk_show_name(const char* text) {
    widget* field = cpk_page.name_field.get();
    if (!field) return;
    // An empty name is shown as a space, the same text the line was made with.
    wid_set_line_text(field, 0, text && *text ? text : " ", 3);
    wid_paint(field);
}

void cpk_assign_picture(const cpk_cell* cell) {
    const char* file = cpk_cell_picture(cell);
    tree_map* map = file ? selected_map() : nullptr;
    if (!map) return;
    // The map already shows this picture, so moving within a cell causes no reload or redraw.
    if (const texture* t = tex_find(file); t && t == tex_record(map->texture)) return;
    inst_map_take_picture(map, file);
}

// Gives the map the texture of a file in the shaders folder and redoes the current material.
// Returns 1 on success; on 0 the map keeps its former texture.
int inst_map_take_picture(tree_map* map, const char* file) {
    if (!map || !file) return 0;
    const int32_t index = tex_add(file, folder_shaders.number, folder_shaders.path.c_str());
    if (!tex_load(index)) {
        // Nobody holds it, and a failed record is never tried again while it is held.
        tex_release(index);
        return 0;
    }
    const int32_t old = map->texture;
    // Must be read before the flag is cleared below: it tells whether the map held a reference to
    // the old texture, and without one there is nothing to release.
    const bool held = !(map->map_flags & MAP_NO_TEXREF);
    map->texture = index;
    map->map_flags &= ~MAP_NO_TEXREF;
    map->picture_kept = 0;
    if (old >= 0 && held) tex_release(old);
    sel_derive_node_pointers();
    render_redo_current_material();
    return 1;
}

void cpk_page_closed() {}

void cpk_page_drop() {
    // The pad it would bring the marker back on is about to be destroyed.
    if (wid_hover_callback == cpk_page_pointer_done) wid_set_hover_callback(nullptr);
    // The erase colour is shared state, so it is set to the host window's background just while
    // the widgets are destroyed and then put back.
    const int32_t erase = wid_erase_colour;
    const int background = itf_background(picker.host_window);
    if (background >= 0) wid_set_erase_colour(background);
    for (wid_ref* r : {&cpk_page.pad, &cpk_page.name_field}) {
        widget* w = r->get();
        wid_destroy(&w);
        r->set(nullptr);
    }
    wid_set_erase_colour(erase);
    // Assigning a new vector gives the memory back, which clear() would not do. It comes after the
    // pad that was handed this data is gone.
    cpk_page.picture = std::vector<uint32_t>();
    cpk_last_cell_colour = -1;
}

// Writes the joined cell pictures beside the current material's shader, "wood.qsd" giving
// "woodc.tga", and shows them as the grid's background. The result tells whether the picture was
// written, not whether the grid file was.
int cpk_build_mosaic() {
    cpk_grid* g = cpk_current;
    if (!g || !cur_material || cur_material->pick_grid != g) return 0;
    const std::string stem = cpk_shader_stem(cur_material->shader_file);
    if (stem.empty()) return 0;
    // Ctrl alone fits pictures to their cells, Ctrl with Shift halves them, and without Ctrl they
    // keep their size.
    const int mode = win_ctrl_down() ? (win_shift_down() ? 2 : 1) : 0;
    const std::vector<uint32_t> canvas = compose(*g, mode);
    const std::string name = stem + "c.tga";
    int written = 0;
    if (folder_enter_shaders()) {
        std::vector<pixel32> rows(canvas.size());
        for (size_t i = 0; i < canvas.size(); ++i) rows[i] = pixel_from(canvas[i]);
        written = img_write_targa(name.c_str(), rows.data(), g->grid_width, g->grid_height);
    }
    if (written) change_background(*g, name);
    // Follows change_background, so that the grid file names the new picture.
    cpk_write(cur_material->shader_file, g);
    if (written && cpk_page.pad.get()) {
        // The page shows the new background.
        cpk_page_drop();
        cpk_page_open();
    }
    return written;
}
