/*
 * Answers window messages for the installer's two window classes. Each registered procedure goes
 * through app_guarded into a switch that treats a few message types itself and passes the rest to
 * the renderer's procedure or the system default. Both renew the about item when a menu is about
 * to open.
 */
#include "installer/window_procs.h"

#include <string>

#include "app/about.h"
#include "app/commands.h"
#include "app/window_procs.h"
#include "core/folders.h"
#include "installer/line_ends.h"
#include "scene/open_queue.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"

namespace {

constexpr int system_command_zoom = 22;

// With no menu file loaded there is no text for the about item: it keeps the one it was made with.
void renew_about_item(int hwnd) {
    const char* text = about_menu_text[0] ? about_menu_text : inst_about_item_text;
    // The item is appended only after the old one was deleted, so a menu without it gains none and
    // repeated openings do not pile up copies.
    if (native_system_menu_delete(hwnd, system_command_about)) native_system_menu_append(hwnd, system_command_about, text);
    native_menu_draw_bar(draw_port.main_window);
}

// The file is only looked at: its folder entered and its opening tried.
void dropped(const native_msg& msg) {
    std::string folder, name;
    if (!app_drop_path(msg, folder, name) || !opt_confirm_replace_scene(1)) return;
    if (folder_enter(0, folder.c_str())) file_is_openable(name.c_str());
}

int64_t main_proc(const native_msg& msg) {
    switch (msg.type) {
    case msg_type::close:
        app_command_sink(command_quit);
        return 1;
    case msg_type::activate_app:
        plat_set_priority(msg.a ? plat_priority::high : plat_priority::normal);
        return native_default_proc(msg);
    // Both commands run first and the message still goes on to the default procedure.
    case msg_type::system_command:
        if (msg.a == system_command_about) app_about_command();
        if (msg.a == inst_system_command_convert) conv_run();
        return native_default_proc(msg);
    case msg_type::init_menu:
        renew_about_item(msg.hwnd);
        return native_default_proc(msg);
    default: return app_main_wndproc(msg);
    }
}

int64_t window_proc(const native_msg& msg) {
    // A window may have no record, so w is tested before a callback is looked up in it.
    window_rec* w = win_record_of(msg.hwnd);
    switch (msg.type) {
    case msg_type::create: return app_window_create(msg, "QUILVARIS II");
    case msg_type::system_command:
        if (msg.a == system_command_zoom) {
            if (w && w->on_zoom) w->on_zoom(w);
            return 0;
        }
        return native_default_proc(msg);
    case msg_type::nc_lbutton_dblclk:
        if (w && w->on_title_double_click) {
            w->on_title_double_click(w);
            return 0;
        }
        return native_default_proc(msg);
    case msg_type::init_menu:
        // Only the main window while it has no record is treated here; a window with a record goes
        // on to the renderer's procedure.
        if (!w && msg.hwnd == draw_port.main_window) {
            renew_about_item(msg.hwnd);
            return 0;
        }
        return app_window_wndproc(msg);
    case msg_type::drop_files: dropped(msg); return 0;
    default: return app_window_wndproc(msg);
    }
}

} // namespace

int64_t inst_main_wndproc(const native_msg& msg) { return app_guarded(main_proc, msg); }

int64_t inst_window_wndproc(const native_msg& msg) { return app_guarded(window_proc, msg); }

int inst_register_window_classes() {
    // A class that already has our procedure counts as registered, so a second call succeeds. Both
    // classes are tried even when the first fails, because the results are combined afterwards.
    const bool main = native_class_proc(main_window_class) == inst_main_wndproc ||
                      native_register_class(main_window_class, inst_main_wndproc);
    const bool program = native_class_proc(program_window_class) == inst_window_wndproc ||
                         native_register_class(program_window_class, inst_window_wndproc);
    // Icon 1 of both classes is our own picture.
    if (main && program) plat_show_program_icon();
    return main && program ? 1 : 0;
}
