// The text scanner reading a generated DXF-like file word by word and number by number, against a plain
// loop over the same bytes read in the same blocks: the limit of what any reader could reach.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/file_io.h"
#include "core/text_scanner.h"

namespace {

std::string g_file;
int64_t g_size = 0;

// Entities of group codes and values as a drawing exchange file holds them: names and real coordinates.
void write_sample(const std::string& name, int64_t target_bytes) {
    std::string text;
    text.reserve(static_cast<size_t>(target_bytes) + 256);
    unsigned seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    text += "  0\nSECTION\n  2\nENTITIES\n";
    char line[64];
    while (static_cast<int64_t>(text.size()) < target_bytes) {
        text += "  0\n3DFACE\n  8\nWALLS_LEVEL_2\n 62\n     7\n";
        for (int corner = 0; corner < 4; ++corner) {
            for (int axis = 0; axis < 3; ++axis) {
                double v = static_cast<double>(next() % 2000000) / 1000.0 - 1000.0;
                std::snprintf(line, sizeof line, " %d\n%.6f\n", 10 + 10 * axis + corner, v);
                text += line;
            }
        }
    }
    text += "  0\nENDSEC\n  0\nEOF\n";
    int fd = fio_open(name.c_str(), fio_write_truncate);
    if (fd < 0 || !fio_write_all(fd, text.data(), text.size()) || fio_close(fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        std::exit(1);
    }
    g_size = static_cast<int64_t>(text.size());
}

void scanner_reading(benchmark::State& state) {
    char word[64];
    for (auto _ : state) {
        scan_end_ok = 1;
        if (!scan_open_file(g_file.c_str())) state.SkipWithError("cannot open the sample");
        double sum = 0;
        int64_t words = 0;
        for (;;) {
            int32_t code = scan_int();
            if (scan_at_end) break;
            if (code < 10) {
                scan_word(word);
                ++words;
            } else if (code < 60) {
                sum += scan_real();
            } else {
                sum += scan_int();
            }
        }
        scan_close();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}

void plain_loop(benchmark::State& state) {
    static unsigned char block[scan_buffer_size];
    for (auto _ : state) {
        int fd = fio_open(g_file.c_str(), fio_read_only);
        if (fd < 0) state.SkipWithError("cannot open the sample");
        uint64_t lines = 0, sum = 0;
        for (int64_t n; (n = fio_read(fd, block, sizeof block)) > 0;) {
            for (int64_t i = 0; i < n; ++i) {
                lines += block[i] == '\n';
                sum += block[i];
            }
        }
        fio_close(fd);
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}

BENCHMARK(scanner_reading)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond);

// Keeps the rates so that the ratio can be printed after the runs.
class rate_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates[r.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_file = std::string(tmpl) + "/sample.dxf";
    write_sample(g_file, 16 << 20);

    rate_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(tmpl);

    auto scanner = reporter.rates.find("scanner_reading"), plain = reporter.rates.find("plain_loop");
    if (scanner != reporter.rates.end() && plain != reporter.rates.end()) {
        std::printf("sample: %.1f MB\n", static_cast<double>(g_size) / (1 << 20));
        std::printf("text scanner: %.1f MB/s\n", scanner->second / (1 << 20));
        std::printf("plain loop:   %.1f MB/s\n", plain->second / (1 << 20));
        std::printf("ratio (scanner / plain loop): %.3f\n", scanner->second / plain->second);
    }
    return 0;
}
