// The message file of the current language, the shared message buffer, alerts, the error file and fatal
// ends.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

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

// Formats `format` with `args` into `out` (at most out_size - 1 characters, always terminated).
void msg_format_into(char* out, size_t out_size, const char* format, std::span<const msg_arg> args);

const char* err_format_args(int n, std::span<const msg_arg> args);

// Test seam: sees every alert number and its arguments as they are formatted.
using err_format_observer = void (*)(int n, std::span<const msg_arg> args);
void err_observe_format(err_format_observer observer);

// Entry n of the alert section, formatted into msg_buffer.
template <class... A>
const char* err_format(int n, const A&... a) {
    const std::array<msg_arg, sizeof...(A)> args{msg_arg(a)...};
    return err_format_args(n, args);
}

int err_alert(int fatal);
int err_fatal(const char* text);

// Writes text to the error file "-ERRORS.QVL" in the start-up folder.
void err_write_file(const char* text);

// Entry n of the label section, unformatted; "" beyond the section.
const char* msg_text(int n);
