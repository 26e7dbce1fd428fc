// The lossy run-length coding of 32-bit pixels used by the shader previews: runs of pixels whose red, green
// and blue each stay within a tolerance of the run's first pixel become one packet of their mean colour.
//
// Packets: byte 128 + L (L = 2..127) then R, G, B for a run; byte L (L = 1..127) then R, G, B of each pixel
// for a literal. The data carries no pixel count, so the decoder is told the count and the data's length,
// and stops at whichever ends first: coded data comes from files, and a short or damaged one must not be
// read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "images/pixel.h"

// The most bytes that count pixels can code to: floor(count x 1.2) x 4.
int64_t catalog_rle_bound(int count);

// Codes into the shared buffer (grown to at least the bound first) and gives it; its size in bytes goes
// to size_out when that is not null. Valid until the next pack or unpack into the shared buffer.
const uint8_t* catalog_rle_pack(const pixel32* pixels, int count, int* size_out, int tolerance);
// Codes into the caller's buffer; the size in bytes, or -1 (nothing written) when the buffer holds less
// than the bound.
int catalog_rle_pack_into(const pixel32* pixels, int count, std::span<uint8_t> buffer, int tolerance);

// Decodes count pixels (alpha 0) from the data's `size` bytes: into a new block from mem_alloc that the
// caller frees when new_block is non-zero, else into the shared buffer (valid until the next pack or
// unpack). Pixels that the data does not describe are 0: decoding stops at the end of the data, at a
// packet cut short, at a packet of no pixels, and once count pixels exist. Null for a negative count. The
// pixels the data did describe go to `produced` when it is not null.
pixel32* catalog_rle_unpack(const uint8_t* data, size_t size, int count, int new_block, int* produced = nullptr);

// The shared buffer's capacity in bytes (it grows and is never shrunk).
size_t catalog_rle_shared_capacity();
