/*
 * Finds a font file with fontconfig, opens it with FreeType and draws code-page text by blending
 * rendered glyphs into a surface. A font comes from ft_make, which needs a successful ft_start
 * first, and keeps its own cache of 256 glyphs, filled as measuring or drawing first asks for a
 * character. Measuring and drawing share those cached advances, so a measured width matches what
 * is drawn. The library handle is shared by the whole file, and fonts must be freed before
 * ft_stop.
 */
#include "ui/platform/font_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ui/platform/codepage.h"

struct ft_glyph {
    // Set before the glyph is rendered, so a character that fails is not tried again and stays an
    // empty glyph with advance 0.
    bool loaded = false;
    int advance = 0;
    // In pixels: left runs from the pen to the bitmap, top from the baseline up to its first row.
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> alpha;
};

struct ft_font {
    FT_Face face = nullptr;
    std::string file;
    std::string family;
    int ascent = 0;
    std::array<ft_glyph, 256> glyphs;
};

namespace {

struct ft_state {
    // Null means not started; ft_start, ft_stop and ft_make test it.
    FT_Library library = nullptr;
};
ft_state ft;

// The average width of the classic metric: lower-case letters and the blank weighted by their frequency
// in English text, in font units. The OS/2 field of newer fonts averages all glyphs instead, which would
// make a requested average width mean a narrower font than it always has.
double weighted_average_width(FT_Face face) {
    // The weights of a to z and the blank add up to 1000, hence the division below.
    static constexpr int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                        56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2, 166};
    double sum = 0;
    for (int k = 0; k < 27; ++k) {
        const FT_ULong ch = k < 26 ? 'a' + k : ' ';
        // Unscaled loading gives font units and works before a size is set. A failure returns 0,
        // which makes ft_make keep the font's natural proportions.
        if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE) != 0) return 0;
        sum += weights[k] * static_cast<double>(face->glyph->advance.x);
    }
    return sum / 1000.0;
}

ft_glyph& glyph_of(ft_font* f, unsigned char c) {
    ft_glyph& g = f->glyphs[c];
    if (g.loaded) return g;
    g.loaded = true;
    if (FT_Load_Char(f->face, cp1252_to_unicode(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
    const FT_GlyphSlot slot = f->face->glyph;
    // Advances come in 64ths of a pixel; adding 32 rounds to the nearest: 480 (7.5 pixels) gives
    // 8.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& b = slot->bitmap;
    // A blank has no bitmap but keeps the advance set above.
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.width == 0 || b.rows == 0) return g;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(b.width);
    g.rows = static_cast<int>(b.rows);
    g.alpha.resize(static_cast<size_t>(g.width) * g.rows);
    // Copied row by row because the bitmap's pitch can differ from its width, while alpha is
    // packed without gaps.
    for (int r = 0; r < g.rows; ++r)
        for (int col = 0; col < g.width; ++col)
            g.alpha[static_cast<size_t>(r) * g.width + col] = b.buffer[static_cast<ptrdiff_t>(r) * b.pitch + col];
    return g;
}

// Mixes each channel with rounding: 200 over 100 at coverage 128 gives 150. Coverage 255 gives
// exactly c, and the result's top byte is 0.
uint32_t blend(uint32_t d, uint32_t c, unsigned a) {
    auto ch = [&](int shift) {
        const unsigned dc = (d >> shift) & 0xFF, cc = (c >> shift) & 0xFF;
        return ((cc * a + dc * (255 - a) + 127) / 255) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

} // namespace

bool ft_start() {
    if (ft.library) return true;
    if (FT_Init_FreeType(&ft.library) != 0) {
        ft.library = nullptr;
        return false;
    }
    if (!FcInit()) {
        // Undone so that a null library keeps meaning that neither half runs.
        FT_Done_FreeType(ft.library);
        ft.library = nullptr;
        return false;
    }
    return true;
}

void ft_stop() {
    if (!ft.library) return;
    // This also destroys faces still open, so a later ft_free would touch released memory.
    FT_Done_FreeType(ft.library);
    ft.library = nullptr;
    FcFini();
}

ft_font* ft_make(const char* face, int height, int width, int weight) {
    if (!ft.library) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    const std::string family = cp1252_to_utf8(face);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;
    FcChar8* file = nullptr;
    FcChar8* found_family = nullptr;
    int index = 0;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetString(match, FC_FAMILY, 0, &found_family);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // The strings belong to the match, so they are copied before it is destroyed.
    auto* f = new ft_font;
    if (file) f->file = reinterpret_cast<const char*>(file);
    if (found_family) f->family = reinterpret_cast<const char*>(found_family);
    FcPatternDestroy(match);
    // Matching returns the nearest font, not necessarily a scalable one, so this is checked on the
    // opened face.
    if (f->file.empty() || FT_New_Face(ft.library, f->file.c_str(), index, &f->face) != 0 || !FT_IS_SCALABLE(f->face)) {
        ft_free(f);
        return nullptr;
    }
    // The cell height spans the ascent and descent of the font's clipping metrics.
    double ascent = f->face->ascender, descent = -f->face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_OS2));
        os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    if (ascent + descent <= 0) {
        ft_free(f);
        return nullptr;
    }
    const double upem = f->face->units_per_EM;
    // Scales so that ascent plus descent fill the height: height 16, 2048 units per em and 1854 +
    // 434 give an em of 14.32 pixels, and an ascent of 13 below.
    const double em_y = height * upem / (ascent + descent);
    double em_x = em_y;
    const double average = weighted_average_width(f->face);
    if (width > 0 && average > 0) em_x = width * upem / average;
    // At 72 dpi a point is a pixel; sizes are passed in 64ths.
    if (FT_Set_Char_Size(f->face, std::lround(em_x * 64), std::lround(em_y * 64), 72, 72) != 0) {
        ft_free(f);
        return nullptr;
    }
    f->ascent = static_cast<int>(std::lround(height * ascent / (ascent + descent)));
    return f;
}

// Takes null and half-made fonts, which the failure paths of ft_make rely on.
void ft_free(ft_font* f) {
    if (!f) return;
    if (f->face) FT_Done_Face(f->face);
    delete f;
}

int ft_ascent(const ft_font* f) { return f->ascent; }

int ft_advance(ft_font* f, unsigned char c) { return glyph_of(f, c).advance; }

void ft_draw(ft_font* f, const plat_surface& s, int x, int y, const char* text, size_t n, uint32_t colour) {
    // 64 bits, so long texts and far-off positions cannot overflow before clipping.
    int64_t pen = x;
    for (size_t i = 0; i < n && pen < s.width; ++i) {
        const ft_glyph& g = glyph_of(f, static_cast<unsigned char>(text[i]));
        // y is the top of the cell, so the baseline lies at y plus the ascent.
        const int64_t gx = pen + g.left, gy = static_cast<int64_t>(y) + f->ascent - g.top;
        for (int r = 0; r < g.rows; ++r) {
            const int64_t py = gy + r;
            if (py < 0 || py >= s.height) continue;
            uint32_t* row = s.row(static_cast<int>(py));
            for (int c = 0; c < g.width; ++c) {
                const int64_t px = gx + c;
                const unsigned a = g.alpha[static_cast<size_t>(r) * g.width + c];
                if (a == 0 || px < 0 || px >= s.width) continue;
                row[px] = blend(row[px], colour, a);
            }
        }
        pen += g.advance;
    }
}

const char* ft_file(const ft_font* f) { return f->file.c_str(); }
const char* ft_family(const ft_font* f) { return f->family.c_str(); }
