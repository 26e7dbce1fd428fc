// Targa and BMP encoding and decoding of a 2048 x 2048 picture, against memcpy of the same pixel bytes,
// which is the limit no codec can pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "images/image_file.h"

namespace {

constexpr int side = 2048;
constexpr int64_t picture_bytes = int64_t(side) * side * int64_t(sizeof(pixel32));

// Like a render: smooth gradients, flat areas that run-length coding takes well, and some noise.
const std::vector<pixel32>& picture() {
    static std::vector<pixel32> p = [] {
        std::vector<pixel32> v(size_t(side) * side);
        uint32_t s = 12345;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                pixel32& q = v[size_t(y) * side + x];
                if ((x / 256 + y / 256) % 3 == 0) {
                    q = pixel32{180, 200, 220, 0};
                } else {
                    s = s * 1103515245 + 12345;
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
        for (int y = 0; y < side; ++y) img_write_rows(f, &px[size_t(side - 1 - y) * side], side);
        if (!img_close(f)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * picture_bytes);
}

void decode(benchmark::State& state, const char* format, const char* name) {
    img_init();
    const auto& px = picture();
    std::string path = scratch(name);
    {
        image_file* f = img_open_write(format, path.c_str(), nullptr, side, side, 0, nullptr);
        for (int y = 0; y < side; ++y) img_write_rows(f, &px[size_t(side - 1 - y) * side], side);
        img_close(f);
    }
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

void BM_memcpy(benchmark::State& state) {
    const auto& px = picture();
    std::vector<pixel32> out(px.size());
    for (auto _ : state) {
        std::memcpy(out.data(), px.data(), size_t(picture_bytes));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * picture_bytes);
}
BENCHMARK(BM_memcpy)->Unit(benchmark::kMillisecond);

void BM_tga_rle24_encode(benchmark::State& s) { encode(s, "tga", "a.tga"); }
void BM_tga_rle24_decode(benchmark::State& s) { decode(s, "tga", "b.tga"); }
void BM_tga_plain32_encode(benchmark::State& s) { encode(s, "utga32", "c.u32"); }
void BM_tga_plain32_decode(benchmark::State& s) { decode(s, "utga32", "d.u32"); }
void BM_bmp_encode(benchmark::State& s) { encode(s, "bmp", "e.bmp"); }
void BM_bmp_decode(benchmark::State& s) { decode(s, "bmp", "f.bmp"); }
BENCHMARK(BM_tga_rle24_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tga_rle24_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tga_plain32_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tga_plain32_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bmp_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bmp_decode)->Unit(benchmark::kMillisecond);

// Keeps each run's throughput for the closing table.
class collecting_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> mb_per_s;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end() && !r.error_occurred) mb_per_s[r.benchmark_name()] = it->second / 1e6;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    collecting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto limit = reporter.mb_per_s.find("BM_memcpy");
    if (limit != reporter.mb_per_s.end()) {
        std::printf("\n%-26s %10s   %s\n", "2048 x 2048 pixels", "MB/s", "of memcpy");
        for (const auto& [name, rate] : reporter.mb_per_s)
            std::printf("%-26s %10.1f   %5.1f%%\n", name.c_str(), rate, 100 * rate / limit->second);
    }
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(scratch("x")).parent_path(), ec);
    benchmark::Shutdown();
    return 0;
}
