// The installer's PRW and VXR pictures: the input opened by its extension as each, its size checked, and
// its rows read until the file ends, once a row per call and once a pixel at a time, which must agree.
// Where the input holds all its packets, the picture catalogue's decoder over the same bytes must give the
// same pixels.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "fuzz_support.h"
#include "images/image_file.h"
#include "images/run_length.h"
#include "installer/prw_vxr.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, 0);
    fuzz_use_profile(true);
    img_init();
    if (!inst_add_image_formats()) fuzz_finding("the installer's formats did not join the registry");
    return 0;
}

namespace {

// A few bytes may rightly stand for the largest picture; reading all of it would only spend time.
constexpr int64_t pixels_per_open = int64_t{1} << 20;
constexpr int64_t single_pixels = int64_t{1} << 15;

// The pixels read, `step` at a time (0: a row per call), up to the end of the file or `bound`.
std::vector<pixel32> read_through(const char* path, int step, int64_t bound, int* width, int* height) {
    std::vector<pixel32> out;
    image_file* f = img_open_read(nullptr, path, nullptr, 0, nullptr);
    if (!f) return out;
    if (!img_size_ok(f->width, f->height)) {
        char what[96];
        std::snprintf(what, sizeof what, "%s accepted a size of %d x %d", f->format->name, f->width, f->height);
        fuzz_finding(what);
    }
    *width = f->width;
    *height = f->height;
    const int64_t total = std::min(int64_t(f->width) * f->height, bound);
    const int chunk = step ? step : f->width;
    std::vector<pixel32> part(static_cast<size_t>(chunk));
    while (int64_t(out.size()) < total && !(f->mode & img_mode_end)) {
        const int ask = int(std::min<int64_t>(chunk, total - int64_t(out.size())));
        if (img_read_rows(f, part.data(), ask) != ask) fuzz_finding("a read gave fewer pixels than asked");
        out.insert(out.end(), part.begin(), part.begin() + ask);
    }
    img_close(f);
    return out;
}

void check(const char* path, const uint8_t* data, size_t size) {
    int width = 0, height = 0, w2 = 0, h2 = 0;
    const std::vector<pixel32> rows = read_through(path, 0, pixels_per_open, &width, &height);
    const std::vector<pixel32> singles = read_through(path, 1, single_pixels, &w2, &h2);
    if (w2 != width || h2 != height) fuzz_finding("two opens of one file gave two sizes");
    // A row per call stops at the row where the file ended, one at a time at the pixel: the common part
    // must agree.
    const size_t common = std::min(rows.size(), singles.size());
    if (!std::equal(rows.begin(), rows.begin() + long(common), singles.begin()))
        fuzz_finding("reading a row per call and a pixel per call differ");
    if (std::strcmp(path, "input.prw") != 0 || rows.empty() || size < 2) return;
    const bool new_layout = data[0] == prw_magic && data[1] == prw_magic;
    const size_t from = new_layout ? 6 : 2;
    const size_t bytes = new_layout ? size - from : std::min<size_t>(size - from, size_t(data[0] << 8 | data[1]));
    if (int64_t(width) * height > pixels_per_open) return;
    pixel32* want = catalog_rle_unpack(data + from, bytes, width * height, 1);
    if (!std::equal(rows.begin(), rows.end(), want)) fuzz_finding("the preview decodes otherwise than the catalogue's");
    mem_free(want);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    for (const char* path : {"input.prw", "input.vxr"}) {
        fuzz_write_input(path, data, size);
        check(path, data, size);
    }
    for (const image_file& f : image_files)
        if (f.format) fuzz_finding("an image handle was left open");
    return 0;
}
