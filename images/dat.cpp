/*
 * Converts between pixel32 rows and three-byte R, G, B groups behind a four-byte size header. The
 * handle keeps no position, so after opening the stream's own place is the cursor and row calls
 * must come in picture order. All open "dat" handles share one row buffer, which carries nothing
 * from one call to the next.
 */
#include "images/dat.h"

#include "images/byte_fields.h"
#include "images/state_alloc.h"

namespace {

// "dat" files keep no state of their own: one row buffer serves them all.
struct dat_module {
    uint8_t* row = nullptr;
    size_t row_size = 0;
    char marker = 0;  // the address every "dat" handle holds as its state
};
dat_module g_dat;

// Growing frees the old block before allocating, so a pointer from an earlier call must not be
// used after a larger request.
uint8_t* row_buffer(size_t bytes) {
    if (bytes > g_dat.row_size) {
        mem_free(g_dat.row);
        g_dat.row = static_cast<uint8_t*>(mem_alloc(bytes));
        g_dat.row_size = bytes;
    }
    return g_dat.row;
}

} // namespace

int dat_open_read(image_file* f, int probe) {
    int start = img_open_read_start(f, probe, "dat");
    if (start >= 0) return start;
    uint8_t h[4];
    if (f->stream->read(h, sizeof h) != sizeof h) return 0;
    int width = get_be16(h), height = get_be16(h + 2);
    if (!img_size_ok(width, height)) return 0;
    f->width = width;
    f->height = height;
    f->bottom_up = 0;
    f->state = &g_dat.marker;
    return 1;
}

int dat_open_write(image_file* f) {
    if (!f->stream || !img_size_ok(f->width, f->height)) return 0;
    uint8_t h[4];
    put_be16(h, uint32_t(f->width));
    put_be16(h + 2, uint32_t(f->height));
    if (!f->stream->write(h, sizeof h)) return 0;
    f->state = &g_dat.marker;
    f->bottom_up = 0;
    return 1;
}

int dat_read(image_file* f, pixel32* pixels, int count) {
    if (count <= 0) return 0;
    uint8_t* row = row_buffer(size_t(count) * 3);
    // The division drops an incomplete last pixel: 8 bytes read give 2 pixels. The loop leaves
    // each pixel's alpha byte as the caller had it.
    int got = int(f->stream->read(row, size_t(count) * 3) / 3);
    for (int i = 0; i < got; ++i) {
        pixels[i].r = row[i * 3];
        pixels[i].g = row[i * 3 + 1];
        pixels[i].b = row[i * 3 + 2];
    }
    return got;
}

int dat_write(image_file* f, const pixel32* pixels, int count) {
    if (count <= 0) return 0;
    uint8_t* row = row_buffer(size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        row[i * 3] = pixels[i].r;
        row[i * 3 + 1] = pixels[i].g;
        row[i * 3 + 2] = pixels[i].b;
    }
    return f->stream->write(row, size_t(count) * 3) ? count : 0;
}

int dat_close(image_file* f) {
    // Other "dat" handles may still be open; with row_size back at 0, their next row call
    // allocates the buffer again.
    mem_free(g_dat.row);
    g_dat.row = nullptr;
    g_dat.row_size = 0;
    bool ok = !(f->mode & img_mode_write) || f->stream->ok();
    f->state = nullptr;
    return ok ? 1 : 0;
}

const image_format dat_format = {"dat", "QM4 DAT format", "dat", 24,
                                 dat_open_read, dat_open_write, dat_close, dat_write, dat_read};
