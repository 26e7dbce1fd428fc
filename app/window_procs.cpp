#include "app/window_procs.h"

#include <unistd.h>

#include <string>

#include "app/commands.h"
#include "app/splash.h"
#include "core/folders.h"
#include "render/render_run.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "core/messages.h"
#include "ui/menus.h"
#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/native_menu.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"

namespace {

constexpr int grow_corner = 17;
constexpr int system_command_zoom = 22;
constexpr int label_zoom = 320;
constexpr int about_window = 18;
constexpr size_t dropped_path_max = 255;

void cursor_update() {
    if (!busy_cursor) cursor_show(win_cursor_index);
}

// The main window's pointer is always in its client coordinates, with or without an active window.
void pointer_from_screen(int x, int y) {
    int mx = x, my = y;
    native_screen_to_client(draw_port.main_window, mx, my);
    win_pointer_main = {mx, my};
    if (window_rec* active = win_active()) {
        int ax = x, ay = y;
        native_screen_to_client(active->hwnd, ax, ay);
        win_pointer_active = {ax, ay};
    }
}

void pointer_from_client(int hwnd, int x, int y) {
    native_client_to_screen(hwnd, x, y);
    pointer_from_screen(x, y);
}

// Characters reach the active window whichever window has the keyboard; a shortcut then takes them.
int64_t character(const native_msg& msg) {
    if (window_rec* active = win_active(); active && active->on_key) active->on_key(active, msg.a);
    int command = 0;
    if (app_find_shortcut(msg.a, &command)) {
        app_command_sink(command);
        return 0;
    }
    return native_default_proc(msg);
}

// A press in the grow corner of the window that it made active grows that window.
void left_press(window_rec* w, const native_msg& msg) {
    win_mouse_down = 1;
    const uint32_t generation = w ? w->generation : 0;
    if (w) win_activate(w);
    pointer_from_client(msg.hwnd, msg.a, msg.b);
    if (!win_alive(w, generation) || win_active() != w || !w->on_grow) return;
    if (msg.a > w->width - grow_corner && msg.b > w->height - grow_corner) {
        if (w->on_deactivate) w->on_deactivate(w);
        win_mouse_down = 1;
        if (win_alive(w, generation) && w->on_grow) w->on_grow(w);
    }
}

// A system-menu item that was there is put back last with its text of the moment (the language may have
// changed since the menu was made).
void renew_system_item(int hwnd, int command, const char* text) {
    if (native_system_menu_delete(hwnd, command)) native_system_menu_append(hwnd, command, text);
    native_menu_draw_bar(draw_port.main_window);
}

int64_t moved(window_rec* w, const native_msg& msg) {
    if (!w) return native_default_proc(msg);
    int x = msg.a;
    const int y = msg.b;
    if (x > draw_port.screen_width) x = 0;
    const uint32_t generation = w->generation;
    win_activate(w);
    if (win_alive(w, generation) && w->on_move) w->on_move(w, x, y);
    if (win_alive(w, generation)) win_record_position(w, x, y);
    return native_default_proc(msg);
}

std::string entered_folder() {
    char here[4096];
    return getcwd(here, sizeof here) ? here : "";
}

// Opened anew, the about window paints itself; one that was open is only marked as drawn.
void about_command() {
    window_rec* open = itf_window_of(about_window);
    app_about_open();
    if (open && open == itf_window_of(about_window)) {
        native_validate(open->hwnd);
        // Chosen again, the open window comes to the front with the keys.
        native_raise(open->hwnd);
        native_set_focus(open->hwnd);
        win_activate(open);
    }
}

// The first file of a drop is loaded when the scene may be replaced, its folder can be entered, it is a
// kind the program opens and the main loop waits for input. A load that started an import leaves the pass
// and the mode to the import (the camera editor it opened would be closed inside a nested pass).
void dropped(const native_msg& msg) {
    if (msg.files.empty()) return;
    std::string path = msg.files.front();
    if (path.size() > dropped_path_max) path.resize(dropped_path_max);
    win_beep();
    const size_t cut = path.rfind('/');
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!opt_confirm_replace_scene(1)) return;
    if (!folder_enter(0, folder.c_str()) || !file_is_openable(name.c_str()) || !render_idle) return;
    folder_document = folder_rec{entered_folder(), 0, true};
    opt_push_file(name.c_str());
    opt_read_files(2);
    const int import_started = opt_load_queued_scenes();
    opt_reload_background_images();
    if (import_started) return;
    rt_redo_visibility(0);
    ui_reset_mode();
}

int64_t main_proc(const native_msg& msg) {
    switch (msg.type) {
    case msg_type::move:
        main_window_pos = {msg.a, msg.b};
        return native_default_proc(msg);
    case msg_type::close: app_command_sink(command_quit); return 0;
    case msg_type::query_end_session:
        // A loaded scene may hold changes: the end of the session waits for the quit command's answers.
        if (scene_file_count == 0) return native_default_proc(msg);
        native_raise(draw_port.main_window);
        app_command_sink(command_quit);
        return 0;
    case msg_type::nc_mouse_move:
        cursor_update();
        pointer_from_screen(msg.a, msg.b);
        return 0;
    case msg_type::nc_lbutton_up:
    case msg_type::lbutton_up: win_mouse_down = 0; return 0;
    case msg_type::character: return character(msg);
    case msg_type::command:
        app_command_sink(msg.a);
        return native_default_proc(msg);
    case msg_type::system_command:
        if (msg.a == system_command_about) about_command();
        return native_default_proc(msg);
    case msg_type::mouse_move:
        cursor_update();
        pointer_from_client(msg.hwnd, msg.a, msg.b);
        return 0;
    case msg_type::lbutton_down:
        win_mouse_down = 1;
        pointer_from_client(msg.hwnd, msg.a, msg.b);
        return 0;
    case msg_type::init_menu:
        renew_system_item(msg.hwnd, system_command_about, about_menu_text);
        return native_default_proc(msg);
    default: return native_default_proc(msg);
    }
}

int64_t window_proc(const native_msg& msg) {
    window_rec* w = win_record_of(msg.hwnd);
    switch (msg.type) {
    case msg_type::create:
        if (win_newest_window) {
            native_set_title(draw_port.main_window, "QUILVARIS RENDER");
            native_default_proc(msg);
            native_raise(msg.hwnd);
            native_set_focus(msg.hwnd);
            // A window the program opens meanwhile (a scene's first panel) must not hide the about
            // window the user is reading, nor take its Enter and Escape.
            if (window_rec* about = itf_window_of(about_window); about && about->hwnd != msg.hwnd) {
                native_raise(about->hwnd);
                native_set_focus(about->hwnd);
            }
        }
        native_validate(msg.hwnd);
        return 0;
    case msg_type::paint:
        // The first paint of the newest window is the system's; it only ends the window's newness.
        if (w && w->on_paint && w != win_newest_window) {
            w->on_paint(w);
            native_validate(msg.hwnd);
            return 0;
        }
        win_newest_window = nullptr;
        return native_default_proc(msg);
    case msg_type::close:
        if (w && w->on_close) w->on_close(w);
        return 0;
    case msg_type::nc_mouse_move:
        cursor_update();
        pointer_from_screen(msg.a, msg.b);
        return 0;
    case msg_type::nc_lbutton_up:
    case msg_type::lbutton_up: win_mouse_down = 0; return 0;
    case msg_type::character: return character(msg);
    case msg_type::command: app_command_sink(msg.a); return 0;
    case msg_type::system_command:
        if (msg.a == system_command_about) {
            about_command();
            return 0;
        }
        if (msg.a == system_command_zoom) {
            if (w && w->on_zoom) w->on_zoom(w);
            return 0;
        }
        return native_default_proc(msg);
    case msg_type::init_menu:
        if (w && w->on_zoom)
            renew_system_item(msg.hwnd, system_command_zoom, msg_text(label_zoom));
        else if (!w && msg.hwnd == draw_port.main_window)
            renew_system_item(msg.hwnd, system_command_about, about_menu_text);
        return 0;
    case msg_type::mouse_move:
        cursor_update();
        pointer_from_client(msg.hwnd, msg.a, msg.b);
        return 0;
    case msg_type::lbutton_down: left_press(w, msg); return 0;
    case msg_type::drop_files: dropped(msg); return 0;
    case msg_type::move:
        // A final render keeps its windows where they are.
        if (final_render_running) return 0;
        if (msg.hwnd == draw_port.main_window) {
            main_window_pos = {msg.a, msg.b};
            return 0;
        }
        return moved(w, msg);
    default: return native_default_proc(msg);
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

int (*app_command_sink)(int command) = cmd_dispatch;

int64_t app_main_wndproc(const native_msg& msg) { return guarded(main_proc, msg); }

int64_t app_window_wndproc(const native_msg& msg) { return guarded(window_proc, msg); }

int app_register_window_classes() {
    const bool main = native_class_proc(main_window_class) == app_main_wndproc ||
                      native_register_class(main_window_class, app_main_wndproc);
    const bool program = native_class_proc(program_window_class) == app_window_wndproc ||
                         native_register_class(program_window_class, app_window_wndproc);
    return main && program ? 1 : 0;
}

bool app_find_shortcut(int character, int* command) {
    // Only control characters look up a letter; characters from 128 up, which a signed byte would make
    // negative, never do.
    if (!win_ctrl_down() || character < 0 || character > 32) return false;
    const char letter = static_cast<char>(character + 64);
    for (const menu_shortcut& s : menu_shortcut_table)
        if (s.key == letter) {
            if (command) *command = s.command;
            return true;
        }
    return false;
}
