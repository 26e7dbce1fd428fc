/*
 * Shows the pictures of one folder in turn in a window of its own. slide_show_start settles the
 * folder, slide_collect_folder lists it, and slide_show_loop prunes and sorts the list, then reads
 * one picture at a time into a shared buffer and draws it. Keys arrive while the loop pumps
 * messages, and slide_show_key steers it through slide_running, slide_wait, slide_back and
 * slide_delay. The loop function is also the window's paint callback, and then it just redraws.
 */
#include "app/slide_show.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/file_io.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "images/image_file.h"
#include "render/render_keys.h"
#include "scene/command_file.h"
#include "ui/itf_file.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/folder_walk.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"

int slide_delay = 5;
int slide_caption_mode = 0;
std::vector<std::string> slide_list;
folder_rec slide_folder;
slide_pixel_buffer slide_pixels;

namespace {

constexpr int alert_no_picture = 75;

void pixels_free(slide_pixel_buffer& buffer) {
    heap_free(buffer.pixels);
    buffer.pixels = nullptr;
    buffer.capacity = 0;
}

// A header may claim far more than the heap holds: the request is refused (no paging for it) and the
// picture is skipped, so the size is a 64-bit product and the failure is a plain false.
bool pixels_reserve(slide_pixel_buffer& buffer, int64_t count) {
    if (count <= buffer.capacity && buffer.pixels) return true;
    // The old block goes before the new one is asked for, so the two never exist together. A
    // failed request leaves the buffer empty, and pointers handed out earlier are void.
    pixels_free(buffer);
    if (count < 0 || uint64_t(count) > SIZE_MAX / sizeof(pixel32)) return false;
    // A count of 0 still asks for one pixel, so that null can only mean failure.
    buffer.pixels = static_cast<pixel32*>(heap_try_alloc(size_t(std::max<int64_t>(count, 1)) * sizeof(pixel32)));
    if (!buffer.pixels) return false;
    buffer.capacity = count;
    return true;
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
    // The test also measures what it keeps. Pictures of 100 by 50 and 40 by 200 give a largest of
    // 8000 pixels, but a width of 100 and a height of 200: the two maxima need not belong to one
    // picture.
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
    pixels_free(slide_pixels);
    if (slide_list.empty()) return 0;
    // Refused for a huge picture: each read asks again and skips what gets nothing.
    pixels_reserve(slide_pixels, largest);
    return 1;
}

pixel32* slide_read_image(const char* path, int* width, int* height) {
    return slide_read_image_into(slide_pixels, slide_folder, path, width, height);
}

// Width and height are written only when the whole picture was read. The result points into the
// buffer and holds until the next read into it or until it is freed.
pixel32* slide_read_image_into(slide_pixel_buffer& buffer, const folder_rec& folder, const char* path, int* width,
                               int* height) {
    if (!path || !folder_enter(folder.number, folder.path.c_str())) return nullptr;
    image_file* f = img_open_read(nullptr, path, nullptr, folder.number, nullptr);
    if (!f) return nullptr;
    const int w = f->width, h = f->height;
    // The 64-bit product matters: 70000 by 70000 is 4900000000 pixels, beyond a 32-bit int.
    if (w <= 0 || h <= 0 || !pixels_reserve(buffer, int64_t(w) * h)) {
        img_close(f);
        return nullptr;
    }
    pixel32* const out = buffer.pixels;
    bool whole = true;
    for (int y = 0; y < h && whole; ++y) {
        img_read_rows(f, out + int64_t(y) * w, w);
        whole = !(f->mode & img_mode_end);
    }
    const bool bottom_up = f->bottom_up;
    img_close(f);
    if (!whole) return nullptr;
    if (bottom_up) {
        // Rows are exchanged in place from both ends: of 5 rows, 0 with 4 and 1 with 3, while row
        // 2 stays.
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(out + int64_t(y) * w, out + int64_t(y + 1) * w, out + int64_t(h - 1 - y) * w);
    }
    if (width) *width = w;
    if (height) *height = h;
    return out;
}

std::string picture_title(const char* name, int width, int height) {
    char size[32];
    std::snprintf(size, sizeof size, " : %d x %d", width, height);
    return std::string(name ? name : "") + size;
}

int slide_free_list() {
    pixels_free(slide_pixels);
    slide_list.clear();
    slide_list.shrink_to_fit();
    return 1;
}

// ---- The show

int slide_running = 0;
int slide_wait = 0;
int slide_back = 0;
window_rec* slide_window = nullptr;
std::string slide_caption;

namespace {

uint32_t slide_window_generation = 0;

// What the show window holds now, so that a repaint draws it again without reading anything.
struct shown_picture {
    // Borrowed from slide_pixels, not owned, so it must be cleared before that buffer is freed or
    // grown.
    const pixel32* pixels = nullptr;
    int width = 0, height = 0;
};
shown_picture slide_shown;

constexpr const char* slide_file_name = "slide.cmd";
constexpr int caption_choose_folder = 337;
constexpr int caption_folder = 338;

bool show_window_alive() { return slide_window && win_alive(slide_window, slide_window_generation); }

void draw_caption() {
    if (slide_caption_mode <= 0 || !show_window_alive()) return;
    win_set_port(slide_window);
    const font_metrics* font = itf_font_at(0);
    if (!font) font = win_font_metrics(0, 0);
    int font_height = 0, ascent = 0;
    win_font_cell(font, &font_height, &ascent);
    // With a window bottom of 768 and a font 16 high, mode 2 puts the text at 747.
    const int y = slide_caption_mode == 1 ? 20 : win_main_bottom() - font_height - 5;
    gfx_set_colour(0xFFFFFF);
    gfx_set_back_colour(0x000000);
    gfx_move_to(0, y);
    // Left-aligned from x 0, cut to the main window.
    win_draw_text(slide_caption.c_str(), font, win_main_right(), font_height, 2, 0);
}

void draw_picture() {
    if (!show_window_alive()) return;
    win_set_port(slide_window);
    gfx_erase(0x000000);
    if (!slide_shown.pixels) return;
    // Centred, but never at a negative place: in a width of 1024, a picture 640 wide starts at 192
    // and one 1600 wide at 0.
    gfx_move_to(std::max(0, (win_main_right() - slide_shown.width) / 2),
                std::max(0, (win_main_bottom() - slide_shown.height) / 2));
    gfx_blit(slide_shown.width, slide_shown.height, reinterpret_cast<const uint32_t*>(slide_shown.pixels));
    draw_caption();
}

bool read_picture(size_t index) {
    // Cleared first because the read may free the shared buffer. A repaint after a failed read
    // then gives black and does not touch the old pixels.
    slide_shown = {};
    if (index >= slide_list.size()) return false;
    int w = 0, h = 0;
    const pixel32* p = slide_read_image(slide_list[index].c_str(), &w, &h);
    if (!p) return false;
    slide_shown = {p, w, h};
    slide_caption = picture_title(slide_list[index].c_str(), w, h);
    return true;
}

} // namespace

void slide_show_loop(window_rec* /*window*/) {
    // The show window's repaint: the show already runs, so the current picture is drawn again.
    if (slide_running) {
        draw_picture();
        return;
    }
    if (!slide_prepare_list()) {
        slide_free_list();
        return;
    }
    if (show_window_alive()) win_destroy(slide_window);
    // Raised before win_create, which is given this very function as paint callback: a repaint
    // must find the show running and not start another.
    slide_running = 1;
    slide_window = win_create(-1, -1, win_main_right(), win_main_bottom(), 3, "", 1, 1, slide_show_loop, nullptr,
                              nullptr, nullptr, nullptr);
    if (!slide_window) {
        slide_running = 0;
        slide_free_list();
        return;
    }
    slide_window_generation = slide_window->generation;
    win_set_key_callback(slide_window, slide_show_key);
    // The show is chosen from a menu, inside the main window's procedure: like the alert, it lets the pump
    // poll the held keys while it runs, else Up and Down would never reach it.
    const int guard = win_in_procedure;
    win_in_procedure = 0;
    size_t index = 0;
    bool read = read_picture(index);
    while (slide_running && show_window_alive() && !slide_list.empty()) {
        const int64_t start = util_calendar_seconds();
        if (read) {
            draw_picture();
            slide_wait = 1;
            // Reset only when a picture is shown, so that stepping back over unreadable pictures
            // keeps going back.
            slide_back = 0;
            // Whole seconds of the calendar clock: a picture stays between delay - 1 and delay seconds.
            do {
                // The pump runs at least once, even with a delay of 0, so keys still get through.
                // With a delay of 5, a picture begun in second 100 ends in second 105. slide_delay
                // is read anew each turn, so + and - act on the current picture.
                win_pump();
            } while (slide_wait && util_calendar_seconds() - start < slide_delay);
        } else {
            // A picture that could not be read is passed over without a wait, but this one pump
            // keeps Escape working.
            win_pump();
        }
        const size_t count = slide_list.size();
        if (count == 0) break;
        // Wraps at both ends: of 3 pictures, back from 0 leads to 2 and on from 2 leads to 0.
        index = slide_back ? (index == 0 ? count - 1 : index - 1) : (index + 1) % count;
        read = read_picture(index);
    }
    win_in_procedure = guard;
    slide_running = 0;
    // Must come before slide_free_list, which frees the pixels this points to.
    slide_shown = {};
    if (show_window_alive()) win_destroy(slide_window);
    slide_window = nullptr;
    slide_free_list();
}

void slide_show_key(window_rec* /*window*/, int key) {
    if (render_default_key(key)) return;
    switch (key) {
    case 13:
    case held_code_down:
        slide_wait = 0;
        break;
    case held_code_up:
        slide_back = 1;
        slide_wait = 0;
        break;
    case 27:
        // Both flags are needed: slide_wait ends the current wait, slide_running the show.
        slide_running = 0;
        slide_wait = 0;
        break;
    case '+':
        ++slide_delay;
        break;
    case '-':
        if (slide_delay > 0) --slide_delay;
        break;
    case 'V':
    case 'v':
        slide_caption_mode = (slide_caption_mode + 1) % 3;
        draw_caption();
        break;
    default:
        break;
    }
}

int slide_show_start_calls = 0;

void slide_show_start() {
    ++slide_show_start_calls;
    if (slide_running) return;
    folder_enter_startup();
    // The open only tests for the file in the folder just entered; opt_read_slide_file then gets
    // the name.
    const int fd = fio_open(slide_file_name, fio_read_only);
    if (fd >= 0) {
        fio_close(fd);
        opt_read_slide_file(slide_file_name);
        slide_folder = folder_startup;
    } else {
        int number = -1;
        std::string folder;
        if (!folder_dialog_open(&number, folder, caption_choose_folder, caption_folder)) return;
        slide_folder = folder_rec{folder, number, true};
    }
    if (!slide_collect_folder()) return;
    slide_show_loop(nullptr);
}
