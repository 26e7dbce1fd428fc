// Small pictures of texture images for the panels, each fitted into a box with its aspect kept and centred
// on grey, ten at a time; and the same scaling, without the cache, for any 32-bit picture.
#pragma once

#include <array>
#include <cstdint>

struct texture;

struct thumb_entry {
    uint64_t stamp = 0; // thumb_clock at the last use; 0 free
    int32_t req_width = 0, req_height = 0;
    int32_t width = 0, height = 0; // the picture inside the box
    int32_t x_off = 0, y_off = 0;
    double x_inv_step = 0, y_inv_step = 0; // source pixels per picture pixel; 0 for a side of one pixel
    // The texture's index in texture_table (records move when the table grows); -1 none.
    int32_t source = -1;
    uint32_t* pixels = nullptr; // req_width x req_height, 0x00RRGGBB
    int32_t installer_tag = 0;  // the installer's own field; the cache does not read it
};

constexpr int thumb_cache_size = 10;
extern std::array<thumb_entry, thumb_cache_size> thumb_cache;
// 64 bits: an int clock would overflow in a long session.
extern uint64_t thumb_clock;
extern int thumb_cache_ready;

// Where a picture of sw x sh fits in a box of bw x bh: never enlarged, its aspect kept, at least 1 x 1.
struct thumb_fit {
    int32_t width, height;
};
thumb_fit app_thumb_fit(int32_t sw, int32_t sh, int32_t bw, int32_t bh);

// The index of the entry holding the texture's picture for that box, made when it is not cached (the
// least recently used entry gives way); -1 for no texture or an empty box.
int app_thumb_cache_get(const texture* source, int32_t bw, int32_t bh);
// Drops every picture made from the texture; called before its pixels are freed or read again.
void app_thumb_cache_forget(const texture* source);
// Frees every picture (memory is short, or a fatal alert gives back what it can).
void app_thumb_cache_clear();

// The picture (32-bit B, G, R, A) scaled to nw x nh as 0x00RRGGBB rows, in the painter's second scratch
// buffer: the painter owns it, so no caller frees it, and it holds until the next scaling. Smaller on both
// axes averages (fitted into nw x nh), else each pixel takes the nearest source pixel. Null pixels give
// null; an empty result size gives the buffer unfilled.
uint32_t* app_scale_image(const uint32_t* pixels, int32_t sw, int32_t sh, int32_t nw, int32_t nh);
// The size app_scale_image gives for that request: fitted when smaller on both axes, else as asked.
thumb_fit app_scaled_size(int32_t sw, int32_t sh, int32_t nw, int32_t nh);
