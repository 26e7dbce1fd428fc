/*
 * Brings up the platform layer, prepares the shared state and window classes, dresses the main
 * window and hands control to the run sequence. The order matters: nothing else works before the
 * platform has started, and the main window's handle is read from draw_port only after the classes
 * are registered. Each failure on the way returns 0.
 */
#include "installer/entry.h"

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

constexpr int system_menu_removed = 7;

} // namespace

void inst_init_platform() {
    plat_set_screensaver(false);
    last_scene_folder = last_image_folder = app_current_folder_text();
    app_forget_windows();
    cursor_table_fill();
}

// As the renderer's, without the clipping and curve capabilities.
void inst_read_display_caps() { app_fill_display_caps(0, 0); }

int inst_main(void*, void*, const char*, int) {
    if (!plat_start(app_platform_options)) {
        std::fputs("install: the platform layer could not start.\n", stderr);
        return 0;
    }
    // The hook is optional and runs before any menu or window work.
    if (app_on_platform_started) app_on_platform_started();
    // The bar is made ahead of the window and attached once the main window's handle is known.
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
    // Deleting by position comes before the appends, so that position 7 is counted in the menu as
    // it was before them.
    native_system_menu_delete_at(main, system_menu_removed);
    native_system_menu_append(main, 0, "");
    native_system_menu_append(main, system_command_about, inst_about_item_text);
    plat_present();
    inst_run();
}
