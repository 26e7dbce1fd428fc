/*
 * Hands out font ids for a fixed table of 32 records and sends measuring and drawing either to
 * FreeType or to the built-in font, record by record. An id is the slot number plus one, and
 * lookups go through rec_of, so an unknown or freed id measures 0 and draws nothing. Starting the
 * engine first stops the previous one, which frees its fonts, and then makes the frame font.
 */
#include "ui/platform/fonts.h"

#include <algorithm>
#include <array>

#include "ui/platform/font_freetype.h"

namespace {

struct font_rec {
    bool used = false;
    int height = 0;
    int width = 0;          // the built-in font's advance
    int ascent = 0;
    ft_font* ft = nullptr;  // null: the built-in font
};

struct font_engine_state {
    font_engine_kind kind = font_engine_kind::builtin;
    std::array<font_rec, 32> fonts;
    int frame = 0;
};

font_engine_state engine;

// Maps ids 1 to 32 to slots 0 to 31. A freed slot is given out again, so an id kept after
// font_free may later name another font.
font_rec* rec_of(int font) {
    if (font < 1 || font > static_cast<int>(engine.fonts.size())) return nullptr;
    font_rec* r = &engine.fonts[font - 1];
    return r->used ? r : nullptr;
}

} // namespace

bool builtin_glyph_pixel(unsigned char c, int width, int height, int col, int row) {
    if (c <= ' ' || c == 0x7F) return false;
    if (col == 0) return row >= 1 && row <= height - 2;
    // The limit of 8 columns covers the code's 8 bits. 'A' (0x41) has bits 0 and 6 set and lights
    // columns 1 and 7; at width 7 the range ends at column 5, leaving column 1.
    if (row == 1 && col >= 1 && col <= width - 2 && col <= 8) return (c >> (col - 1)) & 1;
    return false;
}

bool font_engine_start(font_engine_kind kind) {
    font_engine_stop();
    bool ok = true;
    if (kind == font_engine_kind::freetype && !ft_start()) {
        kind = font_engine_kind::builtin;
        ok = false;
    }
    // Set before font_make, which reads it to choose the kind of font.
    engine.kind = kind;
    engine.frame = font_make("Arial", 16, 7, font_weight_bold);
    return ok;
}

void font_engine_stop() {
    // Fonts go before ft_stop, because closing the library destroys the faces they hold.
    for (int i = 1; i <= static_cast<int>(engine.fonts.size()); ++i) font_free(i);
    if (engine.kind == font_engine_kind::freetype) ft_stop();
    engine.kind = font_engine_kind::builtin;
    engine.frame = 0;
}

font_engine_kind font_engine_current() { return engine.kind; }

int font_make(const char* face, int height, int width, int weight) {
    if (height <= 0) height = 16;
    auto free_rec = std::find_if(engine.fonts.begin(), engine.fonts.end(), [](const font_rec& r) { return !r.used; });
    // With all 32 slots in use the result is 0, which the other functions treat as no font.
    if (free_rec == engine.fonts.end()) return 0;
    font_rec r;
    r.used = true;
    r.height = height;
    // Built-in metrics, also used when FreeType gives no font: height 16 without a width gives
    // advance 8 and ascent 12. The width stays at least 1.
    r.width = width > 0 ? width : std::max(1, height / 2);
    r.ascent = height * 3 / 4;
    if (engine.kind == font_engine_kind::freetype) {
        // Gets the requested width, not the default above, so that 0 keeps the face's own
        // proportions. A null result leaves the record on the built-in font.
        r.ft = ft_make(face ? face : "", height, width, weight);
        if (r.ft) r.ascent = ft_ascent(r.ft);
    }
    *free_rec = r;
    return static_cast<int>(free_rec - engine.fonts.begin()) + 1;
}

// Clearing the record releases the slot and makes a second call with the same id do nothing.
void font_free(int font) {
    font_rec* r = rec_of(font);
    if (!r) return;
    if (r->ft) ft_free(r->ft);
    *r = font_rec{};
}

int font_height(int font) {
    const font_rec* r = rec_of(font);
    return r ? r->height : 0;
}

int font_ascent(int font) {
    const font_rec* r = rec_of(font);
    return r ? r->ascent : 0;
}

int font_char_width(int font, unsigned char c) {
    font_rec* r = rec_of(font);
    if (!r) return 0;
    return r->ft ? ft_advance(r->ft, c) : r->width;
}

int font_text_width(int font, const char* text, size_t n) {
    font_rec* r = rec_of(font);
    if (!r || !text) return 0;
    // Both paths cap the width at 2^30 so that it fits an int.
    if (!r->ft) return static_cast<int>(std::min<size_t>(n * static_cast<size_t>(r->width), 1u << 30));
    int64_t w = 0;
    for (size_t i = 0; i < n; ++i) w += ft_advance(r->ft, static_cast<unsigned char>(text[i]));
    return static_cast<int>(std::min<int64_t>(w, 1 << 30));
}

void font_draw(int font, const plat_surface& s, int x, int y, const char* text, size_t n, uint32_t colour) {
    font_rec* r = rec_of(font);
    if (!r || !text) return;
    // Clears the top byte, so that written pixels hold colour alone.
    colour &= 0xFFFFFF;
    if (r->ft) return ft_draw(r->ft, s, x, y, text, n, colour);
    int64_t cx = x;
    for (size_t i = 0; i < n && cx < s.width; ++i, cx += r->width) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Skips cells wholly left of the surface; the loop ends at the first cell beyond its right
        // edge.
        if (cx + r->width <= 0) continue;
        for (int row = 0; row < r->height; ++row) {
            const int64_t py = static_cast<int64_t>(y) + row;
            if (py < 0 || py >= s.height) continue;
            for (int col = 0; col < r->width; ++col) {
                const int64_t px = cx + col;
                if (px >= 0 && px < s.width && builtin_glyph_pixel(c, r->width, r->height, col, row))
                    s.row(static_cast<int>(py))[px] = colour;
            }
        }
    }
}

// The pointer refers to the font's own string and is valid until the font is freed.
const char* font_file(int font) {
    const font_rec* r = rec_of(font);
    return r && r->ft ? ft_file(r->ft) : "";
}

const char* font_family(int font) {
    const font_rec* r = rec_of(font);
    return r && r->ft ? ft_family(r->ft) : "";
}

int font_frame() { return engine.frame; }
