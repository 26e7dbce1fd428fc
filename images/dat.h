// "dat": the program's own raw format: width and height as big-endian 16-bit values, then R, G, B rows,
// top row first.
#pragma once

#include "images/image_file.h"

extern const image_format dat_format;

int dat_open_read(image_file* file, int probe);
int dat_open_write(image_file* file);
int dat_read(image_file* file, pixel32* pixels, int count);
int dat_write(image_file* file, const pixel32* pixels, int count);
int dat_close(image_file* file);
