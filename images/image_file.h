// The image-file layer: the registry of image formats and the table of open image files ("MIF"s) through
// which every picture of the system is read and written, row after row, as pixel32 values.
#pragma once

#include <cstdint>

#include "core/file_io.h"
#include "images/pixel.h"

struct image_file;

// One format of the registry. Every format honours the same contract:
// - open_read(file, probe): with probe 1, refuse unless the file's extension equals the tag ignoring case;
//   then accept a file opened for writing at once, with no I/O; in read mode read the header and set
//   width, height, bottom_up, palette and a non-null state.
// - open_write(file): write the header for width x height, set state and bottom_up; non-zero on success.
// - write_rows / read_rows: move count pixels; the result is how many went through (never negative).
// - close: finish the file and free the state; 0 when something written did not reach the file.
struct image_format {
    const char* name;
    const char* description;
    const char* tag;
    int default_bits;  // informative only
    int (*open_read)(image_file* file, int probe);
    int (*open_write)(image_file* file);
    int (*close)(image_file* file);
    int (*write_rows)(image_file* file, const pixel32* pixels, int count);
    int (*read_rows)(image_file* file, pixel32* pixels, int count);
};

constexpr int MAX_MIFS = 10;

// Widths and heights beyond this are refused by every format, before anything is allocated.
constexpr int img_max_side = 32767;

enum : int {
    img_mode_read = 1,
    img_mode_write = 2,
    img_mode_end = 4,  // a read came short: the file ended early or could not be read
};

struct image_file {
    const image_format* format;  // null: free slot
    int width;                   // -1 while unknown
    int height;
    char name[32];
    char description[256];
    char extension[10];
    fio_stream* stream;
    void* state;                 // the format's own; non-null once it accepted the file
    int bottom_up;               // rows travel bottom row first
    int want_indices;            // set by the caller: palette indices instead of colours
    int32_t* palette;            // 0x00RRGGBB, at least 256 entries; owned by the format; null when none
    int caller_value;
    int mode;                    // img_mode_* bits

    int64_t pixels_read;         // delivered so far; nothing beyond width x height is ever read
    fio_stream own_stream;       // the stream when the layer opened the file itself
};

// The registry in probing order, null-terminated. The folder helpers build the picture extensions from
// its tags.
constexpr int img_registry_capacity = 16;
extern const image_format* image_formats[img_registry_capacity + 1];

extern image_file image_files[MAX_MIFS];

// Clears the handle table and puts the running program's registry in force (g_profile.installer): the
// renderer's thirteen formats, or the installer's twelve (no "bmp"). The installer then appends its own
// formats with img_add_format.
void img_init();
// Appends a format at the end of the registry; 0 when the registry is full.
int img_add_format(const image_format* format);

// A null format name probes the registry by the path's extension; a null stream opens the path.
image_file* img_open_read(const char* format_name, const char* path, fio_stream* stream, int caller_value,
                          const char* description);
// A null format name chooses the format by the path's extension; a null stream creates the path, which
// happens only once a format has accepted the name.
image_file* img_open_write(const char* format_name, const char* path, fio_stream* stream, int width, int height,
                           int caller_value, const char* description);
int img_probe_size(const char* format_name, const char* path, fio_stream* stream, int caller_value,
                   const char* description, int* width, int* height);

// Always count once pixels could be asked for: what the file does not hold reads as zero, and the handle's
// img_mode_end bit tells that the file ended early.
int img_read_rows(image_file* file, pixel32* pixels, int count);
int img_write_rows(image_file* file, const pixel32* pixels, int count);
// 1 when the file was finished and closed cleanly; 0 for a null handle or when a write failed.
int img_close(image_file* file);

// Helpers for the formats.
// The common start of open_read: 0 refuses, 1 accepts (a handle opened for writing), -1 means: read the
// header now.
int img_open_read_start(const image_file* file, int probe, const char* tag);
bool img_size_ok(int64_t width, int64_t height);
