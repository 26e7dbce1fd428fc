// Texel reads from the tiles of a 1024 x 1024 picture against the same texels in one flat R, G, B array,
// the least any lookup costs; and primary-ray directions interpolated over ten columns against the exact
// direction of every pixel, over the rows of a 1024 x 768 image.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "images/image_file.h"
#include "render/camera.h"
#include "render/visibility.h"
#include "shading/texture.h"
#include "support/bench_picture.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int side = 1024;
constexpr int samples = 1 << 20;

struct texel_fixture {
    int32_t index = -1;
    std::vector<uint8_t> flat; // R, G, B, top row first
    std::vector<int32_t> xs, ys;

    texel_fixture() {
        char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made || chdir(made) != 0) std::abort();
        vm_init(nullptr);
        main_swap = vm_swap_open();
        folder_init();
        img_init();
        write_picture("bench.tga");
        index = tex_add("bench.tga", 0, made);
        if (!tex_load(index)) std::abort();
        const texture& t = *tex_record(index);
        flat.resize(size_t(side) * side * 3);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const rgb_triple c = tex_texel(t, x, y);
                uint8_t* p = &flat[(size_t(y) * side + x) * 3];
                p[0] = uint8_t(c.red);
                p[1] = uint8_t(c.green);
                p[2] = uint8_t(c.blue);
            }
        // Shading samples a map where faces and their mapping put it: scattered positions.
        std::mt19937 rng(7);
        for (int k = 0; k < samples; ++k) {
            xs.push_back(int32_t(rng() % side));
            ys.push_back(int32_t(rng() % side));
        }
    }

    static void write_picture(const char* name) { bench_write_picture(name, side); }
};

texel_fixture& texels() {
    static texel_fixture f;
    return f;
}

void tex_texel_scattered(benchmark::State& state) {
    texel_fixture& f = texels();
    const texture& t = *tex_record(f.index);
    for (auto _ : state) {
        int sum = 0;
        for (int k = 0; k < samples; ++k) {
            const rgb_triple c = tex_texel(t, f.xs[size_t(k)], f.ys[size_t(k)]);
            sum += c.red + c.green + c.blue;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * samples);
}

void flat_texel_scattered(benchmark::State& state) {
    texel_fixture& f = texels();
    const uint8_t* base = f.flat.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        int sum = 0;
        for (int k = 0; k < samples; ++k) {
            const uint8_t* p = base + (size_t(f.ys[size_t(k)]) * side + size_t(f.xs[size_t(k)])) * 3;
            sum += p[0] + p[1] + p[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * samples);
}

// A map seen head on: neighbouring pixels read neighbouring texels along a row.
void tex_texel_rows(benchmark::State& state) {
    const texture& t = *tex_record(texels().index);
    for (auto _ : state) {
        int sum = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const rgb_triple c = tex_texel(t, x, y);
                sum += c.red + c.green + c.blue;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void flat_texel_rows(benchmark::State& state) {
    const uint8_t* base = texels().flat.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        int sum = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint8_t* p = base + (size_t(y) * side + size_t(x)) * 3;
                sum += p[0] + p[1] + p[2];
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

constexpr int view_w = 1024, view_h = 768;

void make_view() {
    view_reset();
    cam_eye = {30, 40, -250};
    cam_target = {0, 10, 0};
    view_width = view_w;
    view_height = view_h;
    view_set_window_aspect();
    view_build_matrix();
}

// The directions of a row go to a buffer, as the renderer casts them, so that no chain of sums hides the
// cost of making them.
template <void (*direction)(int32_t, int32_t, vec3&)>
void view_directions(benchmark::State& state) {
    make_view();
    std::vector<vec3> row(view_w);
    for (auto _ : state) {
        for (int32_t r = view_h - 1; r >= 0; --r) {
            for (int32_t i = 0; i < view_w; ++i) direction(i, r, row[size_t(i)]);
            benchmark::DoNotOptimize(row.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * view_w * view_h);
}

void view_primary_dir_rows(benchmark::State& state) { view_directions<view_primary_dir>(state); }
void view_pixel_dir_rows(benchmark::State& state) { view_directions<view_pixel_dir>(state); }

BENCHMARK(tex_texel_scattered);
BENCHMARK(flat_texel_scattered);
BENCHMARK(tex_texel_rows);
BENCHMARK(flat_texel_rows);
BENCHMARK(view_primary_dir_rows);
BENCHMARK(view_pixel_dir_rows);

} // namespace

int main(int argc, char** argv) {
    return run_with_ratios(argc, argv,
                           {{"tex_texel_scattered", "flat_texel_scattered", 4},
                            // The flat sweep is vectorised by the compiler; the lookups cannot be.
                            {"tex_texel_rows", "flat_texel_rows"},
                            {"view_primary_dir_rows", "view_pixel_dir_rows", 0.6}});
}
