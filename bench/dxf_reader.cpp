// The DXF reader, with the geometry and the vertex merge behind it, over a generated drawing of many entities (faces, lines, circles, polylines), against a
// plain loop that reads the same group pairs with strtod and strtol and does nothing with them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/file_io.h"
#include "core/paged_array.h"
#include "core/text_scanner.h"
#include "scene/import.h"
#include "scene/dxf_reader.h"
#include "scene/dxf_sink.h"
#include "support/ratio_reporter.h"

namespace {

std::string g_file;
int64_t g_size = 0;
int64_t g_entities = 0;

void write_sample(const std::string& name, int entities) {
    std::string text = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n2\n"
                       "  0\nLAYER\n  2\nWALLS\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n"
                       "  0\nLAYER\n  2\nFURNITURE\n 70\n0\n 62\n3\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
                       "  0\nSECTION\n  2\nENTITIES\n";
    unsigned seed = 12345;
    auto coord = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 2000000) / 1000.0 - 1000.0;
    };
    char line[64];
    auto group = [&](int code, double v) {
        std::snprintf(line, sizeof line, " %d\n%.6f\n", code, v);
        text += line;
    };
    for (int i = 0; i < entities; ++i) {
        switch (i % 4) {
        case 0:
            text += "  0\n3DFACE\n  8\nWALLS\n 62\n     7\n";
            for (int c = 0; c < 4; ++c)
                for (int a = 0; a < 3; ++a) group(10 + 10 * a + c, coord());
            break;
        case 1:
            text += "  0\nLINE\n  8\nWALLS\n";
            for (int c = 0; c < 2; ++c)
                for (int a = 0; a < 3; ++a) group(10 + 10 * a + c, coord());
            group(39, 2.5);
            break;
        case 2:
            text += "  0\nCIRCLE\n  8\nFURNITURE\n";
            for (int a = 0; a < 3; ++a) group(10 + 10 * a, coord());
            group(40, 0.5);
            break;
        default:
            text += "  0\nPOLYLINE\n  8\nFURNITURE\n 66\n1\n 70\n1\n";
            for (int v = 0; v < 6; ++v) {
                text += "  0\nVERTEX\n  8\nFURNITURE\n";
                group(10, coord());
                group(20, coord());
                group(30, 0);
            }
            text += "  0\nSEQEND\n  8\nFURNITURE\n";
        }
    }
    text += "  0\nENDSEC\n  0\nEOF\n";
    int fd = fio_open(name.c_str(), fio_write_truncate);
    if (fd < 0 || !fio_write_all(fd, text.data(), text.size()) || fio_close(fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        std::exit(1);
    }
    g_size = static_cast<int64_t>(text.size());
    g_entities = entities;
}

void dxf_reading(benchmark::State& state) {
    import_file_size = g_size;
    for (auto _ : state) {
        // Every point goes through the merge, as in a conversion; the polygon lines go nowhere.
        import_merge_begin();
        dxf_sink_reset();
        int result = 0;
        scan_guarded([&] {
            if (!scan_open_file(g_file.c_str())) return;
            scan_end_ok = 1;
            result = dxf_read_file();
        });
        import_merge_end();
        if (result != 1) state.SkipWithError("the sample did not read");
    }
    state.SetBytesProcessed(state.iterations() * g_size);
    state.counters["entities_per_second"] =
        benchmark::Counter(static_cast<double>(g_entities), benchmark::Counter::kIsIterationInvariantRate);
}

// Every group pair through fgets, strtol and strtod: no look-ahead, no records, no layers.
void plain_pairs(benchmark::State& state) {
    char code[512], value[512];
    for (auto _ : state) {
        FILE* f = std::fopen(g_file.c_str(), "r");
        if (!f) state.SkipWithError("cannot open the sample");
        double sum = 0;
        while (std::fgets(code, sizeof code, f) && std::fgets(value, sizeof value, f)) {
            long c = std::strtol(code, nullptr, 10);
            if (c >= 10 && c < 60)
                sum += std::strtod(value, nullptr);
            else if (c >= 60 && c < 80)
                sum += static_cast<double>(std::strtol(value, nullptr, 10));
        }
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}

BENCHMARK(dxf_reading)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_pairs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    if (chdir(tmpl) != 0) return 1;
    g_file = std::string(tmpl) + "/sample.dxf";
    write_sample(g_file, 200000);
    vm_init([](int) {});
    std::printf("sample: %lld entities, %.1f MB\n", static_cast<long long>(g_entities),
                static_cast<double>(g_size) / (1 << 20));
    int rc = run_with_ratios(argc, argv, {{"dxf_reading", "plain_pairs"}});
    std::filesystem::remove_all(tmpl);
    return rc;
}
