// Run-length coded previews. An input is the pixel count (two bytes, low first) and the coded data; it is
// decoded into a block of its own and into the shared buffer, which must agree, and what it decodes to
// must code at tolerance 0 within the bound and decode back to the same pixels.
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "fuzz_support.h"
#include "images/run_length.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, 0);
    return 0;
}

namespace {

bool same(const pixel32* a, const pixel32* b, int count) {
    return std::memcmp(a, b, sizeof(pixel32) * static_cast<size_t>(count)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int count = data[0] | data[1] << 8;
    pixel32* own = catalog_rle_unpack(data + 2, size - 2, count, 1);
    if (!own) fuzz_finding("no pixels for a count of 0 or more");
    const pixel32* shared = catalog_rle_unpack(data + 2, size - 2, count, 0);
    if (!shared || !same(own, shared, count)) fuzz_finding("the two decodings differ");

    int coded_size = 0;
    const uint8_t* coded = catalog_rle_pack(own, count, &coded_size, 0);
    if (coded_size < 0 || coded_size > catalog_rle_bound(count)) fuzz_finding("coded beyond the bound");
    std::vector<uint8_t> kept(coded, coded + coded_size);
    const pixel32* again = catalog_rle_unpack(kept.data(), kept.size(), count, 0);
    if (!again || !same(own, again, count)) fuzz_finding("pixels coded at tolerance 0 decode differently");
    mem_free(own);
    return 0;
}
