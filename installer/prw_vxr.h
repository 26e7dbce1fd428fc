// The installer's own picture formats, which stand in its registry after "tga": PRW, a shader preview of
// a size header and the lossy run-length packets of the picture catalogue (older previews, a byte count
// and 80 x 80 pixels of packets, read as well), and VXR, raw 32-bit pixels behind a size header. Rows run
// top row first. Each handle keeps its own coder state, so several such files may be open at once.
#pragma once

#include <cstdint>

#include "images/image_file.h"

extern const image_format prw_format;
extern const image_format vxr_format;

// Appends "prw" and "vxr" to the registry; 1 when both went in. The start-up calls it after img_init and
// before folder_init, which takes the picture extensions from the registry's tags.
int inst_add_image_formats();

constexpr int prw_input_size = 1024;
constexpr int prw_tolerance = 5;
constexpr int prw_old_side = 80;  // an older preview has no size of its own
constexpr uint8_t prw_magic = 0xDD;

struct prw_state {
    uint8_t* work;        // coded rows being written
    int64_t capacity;     // in pixels, 3 bytes each
    uint8_t input[prw_input_size];
    int cursor, end;      // in input
    int64_t bytes_left;   // what an older preview's byte count still allows; -1 for no bound
    bool ended;           // no byte will come any more
    int packet;           // the current packet byte
    int left;             // pixels of it still to give
    bool pending;
    uint8_t run[3];       // red, green, blue of a run
};

// The next byte of the packets, or -1 once the file or the older preview's byte count has ended.
int prw_read_byte(image_file* file);
// Makes the work buffer hold at least `pixels` pixels.
void prw_grow_buffer(prw_state* state, int64_t pixels);

int prw_open_read(image_file* file, int probe);
int prw_open_write(image_file* file);
int prw_close(image_file* file);
int prw_write_rows(image_file* file, const pixel32* pixels, int count);
int prw_read_rows(image_file* file, pixel32* pixels, int count);

int vxr_open_read(image_file* file, int probe);
int vxr_open_write(image_file* file);
int vxr_close(image_file* file);
int vxr_write_rows(image_file* file, const pixel32* pixels, int count);
int vxr_read_rows(image_file* file, pixel32* pixels, int count);
