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
#include "ui/platform/draw_port.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"

namespace {

constexpr int system_command_zoom = 22;
constexpr size_t dropped_path_max = 255;

// Opened anew, the about window paints itself; one that was open is only marked as drawn.
void about_command() {
    window_rec* open = itf_window_of(about_window);
    app_about_open();
    if (open && open == itf_window_of(about_window)) native_validate(open->hwnd);
}

// With no menu file loaded there is no text for the about item: it keeps the one it was made with.
void renew_about_item(int hwnd) {
    const char* text = about_menu_text[0] ? about_menu_text : inst_about_item_text;
    if (native_system_menu_delete(hwnd, system_command_about)) native_system_menu_append(hwnd, system_command_about, text);
    native_menu_draw_bar(draw_port.main_window);
}

// The file is only looked at: its folder entered and its opening tried.
void dropped(const native_msg& msg) {
    if (msg.files.empty()) return;
    std::string path = msg.files.front();
    if (path.size() > dropped_path_max) path.resize(dropped_path_max);
    win_beep();
    const size_t cut = path.rfind('/');
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!opt_confirm_replace_scene(1)) return;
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
    case msg_type::system_command:
        if (msg.a == system_command_about) about_command();
        if (msg.a == inst_system_command_convert) conv_run();
        return native_default_proc(msg);
    case msg_type::init_menu:
        renew_about_item(msg.hwnd);
        return native_default_proc(msg);
    default: return app_main_wndproc(msg);
    }
}

int64_t window_proc(const native_msg& msg) {
    window_rec* w = win_record_of(msg.hwnd);
    switch (msg.type) {
    case msg_type::create:
        if (win_newest_window) {
            native_set_title(draw_port.main_window, "QUILVARIS II");
            native_default_proc(msg);
            native_raise(msg.hwnd);
            native_set_focus(msg.hwnd);
        }
        native_validate(msg.hwnd);
        return 0;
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
        if (!w && msg.hwnd == draw_port.main_window) {
            renew_about_item(msg.hwnd);
            return 0;
        }
        return app_window_wndproc(msg);
    case msg_type::drop_files: dropped(msg); return 0;
    default: return app_window_wndproc(msg);
    }
}

// The re-entry guard is set while a procedure runs; a procedure running inside another leaves it set.
int64_t guarded(int64_t (*proc)(const native_msg&), const native_msg& msg) {
    const int outer = win_in_procedure;
    win_in_procedure = 1;
    const int64_t result = proc(msg);
    win_in_procedure = outer;
    return result;
}

} // namespace

int64_t inst_main_wndproc(const native_msg& msg) { return guarded(main_proc, msg); }

int64_t inst_window_wndproc(const native_msg& msg) { return guarded(window_proc, msg); }

int inst_register_window_classes() {
    const bool main = native_class_proc(main_window_class) == inst_main_wndproc ||
                      native_register_class(main_window_class, inst_main_wndproc);
    const bool program = native_class_proc(program_window_class) == inst_window_wndproc ||
                         native_register_class(program_window_class, inst_window_wndproc);
    return main && program ? 1 : 0;
}
