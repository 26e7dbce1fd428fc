// Element access through a paged array against a plain array of the same elements, and against the least
// any paged layout costs: a table of page addresses loaded before the element, with nothing else.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/paged_array.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int32_t elem_size = 32;
constexpr int32_t count = 200000; // about 6 MB, all resident

// Holds the same elements twice, paged and plain, with one visiting order shared by the random
// runs. Only the first byte of an element carries a value, and it is the only byte the loops read,
// so each access touches a new element.
struct fixture {
    paged_array* arr;
    std::vector<uint8_t> plain;
    std::vector<int32_t> order;
    std::vector<uint8_t*> page_table; // over the plain copy, 512 elements to a page
    fixture() : plain(size_t(count) * elem_size), order(count) {
        vm_init(nullptr);
        arr = vm_create(count, elem_size, vm_swap_open());
        for (int32_t i = 0; i < count; ++i) {
            *vm_at_grow(arr, i) = uint8_t(i);
            // The index wraps at 256 (element 300 holds 44). The paged copy gets the same byte, so
            // all the loops add up the same values.
            plain[size_t(i) * elem_size] = uint8_t(i);
            order[size_t(i)] = i;
        }
        // The fixed seed repeats the order from run to run with a given standard library. It is a
        // permutation, so the random loops visit each element once, as the sequential ones do.
        std::shuffle(order.begin(), order.end(), std::mt19937(1));
        // The entries point into plain, which must not be resized after this. The lookups shift by
        // page_bits, so they rely on vm_page_size being 512 * 32 = 16384 bytes; the 200000
        // elements then take 391 entries, the last page partly filled.
        for (size_t first = 0; first < plain.size(); first += vm_page_size) page_table.push_back(&plain[first]);
    }
};

fixture& data() {
    // Built on the first call. Each benchmark calls data() ahead of its timed loop, so filling and
    // shuffling stay out of the measured time.
    static fixture f;
    return f;
}

void paged_sequential(benchmark::State& state) {
    paged_array* arr = data().arr;
    for (auto _ : state) {
        unsigned sum = 0;
        for (int32_t i = 0; i < count; ++i) sum += *vm_at(arr, i);
        // Without a use of the sum the compiler could drop the whole loop. The sum cannot
        // overflow: 200000 * 255 is about 51 million.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The baseline indexes through an opaque base so the compiler cannot turn it into a memcpy-like sweep.
void plain_sequential(benchmark::State& state) {
    uint8_t* base = data().plain.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        unsigned sum = 0;
        for (int32_t i = 0; i < count; ++i) sum += base[size_t(i) * elem_size];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void paged_random(benchmark::State& state) {
    paged_array* arr = data().arr;
    const std::vector<int32_t>& order = data().order;
    for (auto _ : state) {
        unsigned sum = 0;
        // Reading the order costs a load of its own, which the plain and page table versions also
        // pay, so it does not favour one side.
        for (int32_t i : order) sum += *vm_at(arr, i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void plain_random(benchmark::State& state) {
    uint8_t* base = data().plain.data();
    const std::vector<int32_t>& order = data().order;
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        unsigned sum = 0;
        for (int32_t i : order) sum += base[size_t(i) * elem_size];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Must agree with elem_size and with the mask 511 in the lookups: 1 << 9 elements to a page.
constexpr int page_bits = 9; // 512 elements of 32 bytes

void page_table_sequential(benchmark::State& state) {
    uint8_t* const* table = data().page_table.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table);
        unsigned sum = 0;
        // Element 1000 lies in page 1000 >> 9 = 1 at slot 1000 & 511 = 488, byte 15616 of that
        // page. That is byte 16384 + 15616 = 32000 of the plain copy, or 1000 * 32.
        for (int32_t i = 0; i < count; ++i) sum += table[i >> page_bits][size_t(i & 511) * elem_size];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void page_table_random(benchmark::State& state) {
    uint8_t* const* table = data().page_table.data();
    const std::vector<int32_t>& order = data().order;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table);
        unsigned sum = 0;
        for (int32_t i : order) sum += table[i >> page_bits][size_t(i & 511) * elem_size];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(paged_sequential);
BENCHMARK(plain_sequential);
BENCHMARK(page_table_sequential);
BENCHMARK(paged_random);
BENCHMARK(plain_random);
BENCHMARK(page_table_random);

} // namespace

// Each entry names the measured benchmark, then its baseline, by the registered function names, so
// renaming a function means changing it here too. The third value is the aim for the ratio; the
// pairs against the page table's cost have none.
int main(int argc, char** argv) {
    return run_with_ratios(argc, argv,
                           {{"paged_sequential", "plain_sequential", 1.3},
                            {"paged_random", "plain_random", 1.5},
                            {"page_table_random", "plain_random"},
                            {"paged_random", "page_table_random"}});
}
