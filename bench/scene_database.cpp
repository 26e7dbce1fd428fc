// Loading a generated scene database of 200978 faces (quadrilaterals, each cut in two), against reading
// the same numbers with the standard library alone (std::from_chars the peer, strtod beside it); and
// cutting polygons of 10000 and 100000 vertices, against the plain cutter (on the smaller one only: it
// takes a pass over the whole contour for every triangle).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/scene/tri_reference.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "scene/db_reader.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "scene/triangulate.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int grid = 318; // 317 x 317 quadrilaterals
std::string g_folder, g_file;
int64_t g_faces = 0;

void write_database() {
    std::string text = "#bench\n2\n#\"floor\"\ne 200 200 200 0 0 0 0 0 0 0 0 0 6 1\n#\"roof\"\ne 90 90 90 0 0 0 0 0 0 0 0 0 6 1\n";
    char line[128];
    text += std::to_string(grid * grid) + "\n";
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j) {
            double h = std::sin(i * 0.05) * std::cos(j * 0.07) * 40;
            std::snprintf(line, sizeof line, "%f\t%f\t%f\n", i * 25.0, h, j * 25.0);
            text += line;
        }
    const int cells = (grid - 1) * (grid - 1);
    text += "0\n" + std::to_string(cells) + "\n";
    for (int i = 0; i + 1 < grid; ++i)
        for (int j = 0; j + 1 < grid; ++j) {
            int a = i * grid + j;
            std::snprintf(line, sizeof line, "%c\t%d\t4\t%d %d %d %d\n", (i + j) % 2 ? 'p' : 'o', (i + j) % 2, a,
                          a + 1, a + grid + 1, a + grid);
            text += line;
        }
    text += "1\n#sun\n0 5000 0 255 255 255 0 0 0 0 0\n";
    int fd = fio_open(g_file.c_str(), fio_write_truncate);
    if (fd < 0 || !fio_write_all(fd, text.data(), text.size()) || fio_close(fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", g_file.c_str());
        std::exit(1);
    }
}

void forget_scene() {
    for (int32_t i = 0; i < material_count; ++i) tree_free(material_table[i].tree);
    material_count = 0;
    material_face_counts.fill(0);
    scene_file_count = 0;
    vm_set_last(scene_vertex_array, -1);
    vm_set_last(scene_face_array, -1);
    vm_set_last(vertex_block_array, -1);
}

void database_reading(benchmark::State& state) {
    for (auto _ : state) {
        db_read_file(g_file.c_str());
        g_faces = scene_face_count;
        state.PauseTiming();
        forget_scene();
        state.ResumeTiming();
    }
    state.counters["faces_per_second"] = benchmark::Counter(static_cast<double>(g_faces), benchmark::Counter::kIsIterationInvariantRate);
}

std::string file_text() {
    std::string text;
    FILE* f = std::fopen(g_file.c_str(), "rb");
    char block[65536];
    for (size_t n; f && (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    if (f) std::fclose(f);
    return text;
}

// The numbers of the same file read with strtod and nothing kept: what any reader must at least spend.
void numbers_only(benchmark::State& state) {
    const std::string text = file_text();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.c_str();
        while (*p) {
            if ((*p >= '0' && *p <= '9') || *p == '-') {
                char* end;
                sum += std::strtod(p, &end);
                p = end;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The same numbers read with std::from_chars, the fastest parser at hand: the peer.
void numbers_from_chars(benchmark::State& state) {
    const std::string text = file_text();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            if ((*p >= '0' && *p <= '9') || *p == '-') {
                double v = 0;
                const char* next = std::from_chars(p, end, v).ptr;
                sum += v;
                p = next > p ? next : p + 1;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

std::vector<vec3> wavy_star(int n) {
    std::vector<vec3> out;
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        double r = 1e7 * (1 + 0.3 * (0.5 + 0.5 * std::sin(97 * t)));
        out.push_back({r * std::cos(t), 0, r * std::sin(t)});
    }
    return out;
}

void triangulating(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<vec3> pos = wavy_star(n);
    std::vector<int32_t> out(static_cast<size_t>(n) * 3);
    int32_t t = 0;
    for (auto _ : state) {
        heap_vector<tri_list> contours(1);
        for (int i = 0; i < n; ++i) contours[0].push_back(i);
        t = tri_triangulate(contours, pos, out);
    }
    tri_free_work();
    state.counters["triangles"] = t;
    state.counters["vertices_per_second"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

void plain_cutter(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<vec3> pos = wavy_star(n);
    size_t t = 0;
    for (auto _ : state) {
        heap_vector<tri_list> contours(1);
        for (int i = 0; i < n; ++i) contours[0].push_back(i);
        t = ref_triangulate(contours, pos).size() / 3;
    }
    state.counters["triangles"] = static_cast<double>(t);
    state.counters["vertices_per_second"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

// The median of three runs each: the machine is shared, and a single run swings.
BENCHMARK(database_reading)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(numbers_from_chars)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(numbers_only)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(triangulating)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_cutter)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    g_folder = tmpl;
    g_file = "bench.db";
    folder_init();
    write_database();
    vm_init(nullptr);
    swap_file* swap = vm_swap_open();
    scene_vertex_array = vm_create(1000, sizeof(scene_vertex), swap);
    scene_face_array = vm_create(1000, sizeof(scene_face), swap);
    vertex_block_array = vm_create(100, sizeof(vertex_facet_block), swap);
    db_angle_table_init();

    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio("database_reading", "numbers_from_chars", 2);
    reporter.print_ratio("database_reading", "numbers_only");
    reporter.print_ratio("triangulating/100000", "triangulating/10000");
    reporter.print_ratio("plain_cutter/10000", "triangulating/10000");
    benchmark::Shutdown();
    vm_shutdown();
    std::filesystem::remove_all(g_folder);
    return 0;
}
