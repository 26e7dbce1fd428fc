// The scaled-image cache and the picture scaler: fits as a table, the box means of true-colour and palette
// textures, a very long picture, entries per box, eviction of the least recently used, forget and clear;
// and app_scale_image averaging down and sampling up.
#include "app/thumb_cache.h"

#include <functional>

#include "core/memory.h"
#include "shading/texture.h"
#include "tests/scene/scene_fixture.h"

namespace {

// Builds textures in memory and checks the thumbnails that app_thumb_cache_get makes from them,
// then tries app_scale_image on plain pixel arrays. make() fills a texture's tiles texel by texel
// from a colour function, so that a test can work out the expected mean itself. The get call
// returns an index into thumb_cache, and at() reads that entry's pixels. Cache and texture table
// are global, so TearDown empties both, and a test that needs free entries clears the cache first.
class thumb_cache_test : public scene_fixture {
protected:
    void TearDown() override {
        app_thumb_cache_clear();
        tex_free_all();
        scene_fixture::TearDown();
    }
    // A loaded texture of w x h whose texel (x, y) is colour(x, y) as 0xRRGGBB; with a palette, the
    // index is the low byte and the palette entry i is (i, 2i, 3i).
    texture* make(const char* name, int32_t w, int32_t h, std::function<uint32_t(int, int)> colour,
                  bool palette = false) {
        const int32_t i = tex_add(name, 0, folder().c_str());
        texture& t = texture_table.records[i];
        t.width = w;
        t.height = h;
        if (palette) {
            t.palette = static_cast<uint8_t*>(mem_alloc(768));
            // Entries wrap at 256: index 200 gives green 400 - 256 = 144. The three channels
            // differ, so a mix-up of their order shows.
            for (int k = 0; k < 256; ++k) {
                t.palette[3 * k] = uint8_t(k);
                t.palette[3 * k + 1] = uint8_t(2 * k);
                t.palette[3 * k + 2] = uint8_t(3 * k);
            }
        }
        // Size and palette must be set before this call, since the tiles are laid out from the
        // texture record.
        EXPECT_EQ(tex_build_tiles(t), 1);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Tiles are stored row by row, so the tile's row times tiles_across plus its
                // column finds it. The offset inside then uses the tile's own width and first row
                // and column, not those of the texture.
                const texture_tile& d = t.tile_table[(y / t.tile_height) * t.tiles_across + x / t.tile_width];
                uint8_t* e = vm_at(t.tile_store, d.element);
                const int32_t at = (y - d.first_row) * d.width + (x - d.first_col);
                const uint32_t c = colour(x, y);
                if (palette) {
                    // A palette texel is one byte, an index; a true-colour one is three bytes, red
                    // first.
                    e[at] = uint8_t(c);
                } else {
                    e[3 * at] = uint8_t(c >> 16);
                    e[3 * at + 1] = uint8_t(c >> 8);
                    e[3 * at + 2] = uint8_t(c);
                }
            }
        // Set by hand because the texels were written here and not read from a file.
        t.flags |= TEX_LOADED;
        return &texture_table.records[i];
    }
    texture* plain(const char* name, int32_t w, int32_t h) {
        return make(name, w, h, [](int x, int y) { return uint32_t(x * 3 % 256) << 16 | uint32_t(y * 5 % 256); });
    }
    static uint32_t at(int entry, int x, int y) {
        const thumb_entry& e = thumb_cache[size_t(entry)];
        // Rows are as long as the requested box, not the picture, so x and y count from the corner
        // of the box and can also reach the grey border.
        return e.pixels[size_t(y) * size_t(e.req_width) + size_t(x)];
    }
};

uint32_t rgb_pack(rgb_triple c) { return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue); }

// The border has 0x7f in all four bytes, while picture pixels have a zero top byte; the tests
// compare whole values.
constexpr uint32_t grey = 0x7f7f7f7f;

struct fit_case {
    int32_t sw, sh, bw, bh, w, h;
};

TEST(thumb_fit, keeps_the_aspect_and_never_enlarges) {
    const fit_case cases[] = {
        {256, 128, 64, 64, 64, 32}, {40, 30, 64, 64, 40, 30},   {128, 256, 64, 64, 32, 64},
        {100, 10, 64, 8, 64, 6},    {100000, 2, 64, 64, 64, 1}, {2, 100000, 64, 64, 1, 64},
        {64, 64, 64, 64, 64, 64},   {200, 100, 64, 20, 40, 20},
    };
    for (const fit_case& c : cases) {
        // The tighter side decides. 200 x 100 into 64 x 20 would be 32 high by its width, so the
        // height rules and gives 40 x 20. 100 x 10 into 64 x 8 gives 6.4, cut to 6. 100000 x 2
        // would come to height 0 and is kept at 1.
        const thumb_fit f = app_thumb_fit(c.sw, c.sh, c.bw, c.bh);
        EXPECT_EQ(f.width, c.w) << c.sw << " x " << c.sh << " into " << c.bw << " x " << c.bh;
        EXPECT_EQ(f.height, c.h) << c.sw << " x " << c.sh << " into " << c.bw << " x " << c.bh;
    }
}

TEST_F(thumb_cache_test, a_picture_is_centred_on_grey) {
    struct box_case {
        int32_t sw, sh, x_off, y_off, w, h;
    };
    // The offsets are half of what is left of the box: (64 - 32) / 2 = 16 for the first, (64 - 40)
    // / 2 = 12 and (64 - 30) / 2 = 17 for the second.
    for (const box_case& c : {box_case{256, 128, 0, 16, 64, 32}, box_case{40, 30, 12, 17, 40, 30}}) {
        texture* t = plain(("p" + std::to_string(c.sw)).c_str(), c.sw, c.sh);
        const int e = app_thumb_cache_get(t, 64, 64);
        ASSERT_GE(e, 0);
        const thumb_entry& en = thumb_cache[size_t(e)];
        EXPECT_EQ(en.width, c.w);
        EXPECT_EQ(en.height, c.h);
        EXPECT_EQ(en.x_off, c.x_off);
        EXPECT_EQ(en.y_off, c.y_off);
        for (int x = 0; x < 64; ++x) {
            // With offset 0 there is no border above, and y_off - 1 would lie outside the pixels.
            // Below, both cases leave room: the first grey rows are 48 and 47.
            if (c.y_off) {
                EXPECT_EQ(at(e, x, c.y_off - 1), grey);
            }
            EXPECT_EQ(at(e, x, c.y_off + c.h), grey);
        }
        if (c.x_off) {
            EXPECT_EQ(at(e, c.x_off - 1, c.y_off), grey);
        }
        if (c.sw == 40) {
            // Copied one to one.
            for (int y = 0; y < 30; y += 7)
                for (int x = 0; x < 40; x += 9)
                    EXPECT_EQ(at(e, 12 + x, 17 + y), rgb_pack(tex_texel(*t, x, y))) << x << ", " << y;
            EXPECT_DOUBLE_EQ(en.x_inv_step, 1.0);
        } else {
            // Last source column over last shown column, so that column 63 leads back to column
            // 255 exactly.
            EXPECT_DOUBLE_EQ(en.x_inv_step, 255.0 / 63.0);
        }
    }
}

TEST_F(thumb_cache_test, two_by_two_from_four_by_four_gives_the_box_means) {
    // Source columns 0 to 2 map to picture column 0 (k x 1 / 3), column 3 to column 1; the same for rows.
    const int first[] = {0, 3}, end[] = {3, 4};
    // The largest value is 15 + 60 + 1 = 76, and three times that is 228, so no channel wraps,
    // with the palette or without.
    auto value = [](int x, int y) { return uint32_t(5 * x + 20 * y + 1); };
    for (bool palette : {false, true}) {
        texture* t = make(palette ? "pal" : "rgb", 4, 4, [&](int x, int y) {
            const uint32_t v = value(x, y);
            return palette ? v : v << 16 | (v + 3) << 8 | (v + 7);
        }, palette);
        const int e = app_thumb_cache_get(t, 2, 2);
        ASSERT_GE(e, 0);
        for (int py = 0; py < 2; ++py)
            for (int px = 0; px < 2; ++px) {
                int r = 0, g = 0, b = 0;
                int n = 0;
                for (int y = first[py]; y < end[py]; ++y)
                    for (int x = first[px]; x < end[px]; ++x, ++n) {
                        const int v = int(value(x, y));
                        r += palette ? v : v;
                        g += palette ? 2 * v : v + 3;
                        b += palette ? 3 * v : v + 7;
                    }
                // Whole-number means, cut down. Pixel (0, 0) covers nine texels with mean 5 + 20 +
                // 1 = 26, so 26, 29, 33 in true colour and 26, 52, 78 through the palette. Pixel
                // (1, 1) is the single texel 76 and needs no division.
                if (n > 1) r /= n, g /= n, b /= n;
                const uint32_t mean = uint32_t(r & 0xff) << 16 | uint32_t(g & 0xff) << 8 | uint32_t(b & 0xff);
                EXPECT_EQ(at(e, px, py), mean) << (palette ? "palette " : "rgb ") << px << ", " << py;
            }
    }
}

TEST_F(thumb_cache_test, a_very_long_picture_gives_one_row) {
    texture* t = make("long", 20000, 2, [](int x, int) { return uint32_t(x % 2 ? 200 : 100); });
    const int e = app_thumb_cache_get(t, 64, 64);
    ASSERT_GE(e, 0);
    EXPECT_EQ(thumb_cache[size_t(e)].height, 1);
    EXPECT_EQ(thumb_cache[size_t(e)].y_off, 31);
    // With a single shown row there is no step between rows, and 0 stands in place of a division
    // by zero.
    EXPECT_EQ(thumb_cache[size_t(e)].y_inv_step, 0.0);
    // Picture column 0 takes source columns 0 to 317, the k with k x 63 / 19999 below 1. That is
    // 318 columns, half of 100 and half of 200, so the mean is exactly 150.
    EXPECT_EQ(at(e, 0, 31), 150u) << "the mean of both rows";
    EXPECT_EQ(at(e, 0, 30), grey);
    EXPECT_EQ(at(e, 0, 32), grey);
}

TEST_F(thumb_cache_test, entries_per_box_the_least_recently_used_gives_way_and_forget_rebuilds) {
    texture* a = plain("a", 8, 8);
    const int small = app_thumb_cache_get(a, 4, 4);
    const int large = app_thumb_cache_get(a, 6, 6);
    EXPECT_NE(small, large);
    EXPECT_EQ(app_thumb_cache_get(a, 4, 4), small) << "a hit";
    // Emptied so that the ten textures below fill the cache exactly and the eleventh has to push
    // one out.
    app_thumb_cache_clear();

    std::vector<texture*> ts;
    for (int i = 0; i < 11; ++i) ts.push_back(plain(("t" + std::to_string(i)).c_str(), 8, 8));
    std::vector<int> entries;
    for (int i = 0; i < 10; ++i) entries.push_back(app_thumb_cache_get(ts[size_t(i)], 4, 4));
    const int eleventh = app_thumb_cache_get(ts[10], 4, 4);
    EXPECT_EQ(eleventh, entries[0]) << "the first texture's entry";
    // An entry names its texture by its index in the table, not by pointer.
    EXPECT_EQ(thumb_cache[size_t(eleventh)].source, int32_t(ts[10] - texture_table.records));

    const int e5 = entries[5];
    // A mark that a real thumbnail of this texture does not have: its first pixel is the mean of
    // columns and rows 0 to 2, red 3 and blue 5, so 0x030005. If the mark is gone, the entry was
    // made anew.
    thumb_cache[size_t(e5)].pixels[0] = 1;
    app_thumb_cache_forget(ts[5]);
    EXPECT_EQ(thumb_cache[size_t(e5)].pixels, nullptr);
    EXPECT_EQ(thumb_cache[size_t(e5)].stamp, 0u);
    const int again = app_thumb_cache_get(ts[5], 4, 4);
    EXPECT_NE(thumb_cache[size_t(again)].pixels[0], 1u) << "made again";

    app_thumb_cache_clear();
    for (const thumb_entry& en : thumb_cache) {
        EXPECT_EQ(en.pixels, nullptr);
        EXPECT_EQ(en.source, -1);
    }
}

TEST_F(thumb_cache_test, a_freed_texture_leaves_no_picture) {
    texture* t = plain("gone", 8, 8);
    const int e = app_thumb_cache_get(t, 4, 4);
    // The cache is not cleared here: freeing the textures must itself drop their thumbnails, or a
    // later texture with the same index could be shown the old picture.
    tex_free_all();
    EXPECT_EQ(thumb_cache[size_t(e)].pixels, nullptr);
}

// B, G, R, A bytes as the capture tool and the viewers hand them.
uint32_t bgra(int r, int g, int b) { return uint32_t(255) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST(scale_image, smaller_averages_and_larger_samples_the_nearest_pixel) {
    // 4 x 2 into 2 x 1: source columns 0 to 2 go to column 0 (k x 1 / 3), column 3 to column 1.
    const uint32_t wide[] = {bgra(10, 1, 0), bgra(20, 1, 0), bgra(30, 1, 0), bgra(40, 1, 0),
                             bgra(50, 1, 0), bgra(60, 1, 0), bgra(70, 1, 0), bgra(80, 1, 9)};
    const uint32_t* down = app_scale_image(wide, 4, 2, 2, 1);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down[0], 0x280100u); // (10 + 20 + 30 + 50 + 60 + 70) / 6 = 40
    EXPECT_EQ(down[1], 0x3c0104u); // (40 + 80) / 2, blue 9 / 2

    const uint32_t square[] = {bgra(1, 2, 3), bgra(4, 5, 6), bgra(7, 8, 9), bgra(10, 11, 12)};
    // Shown column k takes source column k x 1 / 2 cut down, so columns 0 and 1 take column 0 and
    // column 2 takes column 1; rows likewise. The alpha byte 255 does not come through in the
    // result.
    const uint32_t* up = app_scale_image(square, 2, 2, 3, 3);
    ASSERT_NE(up, nullptr);
    const uint32_t expected[] = {0x010203, 0x010203, 0x040506, 0x010203, 0x010203,
                                 0x040506, 0x070809, 0x070809, 0x0a0b0c};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(up[i], expected[i]) << i;

    EXPECT_EQ(app_scale_image(nullptr, 2, 2, 1, 1), nullptr);
    // An empty target size is no failure for the caller, unlike the missing source above, but
    // there are no pixels to read from the result.
    EXPECT_NE(app_scale_image(square, 2, 2, 0, 3), nullptr) << "the buffer, unfilled";
}

} // namespace
