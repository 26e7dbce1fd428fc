// The table-seeded inverse square root and the product power against the library functions they stand in
// for, over the same inputs. Compare the times of each pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/math.h"
#include "core/matrix.h"

namespace {

// The inputs run from 0.001 to about 1515 (4095 * 0.37 + 0.001). The 0.001 offset keeps the first
// one above zero, so every reciprocal root stays finite.
std::vector<float> squares() {
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.001f + float(i) * 0.37f;
    return v;
}

void rsqrt_table(benchmark::State& state) {
    const auto xs = squares();
    for (auto _ : state)
        for (float x : xs) benchmark::DoNotOptimize(math_rsqrt(x));
    // One item is one root, so an iteration counts 4096 of them, and the items per second compare
    // directly with the library's.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(xs.size()));
}
BENCHMARK(rsqrt_table);

void rsqrt_library(benchmark::State& state) {
    const auto xs = squares();
    for (auto _ : state)
        for (float x : xs) benchmark::DoNotOptimize(1.0 / std::sqrt(double(x)));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(xs.size()));
}
BENCHMARK(rsqrt_library);

void normalize_vectors(benchmark::State& state) {
    std::vector<vec3> vs(4096);
    // The constant z of 0.5 keeps every length above zero, even where y passes through zero at i =
    // 200.
    for (size_t i = 0; i < vs.size(); ++i) vs[i] = {double(i) * 0.1 + 1, 2.0 - double(i) * 0.01, 0.5};
    for (auto _ : state) {
        // Taken by value on purpose: normalizing in place through a reference would leave unit
        // vectors for every later iteration to work on.
        for (vec3 v : vs) {
            vec3_normalize(v);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vs.size()));
}
BENCHMARK(normalize_vectors);

// Specular exponents as the shading uses them.
void pow_products(benchmark::State& state) {
    // The added half keeps the exponent off the integers: Arg(6) gives 6.5. The bases run from 0.2
    // to about 0.916, so the powers stay between 0 and 1.
    const double y = double(state.range(0)) + 0.5;
    for (auto _ : state)
        for (int i = 0; i < 1024; ++i) benchmark::DoNotOptimize(math_pow(0.2 + i * 0.0007, y));
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(pow_products)->Arg(6)->Arg(20)->Arg(100);

void pow_library(benchmark::State& state) {
    const double y = double(state.range(0)) + 0.5;
    for (auto _ : state)
        for (int i = 0; i < 1024; ++i) benchmark::DoNotOptimize(std::pow(0.2 + i * 0.0007, y));
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(pow_library)->Arg(6)->Arg(20)->Arg(100);

} // namespace

BENCHMARK_MAIN();
