// The text scanner reading a generated DXF-like file word by word and number by number, against a block
// reader that parses the same tokens with std::from_chars (the peer), and a plain loop over the same bytes
// read in the same blocks (the limit of what any reader could reach).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/file_io.h"
#include "core/text_scanner.h"
#include "support/ratio_reporter.h"

namespace {

// main sets this path before the benchmarks run, and write_sample records the finished text's
// length in g_size. Each benchmark reopens the file in every iteration and reports g_size bytes
// for it, so the two must always describe the same file.
std::string g_file;
int64_t g_size = 0;

// Entities of group codes and values as a drawing exchange file holds them: names and real coordinates.
void write_sample(const std::string& name, int64_t target_bytes) {
    // The size is tested only between entities, so the sample runs past target_bytes by part of an
    // entity and the closing lines; the spare 256 bytes are room for that.
    std::string text;
    text.reserve(static_cast<size_t>(target_bytes) + 256);
    // A fixed seed gives the same sample on every run. The unsigned product wraps, which is well
    // defined, and the shift drops the low bits, the least random ones of such a generator.
    unsigned seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    text += "  0\nSECTION\n  2\nENTITIES\n";
    char line[64];
    while (static_cast<int64_t>(text.size()) < target_bytes) {
        text += "  0\n3DFACE\n  8\nWALLS_LEVEL_2\n 62\n     7\n";
        for (int corner = 0; corner < 4; ++corner) {
            for (int axis = 0; axis < 3; ++axis) {
                // Thousandths from -1000.000 to 999.999: a draw of 1234567 gives 234.567, printed
                // as 234.567000. The codes run 10, 20, 30 for the first corner and 11, 21, 31 for
                // the next, up to 33, inside the range the readers take as reals.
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
        // The file is pairs of a group code and a value, so the end is tested only after reading a
        // code. Code 8 takes a word, 10 to 33 a real and 62 an integer. block_reader splits at the
        // same 10 and 60; change both together, or they no longer do equal work.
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

// The peer: the same blocks, cut into lines with memchr; each line holds one token, found past its
// leading blanks and parsed with std::from_chars. A line cut by the end of a block is moved to the front
// and completed by the next.
void block_reader(benchmark::State& state) {
    // The spare 256 bytes let a full-size read follow the kept start of a cut line, so that start
    // must never be longer than this.
    static char block[scan_buffer_size + 256];
    for (auto _ : state) {
        int fd = fio_open(g_file.c_str(), fio_read_only);
        if (fd < 0) state.SkipWithError("cannot open the sample");
        double sum = 0;
        int64_t words = 0;
        char word[64];
        // The code and whose turn it is outlive a block, because a block may end between a code
        // and its value.
        int32_t code = 0;
        bool want_code = true;
        size_t kept = 0;
        for (bool last = false; !last;) {
            const int64_t n = fio_read(fd, block + kept, scan_buffer_size);
            // The pass that reads nothing still parses what was kept, so a final line without a
            // newline is not lost. A read error ends the loop the same way.
            last = n <= 0;
            const char* p = block;
            const char* const end = block + kept + (n > 0 ? n : 0);
            for (;;) {
                const auto* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
                if (!eol) {
                    // Before the last pass an unfinished line waits for more data. In the last
                    // pass it ends at the end of the data; after the sample's final newline it is
                    // empty, and from_chars then leaves code unchanged.
                    if (!last) break;
                    eol = end;
                }
                const char* t = p;
                while (t < eol && *t == ' ') ++t;
                const char* token_end = eol;
                if (token_end > t && token_end[-1] == '\r') --token_end;
                if (want_code) {
                    std::from_chars(t, token_end, code);
                } else if (code < 10) {
                    // Longer names are cut to 63 bytes, leaving room for the terminator.
                    const size_t len = std::min<size_t>(static_cast<size_t>(token_end - t), sizeof word - 1);
                    std::memcpy(word, t, len);
                    word[len] = 0;
                    ++words;
                } else if (code < 60) {
                    double v = 0;
                    std::from_chars(t, token_end, v);
                    sum += v;
                } else {
                    int32_t v = 0;
                    std::from_chars(t, token_end, v);
                    sum += v;
                }
                want_code = !want_code;
                p = eol + 1;
                // memchr finds newlines only before end, so this holds just for the last pass's
                // final line.
                if (eol == end) break;
            }
            // If a block ends in 234.5, those five bytes move to the front and the next read lands
            // at block + 5, where 67000 completes the number.
            kept = p < end ? static_cast<size_t>(end - p) : 0;
            std::memmove(block, p, kept);
        }
        fio_close(fd);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(word);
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
        // Using both results keeps the compiler from dropping the loop that makes them.
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}

// The rates in main take these times as milliseconds, so the unit and that division belong
// together.
BENCHMARK(scanner_reading)->Unit(benchmark::kMillisecond);
BENCHMARK(block_reader)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_file = std::string(tmpl) + "/sample.dxf";
    write_sample(g_file, 16 << 20);
    auto rates = [](const ratio_reporter& reporter) {
        const double mb = static_cast<double>(g_size) / (1 << 20);
        std::printf("sample: %.1f MB\n", mb);
        for (const char* name : {"scanner_reading", "block_reader", "plain_loop"}) {
            const double ms = reporter.time_of(name);
            // 16 MB in 8 ms prints as 2000 MB/s; a benchmark without a positive time is left out.
            if (ms > 0) std::printf("%-16s %7.1f MB/s\n", name, mb / (ms / 1000));
        }
    };
    // The names must match the functions given to BENCHMARK, which registers each under its own
    // name.
    const int rc = run_with_ratios(
        argc, argv, {{"scanner_reading", "block_reader", 1.2}, {"scanner_reading", "plain_loop"}}, rates);
    std::filesystem::remove_all(tmpl);
    return rc;
}
