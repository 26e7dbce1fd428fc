// The previews' lossy run-length coding: packing and unpacking a 2048 x 2048 picture at tolerance 8,
// against memcpy of the same 16 MB in the same run, the limit that no pass over the pixels can beat.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "images/run_length.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int side = 2048;
constexpr int count = side * side;
// The product is widened to 64 bits before multiplying, as SetBytesProcessed takes int64_t. At 4
// bytes a pixel it is 4194304 x 4 = 16777216 bytes.
constexpr int64_t pixel_bytes = int64_t(count) * int64_t(sizeof(pixel32));
constexpr int tolerance = 8;

// A rendered view: a sky gradient that runs code well, walls of one colour, and textured floors whose
// grain breaks runs into literals.
const std::vector<pixel32>& picture() {
    // Built once, on the first call, and shared after that, so the three benchmarks work on
    // identical pixels. Their calls stand before the timed loops, which keeps the building out of
    // the figures.
    static const std::vector<pixel32> p = [] {
        std::vector<pixel32> v(static_cast<size_t>(count));
        uint32_t seed = 2024;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                pixel32& q = v[size_t(y) * side + x];
                if (y < side / 3) {
                    // Rows 0 to 681 are each one flat colour. At row 681 the channels have fallen
                    // to 85, 115 and 78, so none wraps below zero.
                    q = pixel32{uint8_t(255 - y / 4), uint8_t(200 - y / 8), uint8_t(120 - y / 16), 0};
                } else if ((x / 300) % 2 == 0) {
                    q = pixel32{90, 110, 140, 0};
                } else {
                    seed = seed * 1664525 + 1013904223;
                    // The top five bits give a grain of 0 to 31; the low bits of such a generator
                    // repeat after short periods. Red then spans 60 to 91, and green stays under
                    // 256.
                    const int grain = int(seed >> 27);
                    q = pixel32{uint8_t(60 + grain), uint8_t(x / 16 + grain), uint8_t(y / 16), 0};
                }
            }
        return v;
    }();
    return p;
}

void BM_memcpy_picture(benchmark::State& state) {
    const auto& in = picture();
    std::vector<pixel32> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), size_t(pixel_bytes));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * pixel_bytes);
}

void BM_rle_pack(benchmark::State& state) {
    const auto& in = picture();
    int size = 0;
    for (auto _ : state) {
        const uint8_t* data = catalog_rle_pack(in.data(), count, &size, tolerance);
        benchmark::DoNotOptimize(data);
    }
    // The rate counts unpacked pixel bytes, not coded ones, so it can be set beside the memcpy
    // rate.
    state.SetBytesProcessed(state.iterations() * pixel_bytes);
    state.counters["coded_MB"] = double(size) / 1e6;
}

void BM_rle_unpack(benchmark::State& state) {
    const auto& in = picture();
    int size = 0;
    const uint8_t* shared = catalog_rle_pack(in.data(), count, &size, tolerance);
    // The coded bytes are copied out of the packer's buffer before timing, so the unpacker reads
    // from memory this function owns.
    const std::vector<uint8_t> data(shared, shared + size);
    for (auto _ : state) {
        pixel32* out = catalog_rle_unpack(data.data(), data.size(), count, 0);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * pixel_bytes);
}

BENCHMARK(BM_memcpy_picture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rle_pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rle_unpack)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return run_with_ratios(argc, argv, {{"BM_rle_pack", "BM_memcpy_picture", 20}, {"BM_rle_unpack", "BM_memcpy_picture", 8}},
                           [](const ratio_reporter& r) {
                               const double limit = r.counter_of("BM_memcpy_picture", "bytes_per_second");
                               // The memcpy rate is the divisor below, so without a positive one
                               // no table is printed.
                               if (limit <= 0) return;
                               std::printf("\n%-20s %10s   %s\n", "2048 x 2048, t = 8", "MB/s", "of memcpy");
                               for (const char* name : {"BM_memcpy_picture", "BM_rle_pack", "BM_rle_unpack"}) {
                                   const double rate = r.counter_of(name, "bytes_per_second");
                                   // If memcpy takes 2 ms, its rate is 8388.6 MB/s; a pack of 20
                                   // ms then shows 838.9 MB/s and 10.0%.
                                   std::printf("%-20s %10.1f   %5.1f%%\n", name, rate / 1e6, 100 * rate / limit);
                               }
                           });
}
