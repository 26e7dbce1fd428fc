// Saving a generated scene of 200978 faces (a grid of quadrilaterals, each cut in two) as a scene database,
// against writing the same bytes with one fwrite, the plain limit of putting them in a file, and with one
// fwrite followed by fsync, since a save also makes its file durable before it replaces the old one; and,
// for the cost of the numbers alone, against the vertex and face lines through the C library's fprintf.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "scene/db_reader.h"
#include "scene/db_writer.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"

namespace {

// Generates a scene text, loads it through the database reader, and times saving the loaded scene
// beside plainer ways of writing a file. main must load and save once before the benchmarks run:
// the save fills g_bytes, which the fwrite peers write, and the load fills the vertex and face
// arrays that the fprintf peer walks. The benchmarks use relative file names, so they rely on main
// having moved into a scratch folder first.
constexpr int grid = 318; // 317 x 317 quadrilaterals
std::string g_bytes;      // what a save writes

void write_source(const char* name) {
    // The leading 2 counts the material entries; the face lines below refer to them by index, 0
    // and 1.
    std::string text = "#bench\n2\n#\"floor\"\ne 200 200 200 0 0 0 0 0 0 0 0 0 6 1\n#\"roof\"\n"
                       "c  0 0 0  1 0 0  0 1 0  0 0 1  50 50 50  0.5 0.5 0.5\n"
                       "     e 90 90 90 0 0 0 0 0 0 0 0 0 6 1\n     e 20 40 60 0 0 0 0 0 0 0 0 0 6 1\n";
    char line[128];
    text += std::to_string(grid * grid) + "\n";
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j) {
            std::snprintf(line, sizeof line, "%f\t%f\t%f\n", i * 25.0, std::sin(i * 0.05) * std::cos(j * 0.07) * 40,
                          j * 25.0);
            text += line;
        }
    text += "0\n" + std::to_string((grid - 1) * (grid - 1)) + "\n";
    // Stops one short of the grid in both directions, since a quadrilateral needs the next row and
    // column of vertices.
    for (int i = 0; i + 1 < grid; ++i)
        for (int j = 0; j + 1 < grid; ++j) {
            const int a = i * grid + j;
            // Vertex (i, j) has index i * grid + j, and the corners run around the quadrilateral.
            // For i = 1, j = 2, a is 320 and the corners are 320, 321, 639, 638; the odd sum 3
            // picks 'p' and material 1.
            std::snprintf(line, sizeof line, "%c\t%d\t4\t%d %d %d %d\n", (i + j) % 2 ? 'p' : 'o', (i + j) % 2, a,
                          a + 1, a + grid + 1, a + grid);
            text += line;
        }
    text += "2\n#sun\n0 5000 0 255 255 255 0 0 0 0 0\n#lamp\n100 200 300 200 180 160 D 0 900 R P 0.6\n";
    const int fd = fio_open(name, fio_write_truncate);
    if (fd < 0 || !fio_write_all(fd, text.data(), text.size()) || fio_close(fd) != 0) std::exit(1);
}

// Reads in 64 KB blocks until a read returns zero or less; a file that cannot be opened gives an
// empty string.
std::string read_whole(const char* name) {
    std::string bytes;
    const int fd = fio_open(name, fio_read_only);
    char block[65536];
    for (int64_t n; fd >= 0 && (n = fio_read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(n));
    if (fd >= 0) fio_close(fd);
    return bytes;
}

void saving(benchmark::State& state) {
    for (auto _ : state)
        if (!db_write_file(-1)) state.SkipWithError("the save failed");
    // The rate flag multiplies the value by the iterations and divides by the elapsed time, so the
    // count given here is that of one save.
    state.counters["faces_per_second"] =
        benchmark::Counter(static_cast<double>(scene_face_count), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_bytes.size()));
}

void write_once(benchmark::State& state, bool sync) {
    for (auto _ : state) {
        FILE* f = std::fopen("peer.db", "wb");
        // The conditions run in order: fflush must come before fsync, which only reaches data
        // already handed to the kernel, and fclose is part of the timed work because it may write
        // what is still buffered.
        if (!f || std::fwrite(g_bytes.data(), 1, g_bytes.size(), f) != g_bytes.size() ||
            (sync && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) || std::fclose(f) != 0)
            state.SkipWithError("the write failed");
    }
    state.counters["faces_per_second"] =
        benchmark::Counter(static_cast<double>(scene_face_count), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_bytes.size()));
}
// The vertex and face lines through the C library's fprintf, as a writer that follows the locale would.
void fprintf_lines(benchmark::State& state) {
    for (auto _ : state) {
        FILE* f = std::fopen("peer.db", "wb");
        if (!f) state.SkipWithError("the write failed");
        // vm_last gives the last index, hence <=, while scene_face_count below is a count, hence
        // <.
        for (int32_t i = 0; f && i <= vm_last(scene_vertex_array); ++i) {
            const vec3& p = vm_elem<scene_vertex>(scene_vertex_array, i)->pos;
            std::fprintf(f, "%f\t%f\t%f\n", p.x, p.y, p.z);
        }
        for (int32_t i = 0; f && i < scene_face_count; ++i) {
            const scene_face& t = *vm_elem<scene_face>(scene_face_array, i);
            std::fprintf(f, "%c\t%d\t%d\t%d  %d  %d\n", (t.flags & FACE_SMOOTH) ? 'o' : 'p', t.material, 3, t.v[0], t.v[1],
                         t.v[2]);
        }
        if (f && std::fclose(f) != 0) state.SkipWithError("the write failed");
    }
    state.counters["faces_per_second"] =
        benchmark::Counter(static_cast<double>(scene_face_count), benchmark::Counter::kIsIterationInvariantRate);
}

void one_fwrite(benchmark::State& state) { write_once(state, false); }
void one_fwrite_synced(benchmark::State& state) { write_once(state, true); }

// The function names become the benchmark names that the pairs in main look up; a name that does
// not match has time 0 and its ratio is not printed.
BENCHMARK(saving)->Unit(benchmark::kMillisecond);
BENCHMARK(one_fwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(one_fwrite_synced)->Unit(benchmark::kMillisecond);
BENCHMARK(fprintf_lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    // mkdtemp fills in the X characters in place, so tmpl must be a writable array.
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    const std::string folder = tmpl;
    folder_init();
    write_source("scene.db");
    vm_init(nullptr);
    swap_file* swap = vm_swap_open();
    scene_vertex_array = vm_create(1000, sizeof(scene_vertex), swap);
    scene_face_array = vm_create(1000, sizeof(scene_face), swap);
    vertex_block_array = vm_create(100, sizeof(vertex_facet_block), swap);
    db_angle_table_init();
    db_read_file("scene.db");
    // The source holds 317 * 317 = 100489 quadrilaterals, so a complete load gives 200978
    // triangles; any other count ends the run before timing.
    if (scene_face_count != 2 * (grid - 1) * (grid - 1) || !db_write_file(-1)) return 1;
    // Read after the save, so the peers write the saver's output and not the text from
    // write_source.
    g_bytes = read_whole("scene.db");
    std::printf("%d faces, %zu bytes saved\n", scene_face_count, g_bytes.size());

    // No aims are given, so the ratios are shown for comparison only.
    const int rc = run_with_ratios(argc, argv,
                                   {{"saving", "one_fwrite"}, {"saving", "one_fwrite_synced"}, {"saving", "fprintf_lines"}});
    vm_shutdown();
    std::filesystem::remove_all(folder);
    return rc;
}
