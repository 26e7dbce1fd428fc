// Our native messages: the records that reach the window procedures, the window classes that name the
// procedures, and the queue. Creation is sent at once; everything else is posted and taken one message at
// a time, first in first out, with a paint made only when nothing else waits. Pointer moves that follow
// each other for one window are merged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class msg_type : uint8_t {
    create,
    paint,
    close,
    move,            // a, b: the new client origin, screen coordinates
    mouse_move,      // a, b: client coordinates
    lbutton_down,
    lbutton_up,
    nc_mouse_move,   // a, b: screen coordinates (over a frame, a caption or the menu bar)
    nc_lbutton_down,
    nc_lbutton_up,
    key_down,        // a: the plat_key; b: 1 when the system repeats it
    key_up,
    character,       // a: the character code
    command,         // a: the command number (menu choices)
    system_command,  // a: the command number (system menus)
    init_menu,       // a menu of the window is about to open
    drop_files,      // files: the paths, in the order dropped
    query_end_session,
    activate_app,      // a: 1 when the program became the active application, 0 when another did
    nc_lbutton_dblclk, // a, b: screen coordinates; a second press on the same caption soon after the first
};

struct native_msg {
    int hwnd = 0;
    msg_type type = msg_type::paint;
    int32_t a = 0;
    int32_t b = 0;
    std::vector<std::string> files;
    bool typed = false;  // a character of typed text (not of a key press)
};

using native_proc = int64_t (*)(const native_msg& msg);

constexpr int max_window_classes = 8;

struct native_class {
    std::string name;
    native_proc proc = nullptr;
};

// Every procedure's default processing; posted messages land here when a class has no procedure.
int64_t native_default_proc(const native_msg& msg);

// False when the name is taken, the table is full or the procedure is null.
bool native_register_class(const char* name, native_proc proc);
void native_unregister_class(const char* name);
native_proc native_class_proc(const char* name);

void native_post(native_msg msg);
// Runs the window's procedure at once and gives its result.
int64_t native_send(const native_msg& msg);
// Takes the next message: first what the system's input gave (fetched from the backend when the queue is
// empty), then a paint for a window whose area is not valid. False when nothing waits. Key messages update
// the keyboard state as they are taken.
bool native_get(native_msg& out);
// True when a posted message or a paint waits (fetching the system's input first).
bool native_pending();
// A taken key press that gives a character puts that character first in the queue.
void native_translate(const native_msg& msg);
int64_t native_dispatch(const native_msg& msg);

// Paints are made for invalid windows only; a new window starts invalid once its creation was handled.
void native_invalidate(int handle);
void native_validate(int handle);

// Forgets the queue and the classes.
void native_messages_reset();
