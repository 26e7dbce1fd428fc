// Merging the corners of a generated sphere: the merge's hash table against the best general tools at
// hand, std::unordered_map keyed on the coordinate bits and a sort of the corner indices with one pass over
// equal runs, and, as a second line, a walk of the 8192 bucket chains of the merge rule. All number the
// points in order of first appearance and give the same numbers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <unordered_map>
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

// The coordinate bits, -0 taken as +0 since they compare equal, and the bucket: the merge rule joins
// equal points of one bucket only (-0 and +0 may fall in different ones).
struct point_key {
    uint64_t x, y, z;
    int32_t bucket;
    bool operator==(const point_key&) const = default;
};

uint64_t bits_of(double v) {
    if (v == 0) v = 0;
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

point_key key_of(const corner& c) {
    return {bits_of(c.x), bits_of(c.y), bits_of(c.z), import_bucket(c.x, c.y, c.z)};
}

struct point_hash {
    size_t operator()(const point_key& k) const {
        uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ k.y) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ k.z) * 0x94D049BB133111EBull;
        h = (h ^ (h >> 29) ^ static_cast<uint64_t>(k.bucket)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

std::vector<int32_t> numbers_by_unordered_map(const std::vector<corner>& pts) {
    std::unordered_map<point_key, int32_t, point_hash> seen;
    seen.reserve(pts.size());
    std::vector<int32_t> numbers(pts.size());
    int32_t count = 0;
    for (size_t k = 0; k < pts.size(); ++k) {
        auto [it, added] = seen.try_emplace(key_of(pts[k]), count);
        count += added;
        numbers[k] = it->second;
    }
    return numbers;
}

// Sorted by coordinate bits, ties by index, so that each run of equal points starts at its first
// appearance; the numbers then follow the first appearances in corner order.
std::vector<int32_t> numbers_by_sort(const std::vector<corner>& pts) {
    std::vector<point_key> keys(pts.size());
    for (size_t k = 0; k < pts.size(); ++k) keys[k] = key_of(pts[k]);
    std::vector<int32_t> order(pts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const point_key &p = keys[size_t(a)], &q = keys[size_t(b)];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        if (p.z != q.z) return p.z < q.z;
        if (p.bucket != q.bucket) return p.bucket < q.bucket;
        return a < b;
    });
    std::vector<int32_t> first(pts.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const bool starts = k == 0 || !(keys[size_t(order[k])] == keys[size_t(order[k - 1])]);
        first[size_t(order[k])] = starts ? order[k] : first[size_t(order[k - 1])];
    }
    std::vector<int32_t> numbers(pts.size());
    int32_t count = 0;
    for (size_t k = 0; k < pts.size(); ++k)
        numbers[k] = first[k] == static_cast<int32_t>(k) ? count++ : numbers[size_t(first[k])];
    return numbers;
}

std::vector<int32_t> numbers_by_merge(const std::vector<corner>& pts) {
    std::vector<int32_t> numbers(pts.size());
    import_merge_begin();
    for (size_t k = 0; k < pts.size(); ++k) import_merge_vertex(pts[k].x, pts[k].y, pts[k].z, &numbers[k]);
    import_merge_end();
    return numbers;
}

void merge_unordered_map(benchmark::State& state) {
    const auto& pts = sphere();
    for (auto _ : state) benchmark::DoNotOptimize(numbers_by_unordered_map(pts).data());
}

void merge_sort_unique(benchmark::State& state) {
    const auto& pts = sphere();
    for (auto _ : state) benchmark::DoNotOptimize(numbers_by_sort(pts).data());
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
BENCHMARK(merge_unordered_map)->Unit(benchmark::kMillisecond);
BENCHMARK(merge_sort_unique)->Unit(benchmark::kMillisecond);
// One pass: it takes about half a minute.
BENCHMARK(merge_bucket_chains)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

} // namespace

int main(int argc, char** argv) {
    vm_init(nullptr);
    // The peers are only peers if they merge alike.
    const std::vector<int32_t> merged = numbers_by_merge(sphere());
    if (numbers_by_unordered_map(sphere()) != merged || numbers_by_sort(sphere()) != merged) {
        std::fprintf(stderr, "the peers number the points differently\n");
        return EXIT_FAILURE;
    }
    return run_with_ratios(argc, argv,
                           {{"merge_hash_table", "merge_unordered_map"},
                            {"merge_hash_table", "merge_sort_unique"},
                            {"merge_bucket_chains/iterations:1/repeats:1", "merge_hash_table"}});
}
