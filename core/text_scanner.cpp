#include "core/text_scanner.h"

#include <cmath>
#include <cstring>

#include "core/colour_models.h"
#include "core/convert.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/matrix.h"
#include "core/memory.h"
#include "core/messages.h"

text_scanner g_scanner;

int scan_end_ok = 0;
int scan_at_end = 0;
int scan_had_point = 0;
int32_t scan_line = 1;

namespace {

constexpr int alert_input_ended = 5;
constexpr int alert_value_clamped = 27;

bool is_space(int c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_line_end(int c) { return c == '\r' || c == '\n'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

[[noreturn]] void input_failed() {
    err_format(alert_input_ended, g_scanner.source);
    read_fail(alert_input_ended);
}

// Reads the next block into the buffer: its byte count, 0 at the end of the file, -1 on a read error.
int64_t fill_buffer() {
    text_scanner& s = g_scanner;
    s.cursor = s.end = s.buffer;
    s.last_read = 0;
    if (s.fd < 0 || !s.buffer) return 0;
    int64_t n = fio_read(s.fd, s.buffer, scan_buffer_size);
    if (n <= 0) return n;
    s.last_read = static_cast<int32_t>(n);
    s.end = s.buffer + n;
    return n;
}

void reset_position() {
    text_scanner& s = g_scanner;
    s.consumed = 0;
    s.pushback = -2;
    s.line_end = 0;
    s.saved_line = 1;
    s.saved_line_end = 0;
    scan_line = 1;
    scan_at_end = 0;
}

// Reads the first block of a freshly positioned source; an empty source is the end of input.
void read_first_block() {
    int64_t n = fill_buffer();
    if (n < 0) input_failed();
    if (n == 0) {
        if (!scan_end_ok) input_failed();
        scan_at_end = 1;
    }
}

// A bounded destination: characters beyond its capacity are dropped, and it is always terminated.
struct text_out {
    std::span<char> buf;
    size_t len = 0;
    explicit text_out(std::span<char> b) : buf(b) {
        if (!buf.empty()) buf[0] = 0;
    }
    void put(int c) {
        if (len + 1 < buf.size()) {
            buf[len++] = static_cast<char>(c);
            buf[len] = 0;
        }
    }
};

} // namespace

// ---- Opening and closing

int scan_open(const char* name) {
    if (!name || !file_find(name)) return 0;
    return scan_open_file(name);
}

int scan_open_file(const char* name) {
    text_scanner& s = g_scanner;
    if (!name) return 0;
    if (!s.buffer) s.buffer = static_cast<uint8_t*>(mem_alloc(scan_buffer_size));
    // A name written on Windows may differ from the file's in case.
    const std::string actual = file_actual_name(name);
    int fd = fio_open(actual.empty() ? name : actual.c_str(), fio_read_only);
    if (fd < 0) return 0;
    // A source left open by its reader would otherwise leak its descriptor.
    if (s.fd >= 0) fio_close(s.fd);
    s.fd = fd;
    s.source = name;
    reset_position();
    // A name that opens but cannot be read (a folder) cannot be used.
    int64_t n = fill_buffer();
    if (n < 0) {
        fio_close(s.fd);
        s.fd = -1;
        s.source.clear();
        return 0;
    }
    if (n == 0) {
        if (!scan_end_ok) input_failed();
        scan_at_end = 1;
    }
    return 1;
}

void scan_close() {
    text_scanner& s = g_scanner;
    if (s.fd >= 0) fio_close(s.fd);
    s.fd = -1;
    mem_free(s.buffer);
    s.buffer = nullptr;
    s.cursor = s.end = nullptr;
    s.last_read = 0;
    s.consumed = 0;
    s.pushback = -2;
    s.line_end = 0;
    s.source.clear();
    scan_at_end = 0;
}

void scan_rewind() {
    text_scanner& s = g_scanner;
    if (s.fd < 0) return;
    reset_position();
    if (fio_seek(s.fd, 0, SEEK_SET) != 0) input_failed();
    read_first_block();
}

int64_t scan_tell() {
    const text_scanner& s = g_scanner;
    return s.consumed + (s.cursor - s.buffer);
}

// ---- Characters

int scan_refill() {
    text_scanner& s = g_scanner;
    if (scan_at_end) return -1;
    s.consumed += s.last_read;
    int64_t n = fill_buffer();
    if (n > 0) return *s.cursor++;
    if (n < 0) input_failed();
    if (!scan_end_ok) input_failed();
    scan_at_end = 1;
    return -1;
}

void scan_ungetc(int ch) {
    if (ch == -1) return;
    text_scanner& s = g_scanner;
    s.pushback = ch;
    scan_line = s.saved_line;
    s.line_end = s.saved_line_end;
}

void scan_eat_line_pair(int ch) {
    // The look-ahead may meet the end without it counting as the end.
    struct restore {
        int end_ok = scan_end_ok, at_end = scan_at_end;
        ~restore() {
            scan_end_ok = end_ok;
            scan_at_end = at_end;
        }
    };
    int c;
    {
        restore r;
        scan_end_ok = 1;
        c = scan_getc();
    }
    bool partner = (ch == '\r' && c == '\n') || (ch == '\n' && c == '\r');
    if (!partner) scan_ungetc(c);
}

// ---- Skipping

int scan_skip_line() {
    for (;;) {
        int c = scan_getc();
        if (c == -1) return -1;
        if (is_line_end(c)) {
            scan_eat_line_pair(c);
            return c;
        }
    }
}

int scan_skip_space() {
    int c;
    do c = scan_getc();
    while (is_space(c));
    scan_ungetc(c);
    return c;
}

int scan_skip_space_in_line() {
    int c;
    do c = scan_getc();
    while (is_space(c) && !is_line_end(c));
    scan_ungetc(c);
    return c;
}

int scan_next_nonblank() {
    for (;;) {
        int c = scan_getc();
        if (is_space(c)) continue;
        if (c != '#') return c;
        if (scan_skip_line() == -1) return -1;
    }
}

int scan_next_nonblank_alt() { return scan_next_nonblank(); }

int scan_peek_nonblank() {
    int c = scan_next_nonblank();
    scan_ungetc(c);
    return c;
}

int scan_skip_to_char(int ch) {
    for (;;) {
        int c = scan_getc();
        if (c == ch) return 1;
        if (c == -1) return 0;
        if (c == '#' && scan_skip_line() == -1) return 0;
    }
}

int scan_skip_past(const char* text) {
    if (!text) return 0;
    size_t len = std::strlen(text);
    if (len == 0) return 1;
    // matched: how many characters of text end the input read so far. On a mismatch the match falls back
    // to the longest start of text that still ends the input, so that "OOBJET" is found in "OOOBJET".
    size_t matched = 0;
    for (;;) {
        int c = scan_getc();
        if (c == -1) return 0;
        size_t next = 0;
        for (size_t j = matched + 1; j > 0; --j) {
            if (static_cast<unsigned char>(text[j - 1]) == c &&
                std::memcmp(text, text + (matched + 1 - j), j - 1) == 0) {
                next = j;
                break;
            }
        }
        matched = next;
        if (matched == len) return 1;
    }
}

// ---- Words and lines

int scan_word(std::span<char> buf) {
    text_out out(buf);
    if (scan_peek_nonblank() == -1) return 0;
    bool quoted = false, quote_met = false;
    for (;;) {
        int c = scan_getc();
        if (c == -1 || is_line_end(c)) break;
        if (c == '"') {
            if (quoted) break;
            quoted = quote_met = true;
            continue;
        }
        if (!quoted && is_space(c)) break;
        out.put(c);
    }
    return quote_met ? 1 : 0;
}

int scan_word_until(std::span<char> buf, int stop) {
    text_out out(buf);
    if (scan_peek_nonblank() == -1) return 0;
    for (;;) {
        int c = scan_getc();
        if (c == -1) return 0;
        if (c >= 32) out.put(c);
        if (is_line_end(c) || c == stop) return 1;
    }
}

int scan_read_line(std::span<char> buf) {
    text_out out(buf);
    bool quote_met = false;
    for (;;) {
        int c = scan_getc();
        if (c == -1) break;
        if (is_line_end(c)) {
            scan_eat_line_pair(c);
            break;
        }
        if (c == '"') {
            if (quote_met) break;
            quote_met = true;
            continue;
        }
        if (c >= 32) out.put(c);
    }
    return quote_met ? 1 : 0;
}

int scan_read_raw_line(std::span<char> buf, int n) {
    text_out out(buf);
    for (int stored = 0; stored < n; ++stored) {
        int c = scan_getc();
        if (c == -1) return 0;
        if (is_line_end(c)) {
            scan_eat_line_pair(c);
            return 1;
        }
        out.put(c);
    }
    return 1;
}

// ---- Numbers

int32_t scan_int() {
    int c = scan_next_nonblank();
    if (c == -1) return 0;
    bool negative = c == '-';
    if (negative) {
        c = scan_getc();
    } else if (!is_digit(c)) {
        scan_ungetc(c);
        return 0;
    }
    // Beyond the 32-bit range the value saturates; the remaining digits are still part of the number.
    constexpr int64_t limit = int64_t{1} << 31;
    int64_t v = 0;
    while (is_digit(c)) {
        if (v < limit) v = v * 10 + (c - '0');
        c = scan_getc();
    }
    scan_ungetc(c);
    if (v > limit) v = limit;
    if (negative) return static_cast<int32_t>(-v);
    return static_cast<int32_t>(v < limit ? v : limit - 1);
}

int32_t scan_long() { return scan_int(); }

double scan_real() {
    scan_peek_nonblank();
    scan_had_point = 0;
    int c;
    do {
        c = scan_getc();
        if (c == -1) return 0.0;
    } while (!is_digit(c) && c != '-' && c != '.');
    bool negative = c == '-';
    if (negative) c = scan_getc();
    // A double holds every 32-bit integer part exactly, and longer ones without overflow.
    double whole = 0;
    while (is_digit(c)) {
        whole = whole * 10 + (c - '0');
        c = scan_getc();
    }
    int32_t fraction = 0, divisor = 1;
    if (c == '.') {
        scan_had_point = 1;
        c = scan_getc();
        for (int digits = 0; is_digit(c); ++digits) {
            if (digits < 9) {
                fraction = fraction * 10 + (c - '0');
                divisor *= 10;
            }
            c = scan_getc();
        }
    }
    int32_t exponent = 0;
    bool exponent_negative = false;
    if (c == 'e' || c == 'E') {
        c = scan_getc();
        if (c == '-' || c == '+') {
            exponent_negative = c == '-';
            c = scan_getc();
        }
        // Past a few hundred steps every value is 0 or infinite, so a longer exponent changes nothing.
        while (is_digit(c)) {
            if (exponent < 100000) exponent = exponent * 10 + (c - '0');
            c = scan_getc();
        }
    }
    double result = whole + static_cast<double>(fraction) / divisor;
    if (negative) result = -result;
    const double step = exponent_negative ? 0.1 : 10.0;
    for (int32_t i = 0; i < exponent && result != 0 && std::isfinite(result); ++i) result *= step;
    scan_ungetc(c);
    return result;
}

double scan_real_clamped(double min, double max) {
    double v = scan_real();
    bool clamped = false;
    if (v < min) {
        v = min;
        clamped = true;
    } else if (v > max) {
        v = max;
        clamped = true;
    }
    if (clamped) {
        err_format(alert_value_clamped, v, scan_line);
        err_alert(0);
    }
    return v;
}

int scan_colour_byte() {
    double x = scan_real();
    if (scan_had_point && x <= 1.0) x *= 255;
    x += 0.25;
    if (x > 255) return 255;
    return double_to_i32(x);
}

void scan_rgb(rgb_triple& colour) {
    int r = scan_colour_byte();
    int g = scan_colour_byte();
    int b = scan_colour_byte();
    colour.red = r < 0 ? 0 : r;
    colour.green = g < 0 ? 0 : g;
    colour.blue = b < 0 ? 0 : b;
}

void scan_vec3(vec3& v) {
    v.x = scan_real();
    v.y = scan_real();
    v.z = scan_real();
}
