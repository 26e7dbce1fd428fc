#include <cstring>

#include "ui/platform/backend.h"

bool headless_backend::open(int width, int height) {
    if (width <= 0 || height <= 0) {
        width = 1280;
        height = 1024;
    }
    make_frame(width, height);
    title.assign(1, 0);
    return true;
}

void headless_backend::close() {
    free_frame();
    presented.clear();
}

void headless_backend::present() {
    const plat_surface f = frame();
    presented.assign(f.pixels, f.pixels + static_cast<size_t>(f.width) * f.height);
    ++presents;
}

void headless_backend::set_title(const char* text) {
    if (!text) text = "";
    title.assign(text, text + std::strlen(text) + 1);
}
