// Blitting a 1920 x 1080 frame into a window and composing the screen, each against memcpy of the same
// bytes; the ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"

namespace {

constexpr int frame_w = 1920, frame_h = 1080;
constexpr size_t frame_bytes = static_cast<size_t>(frame_w) * frame_h * sizeof(uint32_t);

struct screen {
    screen() {
        plat_start({plat_backend_choice::headless, plat_font_choice::builtin, frame_w, frame_h});
        win_init();
        // A render view covering the screen's client area, and a few panels over it.
        view = win_create(0, main_menu_bar_height + caption_height + 1, frame_w, frame_h - 60, 0, "View", 0, 1,
                          nullptr, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 6; ++i) {
            window_rec* p = win_create(40 + i * 300, 200, 260, 400, i % 2, "Panel", 0, 1, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
            win_set_port(p);
            gfx_erase(0x404040 + i);
        }
        win_set_port(view);
        image.resize(static_cast<size_t>(frame_w) * frame_h);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    }
    ~screen() { plat_stop(); }
    window_rec* view = nullptr;
    std::vector<uint32_t> image;
};

screen& the_screen() {
    static screen s;
    return s;
}

double ns_blit = 0, ns_compose = 0, ns_memcpy = 0;

double per_iteration_ns(benchmark::State& state, double total_ns) {
    return state.iterations() ? total_ns / static_cast<double>(state.iterations()) : 0;
}

void bm_memcpy_frame(benchmark::State& state) {
    std::vector<uint32_t> src(static_cast<size_t>(frame_w) * frame_h, 1), dst(src.size());
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(dst.data(), src.data(), frame_bytes);
        benchmark::ClobberMemory();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    ns_memcpy = per_iteration_ns(state, total);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

void bm_blit_frame(benchmark::State& state) {
    screen& s = the_screen();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        gfx_move_to(0, 0);
        gfx_blit(frame_w, frame_h, s.image.data());
        benchmark::ClobberMemory();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    ns_blit = per_iteration_ns(state, total);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

void bm_compose_screen(benchmark::State& state) {
    the_screen();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plat_compose().pixels);
        benchmark::ClobberMemory();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    ns_compose = per_iteration_ns(state, total);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

BENCHMARK(bm_memcpy_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_blit_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_compose_screen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ns_memcpy > 0) {
        std::printf("blit 1920x1080 / memcpy:    %.2f\n", ns_blit / ns_memcpy);
        std::printf("compose screen / memcpy:    %.2f\n", ns_compose / ns_memcpy);
    }
    return 0;
}
