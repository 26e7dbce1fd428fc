/*
 * Moves SGI images one row of one channel at a time and turns those rows into the pixel stream of
 * the "rgb" format. Verbatim rows are found by arithmetic, run-length rows through two tables.
 * When a run-length file is written, rows are appended at data_end while the tables stay in memory
 * until sgi_write_header stores them, so the file is complete only after sgi_image_close. Reads
 * and writes share the record's position, and -1 there makes later access fail. sgi_state holds
 * one row between calls, because a caller's pixel count need not end where a row does.
 */
#include "images/sgi.h"

#include <algorithm>
#include <cstring>

#include "images/byte_fields.h"
#include "images/state_alloc.h"

namespace {

// Whatever follows the header starts here: the two tables of a run-length file, or the first row
// of a verbatim one.
constexpr int header_size = 512;

uint16_t get16(const uint8_t* p, bool big) { return big ? get_be16(p) : get_le16(p); }
uint32_t get32(const uint8_t* p, bool big) { return big ? get_be32(p) : get_le32(p); }

// Moves out past what it wrote, so calls can be chained. With one byte only the low 8 bits are
// kept; packet units still fit, the largest being 0x80 | 126 = 0xFE.
void put_unit(uint8_t*& out, uint32_t v, int bytes, bool big) {
    if (bytes == 1) {
        *out++ = uint8_t(v);
    } else {
        if (big)
            put_be16(out, v);
        else
            put_le16(out, v);
        out += 2;
    }
}

// Widened before multiplying: two 16-bit sizes can give 65535 x 65535, which an int does not hold.
int64_t table_entries(const sgi_image* im) { return int64_t(im->ysize) * im->zsize; }
int bytes_per_channel(const sgi_image* im) { return im->type & 0xFF; }
bool is_rle(const sgi_image* im) { return (im->type >> 8) == 1; }

// Frees the record and its buffers but leaves the stream to whoever opened it. It also serves an
// open that failed half way, where buffers not reached yet are still null from img_state_new.
void image_free(sgi_image* im) {
    if (!im) return;
    mem_free(im->row_start);
    mem_free(im->row_length);
    mem_free(im->work);
    img_state_free(im);
}

// Seeks only when the stream is elsewhere, so rows that follow one another cost no seek. A failed
// seek sets position to -1, and from then on every call here fails.
bool seek_to(sgi_image* im, int64_t offset) {
    if (im->position < 0) return false;
    if (im->position == offset) return true;
    if (!im->file->seek(offset)) {
        im->position = -1;
        return false;
    }
    im->position = offset;
    return true;
}

// After a failed write the stream's real place is unknown, so position becomes -1 and no later row
// or header is written to a wrong place.
bool write_at(sgi_image* im, int64_t offset, const void* data, size_t n) {
    if (!seek_to(im, offset)) return false;
    if (!im->file->write(data, n) || !im->file->ok()) {
        im->position = -1;
        return false;
    }
    im->position += int64_t(n);
    return true;
}

// Unlike a failed write, a short read keeps position usable: it moves by the bytes that did
// arrive, and a later call can still seek to another row.
bool read_at(sgi_image* im, int64_t offset, void* data, size_t n) {
    if (!seek_to(im, offset)) return false;
    size_t got = im->file->read(data, n);
    im->position += int64_t(got);
    return got == n;
}

// The table index of a row and channel, with the reduced addressing of one- and two-dimensional files;
// -1 outside the image.
int64_t row_index(sgi_image* im, int row, int channel) {
    // The row is forced to 0 before the range test, so in a one-dimensional file any row number
    // gives the single row; likewise any channel number gives channel 0 below three dimensions.
    if (im->dimension == 1) row = 0;
    if (im->dimension < 3) channel = 0;
    if (row < 0 || row >= im->ysize || channel < 0 || channel >= im->zsize) return -1;
    im->seek_row = row;
    im->seek_channel = channel;
    // Channels are stored one whole plane after another: in an image 100 rows high, row 5 of
    // channel 2 has index 5 + 2 x 100 = 205.
    return row + int64_t(channel) * im->ysize;
}

// Every verbatim row has the same size, so its place follows from its index: with xsize 50 and one
// byte per channel, index 53 lies at 512 + 53 x 50 = 3162. The 64-bit index keeps the product from
// overflowing an int.
int64_t verbatim_offset(const sgi_image* im, int64_t index) {
    if (im->dimension == 1) return header_size;
    return header_size + index * im->xsize * bytes_per_channel(im);
}

// Always little-endian, matching the false that sgi_put_row passes as byte order. Clearing the
// block first makes the unused bytes after the colour map field zero.
void encode_header(const sgi_image* im, uint8_t* h) {
    std::memset(h, 0, header_size);
    put_le16(h, im->magic);
    put_le16(h + 2, im->type);
    put_le16(h + 4, im->dimension);
    put_le16(h + 6, im->xsize);
    put_le16(h + 8, im->ysize);
    put_le16(h + 10, im->zsize);
    put_le32(h + 12, uint32_t(im->smallest));
    put_le32(h + 16, uint32_t(im->largest));
    put_le32(h + 20, uint32_t(im->wasted));
    std::memcpy(h + 24, im->name, sizeof im->name);
    put_le32(h + 104, uint32_t(im->colour_map));
}

bool read_header(sgi_image* im) {
    uint8_t h[header_size];
    if (!read_at(im, 0, h, sizeof h)) return false;
    // The magic number settles the byte order of the whole file: 474 is 0x01DA, so the bytes DA 01
    // mean little-endian and 01 DA big-endian. All later fields, tables and two-byte samples are
    // read in that order.
    if (get_le16(h) == sgi_magic)
        im->swapped = 0;
    else if (get_be16(h) == sgi_magic)
        im->swapped = 1;
    else
        return false;
    bool big = im->swapped;
    im->magic = sgi_magic;
    im->type = get16(h + 2, big);
    im->dimension = get16(h + 4, big);
    im->xsize = get16(h + 6, big);
    im->ysize = get16(h + 8, big);
    im->zsize = get16(h + 10, big);
    im->smallest = int32_t(get32(h + 12, big));
    im->largest = int32_t(get32(h + 16, big));
    im->wasted = int32_t(get32(h + 20, big));
    std::memcpy(im->name, h + 24, sizeof im->name);
    // The file's 80 bytes need not contain a terminator, so the last one is overwritten with it.
    im->name[sizeof im->name - 1] = 0;
    im->colour_map = int32_t(get32(h + 104, big));
    // Sizes beyond the dimension count as 1.
    if (im->dimension < 2 && im->ysize == 0) im->ysize = 1;
    if (im->dimension < 3 && im->zsize == 0) im->zsize = 1;
    // The other functions depend on these limits: is_rle treats any storage but 1 as verbatim, and
    // the unit helpers know only one and two bytes.
    int storage = im->type >> 8, bytes = im->type & 0xFF;
    return (storage == 0 || storage == 1) && (bytes == 1 || bytes == 2) && im->dimension >= 1 &&
           im->dimension <= 3 && img_size_ok(im->xsize, im->ysize) && im->zsize >= 1;
}

// Must directly follow read_header: it reads on from the current position, which is then the
// header's end. All row starts come first, then all lengths. On failure the tables stay in the
// record for image_free to release.
bool read_tables(sgi_image* im) {
    int64_t entries = table_entries(im);
    // Both tables must lie inside the file before anything is allocated for them.
    if (header_size + entries * 8 > im->file_size) return false;
    size_t bytes = size_t(entries) * 4;
    im->row_start = static_cast<uint32_t*>(mem_alloc(bytes));
    im->row_length = static_cast<int32_t*>(mem_alloc(bytes));
    uint8_t buf[4096];
    for (int t = 0; t < 2; ++t) {
        for (int64_t i = 0; i < entries;) {
            // The 4096-byte buffer takes 1024 entries at a time; the last round takes what
            // remains.
            size_t take = size_t(std::min<int64_t>(entries - i, sizeof buf / 4));
            if (!read_at(im, im->position, buf, take * 4)) return false;
            for (size_t k = 0; k < take; ++k, ++i) {
                uint32_t v = get32(buf + k * 4, im->swapped);
                if (t == 0)
                    im->row_start[i] = v;
                else
                    im->row_length[i] = int32_t(v);
            }
        }
    }
    return true;
}

// Stores both tables in the layout that read_tables expects. Rows not put yet go out with start 0
// and length -1, which sgi_get_row refuses, so a file saved half way has no row that points at
// wrong data.
bool write_tables(sgi_image* im) {
    uint8_t buf[4096];
    int64_t entries = table_entries(im);
    int64_t offset = header_size;
    for (int t = 0; t < 2; ++t) {
        for (int64_t i = 0; i < entries;) {
            size_t take = size_t(std::min<int64_t>(entries - i, sizeof buf / 4));
            for (size_t k = 0; k < take; ++k, ++i)
                put_le32(buf + k * 4, t == 0 ? im->row_start[i] : uint32_t(im->row_length[i]));
            if (!write_at(im, offset, buf, take * 4)) return false;
            offset += int64_t(take) * 4;
        }
    }
    return true;
}

} // namespace

// Alternates literal and repeat stretches, either of which may be split into several packets, and
// ends with a zero unit. The values 5 5 5 7 become 3 5, 1 7, 0. The worst case is short mixed
// rows: 1 2 3 becomes 0x81 1, 1 2, 1 3, 0, which is 7 units and exactly the 2 n + 1 that callers
// must provide.
size_t sgi_compact(const uint16_t* in, int n, uint8_t* out, int bytes, bool big) {
    uint8_t* o = out;
    int i = 0;
    while (i < n) {
        // A literal stretch: the values before the next three equal ones.
        int start = i;
        // Here i is the third value of a candidate triple, and stepping back by 2 below makes it
        // the first. Near the end i may pass n; the loop then does not run and stepping back
        // restores it, so no value beyond n is read.
        i += 2;
        while (i < n && (in[i - 2] != in[i - 1] || in[i - 1] != in[i])) ++i;
        i -= 2;
        // Empty when three equal values start right here. A packet holds at most 126 values, so
        // 300 literals become packets of 126, 126 and 48.
        for (int count = i - start; count > 0;) {
            int todo = std::min(count, 126);
            count -= todo;
            put_unit(o, 0x80u | uint32_t(todo), bytes, big);
            while (todo--) put_unit(o, in[start++], bytes, big);
        }
        // A repeat stretch: the value here and all equal ones right after it.
        start = i;
        // At least one value is taken, even when nothing equal follows, so the outer loop always
        // moves forward.
        uint16_t value = in[i++];
        while (i < n && in[i] == value) ++i;
        for (int count = i - start; count > 0;) {
            int todo = std::min(count, 126);
            count -= todo;
            put_unit(o, uint32_t(todo), bytes, big);
            put_unit(o, value, bytes, big);
        }
    }
    // The zero count tells sgi_expand that the row is over, and it is part of the returned length.
    put_unit(o, 0, bytes, big);
    return size_t(o - out);
}

// Undoes sgi_compact but relies neither on the closing zero nor on whole packets: it stops at the
// end of the input, at a zero count or after n values. With n = 2 the packet 3 5 gives 5 5 and the
// third value is dropped.
int sgi_expand(const uint8_t* in, size_t size, uint16_t* values, int n, int bytes, bool big) {
    auto unit = [&](size_t at) -> uint32_t { return bytes == 1 ? in[at] : get16(in + at, big); };
    size_t at = 0;
    int done = 0;
    while (at + size_t(bytes) <= size && done < n) {
        uint32_t packet = unit(at);
        at += size_t(bytes);
        // The low seven bits are the count and bit 0x80 marks literals. In two-byte files the
        // packet's high byte is ignored.
        int count = int(packet & 0x7F);
        if (count == 0) break;
        if (packet & 0x80) {
            for (; count > 0 && done < n && at + size_t(bytes) <= size; --count, at += size_t(bytes))
                values[done++] = uint16_t(unit(at));
        } else {
            // A repeat packet whose value is cut off produces nothing.
            if (at + size_t(bytes) > size) break;
            uint16_t v = uint16_t(unit(at));
            at += size_t(bytes);
            for (; count > 0 && done < n; --count) values[done++] = v;
        }
    }
    return done;
}

// Reading fills the record from the file; writing builds it from the arguments and puts a first
// header out at once. Either way the stream stays the caller's, also when null is returned, and
// the work buffer is made last, once the sizes are known.
sgi_image* sgi_image_open(fio_stream* file, int mode, int type, int dimension, int xsize, int ysize, int zsize) {
    if (!file || (mode != 'r' && mode != 'w')) return nullptr;
    auto* im = img_state_new<sgi_image>();
    im->file = file;
    im->mode = mode;
    im->seek_row = im->seek_channel = -1;
    if (mode == 'r') {
        im->file_size = fio_size(file->fd());
        // A failed seek needs no test of its own: position -1 makes read_header fail.
        im->position = file->seek(0) ? 0 : -1;
        if (!read_header(im) || (is_rle(im) && !read_tables(im))) {
            image_free(im);
            return nullptr;
        }
    } else {
        im->magic = sgi_magic;
        im->type = uint16_t(type);
        im->xsize = im->ysize = im->zsize = 1;
        if (dimension >= 1) im->xsize = uint16_t(xsize);
        if (dimension >= 2) im->ysize = uint16_t(ysize);
        if (dimension >= 3) im->zsize = uint16_t(zsize);
        // The dimension stored follows from the sizes, not from the argument: 3 dimensions asked
        // for with ysize 40 and zsize 1 are recorded as 2.
        im->dimension = im->zsize > 1 ? 3 : im->ysize > 1 ? 2 : 1;
        // Starting values beyond either end of the 16-bit range in use, so the first row put
        // replaces smallest, and any value above 0 raises largest.
        im->smallest = 10000000;
        im->largest = 0;
        std::strcpy(im->name, "no name");
        int bytes = type & 0xFF;
        if ((bytes != 1 && bytes != 2) || (type >> 8) > 1 || xsize < 1 || xsize > 65535) {
            image_free(im);
            return nullptr;
        }
        im->position = 0;
        uint8_t h[header_size];
        encode_header(im, h);
        if (is_rle(im)) {
            size_t entries = size_t(table_entries(im));
            im->row_start = static_cast<uint32_t*>(mem_alloc(entries * 4));
            im->row_length = static_cast<int32_t*>(mem_alloc(entries * 4));
            // Length -1 marks a row as not written. sgi_put_row counts only positive lengths as
            // wasted, so a first write adds nothing there.
            for (size_t i = 0; i < entries; ++i) {
                im->row_start[i] = 0;
                im->row_length[i] = -1;
            }
            // Row data begins behind the space of both tables, although they are not written yet:
            // 300 entries give 512 + 2 x 300 x 4 = 2912.
            im->data_end = uint32_t(header_size + 2 * entries * 4);
        }
        if (!write_at(im, 0, h, sizeof h)) {
            image_free(im);
            return nullptr;
        }
    }
    // Room for the longest row that either direction can meet.
    size_t x = im->xsize;
    // The second size covers the worst that sgi_compact produces, the first leaves room for files
    // packed less tightly. For 640 one-byte values they are 2600 and 1282, so 2600 is used;
    // sgi_get_row refuses rows longer than this.
    im->work_size = std::max((x + x / 64) * 4, (2 * x + 2) * size_t(bytes_per_channel(im)));
    im->work = static_cast<uint8_t*>(mem_alloc(im->work_size));
    return im;
}

// Needs xsize values. A run-length row may be put in any order or more than once, since its place
// is recorded in the tables; these reach the file only with sgi_write_header.
int sgi_put_row(sgi_image* im, const uint16_t* values, int row, int channel) {
    if (!im || im->mode != 'w' || im->position < 0) return -1;
    int64_t index = row_index(im, row, channel);
    if (index < 0) return -1;
    int bytes = bytes_per_channel(im);
    // The range grows over all rows put, including those replaced later, and is stored with the
    // next header.
    for (int i = 0; i < im->xsize; ++i) {
        im->smallest = std::min<int32_t>(im->smallest, values[i]);
        im->largest = std::max<int32_t>(im->largest, values[i]);
    }
    if (!is_rle(im)) {
        uint8_t* o = im->work;
        for (int i = 0; i < im->xsize; ++i) put_unit(o, values[i], bytes, false);
        return write_at(im, verbatim_offset(im, index), im->work, size_t(o - im->work)) ? im->xsize : -1;
    }
    size_t length = sgi_compact(values, im->xsize, im->work, bytes, false);
    // Putting a row again appends the new data and leaves the old bytes behind, which are counted
    // here.
    if (im->row_length[index] > 0) im->wasted += im->row_length[index];
    im->row_start[index] = im->data_end;
    im->row_length[index] = int32_t(length);
    // A failed write sets position to -1, so sgi_write_header refuses as well and the table entry
    // set above does not reach the file.
    if (!write_at(im, im->data_end, im->work, length)) return -1;
    im->data_end += uint32_t(length);
    return im->xsize;
}

// Success always gives a full row of xsize values: when the packets describe fewer, the rest is
// set to 0.
int sgi_get_row(sgi_image* im, uint16_t* values, int row, int channel) {
    if (!im || im->mode != 'r' || im->position < 0) return -1;
    int64_t index = row_index(im, row, channel);
    if (index < 0) return -1;
    int bytes = bytes_per_channel(im);
    int x = im->xsize;
    if (!is_rle(im)) {
        size_t n = size_t(x) * size_t(bytes);
        if (!read_at(im, verbatim_offset(im, index), im->work, n)) return -1;
        for (int i = 0; i < x; ++i)
            values[i] = bytes == 1 ? im->work[i] : get16(im->work + i * 2, im->swapped);
        return x;
    }
    // A row must lie inside the file and fit the work buffer; its packets fill at most one row.
    int64_t start = im->row_start[index], length = im->row_length[index];
    // Also refuses rows never written, whose length is -1. The 64-bit sum cannot wrap, even with a
    // start near the top of the 32-bit range.
    if (length <= 0 || size_t(length) > im->work_size || start + length > im->file_size) return -1;
    if (!read_at(im, start, im->work, size_t(length))) return -1;
    int got = sgi_expand(im->work, size_t(length), values, x, bytes, im->swapped);
    std::fill(values + got, values + x, uint16_t(0));
    return x;
}

// May be called between rows: it moves the stream to the front, and the next sgi_put_row seeks
// back to its own offset.
bool sgi_write_header(sgi_image* im) {
    if (!im || im->mode != 'w' || im->position < 0) return false;
    uint8_t h[header_size];
    encode_header(im, h);
    return write_at(im, 0, h, sizeof h) && (!is_rle(im) || write_tables(im));
}

// Flushes only after header and tables were written, and frees the record whatever the outcome, so
// the pointer is dead after the call. The stream itself is not closed.
int sgi_image_close(sgi_image* im) {
    if (!im) return 0;
    bool ok = im->mode != 'w' || (sgi_write_header(im) && im->file->flush());
    image_free(im);
    return ok ? 1 : 0;
}

// ---- the registry's "rgb" format

namespace {

// One row taken apart into channels, filled or drained across several sgi_read or sgi_write calls.
struct sgi_state {
    sgi_image* image;
    fio_stream* stream;
    int width;
    uint16_t* red;
    uint16_t* green;  // the same buffer as red unless the file has 3 channels
    uint16_t* blue;
    // The next pixel in the buffers. When reading, a value equal to width means that they are used
    // up and the next row is due.
    int column;
    int channels;
    // When reading, the row now in the buffers, or -1 before the first; when writing, the row
    // being filled, which reaches ysize once all are stored.
    int row;          // the last row transferred
    // After every eleventh row sgi_write has the header and tables rewritten.
    int rows_written;
};

// Green and blue may be the same block as red, so they are compared with it first and red is freed
// last; otherwise a grey file's buffer would be freed three times. The image is released
// separately, by sgi_image_close.
void state_free(sgi_state* s) {
    if (!s) return;
    if (s->green != s->red) mem_free(s->green);
    if (s->blue != s->red) mem_free(s->blue);
    mem_free(s->red);
    img_state_free(s);
}

sgi_state* state_new(sgi_image* im, fio_stream* stream, int channels) {
    auto* s = img_state_new<sgi_state>();
    s->image = im;
    s->stream = stream;
    s->width = im->xsize;
    s->channels = channels;
    size_t bytes = size_t(s->width) * sizeof(uint16_t);
    s->red = static_cast<uint16_t*>(mem_alloc(bytes));
    s->green = channels == 3 ? static_cast<uint16_t*>(mem_alloc(bytes)) : s->red;
    s->blue = channels == 3 ? static_cast<uint16_t*>(mem_alloc(bytes)) : s->red;
    return s;
}

} // namespace

int sgi_open_read(image_file* f, int probe) {
    int start = img_open_read_start(f, probe, "rgb");
    // Only a negative result goes on to open the image; any other is already the answer.
    if (start >= 0) return start;
    sgi_image* im = sgi_image_open(f->stream, 'r', 0, 0, 0, 0, 0);
    if (!im) return 0;
    // A fourth channel (alpha) is passed over; files of one or two channels read as grey.
    sgi_state* s = state_new(im, f->stream, im->zsize >= 3 && im->dimension == 3 ? 3 : 1);
    // Row -1 with a used-up column makes the first sgi_read load row 0.
    s->row = -1;
    s->column = s->width;
    f->width = im->xsize;
    f->height = im->ysize;
    f->bottom_up = 1;
    f->state = s;
    return 1;
}

int sgi_open_write(image_file* f) {
    if (!f->stream || !img_size_ok(f->width, f->height)) return 0;
    sgi_image* im = sgi_image_open(f->stream, 'w', sgi_type_rle_1, 3, f->width, f->height, 3);
    if (!im) return 0;
    sgi_state* s = state_new(im, f->stream, 3);
    s->row = 0;
    f->state = s;
    f->bottom_up = 1;
    return 1;
}

// Gives fewer pixels than asked for at the image's end or when a row cannot be read. Only red,
// green and blue are set, so alpha keeps what the caller had there. Grey files need no case of
// their own, because the three pointers share one buffer.
int sgi_read(image_file* f, pixel32* pixels, int count) {
    auto* s = static_cast<sgi_state*>(f->state);
    if (!s || count <= 0) return 0;
    sgi_image* im = s->image;
    // Two-byte channels are scaled from the file's largest value, as other readers of the format do;
    // a largest value below 256 cannot describe two-byte samples (writers leave the one-byte default
    // there), so those files take the whole 16-bit range.
    int32_t top = im->largest >= 256 && im->largest <= 65535 ? im->largest : 65535;
    bool wide = bytes_per_channel(im) == 2;
    auto to8 = [&](uint16_t v) -> uint8_t {
        if (!wide) return uint8_t(v);
        // Half of top is added to round to nearest: with top 1000, the sample 500 gives (127500 +
        // 500) / 1000 = 128. Samples above top would pass 255 and are held there.
        int64_t scaled = (int64_t(v) * 255 + top / 2) / top;
        return uint8_t(std::min<int64_t>(scaled, 255));
    };
    int done = 0;
    while (done < count) {
        if (s->column == s->width) {
            if (s->row + 1 >= im->ysize) break;
            int next = s->row + 1;
            bool ok = sgi_get_row(im, s->red, next, 0) >= 0;
            if (ok && s->channels == 3)
                ok = sgi_get_row(im, s->green, next, 1) >= 0 && sgi_get_row(im, s->blue, next, 2) >= 0;
            if (!ok) break;
            // Moves on only when every channel was read, so a failed row is never delivered in
            // part.
            s->row = next;
            s->column = 0;
        }
        int take = std::min(count - done, s->width - s->column);
        for (int i = 0; i < take; ++i, ++s->column) {
            pixel32& p = pixels[done + i];
            p.r = to8(s->red[s->column]);
            p.g = to8(s->green[s->column]);
            p.b = to8(s->blue[s->column]);
        }
        done += take;
    }
    return done;
}

// Collects pixels until a row is full and then stores its three channels. After a failure the
// result leaves out the piece being handled, though its pixels are already in the buffers.
int sgi_write(image_file* f, const pixel32* pixels, int count) {
    auto* s = static_cast<sgi_state*>(f->state);
    if (!s || count <= 0) return 0;
    int done = 0;
    while (done < count) {
        // Pixels beyond the last row are not taken, and the smaller result tells the caller.
        if (s->row >= s->image->ysize) break;
        int take = std::min(count - done, s->width - s->column);
        for (int i = 0; i < take; ++i, ++s->column) {
            const pixel32& p = pixels[done + i];
            s->red[s->column] = p.r;
            s->green[s->column] = p.g;
            s->blue[s->column] = p.b;
        }
        if (s->column == s->width) {
            sgi_image* im = s->image;
            if (sgi_put_row(im, s->red, s->row, 0) < 0 || sgi_put_row(im, s->green, s->row, 1) < 0 ||
                sgi_put_row(im, s->blue, s->row, 2) < 0)
                return done;
            ++s->row;
            s->column = 0;
            // A file cut short stays readable up to the last rewrite.
            if (++s->rows_written % 11 == 0 && !sgi_write_header(im)) return done;
        }
        done += take;
    }
    return done;
}

// Closing the image stores the final header and tables. A row that was only partly filled is not
// written. Without a state there is nothing to do, which counts as success.
int sgi_close(image_file* f) {
    auto* s = static_cast<sgi_state*>(f->state);
    if (!s) return 1;
    int ok = sgi_image_close(s->image);
    f->state = nullptr;
    state_free(s);
    return ok;
}

const image_format rgb_format = {"rgb", "RGB (SGI) file format", "rgb", 24,
                                 sgi_open_read, sgi_open_write, sgi_close, sgi_write, sgi_read};
