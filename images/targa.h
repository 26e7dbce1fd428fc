// Truevision Targa: image types 1 and 9 (colour-mapped, 8 bits) and 2 and 10 (true colour, 16, 24 or 32
// bits), plain or run-length, as ten descriptors that differ only in what they force. Rows that a file
// stores top row first or right to left, as its descriptor says, are delivered the right way round.
#pragma once

#include "images/image_file.h"

extern const image_format tga_format, tgu_format, tga8_format, tga16_format, tga24_format, tga32_format,
    utga8_format, utga16_format, utga24_format, utga32_format;

enum class tga_compression { as_header, compressed, uncompressed };

// depth 0: as the header says.
int tga_open_read(image_file* file, int probe, tga_compression compression, int depth, const char* tag);
int tga_read(image_file* file, pixel32* pixels, int count);
int tga_write(image_file* file, const pixel32* pixels, int count);
int tga_close(image_file* file);
