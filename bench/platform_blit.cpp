// Blitting a 1920 x 1080 frame into a window and composing the screen, each against memcpy of the same
// bytes; the ratios are printed after the runs.
#include <cstring>
#include <vector>

#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "support/ratio_reporter.h"

namespace {

constexpr int frame_w = 1920, frame_h = 1080;
// 8294400 bytes. All four benchmarks report this amount per iteration, so their byte rates share
// one base.
constexpr size_t frame_bytes = static_cast<size_t>(frame_w) * frame_h * sizeof(uint32_t);

// The order matters: the platform starts before the window layer, and windows exist before
// anything is drawn into them. The destructor stops the platform when the static instance is
// destroyed at exit.
struct screen {
    screen() {
        plat_start({plat_backend_choice::headless, plat_font_choice::builtin, frame_w, frame_h});
        win_init();
        // A render view covering the screen's client area, and a few panels over it.
        view = win_create(0, main_menu_bar_height + caption_height + 1, frame_w, frame_h - 60, 0, "View", 0, 1,
                          nullptr, nullptr, nullptr, nullptr, nullptr);
        // The panels start at x = 40, 340 and so on to 1540, each 260 wide, which leaves gaps
        // where the view shows between them.
        for (int i = 0; i < 6; ++i) {
            window_rec* p = win_create(40 + i * 300, 200, 260, 400, i % 2, "Panel", 0, 1, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
            // Drawing goes to the current port, so each panel is selected before its erase. The
            // greys differ by one step from panel to panel.
            win_set_port(p);
            gfx_erase(0x404040 + i);
        }
        // Leaves the view as the current port. The blit benchmark sets no port itself and relies
        // on this.
        win_set_port(view);
        image.resize(static_cast<size_t>(frame_w) * frame_h);
        // Multiplying scatters the index into varied pixels, and the mask clears the top byte: i =
        // 1 gives 0x9E3779B1, stored as 0x3779B1.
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

void bm_memcpy_frame(benchmark::State& state) {
    // Both buffers are filled here, so their memory is already touched before the timing starts.
    std::vector<uint32_t> src(static_cast<size_t>(frame_w) * frame_h, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), frame_bytes);
        // Makes the compiler treat the copied bytes as read, so the copy cannot be removed as a
        // dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

void bm_blit_frame(benchmark::State& state) {
    screen& s = the_screen();
    for (auto _ : state) {
        // Sets the pen to the corner again for every blit, so each iteration draws at the same
        // place.
        gfx_move_to(0, 0);
        gfx_blit(frame_w, frame_h, s.image.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

void bm_compose_screen(benchmark::State& state) {
    // Called only to have the windows in place; the composition takes no argument from it.
    the_screen();
    for (auto _ : state) {
        benchmark::DoNotOptimize(plat_compose().pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

// The same screen with every window copied whole, bottom to top.
void bm_compose_whole(benchmark::State& state) {
    the_screen();
    // Composed once outside the timing to obtain the surface, which every iteration then fills
    // again.
    const plat_surface f = plat_compose();
    for (auto _ : state) {
        native_compose_whole(f);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

BENCHMARK(bm_memcpy_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_blit_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_compose_screen)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_compose_whole)->Unit(benchmark::kMillisecond);

} // namespace

// Every ratio is taken against the plain copy of one frame, and only the normal composition
// carries an aim, 1.2 times that copy.
int main(int argc, char** argv) {
    return run_with_ratios(argc, argv,
                           {{"bm_blit_frame", "bm_memcpy_frame"},
                            {"bm_compose_screen", "bm_memcpy_frame", 1.2},
                            {"bm_compose_whole", "bm_memcpy_frame"}});
}
