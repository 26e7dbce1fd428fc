/*
 * Reads and writes Targa files of 8, 16, 24 and 32 bits, plain or run-length. The header's type
 * and depth select coders that are kept in the file's tga_state. Reading goes from tga_read,
 * through read_mirrored for rows stored right to left, to the packet reader or directly to a plain
 * one. Writing turns pixels into stored values with pixel_key and passes them to the packer or
 * directly to a plain writer. The packer holds values back, so a run-length file is complete only
 * after tga_close. The format entries at the end differ just in the type and depth they impose.
 */
#include "images/targa.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "images/byte_fields.h"
#include "images/state_alloc.h"

namespace {

// Declared ahead because the coder types take it and it holds pointers of those types. Readers
// give the number of pixels delivered, fewer than n when the stream ends; writers give false on
// failure.
struct tga_state;
using tga_reader = int (*)(image_file* file, tga_state* s, pixel32* out, int n);
using tga_writer = bool (*)(tga_state* s, const uint32_t* values, int n);

// The colour map, the dither position and the coders belong to each file, so that any number of Targa
// files can be open at once.
struct tga_state {
    fio_stream* stream;
    bool top_first;   // the descriptor's origin bits: rows stored top row first,
    bool right_first; // and each row stored right to left
    // the row being turned round when rows are stored right to left
    pixel32* row;
    // The next pixel to deliver from row; equal to width when the row is used up and another must
    // be read.
    int row_at;
    // the run-length packer
    int run;
    // Values waiting in raw. It is 0 during a run, since raw values are written out as the run
    // begins.
    int raw_count;
    // Stays set after a full run packet of 128 with run at 0, so the same value can simply go on.
    int in_run;
    uint32_t raw[128];
    uint32_t last;
    // Zero before the first value and after a flush, so that last is not compared while it means
    // nothing.
    int has_last;
    // the run-length reader
    int packet_left;
    int packet_is_run;
    // Kept here because a run may outlast the call that read its packet.
    pixel32 run_pixel;
    // the coders chosen by the header
    int type;
    int depth;
    tga_writer inner_writer;
    tga_reader inner_reader;
    tga_reader pixel_reader;
    // the colour map of a colour-mapped file read (256 entries), and the 8-bit writer's position
    int32_t* map;
    int width;
    // The place in the picture of the next pixel to be dithered, carried across tga_write calls.
    int dither_x, dither_y;
};

// The run-length types are the plain ones plus 8: 1 and 9 are colour-mapped, 2 and 10 true-colour.
bool mapped_type(int type) { return type == 1 || type == 9; }
bool rle_type(int type) { return type == 9 || type == 10; }

// ---- readers

template <int bytes, class Convert>
int read_plain(tga_state* s, pixel32* out, int n, Convert convert) {
    uint8_t buf[2048];
    // Whole pixels only: 3-byte pixels go 682 at a time and leave 2 bytes of the buffer unused.
    constexpr int per_step = int(sizeof buf) / bytes;
    int done = 0;
    while (done < n) {
        int take = std::min(n - done, per_step);
        // The division drops a pixel that the end of the file cuts in two.
        int whole = int(s->stream->read(buf, size_t(take) * bytes) / bytes);
        for (int i = 0; i < whole; ++i) out[done + i] = convert(buf + i * bytes);
        done += whole;
        if (whole < take) break;
    }
    return done;
}

int read_mapped(image_file* f, tga_state* s, pixel32* out, int n) {
    const int32_t* map = s->map;
    // The caller wants the raw index, which goes into the pixel's first member with the others 0.
    if (f->want_indices) return read_plain<1>(s, out, n, [](const uint8_t* p) { return pixel32{p[0], 0, 0, 0}; });
    // An index outside the file's map, or a file without one, reads as black.
    return read_plain<1>(s, out, n, [map](const uint8_t* p) {
        return map ? pixel_from(uint32_t(map[p[0]])) : pixel32{0, 0, 0, 0};
    });
}

// Each five-bit field moves to the top of its byte, so the largest value, 31, becomes 248 and not
// 255. Bit 15 is ignored.
int read_16(image_file*, tga_state* s, pixel32* out, int n) {
    return read_plain<2>(s, out, n, [](const uint8_t* p) {
        uint16_t v = get_le16(p);
        return pixel32{uint8_t((v & 31) << 3), uint8_t((v >> 5 & 31) << 3), uint8_t((v >> 10 & 31) << 3), 0};
    });
}

int read_24(image_file*, tga_state* s, pixel32* out, int n) {
    return read_plain<3>(s, out, n, [](const uint8_t* p) { return pixel32{p[0], p[1], p[2], 0}; });
}

int read_32(image_file*, tga_state* s, pixel32* out, int n) {
    return read_plain<4>(s, out, n, [](const uint8_t* p) { return pixel32{p[0], p[1], p[2], p[3]}; });
}

// Packets may span rows: the packet in progress is kept from one call to the next. A packet can only ever
// deliver what the caller asked for.
int read_rle(image_file* f, tga_state* s, pixel32* out, int n) {
    int done = 0;
    while (done < n) {
        if (s->packet_left == 0) {
            int c = s->stream->getc();
            // The end of the file between packets is an ordinary end: the pixels so far are
            // returned.
            if (c < 0) break;
            s->packet_is_run = c & 0x80;
            // A header of 130 is a run of 130 - 127 = 3 pixels; a header of 2 announces 2 + 1 = 3
            // separate ones. No header gives a count of 0, so every packet makes progress.
            s->packet_left = s->packet_is_run ? c - 127 : c + 1;
            // A run's pixel is stored once and read as soon as the packet opens. If it is missing,
            // the count goes back to 0 so that a later call does not deliver an old run_pixel.
            if (s->packet_is_run && s->inner_reader(f, s, &s->run_pixel, 1) != 1) {
                s->packet_left = 0;
                break;
            }
        }
        int take = std::min(n - done, s->packet_left);
        if (s->packet_is_run) {
            std::fill(out + done, out + done + take, s->run_pixel);
        } else {
            // Separate pixels are read straight into the caller's memory. After a short read
            // packet_left still counts the missing ones, and the loop ends.
            int got = s->inner_reader(f, s, out + done, take);
            done += got;
            s->packet_left -= got;
            if (got < take) break;
            continue;
        }
        done += take;
        s->packet_left -= take;
    }
    return done;
}

// Rows stored right to left are turned round a whole row at a time. A row that the file cuts short
// still delivers what it holds, at the row's right end where those pixels belong; the rest of the row is
// black and the file counts as ended.
int read_mirrored(image_file* f, tga_state* s, pixel32* out, int n) {
    int done = 0;
    while (done < n) {
        if (s->row_at == s->width) {
            int got = s->pixel_reader(f, s, s->row, s->width);
            if (got == 0) break;
            // The first pixel stored is the rightmost, so reversing what was read gives
            // left-to-right order.
            std::reverse(s->row, s->row + got);
            if (got < s->width) {
                // With width 5 and only A B C in the file, the reversed C B A moves to the right
                // end, giving 0 0 C B A. The ranges can overlap with the target further right,
                // hence the backward copy.
                std::copy_backward(s->row, s->row + got, s->row + s->width);
                std::fill(s->row, s->row + (s->width - got), pixel32{0, 0, 0, 0});
                // The padded row is delivered at full length, so the returned count alone would
                // not show that the file ended here.
                f->mode |= img_mode_end;
            }
            s->row_at = 0;
        }
        int take = std::min(n - done, s->width - s->row_at);
        std::copy_n(s->row + s->row_at, take, out + done);
        s->row_at += take;
        done += take;
    }
    return done;
}

// ---- writers

template <int bytes, class Store>
bool write_plain(tga_state* s, const uint32_t* values, int n, Store store) {
    // Values are gathered into blocks of up to 2048 bytes, so the stream is called once per block
    // and not once per pixel.
    uint8_t buf[2048];
    constexpr int per_step = int(sizeof buf) / bytes;
    for (int done = 0; done < n;) {
        int take = std::min(n - done, per_step);
        for (int i = 0; i < take; ++i) store(buf + i * bytes, values[done + i]);
        if (!s->stream->write(buf, size_t(take) * bytes)) return false;
        done += take;
    }
    return true;
}

bool write_8(tga_state* s, const uint32_t* v, int n) {
    return write_plain<1>(s, v, n, [](uint8_t* p, uint32_t x) { p[0] = uint8_t(x); });
}

// Keeps the top five bits of each colour: red 255, green 128, blue 0 gives 31 << 10 | 16 << 5 | 0
// = 0x7E00. Bit 15 stays clear.
bool write_16(tga_state* s, const uint32_t* v, int n) {
    return write_plain<2>(s, v, n, [](uint8_t* p, uint32_t x) {
        pixel32 q = pixel_from(x);
        put_le16(p, uint32_t(q.r >> 3) << 10 | uint32_t(q.g >> 3) << 5 | uint32_t(q.b >> 3));
    });
}

// Writes the low three bytes, lowest first, and drops the fourth.
bool write_24(tga_state* s, const uint32_t* v, int n) {
    return write_plain<3>(s, v, n, [](uint8_t* p, uint32_t x) {
        p[0] = uint8_t(x);
        p[1] = uint8_t(x >> 8);
        p[2] = uint8_t(x >> 16);
    });
}

bool write_32(tga_state* s, const uint32_t* v, int n) {
    return write_plain<4>(s, v, n, [](uint8_t* p, uint32_t x) { put_le32(p, x); });
}

// Counts 1 to 128 become headers 0 to 127, with the top bit clear. A count of 0 writes nothing,
// which pack relies on when a run starts with the first waiting value.
bool emit_raw(tga_state* s, const uint32_t* values, int n) {
    if (n <= 0) return true;
    uint8_t head = uint8_t(n - 1);
    return s->stream->write(&head, 1) && s->inner_writer(s, values, n);
}

// Counts 1 to 128 become headers 128 to 255, the reverse of what read_rle does: 3 gives 130. The
// value follows once.
bool emit_run(tga_state* s, int n, uint32_t value) {
    uint8_t head = uint8_t(n + 127);
    return s->stream->write(&head, 1) && s->inner_writer(s, &value, 1);
}

// A run begins with the second of two equal values; raw packets and runs hold at most 128 values.
bool pack(tga_state* s, uint32_t v) {
    // Takes one value at a time and writes a packet only when it is settled. For a a a b c c, the
    // first a waits in raw, the second starts a run and the third extends it; b ends it, writing a
    // run of 3; c joins b in raw; the second c writes b alone and starts a run of 2, which
    // pack_flush writes.
    bool ok = true;
    bool equal = s->has_last && v == s->last;
    if (s->in_run && equal) {
        if (++s->run == 128) {
            ok = emit_run(s, 128, v);
            // With run at 0, a different value coming next ends the run without writing an empty
            // packet.
            s->run = 0;
        }
    } else if (!s->in_run && equal && s->run + 1 >= 2) {
        ++s->run;
        // The newest raw value equals v and is the run's first, so it is left out of the raw
        // packet and counted in run instead.
        ok = emit_raw(s, s->raw, s->raw_count - 1);
        s->raw_count = 0;
        s->in_run = 1;
    } else if (!s->in_run && equal) {
        // Right after a full raw packet: the value starts a new raw buffer.
        s->run = 1;
        s->raw[s->raw_count++] = v;
    } else {
        // Either a run ends here or a raw stretch grows. In both cases v waits in raw, since the
        // next value may turn it into the start of a run.
        if (s->in_run && s->run > 0) ok = emit_run(s, s->run, s->last);
        s->in_run = 0;
        s->raw[s->raw_count++] = v;
        s->run = 1;
        if (s->raw_count == 128) {
            ok = emit_raw(s, s->raw, 128) && ok;
            s->raw_count = 0;
            // The value just written can no longer be the first of a run. With run at 0, an equal
            // value coming next is stored anew instead of being paired with it.
            s->run = 0;
        }
    }
    s->last = v;
    s->has_last = 1;
    return ok;
}

// Writes what is pending, and nothing when nothing is: a stream that ended on a full packet gets no empty
// packet after it.
bool pack_flush(tga_state* s) {
    bool ok = true;
    if (s->in_run) {
        if (s->run > 0) ok = emit_run(s, s->run, s->last);
    } else {
        ok = emit_raw(s, s->raw, s->raw_count);
    }
    // Back to the starting state, so values packed later are not joined to packets already
    // written.
    s->in_run = 0;
    s->run = 0;
    s->raw_count = 0;
    s->has_last = 0;
    return ok;
}

// The ordered dither onto the fixed 3-3-2 map: M[column mod 4][row mod 4] for red and green, N for blue.
constexpr uint8_t dither_m[4][4] = {{0, 18, 4, 22}, {27, 9, 31, 13}, {6, 25, 2, 20}, {34, 15, 29, 11}};
// The thresholds stay below the colour steps they are compared with: up to 34 for the step of 36,
// up to 79 for the step of 85.
constexpr uint8_t dither_n[4][4] = {{0, 42, 10, 53}, {63, 21, 74, 31}, {15, 58, 5, 47}, {79, 37, 69, 26}};

// Rounds each colour down to its step and raises it by one where the remainder exceeds the
// threshold for that place. Red 100 is step 2 with remainder 28: at column 0, row 0 the threshold
// 0 raises it to 3, at column 3, row 0 the threshold 34 leaves it at 2.
uint32_t dither_index(pixel32 p, int x, int y) {
    int m = dither_m[x & 3][y & 3], k = dither_n[x & 3][y & 3];
    int r = p.r / 36, g = p.g / 36, b = p.b / 85;
    // The limits keep the highest step in range: 255 / 36 is already 7 with remainder 3, and an 8
    // would push the index past 255.
    if (r < 7 && m < p.r % 36) ++r;
    if (g < 7 && m < p.g % 36) ++g;
    if (b < 3 && k < p.b % 85) ++b;
    return uint32_t(r * 32 + g * 4 + b);
}

// The value that the writers store and that the packer compares.
uint32_t pixel_key(tga_state* s, pixel32 p) {
    switch (s->depth) {
    case 8: {
        // Each call moves the dither position on, so with 8 bits this must run exactly once per
        // pixel, in file order.
        uint32_t i = dither_index(p, s->dither_x, s->dither_y);
        if (++s->dither_x >= s->width) {
            s->dither_x = 0;
            ++s->dither_y;
        }
        return i;
    }
    // Clears the low three bits of each colour, which write_16 does not store, so that pixels
    // differing only there can form a run.
    case 16: return pixel_value(p) & 0xFFF8F8F8u;
    default: return pixel_value(p);
    }
}

// Accepts only matching pairs, and this is also what makes the fixed-depth formats refuse other
// files: type 10 with a depth forced to 8 finds no coder. Type and depth are recorded only on
// success.
bool choose_coders(tga_state* s, int type, int depth) {
    bool mapped = mapped_type(type), true_colour = type == 2 || type == 10;
    if (mapped && depth == 8) {
        s->inner_reader = read_mapped;
        s->inner_writer = write_8;
    } else if (true_colour && depth == 16) {
        s->inner_reader = read_16;
        s->inner_writer = write_16;
    } else if (true_colour && depth == 24) {
        s->inner_reader = read_24;
        s->inner_writer = write_24;
    } else if (true_colour && depth == 32) {
        s->inner_reader = read_32;
        s->inner_writer = write_32;
    } else {
        return false;
    }
    // Run-length files are read through read_rle, which in turn calls inner_reader for the pixels
    // inside its packets.
    s->pixel_reader = rle_type(type) ? read_rle : s->inner_reader;
    s->type = type;
    s->depth = depth;
    return true;
}

// Reads the bytes instead of seeking over them, so a file that ends too early is noticed here.
bool skip_bytes(fio_stream* stream, int64_t n) {
    uint8_t buf[1024];
    while (n > 0) {
        size_t take = size_t(std::min<int64_t>(n, sizeof buf));
        if (stream->read(buf, take) != take) return false;
        n -= int64_t(take);
    }
    return true;
}

// Leaves the stream alone; it belongs to the image file.
void state_free(tga_state* s) {
    if (!s) return;
    mem_free(s->map);
    mem_free(s->row);
    img_state_free(s);
}

// Takes the parts in file order, header, identification text, colour map, and leaves the stream at
// the first pixel. On failure the state may be half filled, and the caller frees it.
bool tga_read_header(image_file* f, tga_state* s, tga_compression compression, int forced_depth) {
    uint8_t h[18];
    if (s->stream->read(h, sizeof h) != sizeof h) return false;
    int id_length = h[0], map_type = h[1], type = h[2];
    int map_first = get_le16(h + 3), map_length = get_le16(h + 5), map_bits = h[7];
    int width = get_le16(h + 12), height = get_le16(h + 14), depth = h[16];
    // The format's own depth and compression override the header before coders are chosen: with
    // compression imposed, type 2 is read as 10.
    if (forced_depth) depth = forced_depth;
    if (compression == tga_compression::compressed && (type == 1 || type == 2)) type += 8;
    if (compression == tga_compression::uncompressed && (type == 9 || type == 10)) type -= 8;
    if (!img_size_ok(width, height) || !choose_coders(s, type, depth)) return false;
    if (!skip_bytes(s->stream, id_length)) return false;
    if (map_type == 1 && map_length > 0) {
        if (map_bits != 24) return false;
        // A true-colour file may carry a map too. It is not used, but must be passed over to reach
        // the pixels.
        if (!mapped_type(type)) {
            if (!skip_bytes(s->stream, int64_t(map_length) * 3)) return false;
        } else {
            // Only indices 0-255 can occur in 8-bit pixels: entries beyond them are read past.
            s->map = img_palette_new();
            for (int i = 0; i < map_length; ++i) {
                uint8_t e[3];
                if (s->stream->read(e, 3) != 3) return false;
                // The map may start above index 0: with map_first 16, the first entry is colour
                // 16, and colours 0 to 15 stay black.
                int index = map_first + i;
                if (index < 256) s->map[index] = int32_t(e[2] << 16 | e[1] << 8 | e[0]);
            }
        }
    }
    s->width = width;
    s->dither_x = s->dither_y = 0;
    s->top_first = (h[17] & 0x20) != 0;
    s->right_first = (h[17] & 0x10) != 0;
    f->width = width;
    f->height = height;
    return true;
}

// Gives the number of bytes written, or 0 on failure. The descriptor byte h[17] stays 0, meaning
// bottom row first and left to right, which is why open_write_as sets bottom_up.
int tga_write_header(image_file* f, tga_state* s, int type, int depth) {
    if (!choose_coders(s, type, depth)) return 0;
    char id[96];
    int id_length = std::snprintf(id, sizeof id, "targa %dx%d, %s, %d bytes (QM4 2025)", f->width, f->height,
                                  rle_type(type) ? "compress" : "uncompress", depth);
    bool mapped = mapped_type(type);
    uint8_t h[18] = {};
    // The text is stored without a terminator; this length is what lets a reader skip it.
    h[0] = uint8_t(id_length);
    h[1] = mapped ? 1 : 0;
    h[2] = uint8_t(type);
    put_le16(h + 5, mapped ? 256 : 0);
    h[7] = mapped ? 24 : 0;
    put_le16(h + 12, uint32_t(f->width));
    put_le16(h + 14, uint32_t(f->height));
    h[16] = uint8_t(depth);
    bool ok = s->stream->write(h, sizeof h) && s->stream->write(id, size_t(id_length));
    if (mapped) {
        uint8_t map[768];
        // The colours that dither_index counts on, blue in the low two bits, then green, then red.
        // Index 227 is 7 x 32 + 0 x 4 + 3, so its bytes are 255, 0, 255.
        for (int i = 0; i < 256; ++i) {
            map[i * 3] = uint8_t((i & 3) * 85);
            map[i * 3 + 1] = uint8_t((i >> 2 & 7) * 255 / 7);
            map[i * 3 + 2] = uint8_t((i >> 5) * 255 / 7);
        }
        ok = ok && s->stream->write(map, sizeof map);
    }
    // Flushed at once, so that a header which cannot be written makes the open fail and not a
    // later write.
    ok = ok && s->stream->flush();
    s->width = f->width;
    s->dither_x = s->dither_y = 0;
    if (!ok) return 0;
    return 18 + id_length + (mapped ? 768 : 0);
}

// The state is attached to the file only when the header went out; otherwise it is freed here and
// the file's state is left as it was.
int open_write_as(image_file* f, int type, int depth) {
    if (!f->stream) return 0;
    auto* s = img_state_new<tga_state>();
    s->stream = f->stream;
    if (!tga_write_header(f, s, type, depth)) {
        state_free(s);
        return 0;
    }
    f->state = s;
    f->bottom_up = 1;
    return 1;
}

} // namespace

// Shared by all the Targa readers, which pass a fixed depth, or 0 to take the header's, and say
// whether the header decides about compression.
int tga_open_read(image_file* f, int probe, tga_compression compression, int depth, const char* tag) {
    int start = img_open_read_start(f, probe, tag);
    if (start >= 0) return start;
    auto* s = img_state_new<tga_state>();
    s->stream = f->stream;
    s->last = 0xFFFFFFFFu;
    if (!tga_read_header(f, s, compression, depth)) {
        state_free(s);
        f->width = f->height = -1;
        return 0;
    }
    // Only mirrored files need a row buffer. Starting with row_at at the width makes the first
    // read fill it.
    if (s->right_first) {
        s->row = static_cast<pixel32*>(mem_alloc(size_t(s->width) * sizeof(pixel32)));
        s->row_at = s->width;
    }
    // Our own files are stored bottom row first; other programs may store the top row first and say so.
    f->bottom_up = s->top_first ? 0 : 1;
    // Borrowed from the state, and null when no map was read. tga_close clears it before the map
    // is freed.
    f->palette = s->map;
    f->state = s;
    return 1;
}

int tga_read(image_file* f, pixel32* pixels, int count) {
    auto* s = static_cast<tga_state*>(f->state);
    if (!s || count <= 0) return 0;
    return s->right_first ? read_mirrored(f, s, pixels, count) : s->pixel_reader(f, s, pixels, count);
}

// Works in blocks of up to 512 values. The result counts pixels accepted, not stored: with
// run-length types some may still wait in the packer. After a failure the whole current block is
// left out of the count.
int tga_write(image_file* f, const pixel32* pixels, int count) {
    auto* s = static_cast<tga_state*>(f->state);
    if (!s || count <= 0) return 0;
    uint32_t values[512];
    int done = 0;
    while (done < count) {
        int take = std::min(count - done, int(std::size(values)));
        for (int i = 0; i < take; ++i) values[i] = pixel_key(s, pixels[done + i]);
        bool ok = true;
        // In the loop, pack comes before ok in the condition, so every value of the block still
        // goes through the packer after one has failed.
        if (rle_type(s->type))
            for (int i = 0; i < take; ++i) ok = pack(s, values[i]) && ok;
        else
            ok = s->inner_writer(s, values, take);
        if (!ok || !s->stream->ok()) return done;
        done += take;
    }
    return done;
}

// For a file being written, success means that the waiting packet went out and the stream reports
// no error. The state is freed either way, while the stream stays open. A file without a state
// closes successfully.
int tga_close(image_file* f) {
    auto* s = static_cast<tga_state*>(f->state);
    if (!s) return 1;
    bool ok = true;
    if (f->mode & img_mode_write) {
        if (rle_type(s->type)) ok = pack_flush(s);
        ok = ok && s->stream->ok();
    }
    f->palette = nullptr;
    f->state = nullptr;
    state_free(s);
    return ok ? 1 : 0;
}

namespace {

// Depth and compression both come from the header.
int open_read_tga(image_file* f, int probe) { return tga_open_read(f, probe, tga_compression::as_header, 0, "tga"); }
int open_read_tgu(image_file* f, int probe) {
    return tga_open_read(f, probe, tga_compression::uncompressed, 0, "tgu");
}
// The t readers impose run-length coding and their depth, whatever the header says; a depth that
// does not suit the file's type is refused by choose_coders.
int open_read_t8(image_file* f, int probe) { return tga_open_read(f, probe, tga_compression::compressed, 8, "t8"); }
int open_read_t16(image_file* f, int probe) {
    return tga_open_read(f, probe, tga_compression::compressed, 16, "t16");
}
int open_read_t24(image_file* f, int probe) {
    return tga_open_read(f, probe, tga_compression::compressed, 24, "t24");
}
int open_read_t32(image_file* f, int probe) {
    return tga_open_read(f, probe, tga_compression::compressed, 32, "t32");
}
// The u readers do the same with plain storage, reading type 9 as 1 and type 10 as 2.
int open_read_u8(image_file* f, int probe) { return tga_open_read(f, probe, tga_compression::uncompressed, 8, "u8"); }
int open_read_u16(image_file* f, int probe) {
    return tga_open_read(f, probe, tga_compression::uncompressed, 16, "u16");
}
int open_read_u24(image_file* f, int probe) {
    return tga_open_read(f, probe, tga_compression::uncompressed, 24, "u24");
}
int open_read_u32(image_file* f, int probe) {
    return tga_open_read(f, probe, tga_compression::uncompressed, 32, "u32");
}

// Run-length: type 9 for the dithered 8-bit picture with its map, 10 for true colour.
int tga_open_write_tga8(image_file* f) { return open_write_as(f, 9, 8); }
int tga_open_write_tga16(image_file* f) { return open_write_as(f, 10, 16); }
int tga_open_write_tga24(image_file* f) { return open_write_as(f, 10, 24); }
int tga_open_write_tga32(image_file* f) { return open_write_as(f, 10, 32); }
// The plain counterparts, types 1 and 2, whose values bypass the packer.
int tga_open_write_utga8(image_file* f) { return open_write_as(f, 1, 8); }
int tga_open_write_utga16(image_file* f) { return open_write_as(f, 2, 16); }
int tga_open_write_utga24(image_file* f) { return open_write_as(f, 2, 24); }
int tga_open_write_utga32(image_file* f) { return open_write_as(f, 2, 32); }

} // namespace

// Reads plain files of any supported depth but always writes 32 bits.
const image_format tgu_format = {"tgu", "Uncompress Targa 8/16/24/32-bits file format", "tgu", 32,
                                 open_read_tgu, tga_open_write_utga32, tga_close, tga_write, tga_read};
const image_format tga8_format = {"tga8", "Targa 8-bits file format", "t8", 8,
                                  open_read_t8, tga_open_write_tga8, tga_close, tga_write, tga_read};
const image_format tga16_format = {"tga16", "Targa 16-bits file format", "t16", 16,
                                   open_read_t16, tga_open_write_tga16, tga_close, tga_write, tga_read};
const image_format tga24_format = {"tga24", "Targa 24-bits file format", "t24", 24,
                                   open_read_t24, tga_open_write_tga24, tga_close, tga_write, tga_read};
const image_format tga32_format = {"tga32", "Targa 32-bits file format", "t32", 32,
                                   open_read_t32, tga_open_write_tga32, tga_close, tga_write, tga_read};
const image_format utga8_format = {"utga8", "Uncompress Targa 8-bits file format", "u8", 8,
                                   open_read_u8, tga_open_write_utga8, tga_close, tga_write, tga_read};
const image_format utga16_format = {"utga16", "Uncompress Targa 16-bits file format", "u16", 16,
                                    open_read_u16, tga_open_write_utga16, tga_close, tga_write, tga_read};
const image_format utga24_format = {"utga24", "Uncompress Targa 24-bits file format", "u24", 24,
                                    open_read_u24, tga_open_write_utga24, tga_close, tga_write, tga_read};
const image_format utga32_format = {"utga32", "Uncompress Targa 32-bits file format", "u32", 32,
                                    open_read_u32, tga_open_write_utga32, tga_close, tga_write, tga_read};
// Reads whatever the header describes, run-length or plain, and writes 24-bit run-length files.
const image_format tga_format = {"tga", "Targa 8/16/24/32-bits file format", "tga", 24,
                                 open_read_tga, tga_open_write_tga24, tga_close, tga_write, tga_read};
