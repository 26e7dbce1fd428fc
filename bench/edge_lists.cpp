// The installer's edge lists over the generated room of about 100000 faces: the build with its slot tables
// and arena against the plain tool, an std::unordered_set of sorted vertex pairs per material filled from
// the same faces. Both read the faces through the paged array and give every distinct edge with its first
// face; they are checked to give the same edges before anything is timed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "app/run.h"
#include "bench/support/room_scene.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "installer/edge_lists.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"
#include "bench/support/scratch_folder.h"

namespace {

using edge = std::tuple<int, int32_t, int32_t, int32_t>;  // material, lower, higher, face

// Sized first, as a careful user of the sets would: a closed mesh has about 1.5 edges a face.
std::vector<edge> by_hash_sets() {
    const int32_t n = vm_last(scene_face_array) + 1;
    std::vector<size_t> faces(inst_property_count);
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t m = vm_elem<scene_face>(scene_face_array, i)->material;
        if (m < inst_property_count) ++faces[m];
    }
    std::vector<std::unordered_set<uint64_t>> seen(inst_property_count);
    size_t total = 0;
    for (int m = 0; m < inst_property_count; ++m) {
        seen[size_t(m)].reserve(faces[size_t(m)] * 3 / 2);
        total += faces[size_t(m)] * 3 / 2;
    }
    std::vector<edge> out;
    out.reserve(total);
    for (int32_t i = 0; i < n; ++i) {
        const scene_face f = *vm_elem<scene_face>(scene_face_array, i);
        if (f.material >= inst_property_count) continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t a = f.v[size_t(k)], b = f.v[size_t((k + 1) % 3)];
            if (a == b) continue;
            const uint32_t lo = uint32_t(std::min(a, b)), hi = uint32_t(std::max(a, b));
            if (seen[f.material].insert(uint64_t(lo) << 32 | hi).second) out.emplace_back(f.material, lo, hi, i);
        }
    }
    return out;
}

std::set<edge> ours_as_set() {
    std::set<edge> out;
    for (int32_t i = 0; i <= vm_last(inst_edge_array); ++i) {
        const inst_edge_record r = *vm_elem<inst_edge_record>(inst_edge_array, i);
        out.emplace(vm_elem<scene_face>(scene_face_array, r.face)->material, r.lower, r.higher, r.face);
    }
    return out;
}

void edge_list_build(benchmark::State& state) {
    for (auto _ : state) {
        inst_edge_list_build();
        benchmark::DoNotOptimize(inst_edge_total);
    }
    state.counters["edges"] = inst_edge_total;
}

void unordered_sets(benchmark::State& state) {
    size_t edges = 0;
    for (auto _ : state) {
        const std::vector<edge> e = by_hash_sets();
        edges = e.size();
        benchmark::DoNotOptimize(e.data());
    }
    state.counters["edges"] = double(edges);
}

BENCHMARK(edge_list_build)->Unit(benchmark::kMillisecond);
BENCHMARK(unordered_sets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_installer();
    const bench_scratch_folder scratch;
    if (scratch.path().empty()) return 1;
    bench_empty_scene();
    room_scene_build({});
    inst_edge_list_build();
    const std::vector<edge> peer = by_hash_sets();
    const std::set<edge> mine = ours_as_set();
    std::printf("room: %d faces, %d materials, %d edges\n", vm_last(scene_face_array) + 1, material_count,
                inst_edge_total);
    if (mine != std::set<edge>(peer.begin(), peer.end()) || size_t(inst_edge_total) != peer.size()) {
        std::printf("the edge list differs from the hash sets' edges\n");
        return 1;
    }
    const int rc = run_with_ratios(argc, argv, {{"edge_list_build", "unordered_sets", 1.0}});
    vm_shutdown();
    return rc;
}
