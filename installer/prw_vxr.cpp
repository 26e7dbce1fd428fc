/*
 * Two picture codecs that plug into the image layer through tables of functions. Opening checks or
 * writes the header and then attaches a state to the handle, which the row functions require and
 * closing takes off again. PRW packs the pixels of each write call into run-length packets, and
 * unpacks them from a buffered byte reader whose packet position survives between calls. VXR moves
 * plain four-byte pixels in blocks. Row functions return the number of pixels they handled, so a
 * short count tells the layer that the data ended or a write failed.
 */
#include "installer/prw_vxr.h"

#include <algorithm>
#include <span>

#include "core/memory.h"
#include "images/byte_fields.h"
#include "images/run_length.h"
#include "images/state_alloc.h"

const image_format prw_format = {"prw", "QM4 PRW format", "prw", 24, prw_open_read, prw_open_write,
                                 prw_close, prw_write_rows, prw_read_rows};
const image_format vxr_format = {"vxr", "QM4 VXR format", "vxr", 24, vxr_open_read, vxr_open_write,
                                 vxr_close, vxr_write_rows, vxr_read_rows};

int inst_add_image_formats() {
    // Both are added before the results are tested, so a failure of the first does not keep the
    // second out.
    const int prw = img_add_format(&prw_format);
    const int vxr = img_add_format(&vxr_format);
    return prw && vxr ? 1 : 0;
}

namespace {

// What both formats set on a handle they accept.
void accept(image_file* f, void* state) {
    // Called as the last step of an open, so a refused file leaves no state behind that would need
    // freeing.
    f->state = state;
    f->bottom_up = 0;
    f->description[0] = ' ';
    f->description[1] = 0;
}

// Only the byte bound is set here. The rest must start as zero: equal cursor and end make the
// first read fill the buffer, and a null work pointer with capacity 0 makes the first write
// allocate.
prw_state* prw_new(int64_t bytes_left) {
    auto* s = img_state_new<prw_state>();
    s->bytes_left = bytes_left;
    return s;
}

// Three bytes of the packets as red, green and blue; false when the data ended first.
bool read_colour(image_file* f, uint8_t rgb[3]) {
    for (int i = 0; i < 3; ++i) {
        const int b = prw_read_byte(f);
        if (b < 0) return false;
        rgb[i] = uint8_t(b);
    }
    return true;
}

} // namespace

void prw_grow_buffer(prw_state* s, int64_t pixels) {
    if (!s || s->capacity >= pixels) return;
    // The old contents are dropped, not copied, so the buffer may only grow between rows, never
    // while it holds coded bytes still to be written.
    mem_free(s->work);
    s->work = static_cast<uint8_t*>(mem_alloc(size_t(pixels) * 3));
    s->capacity = pixels;
}

int prw_read_byte(image_file* f) {
    auto* s = f ? static_cast<prw_state*>(f->state) : nullptr;
    if (!s || s->ended) return -1;
    if (s->cursor == s->end) {
        size_t want = prw_input_size;
        // Keeps the reader inside the older preview's byte count: with 1500 bytes left and full
        // reads it asks for 1024, then 476, then 0, which ends the data.
        if (s->bytes_left >= 0) want = size_t(std::min<int64_t>(s->bytes_left, prw_input_size));
        const size_t got = want ? f->stream->read(s->input, want) : 0;
        if (got == 0) {
            s->ended = true;
            return -1;
        }
        if (s->bytes_left >= 0) s->bytes_left -= int64_t(got);
        s->cursor = 0;
        s->end = int(got);
    }
    return s->input[s->cursor++];
}

int prw_open_read(image_file* f, int probe) {
    const int start = img_open_read_start(f, probe, "prw");
    // A result of 0 or more from the common start settles the call; only a negative one goes on to
    // the header.
    if (start >= 0) return start;
    uint8_t h[6];
    if (!f->stream || f->stream->read(h, 2) != 2) return 0;
    int width = prw_old_side, height = prw_old_side;
    // Without the mark these two bytes are the older layout's packet byte count, high byte first:
    // 0x12 0x34 allows 4660 bytes.
    int64_t bytes_left = get_be16(h);
    // An older preview whose byte count happens to be 0xDDDD is taken for a new file: the layouts cannot
    // tell them apart.
    if (h[0] == prw_magic && h[1] == prw_magic) {
        if (f->stream->read(h + 2, 4) != 4) return 0;
        width = get_be16(h + 2);
        height = get_be16(h + 4);
        bytes_left = -1;
    }
    if (!img_size_ok(width, height)) return 0;
    f->width = width;
    f->height = height;
    accept(f, prw_new(bytes_left));
    return 1;
}

int prw_open_write(image_file* f) {
    if (!f->stream || !img_size_ok(f->width, f->height)) return 0;
    // An 80 x 80 picture gets the header DD DD 00 50 00 50.
    uint8_t h[6] = {prw_magic, prw_magic};
    put_be16(h + 2, uint32_t(f->width));
    put_be16(h + 4, uint32_t(f->height));
    if (!f->stream->write(h, sizeof h)) return 0;
    accept(f, prw_new(-1));
    return 1;
}

int prw_close(image_file* f) {
    auto* s = static_cast<prw_state*>(f->state);
    // A handle without state counts as closed, so closing twice does no harm.
    if (!s) return 1;
    // The stream's error state is taken into the result only for files being written; the memory
    // is released either way.
    const bool ok = !(f->mode & img_mode_write) || f->stream->ok();
    mem_free(s->work);
    img_state_free(s);
    f->state = nullptr;
    return ok ? 1 : 0;
}

int prw_write_rows(image_file* f, const pixel32* pixels, int count) {
    auto* s = static_cast<prw_state*>(f->state);
    if (!s || !pixels || count <= 0) return 0;
    // Twice the pixels at 3 bytes gives 6 bytes per pixel, while the costliest packet, a single
    // pixel, takes 4. For 80 pixels that is 480 bytes against at most 320.
    prw_grow_buffer(s, 2 * int64_t(count));
    const int size = catalog_rle_pack_into(pixels, count, std::span<uint8_t>(s->work, size_t(s->capacity) * 3),
                                           prw_tolerance);
    if (size < 0) return 0;
    // The layer counts pixels: a row that did not reach the file whole counts as none.
    return f->stream->write(s->work, size_t(size)) && f->stream->ok() ? count : 0;
}

int prw_read_rows(image_file* f, pixel32* pixels, int count) {
    auto* s = static_cast<prw_state*>(f->state);
    if (!s || !pixels || count <= 0) return 0;
    int done = 0;
    // Stops at the end of the data and at a packet of no pixels, which would never give one: the layer
    // then gives zeros and the end bit.
    while (done < count) {
        if (!s->pending) {
            const int b = prw_read_byte(f);
            if (b < 0) break;
            // The top bit marks a run and the low seven bits give its length, 1 to 127. 0x83 FF 00
            // 00 is three red pixels, while 0x02 is followed by two separate colours. A run's
            // colour is read here once and kept in the state.
            if ((b & 0x7F) == 0 || ((b & 0x80) && !read_colour(f, s->run))) {
                s->ended = true;
                break;
            }
            s->packet = b;
            s->left = b & 0x7F;
            s->pending = true;
        }
        if (s->packet & 0x80) {
            // A packet may reach past this request: a run of 100 with 80 pixels wanted gives 80
            // now and leaves 20 for the next call.
            const int take = std::min(s->left, count - done);
            std::fill(pixels + done, pixels + done + take, pixel32{s->run[2], s->run[1], s->run[0], 0});
            done += take;
            s->left -= take;
        } else {
            while (s->left > 0 && done < count) {
                uint8_t rgb[3];
                // A colour cut off by the end of the data is not counted. The byte reader stays
                // ended, so later calls return 0.
                if (!read_colour(f, rgb)) return done;
                pixels[done++] = pixel32{rgb[2], rgb[1], rgb[0], 0};
                --s->left;
            }
        }
        if (s->left == 0) s->pending = false;
    }
    return done;
}

// ---- VXR

namespace {

// VXR keeps nothing of its own; the layer takes a non-null state for an accepted file.
char vxr_marker;

constexpr int vxr_chunk = 1024;  // pixels per transfer

} // namespace

int vxr_open_read(image_file* f, int probe) {
    const int start = img_open_read_start(f, probe, "vxr");
    if (start >= 0) return start;
    uint8_t h[4];
    if (!f->stream || f->stream->read(h, sizeof h) != sizeof h) return 0;
    const int width = get_be16(h), height = get_be16(h + 2);
    // The header has no mark of its own, so the size is all that is tested here.
    if (!img_size_ok(width, height)) return 0;
    f->width = width;
    f->height = height;
    accept(f, &vxr_marker);
    return 1;
}

int vxr_open_write(image_file* f) {
    if (!f->stream || !img_size_ok(f->width, f->height)) return 0;
    uint8_t h[4];
    put_be16(h, uint32_t(f->width));
    put_be16(h + 2, uint32_t(f->height));
    if (!f->stream->write(h, sizeof h)) return 0;
    accept(f, &vxr_marker);
    return 1;
}

int vxr_close(image_file* f) {
    // The state is the address of a static marker, so it is only detached and never freed.
    f->state = nullptr;
    return 1;
}

int vxr_write_rows(image_file* f, const pixel32* pixels, int count) {
    if (!f || !f->state || !pixels || count <= 0) return 0;
    uint8_t bytes[vxr_chunk * 4];
    int done = 0;
    while (done < count) {
        // The stack buffer limits each transfer: 2500 pixels go out as 1024, 1024 and 452.
        const int take = std::min(count - done, vxr_chunk);
        for (int i = 0; i < take; ++i) {
            const pixel32 p = pixels[done + i];
            uint8_t* o = bytes + 4 * i;
            o[0] = p.b;
            o[1] = p.g;
            o[2] = p.r;
            o[3] = p.a;
        }
        // A block that fails is not counted; the result covers the blocks before it.
        if (!f->stream->write(bytes, size_t(take) * 4)) break;
        done += take;
    }
    return done;
}

int vxr_read_rows(image_file* f, pixel32* pixels, int count) {
    if (!f || !f->state || !pixels || count <= 0) return 0;
    uint8_t bytes[vxr_chunk * 4];
    int done = 0;
    while (done < count) {
        const int take = std::min(count - done, vxr_chunk);
        // The division drops a partial last pixel: 4094 bytes read give 1023 pixels.
        const int whole = int(f->stream->read(bytes, size_t(take) * 4) / 4);
        for (int i = 0; i < whole; ++i) {
            const uint8_t* q = bytes + 4 * i;
            pixels[done + i] = pixel32{q[0], q[1], q[2], q[3]};
        }
        done += whole;
        if (whole < take) break;
    }
    return done;
}
