/*
 * Provides a constant table of format descriptors that hold names, extensions and a default depth,
 * but no functions. The descriptors are local to this code and are reached through image_formats,
 * which a caller walks until the null pointer.
 */
#include "images/image_formats.h"

namespace {

const image_format fmt_dat{"dat", "QM4 DAT format", "dat", 24};
const image_format fmt_rgb{"rgb", "RGB (SGI) file format", "rgb", 24};
const image_format fmt_tgu{"tgu", "Uncompress Targa 8/16/24/32-bits file format", "tgu", 32};
// Name and tag differ from here on for several formats: a caller asks for "tga8", but a file is
// matched by the extension "t8".
const image_format fmt_tga8{"tga8", "Targa 8-bits file format", "t8", 8};
const image_format fmt_tga16{"tga16", "Targa 16-bits file format", "t16", 16};
const image_format fmt_tga24{"tga24", "Targa 24-bits file format", "t24", 24};
const image_format fmt_tga32{"tga32", "Targa 32-bits file format", "t32", 32};
const image_format fmt_utga8{"utga8", "Uncompress Targa 8-bits file format", "u8", 8};
const image_format fmt_utga16{"utga16", "Uncompress Targa 16-bits file format", "u16", 16};
const image_format fmt_utga24{"utga24", "Uncompress Targa 24-bits file format", "u24", 24};
const image_format fmt_utga32{"utga32", "Uncompress Targa 32-bits file format", "u32", 32};
const image_format fmt_tga{"tga", "Targa 8/16/24/32-bits file format", "tga", 24};
const image_format fmt_bmp{"bmp", "BMP (windows) file format", "bmp", 24};

} // namespace

// A new descriptor must go before the null, or a walk will not reach it.
const image_format* const image_formats[] = {
    &fmt_dat,   &fmt_rgb,    &fmt_tgu,    &fmt_tga8,   &fmt_tga16, &fmt_tga24, &fmt_tga32,
    &fmt_utga8, &fmt_utga16, &fmt_utga24, &fmt_utga32, &fmt_tga,   &fmt_bmp,   nullptr,
};
