// Image files: the input opened by every format of the registry, its size checked, and its rows read
// (colours, and palette indices where the format keeps a palette) until the file ends.
#include <cstdio>
#include <vector>

#include "fuzz_support.h"
#include "images/image_file.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, 0);
    return 0;
}

namespace {

// A run-length file may rightly spread a few bytes over the largest picture; reading all of it would
// only spend time.
constexpr int64_t pixels_per_open = int64_t{1} << 22;

// 1 when the format took the file and keeps a palette.
int read_through(const image_format* d, int want_indices) {
    image_file* f = img_open_read(d->name, "input.img", nullptr, 0, nullptr);
    if (!f) return 0;
    if (!img_size_ok(f->width, f->height)) {
        char what[96];
        std::snprintf(what, sizeof what, "%s accepted a size of %d x %d", d->name, f->width, f->height);
        fuzz_finding(what);
    }
    f->want_indices = want_indices;
    const int has_palette = f->palette ? 1 : 0;
    std::vector<pixel32> row(static_cast<size_t>(f->width));
    for (int64_t y = 0, done = 0; y < f->height && done < pixels_per_open && !(f->mode & img_mode_end); ++y) {
        img_read_rows(f, row.data(), f->width);
        done += f->width;
    }
    img_close(f);
    return has_palette;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("input.img", data, size);
    for (const image_format* const* d = image_formats; *d; ++d) {
        int width = 0, height = 0;
        img_probe_size((*d)->name, "input.img", nullptr, 0, nullptr, &width, &height);
        if (read_through(*d, 0)) read_through(*d, 1);
    }
    for (const image_file& f : image_files)
        if (f.format) fuzz_finding("an image handle was left open");
    return 0;
}
