/*
 * Keeps the queue of posted messages and the table of window classes, and carries each message to
 * a procedure. native_get takes the front message, notes key changes, and turns to the
 * compositor's invalid windows for a paint only once the queue is empty. native_dispatch then
 * sends the message to the procedure of the window's class. native_translate has to run between
 * taking a key press and taking the next message, because it puts the character at the front of
 * the queue. Paints are built from a flag rather than queued here, so invalidating a window
 * several times gives one paint.
 */
#include "ui/platform/native_msg.h"

#include <algorithm>
#include <array>
#include <deque>

#include "core/program.h"
#include "ui/platform/compositor.h"
#include "ui/platform/input.h"
#include "ui/platform/keyboard.h"

namespace {

struct message_queue_state {
    std::deque<native_msg> queue;
    std::array<native_class, max_window_classes> classes;
};
message_queue_state messages;

// For these types the newest position replaces the older one.
bool mergeable(msg_type t) {
    return t == msg_type::mouse_move || t == msg_type::nc_mouse_move || t == msg_type::move;
}

native_class* find_class(const char* name) {
    if (!name || !*name) return nullptr;
    for (native_class& c : messages.classes)
        if (c.proc && c.name == name) return &c;
    return nullptr;
}

// A paint for the lowest invalid window, so that what lies above is painted last.
bool take_paint(native_msg& out) {
    // The lower layer wins, then the lower order: of two invalid windows in one layer with orders
    // 2 and 5, the first call takes 2 and the next takes 5.
    native_window* best = nullptr;
    for (native_window& w : compositor.windows)
        if (w.handle && w.invalid && (!best || w.layer < best->layer || (w.layer == best->layer && w.order < best->order)))
            best = &w;
    if (!best) return false;
    // Taking the paint validates the area, as beginning to paint does.
    best->invalid = false;
    // The caller may reuse a record, so the files and numbers of the last message are cleared.
    out = native_msg{};
    out.hwnd = best->handle;
    out.type = msg_type::paint;
    return true;
}

// The session may end once the program agreed: it ends as the program ends itself.
void end_session() {
    if (g_profile.exit_sequence) g_profile.exit_sequence(0);
    program_end(0);
}

} // namespace

// A close command is sent on as a close message to the same window, so its own procedure decides;
// a close that ends up here does nothing. The 1 for query_end_session is consent, on which
// native_dispatch ends the session.
int64_t native_default_proc(const native_msg& msg) {
    switch (msg.type) {
    case msg_type::system_command:
        if (msg.a == sc_close) {
            native_msg close;
            close.hwnd = msg.hwnd;
            close.type = msg_type::close;
            native_send(close);
        }
        return 0;
    case msg_type::paint: native_validate(msg.hwnd); return 0;
    case msg_type::query_end_session: return 1;
    default: return 0;
    }
}

bool native_register_class(const char* name, native_proc proc) {
    if (!name || !*name || !proc || find_class(name)) return false;
    // A slot without a procedure is free, which is why a null one is refused above.
    for (native_class& c : messages.classes)
        if (!c.proc) {
            c.name = name;
            c.proc = proc;
            return true;
        }
    return false;
}

void native_unregister_class(const char* name) {
    if (native_class* c = find_class(name)) *c = native_class{};
}

native_proc native_class_proc(const char* name) {
    const native_class* c = find_class(name);
    return c ? c->proc : nullptr;
}

void native_post(native_msg msg) {
    if (mergeable(msg.type) && !messages.queue.empty()) {
        // Only the last message is compared, so order is kept: move, press, move stays three
        // messages, while moves to (10, 10) and (12, 11) in a row leave just (12, 11).
        native_msg& last = messages.queue.back();
        if (last.type == msg.type && last.hwnd == msg.hwnd) {
            last = std::move(msg);
            return;
        }
    }
    messages.queue.push_back(std::move(msg));
}

int64_t native_send(const native_msg& msg) {
    const native_window* w = native_find(msg.hwnd);
    if (!w) return 0;
    const native_proc proc = native_class_proc(w->class_name);
    return proc ? proc(msg) : native_default_proc(msg);
}

bool native_get(native_msg& out) {
    if (messages.queue.empty()) input_fetch();
    while (!messages.queue.empty()) {
        out = std::move(messages.queue.front());
        messages.queue.pop_front();
        // Noted on taking, not on fetching, so the test below sees the keys as they stood at this
        // point in the queue.
        if (out.type == msg_type::key_down) keyboard_note(static_cast<uint8_t>(out.a), true);
        if (out.type == msg_type::key_up) keyboard_note(static_cast<uint8_t>(out.a), false);
        // Typed text held with Ctrl or Alt alone belongs to the shortcuts and the menus.
        if (out.type == msg_type::character && out.typed && !keyboard_text_allowed()) continue;
        return true;
    }
    return take_paint(out);
}

bool native_pending() {
    if (messages.queue.empty()) input_fetch();
    if (!messages.queue.empty()) return true;
    return std::any_of(compositor.windows.begin(), compositor.windows.end(),
                       [](const native_window& w) { return w.handle && w.invalid; });
}

void native_translate(const native_msg& msg) {
    if (msg.type != msg_type::key_down) return;
    const int code = keyboard_translate(static_cast<uint8_t>(msg.a));
    if (code < 0) return;
    native_msg ch;
    ch.hwnd = msg.hwnd;
    ch.type = msg_type::character;
    ch.a = code;
    // With a key release already waiting, the next message taken is still the character. Its typed
    // flag stays false, so native_get does not filter it.
    messages.queue.push_front(std::move(ch));
}

int64_t native_dispatch(const native_msg& msg) {
    const int64_t result = native_send(msg);
    if (msg.type == msg_type::query_end_session && result != 0) end_session();
    return result;
}

void native_invalidate(int handle) {
    if (native_window* w = native_find(handle)) w->invalid = true;
}

void native_validate(int handle) {
    if (native_window* w = native_find(handle)) w->invalid = false;
}

void native_messages_reset() { messages = message_queue_state{}; }
