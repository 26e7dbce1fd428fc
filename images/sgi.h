// SGI RGB images: a small image library (open, row put and get, close, the run-length helpers) and the
// registry's "rgb" format on top of it. Files are read verbatim or run-length, with one or two bytes per
// channel, in either byte order; they are written run-length, three channels of one byte, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "images/image_file.h"

extern const image_format rgb_format;

struct sgi_image {
    // the header, in the file's field order
    uint16_t magic;
    uint16_t type;       // storage (0 verbatim, 1 run-length) in the high byte, bytes per channel in the low
    uint16_t dimension;
    uint16_t xsize, ysize, zsize;
    int32_t smallest, largest;
    int32_t wasted;      // row data written more than once
    char name[80];
    int32_t colour_map;

    fio_stream* file;
    int mode;            // 'r' or 'w'
    int swapped;         // the file is big-endian
    int seek_row, seek_channel;
    uint32_t data_end;   // where the next row goes
    uint32_t* row_start; // run-length files: y x z entries, indexed row + channel x ysize
    int32_t* row_length;
    uint8_t* work;       // one compressed row
    size_t work_size;
    int64_t position;    // in the file; -1 after an I/O failure
    int64_t file_size;   // when reading
};

constexpr uint16_t sgi_magic = 474;
constexpr uint16_t sgi_type_rle_1 = 0x0101;

// mode 'r': reads the header (the other arguments are unused); 'w': writes one for the given type and
// sizes. Null when the file is refused or cannot be written.
sgi_image* sgi_image_open(fio_stream* file, int mode, int type, int dimension, int xsize, int ysize, int zsize);
// Rows count from the bottom. Both give xsize, or -1.
int sgi_put_row(sgi_image* image, const uint16_t* values, int row, int channel);
int sgi_get_row(sgi_image* image, uint16_t* values, int row, int channel);
// Writes the header and the row tables of a file being written in place; false when that failed.
bool sgi_write_header(sgi_image* image);
// Finishes a file being written and frees the record; 0 when something did not reach the file.
int sgi_image_close(sgi_image* image);

// The run-length helpers, with units of `bytes` (1 or 2) bytes in the given byte order. Compacting needs
// room for 2 n + 1 units and returns the bytes used; expanding never writes beyond n values and returns
// how many it produced.
size_t sgi_compact(const uint16_t* values, int n, uint8_t* out, int bytes, bool big_endian);
int sgi_expand(const uint8_t* in, size_t size, uint16_t* values, int n, int bytes, bool big_endian);

int sgi_open_read(image_file* file, int probe);
int sgi_open_write(image_file* file);
int sgi_read(image_file* file, pixel32* pixels, int count);
int sgi_write(image_file* file, const pixel32* pixels, int count);
int sgi_close(image_file* file);
