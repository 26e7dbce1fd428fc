#include "installer/pick_grid.h"

#include <cstring>
#include <span>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "images/named_images.h"
#include "installer/pick_page.h"
#include "ui/colour_picker.h"
#include "ui/itf_file.h"

cpk_pool_state cpk_pools;
cpk_grid* cpk_grid_list = nullptr;
cpk_grid* cpk_current = nullptr;

namespace {

constexpr int alert_input_ended = 5;
constexpr int alert_picture_missing = 14;
constexpr int alert_cannot_create = 21;
constexpr int alert_file_malformed = 24;
constexpr const char* background_prefix = "cpk_";

// ---- Pools

template <class T>
void refill(T*& free_list) {
    auto* block = static_cast<T*>(mem_alloc(sizeof(T) * cpk_pool_block));
    for (int i = cpk_pool_block - 1; i >= 0; --i) {
        block[i] = T{};
        block[i].next = free_list;
        free_list = &block[i];
    }
}

template <class T>
T* take(T*& free_list, int32_t& taken, void (*refill_pool)()) {
    if (!free_list) refill_pool();
    T* r = free_list;
    free_list = r->next;
    *r = T{};
    ++taken;
    return r;
}

template <class T>
void give(T* r, T*& free_list, int32_t& taken) {
    if (!r) return;
    r->next = free_list;
    free_list = r;
    --taken;
}

// ---- The background picture

std::string background_key(const char* name) { return std::string(background_prefix) + name; }

bool shared_background(const cpk_grid* grid) {
    for (const cpk_grid* g = cpk_grid_list; g; g = g->next)
        if (g != grid && g->background == grid->background) return true;
    return false;
}

// Released only while the registry still holds it under the grid's name: a record released elsewhere may
// have been handed out again for another picture.
void release_background(cpk_grid* grid) {
    if (grid->background && !shared_background(grid) &&
        imgreg_find(background_key(grid->background_name).c_str()) == grid->background)
        imgreg_release(grid->background);
    grid->background = nullptr;
}

// Every record of the grid back to its pool.
void give_back(cpk_grid* grid) {
    release_background(grid);
    for (cpk_cell* c = grid->first_cell; c;) {
        cpk_cell* next = c->next;
        cpk_cell_release(c);
        c = next;
    }
    grid->first_cell = nullptr;
    cpk_grid_release(grid);
}

// The picture found or registered with its pixels kept, for the grid page to show; false when it cannot
// be read (its alert given).
bool take_background(cpk_grid& grid, const char* word) {
    text_copy(grid.background_name, word, cpk_name_size);
    if (!file_is_plain_name(grid.background_name)) {
        err_format(alert_picture_missing, grid.background_name);
        err_alert(0);
        return false;
    }
    const std::string key = background_key(grid.background_name);
    simage* image = imgreg_find(key.c_str());
    if (!image) image = imgreg_add(key.c_str(), grid.background_name, 0, 0, 1);
    grid.background = image;
    return imgreg_load(image) != 0;
}

// ---- Reading

[[noreturn]] void malformed(const char* path) {
    err_format(alert_file_malformed, path, scan_line);
    read_fail(alert_file_malformed);
}

// A letter standing as a word: true for "y" or "Y".
bool read_yes() {
    char word[cpk_name_size];
    scan_word(word);
    return word[0] == 'y' || word[0] == 'Y';
}

int32_t read_colour() {
    int32_t rgb[3];
    for (int32_t& v : rgb) {
        v = scan_int();
        v = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    return rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

// The file's last word may end it without a line end; only a file that ends before it is short.
void read_last_word(std::span<char> buf) {
    scan_end_ok = 1;
    const int quoted = scan_word(buf);
    if (scan_at_end && !quoted && !buf[0]) {
        err_format(alert_input_ended, g_scanner.source);
        read_fail(alert_input_ended);
    }
}

void read_cells(cpk_grid& grid) {
    const int64_t count = int64_t{grid.columns} * grid.lines;
    cpk_cell** tail = &grid.first_cell;
    for (int64_t i = 0; i < count; ++i) {
        // Linked before it is filled, so that a failure gives it back with the others.
        cpk_cell* cell = cpk_new_cell();
        *tail = cell;
        tail = &cell->next;
        cell->colour = read_colour();
        scan_word(cell->name);
        if (i + 1 < count)
            scan_word(cell->picture);
        else
            read_last_word(cell->picture);
        if (cell->name[0]) grid.cells_named = 1;
    }
}

// False when the background cannot be read; the grid's records stay linked to it for the caller.
bool read_grid(cpk_grid& grid, const char* path) {
    int width = scan_int();
    int height = scan_int();
    grid.columns = scan_int();
    grid.lines = scan_int();
    // A grid without cells, or with cells of no pixel, has no cell under the pointer.
    if (grid.columns < 1 || grid.lines < 1) malformed(path);
    char word[cpk_name_size];
    scan_word(word);
    if (word[0] && !take_background(grid, word)) return false;
    if (width < 0 || height < 0) {
        if (!grid.background) malformed(path);
        if (width < 0) width = grid.background->width;
        if (height < 0) height = grid.background->height;
    }
    grid.cell_width = width / grid.columns;
    grid.cell_height = height / grid.lines;
    if (grid.cell_width < 1 || grid.cell_height < 1) malformed(path);
    grid.grid_width = grid.columns * grid.cell_width;
    grid.grid_height = grid.lines * grid.cell_height;
    if (grid.grid_width > cpk_side_max || grid.grid_height > cpk_side_max) malformed(path);
    scan_word(word);
    grid.frame_style = itf_find_frame_style(word);
    grid.grid_colour = read_yes() ? read_colour() : -1;
    grid.picking = read_yes() ? 1 : 0;
    scan_word(word);
    grid.text_style = itf_find_text_style(word);
    read_cells(grid);
    return true;
}

// ---- Writing

// Names are written between double quotes, which a name cannot hold, and end at a line end.
std::string quotable(const char* name) {
    std::string s(name);
    for (char& c : s) {
        if (c == '"')
            c = '\'';
        else if (c == '\n' || c == '\r')
            c = ' ';
    }
    return s;
}

const char* frame_name(int index) {
    const frame_style* s = itf_frame_style_at(index);
    return s ? s->name : "";
}

const char* text_style_name(int index) {
    const text_style* s = itf_text_style_at(index);
    return s ? s->name : "";
}

void write_grid(fio_stream& out, const cpk_grid& g) {
    out.printf("#Width (pixels)\n%d\n#Height (pixels)\n%d\n", g.grid_width, g.grid_height);
    out.printf("#Nb of columns\n%d\n#Nb of line\n%d\n", g.columns, g.lines);
    out.printf("#Background image\n\"%s\"\n", quotable(g.background_name).c_str());
    out.printf("#Frame name\n\"%s\"\n", quotable(frame_name(g.frame_style)).c_str());
    out.puts("#Grid color\n");
    if (g.grid_colour == -1)
        out.puts("N\n");
    else
        out.printf("Y %3d %3d %3d\n", g.grid_colour >> 16 & 0xFF, g.grid_colour >> 8 & 0xFF, g.grid_colour & 0xFF);
    out.printf("#Picking\n%s\n", g.picking ? "Y" : "N");
    out.printf("#Style name\n\"%s\"\n\n", quotable(text_style_name(g.text_style)).c_str());
    for (const cpk_cell* c = g.first_cell; c; c = c->next) {
        const std::string name = quotable(c->name);
        out.printf("%3d %3d %3d  \"%s\"%s\"%s\"\n", c->colour >> 16 & 0xFF, c->colour >> 8 & 0xFF, c->colour & 0xFF,
                   name.c_str(), text_repeat(' ', 33 - static_cast<int>(name.size())), quotable(c->picture).c_str());
    }
}

} // namespace

void cpk_grid_pool_refill() { refill(cpk_pools.free_grids); }
void cpk_cell_pool_refill() { refill(cpk_pools.free_cells); }

void cpk_init_pools() {
    cpk_grid_pool_refill();
    cpk_cell_pool_refill();
}

cpk_grid* cpk_new_grid() { return take(cpk_pools.free_grids, cpk_pools.grids_taken, cpk_grid_pool_refill); }
cpk_cell* cpk_new_cell() { return take(cpk_pools.free_cells, cpk_pools.cells_taken, cpk_cell_pool_refill); }
void cpk_grid_release(cpk_grid* grid) { give(grid, cpk_pools.free_grids, cpk_pools.grids_taken); }
void cpk_cell_release(cpk_cell* cell) { give(cell, cpk_pools.free_cells, cpk_pools.cells_taken); }

std::string cpk_shader_stem(const char* shader_file) {
    const char* dot = shader_file ? std::strrchr(shader_file, '.') : nullptr;
    if (!dot || text_compare_nocase(dot, ".qsd") != 0) return {};
    std::string stem(shader_file, dot);
    if (!file_is_plain_name((stem + ".cpk").c_str())) return {};
    return stem;
}

const char* cpk_cell_picture(const cpk_cell* cell) {
    if (!cell || !cell->picture[0] || text_compare_nocase(cell->picture, "NULL") == 0 ||
        text_compare_nocase(cell->picture, "NIL") == 0 || !file_is_plain_name(cell->picture))
        return nullptr;
    return cell->picture;
}

cpk_grid* cpk_read(const char* path) {
    if (!path || !*path) return nullptr;
    folder_enter_shaders();
    cpk_grid* grid = cpk_new_grid();
    bool whole = false;
    scan_guarded([&] {
        // A shader without a grid is the ordinary case: no message.
        if (scan_open(path)) whole = read_grid(*grid, path);
    });
    if (!whole) {
        give_back(grid);
        return nullptr;
    }
    grid->next = cpk_grid_list;
    cpk_grid_list = grid;
    return grid;
}

cpk_grid* cpk_read_for_shader(const char* shader_file) {
    const std::string stem = cpk_shader_stem(shader_file);
    return stem.empty() ? nullptr : cpk_read((stem + ".cpk").c_str());
}

int cpk_write(const char* shader_file, const cpk_grid* grid) {
    const std::string stem = cpk_shader_stem(shader_file);
    if (!grid || stem.empty() || !folder_enter_shaders()) return 0;
    const std::string name = stem + ".cpk";
    // The file the installer copied may differ in case from the shader's name.
    const std::string actual = file_actual_name(name.c_str());
    const std::string target = actual.empty() ? name : actual;
    fio_stream out;
    std::string tmp;
    bool written = fio_save_begin(out, target, "qvcpk%d.tmp", tmp);
    if (written) {
        write_grid(out, *grid);
        written = fio_save_commit(out, tmp, target);
    }
    if (written) return 1;
    err_format(alert_cannot_create, target);
    err_alert(0);
    return 0;
}

void cpk_free_grid(cpk_grid* grid) {
    if (!grid) return;
    // The picker's page would go on showing a grid that is gone.
    if (grid == cpk_current) {
        const bool shown = cpk_page.pad.get() != nullptr;
        cpk_page_drop();
        picker_set_grid_mode(0);
        cpk_current = nullptr;
        // The picker shows its own controls in place of the page.
        if (shown && picker.built) {
            picker_close();
            picker_open();
        }
    }
    cpk_grid** link = &cpk_grid_list;
    while (*link && *link != grid) link = &(*link)->next;
    // Not in the list: already freed, and giving it back twice would hand it out twice.
    if (!*link) return;
    *link = grid->next;
    grid->next = nullptr;
    give_back(grid);
}
