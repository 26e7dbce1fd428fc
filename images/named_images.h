// Named images: interface pictures registered once under a name and read from their file on first use,
// their pixels kept in memory when asked so that they can be drawn again and again.
#pragma once

#include <cstdint>

#include "images/pixel.h"

struct simage {
    char name[32];     // unique without regard to case
    int width;         // -1 until loaded
    int height;
    int keep_pixels;   // 1: the decoded pixels stay in memory
    int loaded;
    int failure;       // 0 none, 1 file not found, 2 not a readable picture; a failed record is never read again
    char* file;        // own copy
    pixel32* pixels;   // top-down rows; null unless keep_pixels and loaded
    int user_a;        // the registering caller's two values
    int user_b;
    simage* next;
    int owner;         // who registered it (imgreg_owner_*), so that an owner releases only its own
};

constexpr int imgreg_owner_none = 0;
constexpr int imgreg_owner_interface = 1;

struct imgreg_state {
    simage* head = nullptr;        // the registry, newest first
    simage* free_list = nullptr;   // released records, linked through next
    int64_t bytes_loaded = 0;      // pixels ever loaded; never decreased
};
extern imgreg_state imgreg;

// An existing name (ignoring case) ends the program ("simage ecrasement"). Nothing is read yet.
simage* imgreg_add(const char* name, const char* file, int user_a, int user_b, int keep_pixels);
simage* imgreg_find(const char* name);
simage* imgreg_find_file(const char* file);
// As imgreg_find; a missing name gives alert 57 with the name and the scanner's line.
simage* imgreg_get(const char* name);

// 1 when loaded (also when it already was); 0 for null, a failed record or a file that cannot be read.
int imgreg_load(simage* image);
// 1 after loading; outputs may be null.
int imgreg_size(simage* image, int* width, int* height);
// The kept pixels after loading (null without keep_pixels); null and outputs untouched when it cannot be
// loaded.
pixel32* imgreg_pixels(simage* image, int* width, int* height);
// Draws the picture with its top-left corner at (x, y) of the current port; 1 when drawn.
int imgreg_draw(simage* image, int x, int y);
// Reads a picture file and draws it at (x, y) of the current port; 1 when it was read.
int imgreg_draw_file(const char* file, int x, int y);

// 1 (0 for null or a record not registered): unlinked, its file name and pixels freed, the record back to
// the pool.
int imgreg_release(simage* image);
void imgreg_release_all();
// Releases every record registered by that owner.
void imgreg_release_owned(int owner);
