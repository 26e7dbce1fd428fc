// Targa and BMP encoding and decoding of a 2048 x 2048 picture, against stb_image decoding the same files
// and against memcpy out of the caches (256 MB), the limit no codec can pass.
#include <unistd.h>
#if QUILVAR_HAVE_STB
#include <stb_image.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "images/image_file.h"
#include "support/ratio_reporter.h"

namespace {

// Encodes and decodes one generated picture through the image_file calls and sets the speeds
// beside stb_image and a plain memory copy. picture makes the pixels once, scratch makes one
// temporary folder for the process, and written puts each input file there on first request, so
// both decoders read identical bytes. Every rate is based on pixel bytes in memory. main prints
// the table of shares once the benchmarks have run, then deletes the folder.
constexpr int side = 2048;
// Counts decoded pixels, not file bytes, so run-length and plain files can be compared directly.
// The product is taken in 64 bits.
constexpr int64_t picture_bytes = int64_t(side) * side * int64_t(sizeof(pixel32));

// Like a render: smooth gradients, flat areas that run-length coding takes well, and some noise.
const std::vector<pixel32>& picture() {
    static std::vector<pixel32> p = [] {
        std::vector<pixel32> v(size_t(side) * side);
        // A fixed seed gives the same noise, and so the same file sizes, on every run.
        uint32_t s = 12345;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                pixel32& q = v[size_t(y) * side + x];
                // Tiles of 256 x 256 pixels: along the top row tiles 0, 3 and 6 are flat. In all,
                // 21 of the 64 tiles are.
                if ((x / 256 + y / 256) % 3 == 0) {
                    q = pixel32{180, 200, 220, 0};
                } else {
                    s = s * 1103515245 + 12345;
                    // The top four bits give noise of 0 to 15. Near the far edges the sum passes
                    // 255 and wraps: 255 + 15 is stored as 14.
                    int n = int(s >> 28);
                    q = pixel32{uint8_t(x / 8 + n), uint8_t(y / 8 + n), uint8_t((x + y) / 16), 0};
                }
            }
        return v;
    }();
    return p;
}

std::string scratch(const char* name) {
    static std::string folder = [] {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made) std::abort();
        return std::string(made);
    }();
    return folder + "/" + name;
}

void encode(benchmark::State& state, const char* format, const char* name) {
    img_init();
    const auto& px = picture();
    std::string path = scratch(name);
    for (auto _ : state) {
        image_file* f = img_open_write(format, path.c_str(), nullptr, side, side, 0, nullptr);
        if (!f) {
            state.SkipWithError("cannot open for writing");
            return;
        }
        // Rows go out bottom first: y = 0 sends picture row 2047. stb_sees_the_picture confirms
        // that the file then shows row 0 at the top.
        for (int y = 0; y < side; ++y) img_write_rows(f, &px[size_t(side - 1 - y) * side], side);
        // Closing is inside the timed loop, and its result is where a failed write is reported.
        if (!img_close(f)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * picture_bytes);
}

// The picture written once in our format, shared by our reader and stb_image.
const std::string& written(const char* format, const char* name) {
    static std::map<std::string, std::string> files;
    // Keyed by name alone, so a name must come with the same format each time. The returned
    // reference stays good because later insertions do not move a std::map's elements.
    auto [it, added] = files.try_emplace(name, scratch(name));
    if (added) {
        img_init();
        const auto& px = picture();
        image_file* f = img_open_write(format, it->second.c_str(), nullptr, side, side, 0, nullptr);
        if (!f) std::abort();
        for (int y = 0; y < side; ++y) img_write_rows(f, &px[size_t(side - 1 - y) * side], side);
        if (!img_close(f)) std::abort();
    }
    return it->second;
}

void decode(benchmark::State& state, const char* format, const char* name) {
    img_init();
    const std::string& path = written(format, name);
    // Allocated once outside the loop, so the timing holds no allocation of the output.
    std::vector<pixel32> out(size_t(side) * side);
    for (auto _ : state) {
        image_file* f = img_open_read(nullptr, path.c_str(), nullptr, 0, nullptr);
        if (!f) {
            state.SkipWithError("cannot open for reading");
            return;
        }
        for (int y = 0; y < side; ++y) img_read_rows(f, &out[size_t(y) * side], side);
        img_close(f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * picture_bytes);
}

#if QUILVAR_HAVE_STB
// stb_image's rows top down, with its own channel count; true when every pixel is the picture's.
bool stb_sees_the_picture(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // Asking for 3 channels fixes the step of 3 bytes a pixel used below, whatever the file holds.
    stbi_uc* p = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!p) return false;
    const auto& px = picture();
    // The size is checked first because the loop indexes p by the picture's own pixel count; a
    // smaller image would be read past its end.
    bool same = w == side && h == side;
    for (size_t k = 0; same && k < px.size(); ++k)
        same = p[3 * k] == px[k].r && p[3 * k + 1] == px[k].g && p[3 * k + 2] == px[k].b;
    stbi_image_free(p);
    return same;
}

void stb_decode(benchmark::State& state, const char* format, const char* name) {
    const std::string& path = written(format, name);
    // Speeds mean little if the two decoders disagree on the pixels, so this is checked before
    // timing.
    if (!stb_sees_the_picture(path)) {
        state.SkipWithError("stb_image reads other pixels");
        return;
    }
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        // With 0 stb_image keeps the file's own channel count and is not charged for a conversion.
        stbi_uc* p = stbi_load(path.c_str(), &w, &h, &n, 0);
        if (!p) {
            state.SkipWithError("stb_image cannot read the file");
            return;
        }
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    state.SetBytesProcessed(state.iterations() * picture_bytes);
}

#endif

// Large enough that no cache holds it: copies of 16 MB sit at the edge of the cache and swing between runs.
constexpr size_t yardstick_bytes = size_t{256} << 20;

void BM_memcpy(benchmark::State& state) {
    // Both vectors are filled here, so their pages are already touched when timing starts.
    std::vector<uint8_t> in(yardstick_bytes, 1), out(yardstick_bytes);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), yardstick_bytes);
        benchmark::DoNotOptimize(out.data());
        // Together with DoNotOptimize this keeps the compiler from dropping a copy whose result
        // nobody reads.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(yardstick_bytes));
}
BENCHMARK(BM_memcpy)->Unit(benchmark::kMillisecond);

// The encoders write files of their own. Each decoder shares its file name with its stb_image
// counterpart below, which is what makes written hand both the same file.
void BM_tga_rle24_encode(benchmark::State& s) { encode(s, "tga", "a.tga"); }
void BM_tga_rle24_decode(benchmark::State& s) { decode(s, "tga", "b.tga"); }
void BM_tga_plain32_encode(benchmark::State& s) { encode(s, "utga32", "c.u32"); }
void BM_tga_plain32_decode(benchmark::State& s) { decode(s, "utga32", "d.u32"); }
void BM_bmp_encode(benchmark::State& s) { encode(s, "bmp", "e.bmp"); }
void BM_bmp_decode(benchmark::State& s) { decode(s, "bmp", "f.bmp"); }
#if QUILVAR_HAVE_STB
void BM_stb_tga_rle24_decode(benchmark::State& s) { stb_decode(s, "tga", "b.tga"); }
void BM_stb_tga_plain32_decode(benchmark::State& s) { stb_decode(s, "utga32", "d.u32"); }
void BM_stb_bmp_decode(benchmark::State& s) { stb_decode(s, "bmp", "f.bmp"); }
#endif
BENCHMARK(BM_tga_rle24_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tga_rle24_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tga_plain32_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tga_plain32_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bmp_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bmp_decode)->Unit(benchmark::kMillisecond);
#if QUILVAR_HAVE_STB
BENCHMARK(BM_stb_tga_rle24_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stb_tga_plain32_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_stb_bmp_decode)->Unit(benchmark::kMillisecond);
#else
// The comma expression prints the notice while globals are initialised, before main runs, and
// leaves the constant true.
const bool no_peer = (std::printf("stb_image was not found at build time: no peer (scripts/deps.sh --bench)\n"), true);
#endif

} // namespace

int main(int argc, char** argv) {
    const int rc = run_with_ratios(
        argc, argv,
        {{"BM_tga_rle24_decode", "BM_stb_tga_rle24_decode"},
         {"BM_tga_plain32_decode", "BM_stb_tga_plain32_decode"},
         {"BM_bmp_decode", "BM_stb_bmp_decode"}},
        [](const ratio_reporter& r) {
            const double limit = r.counter_of("BM_memcpy", "bytes_per_second");
            // Without a memcpy rate, for instance when a filter left that benchmark out, there is
            // nothing to divide by and the table is skipped.
            if (limit <= 0) return;
            std::printf("\n%-26s %10s   %s\n", "2048 x 2048 pixels", "MB/s", "of memcpy (256 MB)");
            for (const auto& [name, time] : r.times()) {
                const double rate = r.counter_of(name, "bytes_per_second");
                // Megabytes are decimal. A rate of 2e9 against a limit of 10e9 prints as 2000.0
                // and 20.0%.
                if (rate > 0) std::printf("%-26s %10.1f   %5.1f%%\n", name.c_str(), rate / 1e6, 100 * rate / limit);
            }
        });
    std::error_code ec;
    // The name x only serves to get the folder's path; no such file is needed. With the error
    // code, a failed removal does not throw and the benchmark's result is still returned.
    std::filesystem::remove_all(std::filesystem::path(scratch("x")).parent_path(), ec);
    return rc;
}
