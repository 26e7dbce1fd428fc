// Windows BMP: read at 4, 8 and 24 bits per pixel without compression, written at 24 bits.
#pragma once

#include "images/image_file.h"

extern const image_format bmp_format;

int bmp_open_read(image_file* file, int probe);
int bmp_open_write(image_file* file);
int bmp_read(image_file* file, pixel32* pixels, int count);
int bmp_write(image_file* file, const pixel32* pixels, int count);
int bmp_close(image_file* file);
