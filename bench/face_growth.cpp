// The face tool's growth over every connected face of a generated wall of about 200000 triangles (a grid
// of shared vertices), against a plain breadth-first walk with a queue and a visited flag per face over the
// same vertex face lists, read through the same paged arrays. Both must take the same faces before
// anything is timed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "materials/face_select.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"
#include "tests/support/scene_builder.h"
#include "bench/support/scratch_folder.h"

namespace {

// Selects outward from face 0 of a flat, one-material grid in two ways, through the global
// facesel_state and through a local queue with flags, and times both. main builds the wall, runs
// each way once and compares them face by face before handing over to the benchmarks. The
// selection state outlives a call, so grow_once clears it before every run, and
// facesel_growth_mode has to be 2 before grow_once is called.
constexpr int grid = 317; // vertices a side: 2 x 316 x 316 = 199712 faces

void build_wall() {
    const int32_t m = build_material("wall", rgb_triple{120, 120, 120});
    std::vector<int32_t> v(static_cast<size_t>(grid) * grid);
    for (int r = 0; r < grid; ++r)
        for (int c = 0; c < grid; ++c) v[static_cast<size_t>(r) * grid + c] = build_vertex({double(c), double(r), 0});
    for (int r = 0; r + 1 < grid; ++r)
        for (int c = 0; c + 1 < grid; ++c) {
            // The four corners of a cell: a and b on row r, d and e on the next. The triangles a,
            // d, e and a, e, b share the diagonal and wind the same way. An inner vertex ends up
            // in six triangles.
            const int32_t a = v[size_t(r) * grid + c], b = v[size_t(r) * grid + c + 1];
            const int32_t d = v[size_t(r + 1) * grid + c], e = v[size_t(r + 1) * grid + c + 1];
            build_triangle(m, a, d, e);
            build_triangle(m, a, e, b);
        }
    build_finish();
}

// The plain walk: every face reached through a shared vertex, once.
std::vector<uint8_t> breadth_first(int32_t start) {
    const int32_t n = vm_last(scene_face_array) + 1;
    std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
    std::deque<int32_t> queue{start};
    // Faces are flagged when queued, not when taken out. A face is met again through each vertex
    // it shares, and would otherwise enter the queue several times.
    seen[size_t(start)] = 1;
    const uint16_t material = vm_elem<scene_face>(scene_face_array, start)->material;
    auto visit = [&](int32_t f) {
        // The sign test comes first because a negative entry in a face list would index outside
        // seen.
        if (f < 0 || seen[size_t(f)] || vm_elem<scene_face>(scene_face_array, f)->material != material) return;
        seen[size_t(f)] = 1;
        queue.push_back(f);
    };
    while (!queue.empty()) {
        const int32_t g = queue.front();
        queue.pop_front();
        const scene_face face = *vm_elem<scene_face>(scene_face_array, g);
        for (int32_t vi : face.v) {
            const scene_vertex vert = *vm_elem<scene_vertex>(scene_vertex_array, vi);
            for (int32_t f : vert.faces) visit(f);
            // Faces beyond the vertex's own list follow in chained blocks. Index 0 is a valid
            // block; a negative index ends the chain.
            for (int32_t b = vert.next_block; b >= 0;) {
                const vertex_facet_block block = *vm_elem<vertex_facet_block>(vertex_block_array, b);
                for (int32_t f : block.faces) visit(f);
                b = block.next_block;
            }
        }
    }
    return seen;
}

int grow_once() {
    // Without this reset, a second run would start from the finished selection of the first and
    // time something else.
    facesel_state.selected.clear();
    facesel_state.grown.clear();
    facesel_state.count = facesel_state.sub_count = 0;
    facesel_state.last_face = -1;
    facesel_state.source = 0;
    return facesel_select(0, 0);
}

void tool_growth(benchmark::State& state) {
    facesel_growth_mode = 2;
    int faces = 0;
    for (auto _ : state) {
        faces = grow_once();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = faces;
}

void plain_breadth_first(benchmark::State& state) {
    size_t faces = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> seen = breadth_first(0);
        faces = 0;
        // The flags are 0 or 1, so their sum is the number of faces reached. The summing is part
        // of the timed work.
        for (uint8_t s : seen) faces += s;
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = double(faces);
}

BENCHMARK(tool_growth)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_breadth_first)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    const bench_scratch_folder scratch;
    if (scratch.path().empty()) return 1;
    bench_empty_scene();
    build_wall();
    facesel_growth_mode = 2;
    const int grown = grow_once();
    const std::vector<uint8_t> seen = breadth_first(0);
    int walked = 0;
    bool same = true;
    for (int32_t i = 0; i < static_cast<int32_t>(seen.size()); ++i) {
        walked += seen[size_t(i)];
        // After the first mismatch the selection is no longer asked, but walked still counts every
        // face for the message below.
        same = same && (seen[size_t(i)] != 0) == facesel_is_selected(i);
    }
    std::printf("wall: %d faces, growth %d, walk %d\n", vm_last(scene_face_array) + 1, grown, walked);
    if (!same || grown != walked) {
        std::printf("the growth and the walk took different faces\n");
        return 1;
    }
    const int rc = run_with_ratios(argc, argv, {{"tool_growth", "plain_breadth_first", 1.5}});
    vm_shutdown();
    return rc;
}
