#include "installer/entry.h"

#include <unistd.h>

#include <cstdio>

#include "app/window_procs.h"
#include "installer/run.h"
#include "installer/window_procs.h"
#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/win_dialogs.h"
#include "ui/platform/window.h"

namespace {

constexpr int folder_text_max = 256;
constexpr int system_menu_removed = 7;

std::string current_folder_text() {
    char here[4096];
    std::string path = getcwd(here, sizeof here) ? here : "";
    if (path.size() >= folder_text_max) path.resize(folder_text_max - 1);
    return path;
}

} // namespace

void inst_init_platform() {
    plat_set_screensaver(false);
    last_scene_folder = last_image_folder = current_folder_text();
    for (window_rec& w : window_table) w = window_rec{};
    draw_port.active = nullptr;
    draw_port.port = nullptr;
    draw_port.ctrl = draw_port.shift = draw_port.alt = 0;
    draw_port.key_state.fill(0);
    win_mouse_down = 0;
    cursor_table_fill();
}

// Our surfaces are 32-bit, one plane, at the usual 96 logical pixels per inch.
void inst_read_display_caps() {
    display_caps = display_caps_rec{1, 32, 1, 960, 960, 0, 0};
    screen_width = draw_port.screen_width;
    screen_height = draw_port.screen_height;
    pixel_header = pixel_header_rec{};
    pixel_header.planes = static_cast<int16_t>(display_caps.planes);
    pixel_header.x_resolution = display_caps.ppi_x10 * 10;
    pixel_header.y_resolution = display_caps.ppi_y10 * 10;
}

int inst_main(void*, void*, const char*, int) {
    if (!plat_start(app_platform_options)) {
        std::fputs("install: the platform layer could not start.\n", stderr);
        return 0;
    }
    if (app_on_platform_started) app_on_platform_started();
    const int bar = native_menu_create_bar();
    draw_port.app_instance = 1;
    inst_init_platform();
    if (!inst_register_window_classes()) return 0;
    inst_read_display_caps();
    const int main = draw_port.main_window;
    if (!main) return 0;
    native_set_title(main, inst_main_title);
    native_menu_set_bar(main, bar);
    native_set_accepts_drops(main, true);
    plat_set_priority(plat_priority::high);
    native_system_menu_delete_at(main, system_menu_removed);
    native_system_menu_append(main, 0, "");
    native_system_menu_append(main, system_command_about, inst_about_item_text);
    plat_present();
    inst_run();
}
