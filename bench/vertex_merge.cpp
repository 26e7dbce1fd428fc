// Merging the corners of a generated sphere: the merge's hash table against a walk of the 8192 bucket
// chains of the merge rule, which give the same numbers.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/paged_array.h"
#include "scene/import.h"
#include "support/ratio_reporter.h"

namespace {

struct corner {
    double x, y, z;
};

// The corners of a latitude-longitude sphere of `faces` triangles, radius 100 (a drawing of radius 1 in
// the default unit), face by face as a reader hands them over: every point repeated by its neighbours.
std::vector<corner> sphere_corners(int faces) {
    const int cols = static_cast<int>(std::sqrt(faces / 2.0));
    const int rows = faces / (2 * cols);
    auto at = [&](int i, int j) {
        const double theta = M_PI * i / rows, phi = 2 * M_PI * (j % cols) / cols;
        return corner{100 * std::sin(theta) * std::cos(phi), 100 * std::cos(theta), 100 * std::sin(theta) * std::sin(phi)};
    };
    std::vector<corner> out;
    out.reserve(static_cast<size_t>(rows) * cols * 6);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            for (const corner& c : {at(i, j), at(i + 1, j), at(i + 1, j + 1)}) out.push_back(c);
            for (const corner& c : {at(i, j), at(i + 1, j + 1), at(i, j + 1)}) out.push_back(c);
        }
    return out;
}

const std::vector<corner>& sphere() {
    static const std::vector<corner> s = sphere_corners(500000);
    return s;
}

void merge_hash_table(benchmark::State& state) {
    const auto& pts = sphere();
    vm_init(nullptr);
    int32_t distinct = 0;
    for (auto _ : state) {
        import_merge_begin();
        for (const corner& c : pts) {
            int32_t n;
            import_merge_vertex(c.x, c.y, c.z, &n);
        }
        distinct = import_vertex_count;
        import_merge_end();
    }
    state.counters["distinct"] = distinct;
    state.counters["corners"] = static_cast<double>(pts.size());
}

// The merge as its bucket function alone would run it: chains through a `next` field in the paged store.
struct chained_vertex {
    double x, y, z;
    int32_t number, next;
};

void merge_bucket_chains(benchmark::State& state) {
    const auto& pts = sphere();
    vm_init(nullptr);
    int32_t distinct = 0;
    for (auto _ : state) {
        swap_file* sf = vm_swap_open();
        paged_array* store = vm_create(1000, sizeof(chained_vertex), sf);
        std::vector<int32_t> heads(8192, -1);
        int32_t count = 0;
        for (const corner& c : pts) {
            const int32_t b = import_bucket(c.x, c.y, c.z);
            int32_t found = -1;
            for (int32_t k = heads[b]; k >= 0;) {
                const chained_vertex* v = vm_elem<chained_vertex>(store, k);
                if (v->x == c.x && v->y == c.y && v->z == c.z) {
                    found = v->number;
                    break;
                }
                k = v->next;
            }
            if (found < 0) {
                const chained_vertex rec{c.x, c.y, c.z, count, heads[b]};
                vm_append_copy(store, &rec);
                heads[b] = count++;
            }
            benchmark::DoNotOptimize(found);
        }
        distinct = count;
        vm_destroy(store);
        vm_swap_close(sf);
    }
    state.counters["distinct"] = distinct;
}

BENCHMARK(merge_hash_table)->Unit(benchmark::kMillisecond);
// One pass: it takes about half a minute.
BENCHMARK(merge_bucket_chains)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return run_with_ratios(argc, argv, {{"merge_bucket_chains/iterations:1", "merge_hash_table"}});
}
