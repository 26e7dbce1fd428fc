// The DXF reader over a generated release 12 drawing of 200000 3D faces (a grid of quads sharing their
// corners), in entities per second, against a plain fgets and std::from_chars group reader doing the same
// merge (the peer) and ezdxf reading the same file in the same run; the whole import of that drawing to a
// loaded scene, in faces per second; and the import of a fanned-out nest of blocks, whose faces all share
// their points, per face against the plain drawing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dxf_dialog.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "app/scene_reset.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "core/units.h"
#include "scene/db_writer.h"
#include "scene/dxf_convert.h"
#include "scene/dxf_insert.h"
#include "scene/dxf_reader.h"
#include "scene/dxf_sink.h"
#include "scene/import.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "support/ratio_reporter.h"

extern char** environ;

namespace {

constexpr int face_total = 200000;
constexpr int grid_columns = 500; // by 400 rows

std::string g_file;
int64_t g_size = 0;
swap_file* g_swap = nullptr;

void write_whole(const std::string& name, const std::string& text) {
    int fd = fio_open(name.c_str(), fio_write_truncate);
    if (fd < 0 || !fio_write_all(fd, text.data(), text.size()) || fio_close(fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        std::exit(1);
    }
}

void write_sample(const std::string& name) {
    std::string text = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
                       "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n2\n"
                       "  0\nLAYER\n  2\nGROUND\n 70\n0\n 62\n3\n  6\nCONTINUOUS\n"
                       "  0\nLAYER\n  2\nROOF\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
                       "  0\nSECTION\n  2\nENTITIES\n";
    auto height = [](int i, int j) { return static_cast<double>((i * 7 + j * 13) % 50) / 10.0; };
    char line[64];
    auto group = [&](int code, double v) {
        std::snprintf(line, sizeof line, " %d\n%.6f\n", code, v);
        text += line;
    };
    for (int f = 0; f < face_total; ++f) {
        const int i = f % grid_columns, j = f / grid_columns;
        text += (j % 2) ? "  0\n3DFACE\n  8\nROOF\n" : "  0\n3DFACE\n  8\nGROUND\n";
        const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
        for (int c = 0; c < 4; ++c) {
            group(10 + c, ci[c] * 0.5);
            group(20 + c, cj[c] * 0.5);
            group(30 + c, height(ci[c], cj[c]));
        }
    }
    text += "  0\nENDSEC\n  0\nEOF\n";
    write_whole(name, text);
    g_size = static_cast<int64_t>(text.size());
}

// Reads a drawing with every point through the merge, as in a conversion; the polygon lines go nowhere.
int read_drawing(const std::string& file, int64_t size) {
    import_file_size = size;
    dxf_log_folder.clear(); // a conversion leaves the name of its folder, removed since
    import_merge_begin();
    dxf_sink_reset();
    int result = 0;
    scan_guarded([&] {
        if (!scan_open_file(file.c_str())) return;
        scan_end_ok = 1;
        result = dxf_read_file();
    });
    import_merge_end();
    return result;
}

void dxf_reading(benchmark::State& state) {
    for (auto _ : state)
        if (read_drawing(g_file, g_size) != 1) state.SkipWithError("the sample did not read");
    state.SetBytesProcessed(state.iterations() * g_size);
    state.counters["entities_per_second"] =
        benchmark::Counter(face_total, benchmark::Counter::kIsIterationInvariantRate);
}

// The peer: fgets for the two lines of each group, std::from_chars for the code and the coordinates, and
// the same merge of every corner of every 3D face.
void plain_group_reader(benchmark::State& state) {
    auto trimmed = [](const char* line) {
        while (*line == ' ' || *line == '\t') ++line;
        return line;
    };
    for (auto _ : state) {
        import_merge_begin();
        FILE* f = std::fopen(g_file.c_str(), "rb");
        if (!f) state.SkipWithError("cannot open the sample");
        char code_line[300], value_line[300];
        double corner[4][3] = {};
        bool in_face = false;
        int32_t merged = 0;
        auto end_face = [&] {
            if (!in_face) return;
            const bool triangle = std::memcmp(corner[2], corner[3], sizeof corner[2]) == 0;
            for (int c = 0; c < (triangle ? 3 : 4); ++c)
                import_merge_vertex(corner[c][0], corner[c][1], corner[c][2], &merged);
        };
        while (f && std::fgets(code_line, sizeof code_line, f) &&
               std::fgets(value_line, sizeof value_line, f)) {
            const char* code_text = trimmed(code_line);
            int code = -1;
            std::from_chars(code_text, code_text + std::strlen(code_text), code);
            const char* value = trimmed(value_line);
            if (code == 0) {
                end_face();
                in_face = std::strncmp(value, "3DFACE", 6) == 0;
            } else if (in_face && code >= 10 && code <= 33 && code % 10 <= 3) {
                std::from_chars(value, value + std::strlen(value), corner[code % 10][code / 10 - 1]);
            }
        }
        if (f) std::fclose(f);
        import_merge_end();
        benchmark::DoNotOptimize(merged);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
    state.counters["entities_per_second"] =
        benchmark::Counter(face_total, benchmark::Counter::kIsIterationInvariantRate);
}

void empty_scene() { app_scene_reset(); }

// Source to loaded scene: reading, merge, database and option file, and their load by the readers. The
// scene triangles of the last conversion.
int32_t convert_drawing(benchmark::State& state, const char* name, int64_t size) {
    int32_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty_scene();
        import_type = import_type_dxf;
        text_copy(import_source_path.data(), name, 256);
        import_file_size = size;
        state.ResumeTiming();
        if (dxf_convert_file() != 1) state.SkipWithError("the drawing did not convert");
        triangles = scene_face_count;
    }
    state.counters["scene_triangles"] = triangles;
    return triangles;
}

void dxf_converting(benchmark::State& state) {
    convert_drawing(state, "sample.dxf", g_size);
    state.counters["faces_per_second"] = benchmark::Counter(face_total, benchmark::Counter::kIsIterationInvariantRate);
}

// A fanned-out nest of blocks: each of 40 inserts the next twice at the same place, the last holds one
// three-cornered 3-D face. The expansions stop at their cap; every face made lies on the same three
// points, so that the scene's links from a point to its faces grow long.
constexpr int fan_depth = 40;
std::string g_fan_file;
int32_t g_fan_faces = 0;    // faces the last conversion made
int32_t g_fan_polygons = 0; // polygons the last reading emitted

void write_fan_out(const std::string& name) {
    std::string text = "0\nSECTION\n2\nBLOCKS\n";
    char line[160];
    for (int i = 0; i < fan_depth; ++i) {
        std::snprintf(line, sizeof line,
                      "0\nBLOCK\n2\nB%d\n10\n0\n20\n0\n30\n0\n0\nINSERT\n8\n0\n2\nB%d\n0\nINSERT\n8\n0\n2\nB%d\n0\nENDBLK\n", i,
                      i + 1, i + 1);
        text += line;
    }
    std::snprintf(line, sizeof line, "0\nBLOCK\n2\nB%d\n10\n0\n20\n0\n30\n0\n", fan_depth);
    text += line;
    text += "0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n1\n23\n1\n33\n0\n"
            "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB0\n0\nENDSEC\n0\nEOF\n";
    write_whole(name, text);
}

// The fan-out converted to a loaded scene, in faces per second.
void dxf_fan_out(benchmark::State& state) {
    g_fan_faces = convert_drawing(state, "fan_out.dxf", static_cast<int64_t>(std::filesystem::file_size(g_fan_file)));
    state.counters["faces_per_second"] = benchmark::Counter(g_fan_faces, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["expansions"] = static_cast<double>(dxf_insert_expansions);
}

// The fan-out's reading alone: the expansions up to their cap and their polygons through the merge.
void dxf_fan_out_reading(benchmark::State& state) {
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(g_fan_file));
    for (auto _ : state)
        if (read_drawing(g_fan_file, size) != 1) state.SkipWithError("the fan-out did not read");
    state.counters["polygons_per_second"] =
        benchmark::Counter(dxf_polygon_total, benchmark::Counter::kIsIterationInvariantRate);
    g_fan_polygons = dxf_polygon_total;
    state.counters["polygons"] = g_fan_polygons;
    state.counters["expansions"] = static_cast<double>(dxf_insert_expansions);
}

BENCHMARK(dxf_reading)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_group_reader)->Unit(benchmark::kMillisecond);
BENCHMARK(dxf_converting)->Unit(benchmark::kMillisecond);
BENCHMARK(dxf_fan_out_reading)->Unit(benchmark::kMillisecond);
BENCHMARK(dxf_fan_out)->Unit(benchmark::kMillisecond);

int run_quietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The best of three runs of ezdxf.readfile on the sample, less the start-up of Python with ezdxf
// imported; in milliseconds, or 0 when the system's Python has no ezdxf.
double ezdxf_reading_ms() {
    const std::string python = "/usr/bin/python3";
    if (run_quietly({python, "-c", "import ezdxf"}) != 0) return 0;
    auto best_of = [&](const std::string& script) {
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            if (run_quietly({python, "-c", script, g_file}) != 0) return -1.0;
            const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
            best = std::min(best, d.count());
        }
        return best;
    };
    const double startup = best_of("import sys, ezdxf");
    const double full = best_of("import sys, ezdxf\n"
                                "doc = ezdxf.readfile(sys.argv[1])\n"
                                "assert len(doc.modelspace()) == " + std::to_string(face_total));
    if (startup < 0 || full < 0) return -1;
    return full - startup;
}

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
    g_file = std::string(tmpl) + "/sample.dxf";
    folder_init();
    folder_document.path = tmpl;
    folder_document.number = -1;
    folder_document.flag = true;
    write_sample(g_file);
    g_fan_file = std::string(tmpl) + "/fan_out.dxf";
    write_fan_out(g_fan_file);
    vm_init([](int) {});
    g_swap = vm_swap_open();
    db_angle_table_init();
    units_current = 1;
    dxf_scale = 1;
    std::printf("sample: release 12, %d 3D faces, %.1f MB\n", face_total, static_cast<double>(g_size) / (1 << 20));

    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.time_of("dxf_reading"), peer = reporter.time_of("plain_group_reader");
    if (ours > 0 && peer > 0) print_ratio({"dxf_reading", "plain_group_reader", 1.5}, ours / peer);
    const double theirs = ezdxf_reading_ms();
    if (theirs == 0) std::printf("ezdxf: not available to /usr/bin/python3, not compared\n");
    else if (theirs < 0) std::printf("ezdxf: did not read the sample, not compared\n");
    else if (ours > 0)
        std::printf("ezdxf.readfile: %.0f ms, %.0f entities per second\nratio dxf_reading / ezdxf = %.3f\n", theirs,
                    face_total / (theirs / 1000), ours / theirs);
    // Per polygon and per face: the fan-out against the plain drawing, read, then converted to a scene.
    const double plain_read = reporter.time_of("dxf_reading"), fan_read = reporter.time_of("dxf_fan_out_reading");
    if (plain_read > 0 && fan_read > 0 && g_fan_polygons > 0)
        std::printf("ratio per polygon dxf_fan_out_reading / dxf_reading = %.2f\n",
                    (fan_read / g_fan_polygons) / (plain_read / face_total));
    const double flat = reporter.time_of("dxf_converting"), fan = reporter.time_of("dxf_fan_out");
    if (flat > 0 && fan > 0 && g_fan_faces > 0)
        std::printf("ratio per face dxf_fan_out / dxf_converting = %.2f\n", (fan / g_fan_faces) / (flat / face_total));
    benchmark::Shutdown();
    empty_scene();
    db_angle_table_free();
    vm_shutdown();
    std::filesystem::remove_all(tmpl);
    return 0;
}
