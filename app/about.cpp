/*
 * Opens a window with figures about the loaded scene and memory, and plays a blocking animation in
 * it that uncovers a picture column by column. Opening creates the window, gives it its key
 * handler, builds the text items and runs the animation to its end; about_is_open turns 1 only
 * after that, which keeps the paint callback off the picture meanwhile. The animation's start and
 * frame functions work on plain buffers and touch no window, while play loads the picture, blits
 * the changed rows and paces the installer. Closing frees the text widgets before their window and
 * then updates the menus.
 */
#include "app/about.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <thread>

#include "app/commands.h"
#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/named_images.h"
#include "render/render_keys.h"
#include "scene/scene_model.h"
#include "ui/itf_windows.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/platform.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

int about_is_open = 0;
std::array<widget_slot, about_item_count> about_items{};
about_random_source about_random = std::rand;

namespace {

constexpr int key_return = 13;
constexpr int key_escape = 27;
constexpr const char* picture_file = "ilogovue.tga";
constexpr const char* picture_name = "ilogovue";
constexpr int seed_spacing = 30;
constexpr int seed_offset = 15;
constexpr int drip_reach = 20;
constexpr int drip_start_speed = 8;
constexpr int seed_busy_speed = 5;
constexpr int installer_min_speed = 3;
constexpr uint32_t installer_frame_ms = 40;

// An item without a figure returns the message itself and leaves out untouched; the others format
// into out and return it, so the buffer must live as long as the result is used.
const char* item_text(int item, char* out, size_t size) {
    int message = -1;
    itf_item_message(about_window, item, &message);
    const char* format = msg_text(message);
    std::array<msg_arg, 1> arg{msg_arg(0)};
    switch (item) {
    case 2: arg[0] = msg_arg(static_cast<int>(material_count)); break;
    case 3: arg[0] = msg_arg(scene_vertex_array ? vm_last(scene_vertex_array) + 1 : 0); break;
    case 4: arg[0] = msg_arg(std::max<int32_t>(scene_face_count, 0)); break;
    case 5: arg[0] = msg_arg(static_cast<int>(light_count)); break;
    case 6: {
        int64_t now = 0;
        vm_memory_figure(&now);
        arg[0] = msg_arg(about_memory_used(now));
        break;
    }
    default: return format;
    }
    msg_format_into(out, size, format, arg);
    return out;
}

void make_items() {
    for (int i = 0; i < about_item_count; ++i) {
        const int item = about_first_item + i;
        int message = -1;
        // An item without a message, or one whose widget cannot be made, leaves its slot empty and
        // the rest are still built.
        if (!itf_item_message(about_window, item, &message)) continue;
        std::array<char, LINE_TEXT_MAX + 1> text{};
        widget* w = wid_create_for_item(about_window, item, WID_TEXT, item_text(item, text.data(), text.size()));
        if (!w) continue;
        wid_set_transparent_text(w, 1);
        wid_show(w, 1);
        about_items[static_cast<size_t>(i)].keep(w);
    }
}

// start is taken before the frame is drawn, so drawing counts towards the 40 ms and a frame that
// took longer is not held back further.
void wait_frame(uint32_t start) {
    while (plat_run_ms() - start < installer_frame_ms) std::this_thread::yield();
}

// The reveal, drawn into the window at its left edge; nothing when the picture cannot be read.
void play(window_rec* window) {
    if (!file_find(picture_file)) return;
    simage* image = imgreg_add(picture_name, picture_file, 0, 0, 1);
    int width = 0, height = 0;
    // A failed load or size query leaves pixels null: the animation is skipped, but an image that
    // was added is still released below.
    pixel32* pixels = image && imgreg_size(image, &width, &height) ? imgreg_pixels(image, &width, &height) : nullptr;
    if (pixels && width > 0 && height > 0) {
        const auto* picture = reinterpret_cast<const uint32_t*>(pixels);
        about_drip d = about_drip_start(width, height, static_cast<uint32_t>(itf_background(about_window)));
        win_set_port(window);
        // Ends once every column has passed the bottom. Columns stand still until a drip reaches
        // them, so about_random has to return a multiple of 20 from time to time.
        while (d.unfinished > 0) {
            const uint32_t start = plat_run_ms();
            about_drip_rows rows = about_drip_frame(d, picture);
            if (!d.black_front) rows = {0, height};
            if (rows.last > rows.first) {
                gfx_move_to(0, rows.first);
                // Canvas rows are width pixels long without padding, so a band of rows can be
                // blitted from a pointer to its first one.
                gfx_blit(width, rows.last - rows.first, d.canvas.data() + static_cast<size_t>(rows.first) * width);
            }
            if (g_profile.installer) wait_frame(start);
        }
    }
    if (image) imgreg_release(image);
}

void on_close_box(window_rec* window) { app_about_close(window); }

} // namespace

double about_memory_used(int64_t figure) {
    if (figure == 0) return 0.0;
    // The sign is dropped, so a figure that falls reads the same as one that rises: 48,000,000
    // against a start of 50,000,000 gives 2.0.
    const int64_t used = figure - app_start_memory;
    return static_cast<double>(used < 0 ? -used : used) * 0.000001;
}

// A negative size counts as 0. Without rows or columns unfinished starts at 0, so a loop on it
// ends before its first frame.
about_drip about_drip_start(int width, int height, uint32_t background) {
    about_drip d;
    d.width = std::max(width, 0);
    d.height = std::max(height, 0);
    d.speed.assign(static_cast<size_t>(d.width), 0);
    d.front.assign(static_cast<size_t>(d.width), 0);
    d.dripped.assign(static_cast<size_t>(d.width), 0);
    d.canvas.assign(static_cast<size_t>(d.width) * static_cast<size_t>(d.height), background & 0xFFFFFF);
    d.unfinished = d.height > 0 ? d.width : 0;
    d.min_speed = g_profile.installer ? installer_min_speed : 0;
    d.black_front = !g_profile.installer;
    return d;
}

// The last seed is clamped to the right edge: a width of 100 gives 15, 45, 75 and 99. Seeds are at
// most 30 apart and a drip reaches 20 columns each way, so together they cover the full width.
std::vector<int> about_drip_seeds(int width) {
    std::vector<int> seeds;
    if (width <= 0) return seeds;
    for (int k = 0; k <= width / seed_spacing; ++k) seeds.push_back(std::min(seed_spacing * k + seed_offset, width - 1));
    return seeds;
}

about_drip_rows about_drip_frame(about_drip& d, const uint32_t* picture) {
    const int w = d.width, h = d.height;
    for (int r : about_drip_seeds(w)) {
        // A seed that has not dripped yet may start even when a neighbour's drip already moves it: when
        // the last seed, at the edge, drips first, the one before it would otherwise never start and the
        // columns only it reaches would never move.
        const bool dripped = d.dripped[static_cast<size_t>(r)] != 0;
        // A busy seed is skipped before about_random is called and so uses up no number, which
        // matters to a source that replays a fixed sequence.
        if ((dripped && d.speed[static_cast<size_t>(r)] >= seed_busy_speed) || about_random() % 20 != 0) continue;
        d.dripped[static_cast<size_t>(r)] = 1;
        for (int i = 0; i <= drip_reach; ++i) {
            // The speed falls with the square of the distance: 8 at the seed, 7 at ten columns
            // (0.015 * 100 cut to 1) and 2 at twenty, or 3 with the installer's minimum.
            const int speed = std::max(drip_start_speed - static_cast<int>(0.015 * i * i), d.min_speed);
            d.speed[static_cast<size_t>(std::min(r + i, w - 1))] = speed;
            d.speed[static_cast<size_t>(std::max(r - i, 0))] = speed;
        }
        break;
    }
    about_drip_rows rows{h, 0};
    for (int x = 0; x < w; ++x) {
        const int old = d.front[static_cast<size_t>(x)];
        int next = old + d.speed[static_cast<size_t>(x)];
        // The front is stored unclamped and stays at h or more once it is there, so the test on
        // old counts a column as finished only once.
        d.front[static_cast<size_t>(x)] = next;
        if (next >= h) {
            if (old < h) --d.unfinished;
            next = h;
        }
        for (int y = std::min(old, h); y < next; ++y)
            d.canvas[static_cast<size_t>(y) * w + x] = picture[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
        // The black pixel lies on the first row not copied yet. The next copy starts at that row
        // and covers it, and none is set on the bottom row, so no black is left at the end.
        if (d.black_front && next < h - 1) d.canvas[static_cast<size_t>(next) * w + x] = 0;
        rows.first = std::min(rows.first, std::min(old, h));
        // last is exclusive and takes in the black pixel: a column going from 8 to 16 reports rows
        // 8 up to 17.
        rows.last = std::max(rows.last, std::min(next + (d.black_front && next < h - 1 ? 1 : 0), h));
    }
    // With no columns the range is still {h, 0}; this turns it into an empty one.
    if (rows.last < rows.first) rows.last = rows.first;
    return rows;
}

int app_about_open() {
    // about_is_open is still 0 while the animation runs, so the window itself is checked too. On
    // failure the busy menus have to be updated again before returning.
    if (about_is_open || itf_window_of(about_window)) return 1;
    cmd_menus_busy();
    if (!itf_open_window(about_window, 1, app_about_paint, app_about_close, on_close_box, nullptr, nullptr,
                         itf_on_move, app_about_reopen)) {
        cmd_menus_update();
        return 0;
    }
    window_rec* window = itf_window_of(about_window);
    win_set_key_callback(window, app_about_key);
    // A plain window is not made active when it opens; Enter and Escape must reach this one at once.
    win_activate(window);
    make_items();
    play(window);
    about_is_open = 1;
    return 1;
}

// Does nothing unless an open has completed, so a second call is harmless. The flag is cleared
// before the menus are updated.
void app_about_close(window_rec*) {
    if (!about_is_open) return;
    wid_set_erase_colour(itf_background(about_window));
    for (widget_slot& s : about_items) s.free();
    itf_close_window(about_window);
    about_is_open = 0;
    cmd_menus_update();
}

void app_about_key(window_rec* window, int key) {
    if (key == key_return || key == key_escape) {
        app_about_close(window);
        return;
    }
    render_default_key(key);
}

void app_about_paint(window_rec* window) {
    itf_on_paint(window);
    // While the reveal runs, the picture is its to draw.
    if (!window || !about_is_open) return;
    win_set_port(window);
    // The animation's canvas is gone once play returns, so later paints draw from the picture
    // file.
    if (file_find(picture_file)) imgreg_draw_file(picture_file, 0, 0);
}

void app_about_reopen(int) { app_about_open(); }
