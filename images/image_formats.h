// The registry of image formats (only what the folders need so far: the descriptors' names and tags).
#pragma once

struct image_format {
    const char* name;         // asked for by callers ("tga", "bmp", ...)
    const char* description;
    const char* tag;          // the file-name extension that selects the format when probing
    int default_bits;
};

// In probing order, ended by a null pointer.
extern const image_format* const image_formats[];
