// The message file of the current language, the shared message buffer, alerts, the error file and fatal
// ends.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

struct widget;
struct window_rec;

// The loaded message file: every text in one block, cut into nine sections. The ends of sections 0 to 7
// are null entries, and one more null follows the last entry, so that every section can be walked to a
// null.
struct message_table {
    std::string name_pattern;              // "quilva%d.mes", or the installer's "quilvar%d.mes"
    int language = -1;                     // -1 until a file is loaded
    char* texts = nullptr;
    const char** entries = nullptr;        // count + 1 pointers into texts
    int32_t count = 0;
    std::array<const char**, 9> section{}; // first entry of each section
    std::array<int32_t, 4> last{-1, -1, -1, -1}; // highest index of sections 0 to 3; -1 when empty
};
extern message_table msg_table;

// Loads the message file of that language; a missing or malformed file is written to the error file and
// ends the program.
void msg_load(int language);

// Message texts are formats read from data, so they are never handed to printf: every argument carries
// its type, and a text whose conversions do not match its arguments prints wrongly but safely.
struct msg_arg {
    enum class kind : uint8_t { integer, real, text };
    kind type;
    int64_t i = 0;
    double d = 0;
    const char* s = "";

    msg_arg(int v) : type(kind::integer), i(v) {}
    msg_arg(long v) : type(kind::integer), i(v) {}
    msg_arg(long long v) : type(kind::integer), i(v) {}
    msg_arg(unsigned v) : type(kind::integer), i(v) {}
    msg_arg(unsigned long v) : type(kind::integer), i(static_cast<int64_t>(v)) {}
    msg_arg(unsigned long long v) : type(kind::integer), i(static_cast<int64_t>(v)) {}
    msg_arg(double v) : type(kind::real), d(v) {}
    msg_arg(const char* v) : type(kind::text), s(v ? v : "") {}
    msg_arg(const std::string& v) : type(kind::text), s(v.c_str()) {}
};

constexpr int msg_buffer_size = 256;
extern char msg_buffer[msg_buffer_size];

extern int gui_ready;      // 0 until the drawing layer and the interface windows are up
extern int alert_open;     // an alert window is showing
extern int alert_allowed;  // 0 while an alert is being shown
extern int fatal_pending;  // cleared by the first fatal end

// Formats `format` with `args` into `out` (at most out_size - 1 characters, always terminated). `out` may
// be one of the arguments.
void msg_format_into(char* out, size_t out_size, const char* format, std::span<const msg_arg> args);

// Entry n of section 0, unformatted; "" beyond the section. Valid until the next msg_load.
const char* msg_text(int n);

// Entry n of section 0 (labels), 1 (help), 2 (warnings) or 3 (alerts) formatted into msg_buffer, which
// they return; "" beyond the section. Before any message file is loaded, alert 10 has a text of its own.
const char* msg_format_args(int n, std::span<const msg_arg> args);
const char* msg_format_help_args(int n, std::span<const msg_arg> args);
const char* msg_format_warning_args(int n, std::span<const msg_arg> args);
const char* err_format_args(int n, std::span<const msg_arg> args);

template <class... A>
const char* msg_format(int n, const A&... a) {
    const std::array<msg_arg, sizeof...(A)> args{msg_arg(a)...};
    return msg_format_args(n, args);
}
template <class... A>
const char* msg_format_help(int n, const A&... a) {
    const std::array<msg_arg, sizeof...(A)> args{msg_arg(a)...};
    return msg_format_help_args(n, args);
}
template <class... A>
const char* msg_format_warning(int n, const A&... a) {
    const std::array<msg_arg, sizeof...(A)> args{msg_arg(a)...};
    return msg_format_warning_args(n, args);
}
template <class... A>
const char* err_format(int n, const A&... a) {
    const std::array<msg_arg, sizeof...(A)> args{msg_arg(a)...};
    return err_format_args(n, args);
}

// Test seam: sees every alert number and its arguments as they are formatted.
using err_format_observer = void (*)(int n, std::span<const msg_arg> args);
void err_observe_format(err_format_observer observer);

// Shows msg_buffer as an alert: in the error file before the interface is up, in the alert window (the
// installer's message box) after. With fatal set the program then ends. 1 when another alert was showing.
int err_alert(int fatal);
// The alert once the interface is up (core/alert_window.cpp): window 50, modal until OK, Return or Escape
// (or 10 seconds in a batch); the error file when the window cannot be opened.
int err_alert_show(int fatal);

// ---- The alert window and the wrapped texts of the interface windows (core/alert_window.cpp)

// A widget kept across callbacks: its record may be destroyed and reused meanwhile, so the slot keeps the
// generation it was filled with.
struct widget_slot {
    widget* w = nullptr;
    uint32_t generation = 0;

    void keep(widget* made);
    // The widget while it is the one kept, else null.
    widget* live() const;
    // Destroys the kept widget, when it is still there, without erasing it; the slot is empty after.
    void free();
};

constexpr int alert_window_number = 50;
constexpr int alert_first_line_item = 0;
constexpr int alert_last_line_item = 5;
constexpr int alert_ok_item = 10;

// The widgets of the alert that shows.
struct alert_window_state {
    std::array<widget_slot, 6> lines{};
    widget_slot ok;
};
extern alert_window_state alert_window;

// Breaks text into lines that fit the items first_item..last_item of the open interface window, at white
// space where it can (a word wider than an item is cut where it no longer fits), and shows each line as a
// text widget on its item, kept in the next slot. The number of lines used; text beyond the last item or
// the slots is not shown, and white space alone makes no line.
int err_wrap_text(int window, int first_item, int last_item, const char* text, std::span<widget_slot> slots);
// Window 50's unload callback: closes the alert that shows.
void err_alert_close(window_rec* window);
// The OK button's press callback.
void err_alert_item(widget* w, int x, int y, int line);
// Window 50's key callback: Return and Escape close the alert, other keys go to the render window's keys.
void err_alert_keys(window_rec* window, int key);

// Internal errors: the first call writes text (when not null) to the error file and ends the program with
// -1; later calls return 0 at once.
int err_fatal(const char* text);

// Writes text to the error file "-ERRORS.QVL" in the start-up folder, replacing what it held; the current
// folder stays as it was.
void err_write_file(const char* text);

// Ends the program through its own exit sequence.
[[noreturn]] void err_end_program(int code);
