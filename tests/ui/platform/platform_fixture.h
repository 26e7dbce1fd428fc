// A headless screen of 320 x 240 (unless a fixture asks for another) with the built-in font, the layer
// started.
#pragma once

#include "quilvar_test.h"
#include "ui/platform/compositor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/message_box.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"

class platform_test : public quilvar_test {
protected:
    static constexpr int screen_w = 320;
    static constexpr int screen_h = 240;

    void SetUp() override {
        quilvar_test::SetUp();
        ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, start_w, start_h}));
        win_init();
    }
    void TearDown() override {
        plat_stop();
        quilvar_test::TearDown();
    }

    headless_backend& backend() { return *plat_headless(); }

    // The screen the layer starts with; a fixture whose windows need more sets it in its constructor.
    int start_w = screen_w;
    int start_h = screen_h;

    // A kind-0 window with its port selected.
    window_rec* open(int width = 40, int height = 30, int kind = 0, int x = 20, int y = 60) {
        window_rec* w = win_create(x, y, width, height, kind, "test", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (w) win_set_port(w);
        return w;
    }

    // A pixel outside the client area reads as 0xFFFFFFFF, which no drawing makes.
    static uint32_t pixel(const window_rec* w, int x, int y) {
        const plat_surface s = native_client(w->hwnd);
        if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0xFFFFFFFF;
        return s.row(y)[x];
    }
    static uint32_t main_pixel(int x, int y) { return native_client(draw_port.main_window).row(y)[x]; }
    static uint32_t screen_pixel(const plat_surface& frame, int x, int y) { return frame.row(y)[x]; }

    // Every client pixel of the window, row by row.
    static std::vector<uint32_t> pixels(const window_rec* w) {
        const native_window* n = native_find(w->hwnd);
        return n->pixels;
    }
    static std::vector<uint32_t> main_pixels() { return native_find(draw_port.main_window)->pixels; }
};
