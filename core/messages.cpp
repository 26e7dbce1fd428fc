#include "core/messages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/program.h"
#include "core/convert.h"

char msg_buffer[msg_buffer_size];
int gui_ready = 0;
int alert_open = 0;
int alert_allowed = 1;
int fatal_pending = 1;

namespace {

// Appends to a bounded buffer; what does not fit is dropped.
struct bounded_out {
    char* out;
    size_t size;
    size_t len = 0;
    void put(const char* s, size_t n) {
        if (size == 0) return;
        size_t room = size - 1 - len;
        if (n > room) n = room;
        std::memcpy(out + len, s, n);
        len += n;
        out[len] = 0;
    }
};

} // namespace

void msg_format_into(char* out, size_t out_size, const char* format, std::span<const msg_arg> args) {
    bounded_out o{out, out_size};
    if (out_size == 0) return;
    out[0] = 0;
    if (!format) return;
    size_t next = 0;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
            o.put(p, n);
            p += n;
            continue;
        }
        // One conversion: flags, width, precision and length are kept; the type comes from the argument.
        const char* start = p++;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        char conv = *p;
        if (!conv) break;
        ++p;
        if (conv == '%') {
            o.put("%", 1);
            continue;
        }
        if (!std::strchr("diouxXcsfFeEgGaA", conv)) continue; // an unknown conversion prints nothing
        // The spec without its length modifiers, rebuilt for the argument's C type.
        char spec[32];
        size_t sl = 0;
        for (const char* c = start; c < p - 1 && sl < sizeof spec - 4; ++c)
            if (!std::strchr("hlLqjzt", *c)) spec[sl++] = *c;
        char buf[400] = {};
        const msg_arg* a = next < args.size() ? &args[next] : nullptr;
        ++next;
        if (!a) continue; // a conversion without an argument prints nothing
        if (conv == 's') {
            spec[sl++] = 's';
            spec[sl] = 0;
            char num[64];
            const char* text = a->s;
            if (a->type == msg_arg::kind::integer) {
                std::snprintf(num, sizeof num, "%lld", static_cast<long long>(a->i));
                text = num;
            } else if (a->type == msg_arg::kind::real) {
                std::snprintf(num, sizeof num, "%g", a->d);
                text = num;
            }
            std::snprintf(buf, sizeof buf, spec, text);
        } else if (std::strchr("fFeEgGaA", conv)) {
            spec[sl++] = conv;
            spec[sl] = 0;
            double v = a->type == msg_arg::kind::real      ? a->d
                       : a->type == msg_arg::kind::integer ? static_cast<double>(a->i)
                                                           : 0.0;
            std::snprintf(buf, sizeof buf, spec, v);
        } else if (conv == 'c') {
            spec[sl++] = 'c';
            spec[sl] = 0;
            int v = a->type == msg_arg::kind::integer ? static_cast<int>(a->i & 0xFF)
                    : a->type == msg_arg::kind::text  ? static_cast<unsigned char>(a->s[0])
                                                      : '?';
            std::snprintf(buf, sizeof buf, spec, v);
        } else {
            spec[sl++] = 'l';
            spec[sl++] = 'l';
            spec[sl++] = conv;
            spec[sl] = 0;
            long long v = a->type == msg_arg::kind::integer ? static_cast<long long>(a->i)
                          : a->type == msg_arg::kind::real  ? double_to_i64(a->d)
                                                            : 0;
            std::snprintf(buf, sizeof buf, spec, v);
        }
        o.put(buf, strnlen(buf, sizeof buf));
    }
}

static err_format_observer g_format_observer = nullptr;

void err_observe_format(err_format_observer observer) { g_format_observer = observer; }

const char* err_format_args(int n, std::span<const msg_arg> args) {
    if (g_format_observer) g_format_observer(n, args);
    // No message file yet: only the missing-file alert has a text of its own.
    if (n == 10)
        msg_format_into(msg_buffer, sizeof msg_buffer, "Cannot find '%s' file!", args);
    else
        msg_buffer[0] = 0;
    return msg_buffer;
}

void err_write_file(const char* text) {
    folder_enter_startup();
    int fd = fio_open("-ERRORS.QVL", fio_write_truncate);
    if (fd < 0) return;
    fio_write(fd, text, std::strlen(text));
    fio_close(fd);
}

int err_alert(int fatal) {
    if (msg_buffer[0] == 0) std::snprintf(msg_buffer, sizeof msg_buffer, "Unknown error !");
    err_write_file(msg_buffer);
    if (fatal) g_profile.exit_sequence ? g_profile.exit_sequence(-1) : program_end(-1);
    return 0;
}

int err_fatal(const char* text) {
    if (!fatal_pending) return 0;
    fatal_pending = 0;
    if (text) err_write_file(text);
    if (g_profile.exit_sequence) g_profile.exit_sequence(-1);
    program_end(-1);
}

const char* msg_text(int) { return ""; }
