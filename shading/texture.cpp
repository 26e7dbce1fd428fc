/*
 * Keeps a table of picture textures shared by name and counted by reference, and loads their
 * pixels into tiles held in a swap store. Adding a texture records just its name and folder;
 * loading opens the picture, takes its palette, cuts the size into tiles and copies the rows into
 * them. Callers hold table indexes, which stay valid when the table grows, whereas record pointers
 * do not. A failed load is remembered in the record's flags and is not tried again. The end of the
 * code works on texels and colours: a bump gradient and a blend towards grey.
 */
#include "shading/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/run.h"
#include "app/thumb_cache.h"
#include "core/convert.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "images/image_file.h"
#include "materials/selection.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/status_line.h"

texture_table_rec texture_table{nullptr, 0, 0};

namespace {

// Cuts a long text to size - 1 bytes and always ends it with a zero; a null source gives an empty
// text. The size must be at least 1.
void copy_text(char* dst, const char* src, size_t size) {
    size_t n = src ? std::strlen(src) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
}

// The records move: the selection's record pointer moves with them.
void grow_table() {
    int32_t cap = texture_table.capacity + texture_table_step;
    texture* old = texture_table.records;
    int32_t current = -1;
    // The selection is turned into an index while the old addresses still hold, and back into a
    // pointer after the move. If it points to no record here it is left alone.
    for (int32_t i = 0; i < texture_table.capacity; ++i)
        if (cur_texture == old + i) current = i;
    auto* grown = static_cast<texture*>(mem_alloc(sizeof(texture) * static_cast<size_t>(cap)));
    const size_t kept = sizeof(texture) * static_cast<size_t>(texture_table.capacity);
    if (kept) std::memcpy(grown, old, kept);
    for (int32_t i = texture_table.capacity; i < cap; ++i) {
        grown[i] = texture{};
        grown[i].flags = TEX_FREE;
    }
    mem_free(old);
    texture_table.records = grown;
    texture_table.capacity = cap;
    if (current >= 0) cur_texture = grown + current;
}

// The pixels and everything made from them go; the slot is free again.
void free_record(texture& t) {
    // The thumbnail cache knows the record by its address, so it must be told before the slot is
    // emptied and can be given to another texture.
    app_thumb_cache_forget(&t);
    vm_destroy(t.tile_store);
    mem_free(t.palette);
    mem_free(t.tile_table);
    t = texture{};
    t.flags = TEX_FREE;
}

} // namespace

// Compares without regard to case and passes over free slots.
texture* tex_find(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < texture_table.capacity; ++i) {
        texture& t = texture_table.records[i];
        if (!(t.flags & TEX_FREE) && text_compare_nocase(t.name, name) == 0) return &t;
    }
    return nullptr;
}

// Turns an index into a record, with null for an index out of range or a free slot; the functions
// below that take an index rely on this check.
texture* tex_record(int32_t index) {
    if (index < 0 || index >= texture_table.capacity) return nullptr;
    texture& t = texture_table.records[index];
    return (t.flags & TEX_FREE) ? nullptr : &t;
}

// The name alone decides a match: when it is found the count goes up and the folder arguments are
// not used. Otherwise the first free slot is taken.
int32_t tex_add(const char* name, int32_t folder_number, const char* folder_path) {
    if (texture* t = tex_find(name)) {
        ++t->refs;
        return static_cast<int32_t>(t - texture_table.records);
    }
    int32_t slot = 0;
    while (slot < texture_table.capacity && !(texture_table.records[slot].flags & TEX_FREE)) ++slot;
    // After growing, slot equals the old capacity and so is the first of the new free records. The
    // reference below must be taken after this, since growing moves the records.
    if (slot == texture_table.capacity) grow_table();
    texture& t = texture_table.records[slot];
    t = texture{};
    copy_text(t.name, name, sizeof t.name);
    copy_text(t.folder_path, folder_path, sizeof t.folder_path);
    t.folder_number = folder_number;
    t.refs = 1;
    ++texture_table.used;
    return slot;
}

// ---- Tiles

namespace {

constexpr int32_t tile_bytes_aim = 16000;
constexpr int32_t palette_tile_rows = 178;
constexpr int32_t colour_tile_rows = 103;

// Rounds up for a non-negative a and a positive b: 480 by 178 gives 3.
int32_t ceil_div(int32_t a, int32_t b) { return (a + b - 1) / b; }
int32_t texel_bytes(const texture& t) { return t.palette ? 1 : 3; }

} // namespace

// Chooses a tile size near the byte aim, then numbers the tiles row by row. A paletted 640 by 480
// picture gets 3 rows of tiles 160 high; 16000 / 160 leaves 100 texels a row, so 7 tiles across,
// 92 wide, 14720 bytes each. In colour it is 5 rows of 96 and 12 across, 54 wide, at 3 bytes a
// texel. The palette must be settled before the call because it decides the texel size.
int tex_build_tiles(texture& t) {
    if (!main_swap || t.width < 1 || t.height < 1) return 0;
    const int32_t k = t.palette ? palette_tile_rows : colour_tile_rows;
    t.tiles_down = std::max(1, ceil_div(t.height, k));
    t.tile_height = ceil_div(t.height, t.tiles_down);
    const int32_t row_bytes = tile_bytes_aim / t.tile_height;
    const double per_row = t.palette ? row_bytes : row_bytes / 3.0;
    t.tiles_across = std::max(1, double_to_i32(std::ceil(t.width / per_row)));
    t.tile_width = ceil_div(t.width, t.tiles_across);
    t.tile_count = t.tiles_across * t.tiles_down;
    // These depend on the tile size, so they must be set again whenever it changes.
    t.col_magic = tex_divisor_magic(t.tile_width);
    t.row_magic = tex_divisor_magic(t.tile_height);
    t.tile_store = vm_create(t.tile_count, t.tile_width * t.tile_height * texel_bytes(t), main_swap);
    if (!t.tile_store) return 0;
    t.tile_table = static_cast<texture_tile*>(mem_alloc(sizeof(texture_tile) * static_cast<size_t>(t.tile_count)));
    int32_t n = 0;
    for (int32_t down = 0; down < t.tiles_down; ++down) {
        for (int32_t across = 0; across < t.tiles_across; ++across, ++n) {
            texture_tile& d = t.tile_table[n];
            d.first_row = down * t.tile_height;
            // The last row of tiles stops at the picture's edge. A paletted height of 500 gives
            // tiles 167 high, the last one holding rows 334 to 499, which is 166 rows.
            d.last_row = std::min(d.first_row + t.tile_height, t.height) - 1;
            d.first_col = across * t.tile_width;
            // The rounding up of the tile width can leave the last tiles of a row beyond the right edge:
            // they hold nothing and no texel ever addresses them.
            d.last_col = std::max(std::min(d.first_col + t.tile_width, t.width), d.first_col) - 1;
            d.width = d.last_col - d.first_col + 1;
            d.height = d.last_row - d.first_row + 1;
            d.count = d.width * d.height;
            // The element just appended is the one vm_last names, so the two calls must stay
            // together.
            vm_append(t.tile_store);
            d.element = vm_last(t.tile_store);
        }
    }
    return 1;
}

// Expects the file's first row already in the buffer and reads from the second on. read_image does
// not use the result; its own success rests on the building of the tiles.
int tex_fill_tiles(texture& t, image_file* file, pixel32* row) {
    const int32_t bytes = texel_bytes(t);
    for (int32_t i = 0; i < t.height; ++i) {
        if (i > 0) img_read_rows(file, row, t.width);
        // Rows of a bottom-up picture are stored turned over: with 480 rows the first one read
        // becomes row 479.
        const int32_t y = t.bottom_up ? t.height - 1 - i : i;
        const texture_tile* tiles = t.tile_table + (y / t.tile_height) * t.tiles_across;
        for (int32_t a = 0; a < t.tiles_across; ++a) {
            const texture_tile& d = tiles[a];
            if (d.width < 1) continue;
            // Rows are packed by the tile's actual width, not the common tile width, so a narrow
            // tile at the right edge has a shorter row step. Code that reads texels must use the
            // same step.
            const auto row_start = static_cast<size_t>((y - d.first_row) * d.width * bytes);
            uint8_t* out = vm_at(t.tile_store, d.element) + row_start;
            const pixel32* in = row + d.first_col;
            if (t.palette) {
                // With indices asked for, the palette index arrives in the b byte of the pixel.
                for (int32_t x = 0; x < d.width; ++x) out[x] = in[x].b;
            } else {
                for (int32_t x = 0; x < d.width; ++x, out += 3) {
                    out[0] = in[x].r;
                    out[1] = in[x].g;
                    out[2] = in[x].b;
                }
            }
        }
    }
    return (file->mode & img_mode_end) ? 0 : 1;
}

// ---- Loading

namespace {

constexpr int alert_picture_missing = 14;
constexpr int alert_unreadable_picture = 9;
constexpr int label_loading_texture = 88;

void status_alert(int n, const char* name) {
    err_format(n, name);
    status_show_text(1, 1, 0);
}

// Packs 256 entries into 3 bytes each, highest byte first: 0x102030 becomes 16, 32, 48.
void take_palette(texture& t, const image_file* f) {
    t.palette = static_cast<uint8_t*>(mem_alloc(768));
    for (int i = 0; i < 256; ++i) {
        const auto c = static_cast<uint32_t>(f->palette[i]);
        t.palette[3 * i] = static_cast<uint8_t>(c >> 16);
        t.palette[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        t.palette[3 * i + 2] = static_cast<uint8_t>(c);
    }
}

// The pixels into the record's tiles, or 0 after its alert; the current folder is the record's.
int read_image(texture& t, int entered) {
    // A name from a file must not reach outside its folder.
    if (!entered || !file_is_plain_name(t.name)) {
        status_alert(alert_picture_missing, t.name);
        return 0;
    }
    const std::string actual = file_actual_name(t.name);
    fio_stream in;
    if (actual.empty() || !in.open(actual.c_str(), fio_read_only)) {
        status_alert(alert_picture_missing, t.name);
        return 0;
    }
    image_file* f = img_open_read(nullptr, actual.c_str(), &in, t.folder_number, t.folder_path);
    if (!f) {
        // No image file took over the stream, so it is closed here; on the successful path
        // img_close ends the reading.
        in.close();
        status_alert(alert_unreadable_picture, t.name);
        return 0;
    }
    msg_format(label_loading_texture, t.name);
    status_show_text(0, 0, 1);
    t.width = f->width;
    t.height = f->height;
    t.bottom_up = f->bottom_up;
    cursor_push();
    if (f->palette) {
        take_palette(t, f);
        // Must be set before the first row is read, since that read settles whether indices are
        // given.
        f->want_indices = 1;
    }
    auto* row = static_cast<pixel32*>(mem_alloc(sizeof(pixel32) * static_cast<size_t>(t.width)));
    // The first row is read before the tiles are built because want_indices, checked next, may
    // drop the palette and with it change the texel size. tex_fill_tiles then starts from this
    // row.
    img_read_rows(f, row, t.width);
    // A format that has a palette but cannot give its indices (pictures of fewer than 8 bits) gives
    // colours: they are stored as such.
    if (t.palette && !f->want_indices) {
        mem_free(t.palette);
        t.palette = nullptr;
    }
    const int ok = tex_build_tiles(t);
    if (ok) tex_fill_tiles(t, f, row);
    mem_free(row);
    cursor_pop();
    img_close(f);
    return ok;
}

} // namespace

// Loads at most once: a loaded record returns 1 at once and a failed one 0, without touching the
// disk.
int tex_load(int32_t index) {
    texture* t = tex_record(index);
    if (!t || (t->flags & TEX_FAILED)) return 0;
    if (t->flags & TEX_LOADED) return 1;
    const int entered = folder_enter(t->folder_number, t->folder_path);
    cursor_busy(1);
    const int ok = read_image(*t, entered);
    if (!ok) {
        // Nothing half made stays: the record keeps only its name, folder and the failure.
        vm_destroy(t->tile_store);
        mem_free(t->palette);
        mem_free(t->tile_table);
        t->tile_store = nullptr;
        t->palette = nullptr;
        t->tile_table = nullptr;
    }
    // Reached after success and failure alike, so the current folder and the cursor are restored
    // either way.
    folder_enter_resource();
    cursor_busy(0);
    t->flags |= ok ? TEX_LOADED : TEX_FAILED;
    return ok;
}

// The pixels go with the last reference. The index may then be given to another texture by
// tex_add, so the holder must not use it again.
void tex_release(int32_t index) {
    texture* t = tex_record(index);
    if (!t) return;
    if (--t->refs > 0) return;
    free_record(*t);
    --texture_table.used;
}

// Frees the records whatever their reference counts; the table itself keeps its capacity for
// reuse.
void tex_free_all() {
    for (int32_t i = 0; i < texture_table.capacity; ++i)
        if (!(texture_table.records[i].flags & TEX_FREE)) free_record(texture_table.records[i]);
    texture_table.used = 0;
}

// ---- Texels

namespace {

// The largest component stands for the texel's height in the gradient.
int32_t brightness(const texture& t, int32_t x, int32_t y) {
    const rgb_triple c = tex_texel(t, x, y);
    return std::max({c.red, c.green, c.blue});
}

} // namespace

// The difference of the two neighbours on each axis, wrapping at the edges so that a repeated
// picture has no seam: at x 0 of a width of 64 the neighbours are 63 and 1. Brightness 200 on the
// right and 50 on the left gives 150. The wrap covers one step, so x and y must lie inside the
// picture. A texture that is not loaded gives 0, 0, and either output may be null.
void tex_bump_gradient(int32_t index, int32_t x, int32_t y, int32_t* gx, int32_t* gy) {
    int32_t dx = 0, dy = 0;
    const texture* t = tex_record(index);
    if (t && (t->flags & TEX_LOADED)) {
        const int32_t left = x - 1 < 0 ? x - 1 + t->width : x - 1;
        const int32_t right = x + 1 >= t->width ? x + 1 - t->width : x + 1;
        const int32_t up = y - 1 < 0 ? y - 1 + t->height : y - 1;
        const int32_t down = y + 1 >= t->height ? y + 1 - t->height : y + 1;
        dx = brightness(*t, right, y) - brightness(*t, left, y);
        dy = brightness(*t, x, down) - brightness(*t, x, up);
    }
    if (gx) *gx = dx;
    if (gy) *gy = dy;
}

// x is the share of the colour kept: 1 leaves it as it is, 0 gives 127 throughout, and 0.25 turns
// 255 into 63.75 + 95.25 = 159. The result is built aside before it is stored, so in and out may
// be the same colour.
int32_t tex_colour_blend_grey(const rgb_triple* in, double x, rgb_triple* out) {
    if (!in || !out) return 0;
    auto blend = [x](int32_t c) { return double_to_i32(x * c + (1 - x) * 127); };
    rgb_triple r{blend(in->red), blend(in->green), blend(in->blue)};
    *out = r;
    return out->blue;
}
