/*
 * Takes the program from its command line to the run sequence. app_main fixes the order: the
 * platform layer starts first, then the window table and input state are cleared, the window
 * classes registered and the display records filled. The box shown during the start is centred and
 * worded from those display records, so it has to come after them. The main window's handle is
 * read from draw_port once the classes are registered, and a failure up to that point returns 0
 * without reaching app_run.
 */
#include "app/entry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/run.h"
#include "app/window_procs.h"
#include "core/strings.h"
#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/fonts.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/win_dialogs.h"
#include "ui/platform/window.h"

display_caps_rec display_caps;
int screen_width = 0;
int screen_height = 0;
pixel_header_rec pixel_header;
app_info_box_rec app_info_box;
plat_options app_platform_options;
std::function<void()> app_on_platform_started;
app_command_line_rec app_command_line;

namespace {

constexpr int folder_text_max = 256;
constexpr int info_width = 350;
constexpr int info_text_left = 48;
constexpr int info_text_right = 300;
constexpr int info_text_rows = 32;
constexpr int system_menu_removed = 7;

// Our surfaces are 32-bit, one plane, at the usual 96 logical pixels per inch.
void read_display_caps() { app_fill_display_caps(1, 0); }

} // namespace

// The screen size is copied from draw_port, so the platform layer has to be running by now. The
// header's resolution is the ppi figure times 10 again: 96 per inch is held as 960 and becomes
// 9600.
void app_fill_display_caps(int clip_caps, int curve_caps) {
    display_caps = display_caps_rec{1, 32, 1, 960, 960, clip_caps, curve_caps};
    screen_width = draw_port.screen_width;
    screen_height = draw_port.screen_height;
    pixel_header = pixel_header_rec{};
    pixel_header.planes = static_cast<int16_t>(display_caps.planes);
    pixel_header.x_resolution = display_caps.ppi_x10 * 10;
    pixel_header.y_resolution = display_caps.ppi_y10 * 10;
}

std::string app_current_folder_text() {
    char here[4096];
    // getcwd fails when the path does not fit the buffer or the folder is gone; the result is then
    // an empty string.
    std::string path = getcwd(here, sizeof here) ? here : "";
    if (path.size() >= folder_text_max) path.resize(folder_text_max - 1);
    return path;
}

// Overwrites each record with a default one and makes no call to destroy a native window, so it
// belongs before the program's own windows are in use.
void app_forget_windows() {
    for (window_rec& w : window_table) w = window_rec{};
    draw_port.active = nullptr;
    draw_port.port = nullptr;
    draw_port.ctrl = draw_port.shift = draw_port.alt = 0;
    draw_port.key_state.fill(0);
    win_mouse_down = 0;
}

namespace {

// One line of the box, inside its band from x 48 to x 300.
void info_line(int box, int y, const char* text, uint32_t colour) {
    plat_surface s = native_client(box);
    // A line that starts below the box, or a box without pixels, is neither drawn nor added to
    // app_info_box.lines.
    if (!s.pixels || y >= s.height) return;
    const int right = std::min(info_text_right, s.width), rows = std::min(info_text_rows, s.height - y);
    // The band is a view into the box's own pixels with the same stride, so drawing at 0,0 lands
    // at x 48 and the band's edges clip the text. A box 350 wide gives a band of 252.
    plat_surface band{s.row(y) + info_text_left, right - info_text_left, rows, s.stride};
    font_draw(font_frame(), band, 0, 0, text, std::char_traits<char>::length(text), colour);
    app_info_box.lines.emplace_back(text);
    native_touch();
    plat_present();
}

// The box about the display, shown while the program starts: two seconds on the calendar clock.
void show_info_box(int h) {
    app_info_box = app_info_box_rec{};
    app_info_box.title = "QUILVARIS Video Driver's settings";
    app_info_box.width = info_width;
    // Five text lines plus 32 pixels: a line height of 16 gives 112. The top edge is placed as for
    // a box 200 high, whatever h is.
    app_info_box.height = 5 * h + 32;
    app_info_box.x = (screen_width - info_width) / 2;
    app_info_box.y = (screen_height - 200) / 2;
    app_info_box.line_height = h;
    native_create_args a{};
    a.class_name = main_window_class;
    a.frame = native_frame::caption;
    a.layer = native_layer::topmost;
    a.x = app_info_box.x;
    a.y = app_info_box.y;
    a.width = app_info_box.width;
    a.height = app_info_box.height;
    // The pointer stays valid through native_create because the title lives in the global record,
    // which is not changed in between.
    a.title = app_info_box.title.c_str();
    a.background = main_class_background;
    const int box = native_create(a);
    char text[128];
    std::snprintf(text, sizeof text, "OEM Video is #%d", display_caps.driver_version);
    info_line(box, 10, text, 0x000000);
    util_wait_seconds(1);
    std::snprintf(text, sizeof text, "%u bits per pixel", static_cast<unsigned>(display_caps.bits_per_pixel));
    info_line(box, h + 12, text, 0x000000);
    std::snprintf(text, sizeof text, "Resolution is %d by %d pixels", screen_width, screen_height);
    info_line(box, 2 * h + 14, text, 0x000000);
    info_line(box, 3 * h + 18, "Initializing Quilvaris, please wait...", 0xFFFFFF);
    util_wait_seconds(1);
    if (box) native_destroy(box);
}

} // namespace

void app_take_command_line(int argc, const char* const* argv) {
    // Cleared first, so that a second call without an argument does not keep the earlier file. An
    // empty first argument still counts as given.
    app_command_line = app_command_line_rec{};
    if (argc > 1 && argv && argv[1]) app_command_line = {argv[1], true};
}

int app_main(int argc, const char* const* argv) {
    app_take_command_line(argc, argv);
    if (!plat_start(app_platform_options)) {
        std::fputs("quilvar: the platform layer could not start.\n", stderr);
        return 0;
    }
    if (app_on_platform_started) app_on_platform_started();
    const int bar = native_menu_create_bar();
    draw_port.app_instance = 1;
    plat_set_screensaver(false);
    last_scene_folder = last_image_folder = app_current_folder_text();
    app_forget_windows();
    if (!app_register_window_classes()) return 0;
    read_display_caps();
    // The height of the desktop font's cell, which the fixed sample's extent gives.
    const int h = font_height(font_frame());
    const int main = draw_port.main_window;
    if (!main) return 0;
    native_set_title(main, "Initializing...");
    native_menu_set_bar(main, bar);
    show_info_box(h);
    native_set_accepts_drops(main, true);
    // The position is counted in the menu before the two entries below are appended.
    native_system_menu_delete_at(main, system_menu_removed);
    native_system_menu_append(main, 0, "");
    native_system_menu_append(main, system_command_about, "Quilvaris...");
    plat_present();
    app_run();
}
