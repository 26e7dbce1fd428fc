/*
 * Reads and writes uncompressed Windows bitmaps as runs of pixels, driven through the function
 * table at the end. Opening checks or builds the 54-byte header and hangs a bmp_state on the
 * handle; closing frees it. Between them a caller may ask for any number of pixels, since the
 * state remembers the column reached and the code crosses row ends and their padding by itself.
 * Pixels pass in file order, so the caller places rows by the bottom_up flag set at opening.
 */
#include "images/bmp.h"

#include <algorithm>

#include "images/byte_fields.h"
#include "images/state_alloc.h"

namespace {

// Filled field by field from byte offsets, because the 32-bit fields start at offsets such as 2
// and 10, which a plain struct laid over the bytes would not match.
struct bmp_header {
    uint32_t file_size;
    uint32_t data_offset;
    uint32_t info_size;
    int32_t width;
    int32_t height;  // negative: rows top row first
    uint16_t planes;
    uint16_t bits;
    uint32_t compression;
    uint32_t image_size;
    uint32_t colours_used;
};

// The writer sets only stream, width and padding, so code shared by both directions must not rely
// on the header.
struct bmp_state {
    fio_stream* stream;
    bmp_header header;
    int32_t* colours;    // 256 entries; also the handle's palette
    int column;          // reached in the current row
    int padding;         // bytes after each row
    int width;
    uint8_t held;        // a 4-bit row's byte whose low nibble is still to be delivered
    uint8_t buffer[2048];
};

// Red, green, blue, the reverse of the byte order in a file's own colour table.
constexpr uint8_t builtin_16[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// At 4 bits an odd width takes a whole last byte: 5 pixels give 3 bytes.
int row_bytes(int bits, int width) {
    if (bits == 24) return width * 3;
    if (bits == 4) return (width + 1) / 2;
    return width;
}

// Rows fill up to a multiple of four: 15 bytes need 1 more, and the outer remainder turns 4 into 0
// for a row of 16.
int row_padding(int bytes) { return (4 - bytes % 4) % 4; }

void state_free(bmp_state* s) {
    if (!s) return;
    mem_free(s->colours);
    img_state_free(s);
}

// On false the state may already own a palette; the caller frees both through state_free.
bool read_header(bmp_state* s) {
    uint8_t h[54];
    if (s->stream->read(h, sizeof h) != sizeof h) return false;
    bmp_header& b = s->header;
    b.file_size = get_le32(h + 2);
    b.data_offset = get_le32(h + 10);
    b.info_size = get_le32(h + 14);
    b.width = int32_t(get_le32(h + 18));
    b.height = int32_t(get_le32(h + 22));
    b.planes = get_le16(h + 26);
    b.bits = get_le16(h + 28);
    b.compression = get_le32(h + 30);
    b.image_size = get_le32(h + 34);
    b.colours_used = get_le32(h + 46);
    if (b.planes != 1 || b.compression != 0 || (b.bits != 4 && b.bits != 8 && b.bits != 24)) return false;
    // Widened before negating, as the lowest 32-bit height has no positive 32-bit counterpart.
    int64_t height = b.height < 0 ? -int64_t(b.height) : b.height;
    if (!img_size_ok(b.width, height)) return false;

    // The colour table follows the information header, which the common later versions make longer
    // than 40 bytes.
    const int64_t table_start = b.info_size > 40 ? 14 + int64_t(b.info_size) : 54;
    s->colours = img_palette_new();
    // A table counts as present when the header gives a colour count or leaves a gap before the
    // pixels. With 8 bits, data at 1078 and the table at 54, the gap gives 1024 / 4 = 256 entries.
    // Only a full table is accepted, 16 or 256 entries.
    if (b.bits != 24 && (b.colours_used > 0 || b.data_offset > table_start)) {
        int64_t count = b.colours_used ? b.colours_used : (b.data_offset - table_start) / 4;
        if (count != (int64_t{1} << b.bits)) return false;
        // After the header read the stream already stands at 54, so only a longer header needs the
        // seek.
        if (table_start != 54 && !s->stream->seek(table_start)) return false;
        for (int64_t i = 0; i < count; ++i) {
            uint8_t e[4];
            if (s->stream->read(e, 4) != 4) return false;
            // Entries are stored blue, green, red, spare: 0, 128, 255 becomes 0xFF8000.
            s->colours[i] = int32_t(e[2] << 16 | e[1] << 8 | e[0]);
        }
    } else if (b.bits == 4) {
        for (int i = 0; i < 16; ++i)
            s->colours[i] = int32_t(builtin_16[i][0] << 16 | builtin_16[i][1] << 8 | builtin_16[i][2]);
    } else if (b.bits == 8) {
        // Only 4-bit files have built-in colours to fall back on.
        return false;
    }
    return s->stream->seek(b.data_offset);
}

pixel32 colour(const bmp_state* s, int index) { return pixel_from(uint32_t(s->colours[index])); }

// One chunk of the current row, at most one buffer of bytes; whole pixels only. `ended` tells that the
// file came short.
int read_chunk(image_file* f, bmp_state* s, pixel32* out, int wanted, bool& ended) {
    int bits = s->header.bits;
    if (bits == 24) {
        int take = std::min(wanted, int(sizeof s->buffer) / 3);
        // A cut-off pixel is dropped: 7 bytes of 9 deliver two pixels and set ended.
        size_t bytes = s->stream->read(s->buffer, size_t(take) * 3);
        ended = bytes < size_t(take) * 3;
        int got = int(bytes / 3);
        for (int i = 0; i < got; ++i) {
            const uint8_t* p = s->buffer + i * 3;
            out[i] = pixel32{p[0], p[1], p[2], 0};
        }
        return got;
    }
    if (bits == 8) {
        int take = std::min(wanted, int(sizeof s->buffer));
        int got = int(s->stream->read(s->buffer, size_t(take)));
        ended = got < take;
        for (int i = 0; i < got; ++i)
            out[i] = f->want_indices ? pixel32{s->buffer[i], 0, 0, 0} : colour(s, s->buffer[i]);
        return got;
    }
    // 4 bits, high nibble first. A call may end between the two pixels of a byte (an odd column): the
    // byte is kept for the next call.
    int done = 0;
    // With width 5 read as 3 then 2 pixels, the first call takes two bytes and leaves the second
    // one's low nibble; the next call starts with it at column 3, then reads one byte. At the
    // row's end the spare nibble is dropped, because column returns to 0.
    if (s->column & 1) out[done++] = colour(s, s->held & 15);
    int take = std::min((wanted - done + 1) / 2, int(sizeof s->buffer));
    int got = int(s->stream->read(s->buffer, size_t(take)));
    ended = got < take;
    for (int i = 0; i < got; ++i) {
        s->held = s->buffer[i];
        out[done++] = colour(s, s->held >> 4);
        if (done < wanted) out[done++] = colour(s, s->held & 15);
    }
    return done;
}

} // namespace

int bmp_open_read(image_file* f, int probe) {
    int start = img_open_read_start(f, probe, "bmp");
    if (start >= 0) return start;
    auto* s = img_state_new<bmp_state>();
    s->stream = f->stream;
    if (!read_header(s)) {
        state_free(s);
        return 0;
    }
    s->width = s->header.width;
    s->padding = row_padding(row_bytes(s->header.bits, s->width));
    f->width = s->header.width;
    f->height = s->header.height < 0 ? -s->header.height : s->header.height;
    f->bottom_up = s->header.height < 0 ? 0 : 1;
    f->palette = s->header.bits == 24 ? nullptr : s->colours;
    f->state = s;
    return 1;
}

int bmp_read(image_file* f, pixel32* pixels, int count) {
    auto* s = static_cast<bmp_state*>(f->state);
    if (!s || count <= 0) return 0;
    // Indices are delivered at 8 bits only; clearing the flag tells the caller that it gets
    // colours.
    if (s->header.bits != 8) f->want_indices = 0;
    int done = 0;
    while (done < count) {
        // Padding is skipped only when the next row is wanted, so a file lacking it after the last
        // row still reads in full.
        if (s->column == s->width) {
            uint8_t pad[4];
            if (s->padding && s->stream->read(pad, size_t(s->padding)) != size_t(s->padding)) break;
            s->column = 0;
        }
        int wanted = std::min(count - done, s->width - s->column);
        bool ended = false;
        int got = read_chunk(f, s, pixels + done, wanted, ended);
        // A chunk that comes short still delivers its whole pixels: the file is read as far as it goes.
        done += got;
        s->column += got;
        if (ended) break;
    }
    return done;
}

int bmp_open_write(image_file* f) {
    if (!f->stream || !img_size_ok(f->width, f->height)) return 0;
    int row = row_bytes(24, f->width);
    // Width 5 and height 2 give (15 + 1) * 2 = 32 bytes of pixels and a file size of 86.
    uint32_t image_size = uint32_t(row + row_padding(row)) * uint32_t(f->height);
    uint8_t h[54] = {'B', 'M'};
    put_le32(h + 2, 54 + image_size);
    put_le32(h + 10, 54);
    put_le32(h + 14, 40);
    put_le32(h + 18, uint32_t(f->width));
    put_le32(h + 22, uint32_t(f->height));
    put_le16(h + 26, 1);
    put_le16(h + 28, 24);
    put_le32(h + 34, image_size);
    if (!f->stream->write(h, sizeof h)) return 0;
    auto* s = img_state_new<bmp_state>();
    s->stream = f->stream;
    s->width = f->width;
    s->padding = row_padding(row);
    f->state = s;
    // The height is written positive, so the bottom row must come first.
    f->bottom_up = 1;
    return 1;
}

int bmp_write(image_file* f, const pixel32* pixels, int count) {
    auto* s = static_cast<bmp_state*>(f->state);
    if (!s || count <= 0) return 0;
    int done = 0;
    while (done < count) {
        // Three bytes stay free so that a row's padding fits behind its last pixels: at most 681
        // pixels, 2043 bytes, plus 3.
        int take = std::min({count - done, s->width - s->column, int(sizeof s->buffer - 3) / 3});
        uint8_t* p = s->buffer;
        for (int i = 0; i < take; ++i, p += 3) {
            const pixel32& q = pixels[done + i];
            p[0] = q.b;
            p[1] = q.g;
            p[2] = q.r;
        }
        s->column += take;
        if (s->column == s->width) {
            for (int i = 0; i < s->padding; ++i) *p++ = 0;
            s->column = 0;
        }
        // On failure the count covers only the chunks written before this one.
        if (!s->stream->write(s->buffer, size_t(p - s->buffer))) return done;
        done += take;
    }
    return done;
}

int bmp_close(image_file* f) {
    auto* s = static_cast<bmp_state*>(f->state);
    if (!s) return 1;
    bool ok = !(f->mode & img_mode_write) || s->stream->ok();
    // The palette points into the state's colours, so it is cleared before they are freed.
    f->palette = nullptr;
    f->state = nullptr;
    state_free(s);
    return ok ? 1 : 0;
}

const image_format bmp_format = {"bmp", "BMP (windows) file format", "bmp", 24,
                                 bmp_open_read, bmp_open_write, bmp_close, bmp_write, bmp_read};
