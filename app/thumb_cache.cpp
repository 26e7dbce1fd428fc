/*
 * Shrinks pictures by averaging and keeps up to ten results, keyed by texture index and box size.
 * A request turns the texture into its table index and searches the entries; on a miss the entry
 * with the oldest stamp is freed, filled with grey and painted over by the box filter. The clock
 * advances with each valid request, so the stamps order the entries by use. The plain scaler
 * shares the filter and the fit but writes to a scratch buffer and touches no entry.
 */
#include "app/thumb_cache.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "shading/texture.h"
#include "ui/widget_draw.h"

std::array<thumb_entry, thumb_cache_size> thumb_cache{};
// Raised before each use, so a used entry never carries 0, the mark of a free one.
uint64_t thumb_clock = 1;
int thumb_cache_ready = 0;

namespace {

// A texture that does not lie among the table's records, such as a copy, gives -1 and is never
// cached.
int32_t source_index(const texture* t) {
    if (!t || !texture_table.records || t < texture_table.records || t >= texture_table.records + texture_table.capacity)
        return -1;
    return static_cast<int32_t>(t - texture_table.records);
}

// The picture column (row) of source column (row) k of n, for a picture of m.
int32_t mapped(int32_t k, int32_t n, int32_t m) {
    // Ends land on ends: n = 5 and m = 3 send k = 0..4 to 0, 0, 1, 1, 2. The product is 64-bit
    // because it can pass the int range.
    return n <= 1 ? 0 : static_cast<int32_t>(int64_t{k} * (m - 1) / (n - 1));
}

double inverse_step(int32_t picture, int32_t source) {
    return picture <= 1 || source <= 1 ? 0.0 : double(source - 1) / double(picture - 1);
}

// Each picture pixel the mean of the source pixels that map to it; rows go to out one after another from
// out, stride apart. texel(x, y) gives 0x00RRGGBB. The sums are 64-bit: a large source into a small box
// would overflow an int.
template <class Texel>
void box_filter(int32_t sw, int32_t sh, int32_t w, int32_t h, Texel texel, uint32_t* out, int64_t stride) {
    // Four values per picture column: the red, green and blue sums and the pixel count.
    std::vector<int64_t> sums(size_t(w) * 4, 0);
    std::vector<int32_t> column(static_cast<size_t>(sw));
    for (int32_t k = 0; k < sw; ++k) column[size_t(k)] = mapped(k, sw, w);
    int32_t written = 0;
    auto write_row = [&] {
        if (written >= h) return;
        uint32_t* row = out + written++ * stride;
        for (int32_t c = 0; c < w; ++c) {
            int64_t* s = &sums[size_t(c) * 4];
            const int64_t n = s[3];
            const int64_t r = n < 2 ? s[0] : s[0] / n, g = n < 2 ? s[1] : s[1] / n, b = n < 2 ? s[2] : s[2] / n;
            row[c] = uint32_t(r & 0xff) << 16 | uint32_t(g & 0xff) << 8 | uint32_t(b & 0xff);
            s[0] = s[1] = s[2] = s[3] = 0;
        }
    };
    int32_t current = 0;
    for (int32_t j = 0; j < sh; ++j) {
        const int32_t r = mapped(j, sh, h);
        // Mapped rows never decrease, so a new number means the row before it is complete. With h
        // no larger than sh the number grows by at most 1 and no picture row is skipped.
        if (r != current) {
            write_row();
            current = r;
        }
        for (int32_t k = 0; k < sw; ++k) {
            const uint32_t p = texel(k, j);
            int64_t* s = &sums[size_t(column[size_t(k)]) * 4];
            s[0] += p >> 16 & 0xff;
            s[1] += p >> 8 & 0xff;
            s[2] += p & 0xff;
            ++s[3];
        }
    }
    // No later row follows to trigger the last one.
    write_row();
}

void free_entry(thumb_entry& e) {
    mem_free(e.pixels);
    e = thumb_entry{};
}

} // namespace

thumb_fit app_thumb_fit(int32_t sw, int32_t sh, int32_t bw, int32_t bh) {
    int32_t w = std::min(sw, bw), h = std::min(sh, bh);
    // Width is tried first, then height if the result is still too tall: 400 x 300 in 100 x 50
    // gives w = 100 and h2 = 75, so h stays 50 and w becomes 66.
    if (sw > bw) {
        const auto h2 = static_cast<int32_t>(int64_t{sh} * w / sw);
        if (h2 <= h)
            h = h2;
        else
            w = static_cast<int32_t>(double(h) / sh * sw);
    } else if (sh <= bh) {
        w = sw;
        h = sh;
    } else {
        w = static_cast<int32_t>(double(bh) / sh * sw);
        h = bh;
    }
    // A very long picture would fit into no row or column at all.
    return {std::max(w, 1), std::max(h, 1)};
}

int app_thumb_cache_get(const texture* source, int32_t bw, int32_t bh) {
    const int32_t index = source_index(source);
    if (index < 0 || bw < 1 || bh < 1 || source->width < 1 || source->height < 1) return -1;
    if (!thumb_cache_ready) {
        for (thumb_entry& e : thumb_cache) e = thumb_entry{};
        thumb_cache_ready = 1;
    }
    ++thumb_clock;
    for (size_t i = 0; i < thumb_cache.size(); ++i) {
        thumb_entry& e = thumb_cache[i];
        // The asked box is compared, not the fitted size, so one texture shown in two boxes takes
        // two entries.
        if (e.stamp && e.source == index && e.req_width == bw && e.req_height == bh) {
            e.stamp = thumb_clock;
            return static_cast<int>(i);
        }
    }
    // The least recently used; the first of equal stamps.
    size_t victim = 0;
    // Free entries have stamp 0 and so go before any used one.
    for (size_t i = 1; i < thumb_cache.size(); ++i)
        if (thumb_cache[i].stamp < thumb_cache[victim].stamp) victim = i;
    thumb_entry& e = thumb_cache[victim];
    free_entry(e);
    const size_t n = size_t(bw) * size_t(bh);
    e.pixels = static_cast<uint32_t*>(mem_alloc(n * sizeof(uint32_t)));
    std::memset(e.pixels, 127, n * sizeof(uint32_t));
    e.source = index;
    e.req_width = bw;
    e.req_height = bh;
    e.stamp = thumb_clock;
    const thumb_fit f = app_thumb_fit(source->width, source->height, bw, bh);
    e.width = f.width;
    e.height = f.height;
    // An odd remainder goes to the right and bottom: a picture 75 high in a box of 100 starts at
    // row 12 and leaves 13 below.
    e.x_off = (bw - f.width) / 2;
    e.y_off = (bh - f.height) / 2;
    e.x_inv_step = inverse_step(f.width, source->width);
    e.y_inv_step = inverse_step(f.height, source->height);
    const texture& t = *source;
    // The output starts at the picture's corner inside the box and advances by the box width, so
    // the margin stays grey.
    box_filter(
        t.width, t.height, f.width, f.height,
        [&t](int32_t x, int32_t y) {
            const rgb_triple c = tex_texel(t, x, y);
            return uint32_t(c.red & 0xff) << 16 | uint32_t(c.green & 0xff) << 8 | uint32_t(c.blue & 0xff);
        },
        e.pixels + int64_t{e.y_off} * bw + e.x_off, bw);
    return static_cast<int>(victim);
}

void app_thumb_cache_forget(const texture* source) {
    const int32_t index = source_index(source);
    if (!thumb_cache_ready || index < 0) return;
    // Runs through the whole cache, since the texture may have an entry for each box size.
    for (thumb_entry& e : thumb_cache)
        if (e.source == index) free_entry(e);
}

void app_thumb_cache_clear() {
    if (!thumb_cache_ready) return;
    for (thumb_entry& e : thumb_cache) free_entry(e);
}

uint32_t* app_scale_image(const uint32_t* pixels, int32_t sw, int32_t sh, int32_t nw, int32_t nh) {
    if (!pixels) return nullptr;
    if (nw < 1 || nh < 1 || sw < 1 || sh < 1) return wid_scratch_buffer2(1);
    uint32_t* out = wid_scratch_buffer2(int64_t{nw} * nh);
    if (!out) return nullptr;
    auto texel = [pixels, sw](int32_t x, int32_t y) {
        const auto* b = reinterpret_cast<const uint8_t*>(pixels + int64_t{y} * sw + x);
        return uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    };
    // The filter only works where both axes shrink. Its rows are packed at the fitted width, which
    // app_scaled_size reports for the same arguments.
    if (nw < sw && nh < sh) {
        const thumb_fit f = app_scaled_size(sw, sh, nw, nh);
        box_filter(sw, sh, f.width, f.height, texel, out, f.width);
        return out;
    }
    // Here the mapping runs from result to source: 3 columns taken from 5 read columns 0, 2 and 4.
    for (int32_t j = 0; j < nh; ++j)
        for (int32_t i = 0; i < nw; ++i) out[int64_t{j} * nw + i] = texel(mapped(i, nw, sw), mapped(j, nh, sh));
    return out;
}

thumb_fit app_scaled_size(int32_t sw, int32_t sh, int32_t nw, int32_t nh) {
    return nw < sw && nh < sh ? app_thumb_fit(sw, sh, nw, nh) : thumb_fit{nw, nh};
}
