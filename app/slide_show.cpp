#include "app/slide_show.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "images/image_file.h"
#include "ui/platform/folder_walk.h"

int slide_delay = 5;
int slide_caption_mode = 0;
std::vector<std::string> slide_list;
folder_rec slide_folder;
slide_pixel_buffer slide_pixels;

namespace {

constexpr int alert_no_picture = 75;

void pixels_free() {
    mem_free(slide_pixels.pixels);
    slide_pixels.pixels = nullptr;
    slide_pixels.capacity = 0;
}

void pixels_reserve(int64_t count) {
    if (count <= slide_pixels.capacity && slide_pixels.pixels) return;
    pixels_free();
    slide_pixels.pixels = static_cast<pixel32*>(mem_alloc(size_t(std::max<int64_t>(count, 1)) * sizeof(pixel32)));
    slide_pixels.capacity = count;
}

} // namespace

void slide_set_delay(int n) {
    if (n >= 0) slide_delay = n;
}

void slide_set_caption(int n) {
    if (n >= 0) slide_caption_mode = n;
}

int slide_add_file(const char* path) {
    if (path && file_is_picture(path)) slide_list.emplace_back(path);
    return 1;
}

int slide_collect_folder() {
    slide_list.clear();
    win_walk_folder(slide_folder.path.c_str(), slide_add_file, 0);
    if (!slide_list.empty()) return 1;
    err_format(alert_no_picture);
    err_alert(0);
    return 0;
}

int slide_prepare_list() {
    int64_t largest = 0;
    slide_pixels.max_width = slide_pixels.max_height = 0;
    std::erase_if(slide_list, [&](const std::string& path) {
        int w = 0, h = 0;
        if (!img_probe_size(nullptr, path.c_str(), nullptr, slide_folder.number, nullptr, &w, &h)) return true;
        largest = std::max(largest, int64_t(w) * h);
        slide_pixels.max_width = std::max(slide_pixels.max_width, w);
        slide_pixels.max_height = std::max(slide_pixels.max_height, h);
        return false;
    });
    // Byte order of the full paths, upper case before lower case.
    std::sort(slide_list.begin(), slide_list.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    pixels_free();
    if (slide_list.empty()) return 0;
    pixels_reserve(largest);
    return 1;
}

pixel32* slide_read_image(const char* path, int* width, int* height) {
    if (!path || !folder_enter(slide_folder.number, slide_folder.path.c_str())) return nullptr;
    image_file* f = img_open_read(nullptr, path, nullptr, slide_folder.number, nullptr);
    if (!f) return nullptr;
    const int w = f->width, h = f->height;
    pixels_reserve(int64_t(w) * h);
    bool whole = true;
    for (int y = 0; y < h && whole; ++y) {
        img_read_rows(f, slide_pixels.pixels + int64_t(y) * w, w);
        whole = !(f->mode & img_mode_end);
    }
    const bool bottom_up = f->bottom_up;
    img_close(f);
    if (!whole) return nullptr;
    if (bottom_up) {
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(slide_pixels.pixels + int64_t(y) * w, slide_pixels.pixels + int64_t(y + 1) * w,
                             slide_pixels.pixels + int64_t(h - 1 - y) * w);
    }
    if (width) *width = w;
    if (height) *height = h;
    return slide_pixels.pixels;
}

int slide_free_list() {
    pixels_free();
    slide_list.clear();
    slide_list.shrink_to_fit();
    return 1;
}

int slide_show_start_calls = 0;

void slide_show_start() { ++slide_show_start_calls; }
