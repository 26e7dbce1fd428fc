// The picture catalogue "-etoc_liste": a text list of picture files with their sizes and numbers, read at
// start-up, asked for picture sizes, shown and rebuilt on request; and the batch conversion of a folder's
// pictures to compressed 24-bit Targa files. Both rewrite files only through a numbered temporary file
// renamed into place, so that a stopped or failed run leaves every old file whole.
#pragma once

#include <array>
#include <cstdint>

#include "images/pixel.h"

struct window_rec;

struct catalog_entry {
    char name[32]; // the picture's file name, cut to 31 characters
    int width;
    int height;
    int id;        // picture number
};

constexpr int catalog_capacity = 100;
constexpr const char* catalog_file_name = "-etoc_liste";
constexpr int catalog_first_id = 128;

struct catalog_state {
    std::array<catalog_entry, catalog_capacity> entries{};
    int count = 0;
    int stop = 0;                // Escape asked the rebuild to stop
    window_rec* window = nullptr;
};
extern catalog_state catalog;

// Empties the catalogue and reads the list found by file_find; a missing list leaves it empty.
void catalog_load();
// Null always (the catalogue keeps no pixels). The size of the last entry of that name, ignoring case (the
// installer: the first), goes to the non-null outputs; without one they are untouched.
pixel32* catalog_lookup(const char* name, int* width, int* height);
// Shows every entry for a moment in a small modal window.
void catalog_show();
// Reads every picture the list in the resource folder names and writes the list anew with their sizes.
// Stopped with Escape, it leaves the list and the catalogue as they were.
void catalog_rebuild();
// The catalogue window's key callback: the render window's keys first, then Escape stops.
void catalog_keys(window_rec* window, int key);

struct img_batch_state {
    int running = 0;
    int stop = 0;
    window_rec* window = nullptr;
    int converted = 0; // pictures replaced by the last run
    int kept = 0;      // pictures left as they were because another file holds their Targa name
};
extern img_batch_state img_batch;

// Asks for a folder of pictures and lists them. Mode 1 converts each to a compressed 24-bit Targa of the
// picture's name with the extension ".tga", which replaces the picture; any other mode only collects the
// list and gives the mode. 0 when cancelled or nothing is listed, 1 at once while a run goes on.
int img_batch_to_tga(int mode);
// Writes width x height pixels (rows from the top) as the Targa file `target` through a numbered temporary
// file beside it, renamed over it once complete; 0 leaves the target as it was and no temporary file.
int img_write_targa(const char* target, const pixel32* pixels, int width, int height);
void img_batch_keys(window_rec* window, int key);
