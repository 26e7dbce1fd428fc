#include "images/run_length.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memory.h"

namespace {

struct shared_block {
    uint8_t* data = nullptr;
    size_t capacity = 0;
};
shared_block shared;

constexpr int max_packet = 127;

// The shared buffer with at least `bytes`; its old contents are not kept.
uint8_t* shared_at_least(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > shared.capacity) {
        mem_free(shared.data);
        shared.data = static_cast<uint8_t*>(mem_alloc(bytes));
        shared.capacity = bytes;
    }
    return shared.data;
}

// Closeness without branches: each channel's distance, less the tolerance minus one, saturates to 0 exactly
// when the distance is below the tolerance. The alpha byte takes no part.
struct closeness {
    explicit closeness(int tolerance)
        : limit(uint8_t(tolerance < 1 ? 0 : tolerance > 256 ? 255 : tolerance - 1)), never(tolerance < 1) {}
    uint8_t limit;
    bool never;
};

#if defined(__SSE2__)
inline bool close(pixel32 a, pixel32 b, const closeness& c) {
    const __m128i x = _mm_cvtsi32_si128(int(pixel_value(a))), y = _mm_cvtsi32_si128(int(pixel_value(b)));
    const __m128i d = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
    const __m128i over = _mm_subs_epu8(d, _mm_set1_epi8(char(c.limit)));
    return !c.never && (uint32_t(_mm_cvtsi128_si32(over)) & 0x00FFFFFFu) == 0;
}
#else
inline int distance(uint8_t a, uint8_t b) { return a > b ? a - b : b - a; }
inline bool close(pixel32 a, pixel32 b, const closeness& c) {
    return !c.never && distance(a.r, b.r) <= c.limit && distance(a.g, b.g) <= c.limit && distance(a.b, b.b) <= c.limit;
}
#endif

size_t pack(const pixel32* p, int n, uint8_t* out, int tolerance) {
    const closeness t(tolerance);
    size_t o = 0;
    int k = 0;
    while (k < n) {
        if (k + 1 < n && close(p[k + 1], p[k], t)) {
            unsigned r = p[k].r + p[k + 1].r, g = p[k].g + p[k + 1].g, b = p[k].b + p[k + 1].b;
            int length = 2;
            while (length < max_packet && k + length < n && close(p[k + length], p[k], t)) {
                r += p[k + length].r;
                g += p[k + length].g;
                b += p[k + length].b;
                ++length;
            }
            out[o++] = uint8_t(128 + length);
            out[o++] = uint8_t(r / unsigned(length));
            out[o++] = uint8_t(g / unsigned(length));
            out[o++] = uint8_t(b / unsigned(length));
            k += length;
            continue;
        }
        // A literal stretch ends where three close pixels begin (they make a run), at the last pixel, or
        // at the packet's limit; at 126 pixels the first of the three still joins it.
        int length = 1;
        for (int j = k + 1; j < n; ++j) {
            if (j + 2 < n && close(p[j + 1], p[j], t) && close(p[j + 2], p[j], t)) {
                if (length == max_packet - 1) ++length;
                break;
            }
            ++length;
            if (length == max_packet) break;
        }
        out[o++] = uint8_t(length);
        for (int i = k; i < k + length; ++i) {
            out[o++] = p[i].r;
            out[o++] = p[i].g;
            out[o++] = p[i].b;
        }
        k += length;
    }
    return o;
}

size_t unpack(const uint8_t* data, size_t size, int count, pixel32* out) {
    const size_t n = size_t(count);
    size_t o = 0, i = 0;
    while (o < n && i < size) {
        const unsigned head = data[i++];
        if (head == 0 || head == 128) break;  // a packet of no pixels: the data is damaged
        if (head > 128) {
            if (size - i < 3) break;
            const pixel32 colour{data[i + 2], data[i + 1], data[i], 0};
            i += 3;
            for (size_t end = o + (n - o < head - 128 ? n - o : head - 128); o < end;) out[o++] = colour;
            continue;
        }
        // A literal: the pixels the data holds whole, up to the count.
        const size_t whole = (size - i) / 3;
        size_t take = head < whole ? head : whole;
        if (take > n - o) take = n - o;
        const uint8_t* q = data + i;
        for (size_t m = 0; m < take; ++m, q += 3) out[o + m] = pixel32{q[2], q[1], q[0], 0};
        o += take;
        if (head > whole) break;  // cut short
        i += 3 * size_t(head);
    }
    if (o < n) std::memset(static_cast<void*>(out + o), 0, (n - o) * sizeof(pixel32));
    return o;
}

} // namespace

int64_t catalog_rle_bound(int count) {
    if (count <= 0) return 0;
    return int64_t(count) * 6 / 5 * 4;
}

const uint8_t* catalog_rle_pack(const pixel32* pixels, int count, int* size_out, int tolerance) {
    uint8_t* out = shared_at_least(size_t(catalog_rle_bound(count)));
    const size_t size = pixels && count > 0 ? pack(pixels, count, out, tolerance) : 0;
    if (size_out) *size_out = int(size);
    return out;
}

int catalog_rle_pack_into(const pixel32* pixels, int count, std::span<uint8_t> buffer, int tolerance) {
    if (int64_t(buffer.size()) < catalog_rle_bound(count)) return -1;
    if (!pixels || count <= 0) return 0;
    return int(pack(pixels, count, buffer.data(), tolerance));
}

pixel32* catalog_rle_unpack(const uint8_t* data, size_t size, int count, int new_block, int* produced) {
    if (produced) *produced = 0;
    if (count < 0) return nullptr;
    if (!data) size = 0;
    const size_t bytes = size_t(count) * sizeof(pixel32);
    // Data that lies in the shared buffer (a pack's output) is decoded into a fresh block, which then
    // becomes the shared buffer: growing it in place would free the data being read.
    const bool in_shared = data && shared.data && data >= shared.data && data < shared.data + shared.capacity;
    if (new_block || in_shared) {
        const size_t block = new_block ? (bytes ? bytes : 1) : (bytes > shared.capacity ? bytes : shared.capacity);
        auto* out = static_cast<pixel32*>(mem_alloc(block));
        const size_t made = unpack(data, size, count, out);
        if (produced) *produced = int(made);
        if (new_block) return out;
        mem_free(shared.data);
        shared.data = reinterpret_cast<uint8_t*>(out);
        shared.capacity = block;
        return out;
    }
    auto* out = reinterpret_cast<pixel32*>(shared_at_least(bytes));
    const size_t made = unpack(data, size, count, out);
    if (produced) *produced = int(made);
    return out;
}

size_t catalog_rle_shared_capacity() { return shared.capacity; }
