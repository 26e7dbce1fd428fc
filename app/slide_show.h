// The slide show: its settings, and the list of a folder's pictures with one shared pixel buffer, which the
// image viewers and the batch conversion to Targa use too. (Only the settings and the list so far; the
// show itself comes with its window.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/folders.h"
#include "images/pixel.h"

extern int slide_delay;        // seconds between pictures
extern int slide_caption_mode; // 0 none, 1 at the top, 2 at the bottom

// Negative values are ignored.
void slide_set_delay(int n);
void slide_set_caption(int n);

extern std::vector<std::string> slide_list; // full paths: the folder, '/', the file name
extern folder_rec slide_folder;             // the folder whose pictures are listed

// The pixels of the picture read last, top row first; grown to the largest picture, reused for every one.
struct slide_pixel_buffer {
    pixel32* pixels = nullptr;
    int64_t capacity = 0; // in pixels
    int max_width = 0;    // of the pictures left by slide_prepare_list
    int max_height = 0;
};
extern slide_pixel_buffer slide_pixels;

// Lists the pictures of slide_folder (its sub-folders not entered), replacing the list: 1 when there is
// at least one, else alert 75 and 0.
int slide_collect_folder();
// The walk's callback: appends a path whose extension is a picture extension.
int slide_add_file(const char* path);
// Drops the entries that cannot be read as pictures, sorts the paths by their bytes and sizes the pixel
// buffer for the largest: 1 when pictures remain.
int slide_prepare_list();
// One picture of `folder` into `buffer`, grown when too small (the caller does not free it), top row first;
// null when it cannot be read whole or gets no buffer.
pixel32* slide_read_image_into(slide_pixel_buffer& buffer, const folder_rec& folder, const char* path, int* width,
                               int* height);
// "name : width x height", the caption of a shown picture and the title of a viewer.
std::string picture_title(const char* name, int width, int height);
// One picture into the shared buffer (the caller does not free it), top row first; null when it cannot be
// read whole.
pixel32* slide_read_image(const char* path, int* width, int* height);
// Empties the list and frees the pixel buffer; 1.
int slide_free_list();

struct window_rec;

extern int slide_running; // a show is on
extern int slide_wait;    // cleared to end the current picture's wait
extern int slide_back;    // the next picture is the previous one
extern window_rec* slide_window;
extern std::string slide_caption;

// The pictures of the start-up folder when it holds "slide.cmd" (read for the settings), else of a folder
// the user chooses; nothing while a show runs.
void slide_show_start();
extern int slide_show_start_calls; // every call, for the command tests
// The show over the listed pictures until Escape; as the show window's paint callback while a show runs,
// it draws the current picture again.
void slide_show_loop(window_rec* window = nullptr);
void slide_show_key(window_rec* window, int key);
