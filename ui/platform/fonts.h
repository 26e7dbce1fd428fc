// The font engine: faces found through fontconfig and drawn with FreeType, or a built-in fixed font whose
// pixels are known exactly (tests). Sizes have the classic meaning: height is the cell height (ascent plus
// descent) and width the average character width. Texts are bytes of the Western code page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/platform/surface.h"

enum class font_engine_kind : uint8_t { builtin, freetype };

constexpr int font_weight_normal = 400;
constexpr int font_weight_semibold = 600;
constexpr int font_weight_bold = 700;

// False when the engine cannot start (the built-in font is then in use).
bool font_engine_start(font_engine_kind kind);
void font_engine_stop();
font_engine_kind font_engine_current();

// A font id, never 0 while the engine runs: a face that cannot be loaded gives the built-in font of that size.
int font_make(const char* face, int height, int width, int weight);
void font_free(int font);
int font_height(int font);
int font_ascent(int font);
int font_char_width(int font, unsigned char c);
int font_text_width(int font, const char* text, size_t n);
// Draws n bytes with the top of the cell at y, on a transparent background, clipped to the surface.
void font_draw(int font, const plat_surface& s, int x, int y, const char* text, size_t n, uint32_t colour);
// The file and family that serve the font ("" for the built-in font).
const char* font_file(int font);
const char* font_family(int font);

// The main window's own font (the system font of the frame, captions included).
int font_frame();

// The built-in font: every character advances by the font's width; a character other than a blank or a
// control character lights the cell's first column from row 1 to row height - 2, and in row 1 the columns
// 1 .. width - 2 whose bit (column - 1) is set in the character's code.
bool builtin_glyph_pixel(unsigned char c, int width, int height, int col, int row);
