// The FreeType and fontconfig half of the font engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/platform/surface.h"

struct ft_font;

bool ft_start();
void ft_stop();
// Width 0 or less keeps the font's natural proportions. Returns null on failure; otherwise the
// caller owns the font and releases it with ft_free before ft_stop.
ft_font* ft_make(const char* face, int height, int width, int weight);
void ft_free(ft_font* f);
int ft_ascent(const ft_font* f);
int ft_advance(ft_font* f, unsigned char c);
void ft_draw(ft_font* f, const plat_surface& s, int x, int y, const char* text, size_t n, uint32_t colour);
const char* ft_file(const ft_font* f);
const char* ft_family(const ft_font* f);
