#include "core/text_scanner.h"

#include <bit>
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
bool is_digit(int c) { return static_cast<unsigned>(c - '0') <= 9; }

[[noreturn]] void input_failed() {
    err_format(alert_input_ended, g_scanner.source);
    read_fail(alert_input_ended);
}

// Reads the next block into the buffer: its byte count, 0 at the end of the file, -1 on a read error.
int64_t fill_buffer() {
    text_scanner& s = g_scanner;
    s.cursor = s.end = s.buffer;
    s.pushed_at = nullptr;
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
    s.pushed_at = nullptr;
    s.counted_at = s.previous_counted_at = -2;
    s.counted = s.previous_counted = 0;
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

// The first character of the next block, taken as read, or -1 at the end; line ends are the caller's.
[[gnu::noinline]] int next_block_char() {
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

// A reader's hold on the buffer: the cursor and the end stay in registers while it runs, and go back to
// the scanner at every refill and through done() when it returns. The helpers that take it are inlined
// into each reader so that it never lives in memory.
struct block_view {
    const uint8_t* p = g_scanner.cursor;
    const uint8_t* e = g_scanner.end;

    int get() {
        if (p < e) [[likely]] return *p++;
        g_scanner.cursor = p;
        int c = next_block_char();
        p = g_scanner.cursor;
        e = g_scanner.end;
        return c;
    }
    // The character just got was a line end.
    void count(int c) const { scan_note_line_end(c, g_scanner.consumed + (p - 1 - g_scanner.buffer)); }
    // Gives back the character just got, which must not have been a line end that counted.
    void unget(int c) {
        if (c == -1) return;
        --p;
        g_scanner.pushed_at = p;
    }
    void done() const { g_scanner.cursor = p; }
};

// After the line end ch: takes its partner when it follows. The look-ahead across a block end may meet
// the end of input, which then does not count as the end.
[[gnu::always_inline]] inline void eat_pair(block_view& r, int ch) {
    if (r.p < r.e) [[likely]] {
        const int c = *r.p;
        if (is_line_end(c) && c != ch) {
            ++r.p;
            r.count(c);
        } else {
            // Looked at, so read and given back.
            g_scanner.pushed_at = r.p;
        }
        return;
    }
    r.done();
    scan_eat_line_pair(ch);
    r.p = g_scanner.cursor;
    r.e = g_scanner.end;
}

// Reads up to and including the next line end and its partner: that line end, or -1 at the end.
[[gnu::always_inline]] inline int skip_line(block_view& r) {
    for (;;) {
        int c = r.get();
        if (c == -1) return -1;
        if (is_line_end(c)) {
            r.count(c);
            eat_pair(r, c);
            return c;
        }
    }
}

// Skips white space and '#' comments: the first other character, read, or -1 at the end.
[[gnu::always_inline]] inline int skip_blanks(block_view& r) {
    for (;;) {
        int c = r.get();
        if (c > ' ' && c != '#') [[likely]] return c;
        if (c == ' ') continue;
        if (c == '#') {
            if (skip_line(r) == -1) return -1;
        } else if (c >= 9 && c <= 13) {
            if (is_line_end(c)) r.count(c);
        } else {
            return c;
        }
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

// Up to eight digits at p, all in the buffer: how many there are, and their value through value. The
// bytes are tested and combined eight at a time, the first the most significant.
[[gnu::always_inline]] inline int take_digits(const uint8_t* p, uint64_t& value) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    // A byte's top bit is set in one of the two sums unless it lies in '0'..'9'; below the first such
    // byte there is no carry or borrow to blur the test.
    const uint64_t others = ((x + 0x4646464646464646) | (x - 0x3030303030303030)) & 0x8080808080808080;
    const int n = others ? std::countr_zero(others) / 8 : 8;
    if (n == 0) {
        value = 0;
        return 0;
    }
    // The digits moved to the top: the zeros below them are leading zeros.
    uint64_t d = (x - 0x3030303030303030) << (8 * (8 - n));
    d = d * 10 + (d >> 8);
    d = ((d & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
         ((d >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >> 32;
    value = d;
    return n;
}

constexpr int32_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

} // namespace

// ---- Opening and closing

int scan_open(const char* name) {
    if (!name || !file_find(name)) return 0;
    return scan_open_file(name);
}

int scan_open_file(const char* name) {
    text_scanner& s = g_scanner;
    if (!name) return 0;
    if (!s.buffer) s.buffer = static_cast<uint8_t*>(mem_alloc(scan_buffer_size + 1)) + 1;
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
    if (s.buffer) mem_free(s.buffer - 1);
    s.buffer = nullptr;
    s.cursor = s.end = nullptr;
    s.last_read = 0;
    reset_position();
    s.source.clear();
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
    return s.consumed + (s.cursor - s.buffer) + (s.pushed_at && s.cursor == s.pushed_at ? 1 : 0);
}

// ---- Characters

int scan_refill() {
    int c = next_block_char();
    if (is_line_end(c)) scan_note_line_end(c, g_scanner.consumed);
    return c;
}

void scan_ungetc(int ch) {
    text_scanner& s = g_scanner;
    if (ch == -1 || !s.buffer) return;
    uint8_t* at = s.buffer + (s.cursor - s.buffer);
    // A second push-back replaces the first, as the one slot it stands for would.
    if (s.cursor != s.pushed_at) {
        --at;
        // Undoes what the character last read did to the line counter.
        if (s.counted_at == s.consumed + (at - s.buffer)) {
            --scan_line;
            s.counted_at = s.previous_counted_at;
            s.counted = s.previous_counted;
        }
    }
    *at = static_cast<uint8_t>(ch);
    s.cursor = s.pushed_at = at;
}

int scan_last_line_end() {
    const text_scanner& s = g_scanner;
    // A character pushed back is unread again, so the last one read stands before the cursor either way.
    if (!s.buffer || s.counted_at != s.consumed + (s.cursor - s.buffer) - 1) return 0;
    return s.counted;
}

void scan_eat_line_pair(int ch) {
    text_scanner& s = g_scanner;
    if (s.cursor < s.end) {
        block_view r;
        eat_pair(r, ch);
        r.done();
        return;
    }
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
    block_view r;
    int c = skip_line(r);
    r.done();
    return c;
}

int scan_skip_space() {
    block_view r;
    int c;
    for (;;) {
        c = r.get();
        if (!is_space(c)) break;
        if (is_line_end(c)) r.count(c);
    }
    r.unget(c);
    r.done();
    return c;
}

int scan_skip_space_in_line() {
    block_view r;
    int c;
    do c = r.get();
    while (is_space(c) && !is_line_end(c));
    r.unget(c);
    r.done();
    return c;
}

int scan_next_nonblank() {
    block_view r;
    int c = skip_blanks(r);
    r.done();
    return c;
}

int scan_next_nonblank_alt() { return scan_next_nonblank(); }

int scan_peek_nonblank() {
    block_view r;
    int c = skip_blanks(r);
    r.unget(c);
    r.done();
    return c;
}

int scan_skip_to_char(int ch) {
    block_view r;
    int found = 0;
    for (;;) {
        int c = r.get();
        if (is_line_end(c)) r.count(c);
        if (c == ch) {
            found = 1;
            break;
        }
        if (c == -1 || (c == '#' && skip_line(r) == -1)) break;
    }
    r.done();
    return found;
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
    block_view r;
    bool quoted = false, quote_met = false;
    // The first character after the blanks starts the word.
    for (int c = skip_blanks(r); c != -1; c = r.get()) {
        if (is_line_end(c)) {
            r.count(c);
            break;
        }
        if (c == '"') {
            if (quoted) break;
            quoted = quote_met = true;
            continue;
        }
        if (!quoted && is_space(c)) break;
        out.put(c);
    }
    r.done();
    return quote_met ? 1 : 0;
}

int scan_word_until(std::span<char> buf, int stop) {
    text_out out(buf);
    block_view r;
    int found = 0;
    for (int c = skip_blanks(r); c != -1; c = r.get()) {
        if (c >= 32) out.put(c);
        if (is_line_end(c)) r.count(c);
        if (is_line_end(c) || c == stop) {
            found = 1;
            break;
        }
    }
    r.done();
    return found;
}

int scan_read_line(std::span<char> buf) {
    text_out out(buf);
    block_view r;
    bool quote_met = false;
    for (;;) {
        int c = r.get();
        if (c == -1) break;
        if (is_line_end(c)) {
            r.count(c);
            eat_pair(r, c);
            break;
        }
        if (c == '"') {
            if (quote_met) break;
            quote_met = true;
            continue;
        }
        if (c >= 32) out.put(c);
    }
    r.done();
    return quote_met ? 1 : 0;
}

int scan_read_raw_line(std::span<char> buf, int n) {
    text_out out(buf);
    block_view r;
    int result = 1;
    for (int stored = 0; stored < n; ++stored) {
        int c = r.get();
        if (c == -1) {
            result = 0;
            break;
        }
        if (is_line_end(c)) {
            r.count(c);
            eat_pair(r, c);
            break;
        }
        out.put(c);
    }
    r.done();
    return result;
}

namespace {

// The first line end among the 8 bytes at p, all in the buffer: its index, or 8. A byte's top bit is
// set in hit where it equals LF or CR, and wrongly only above a byte that does.
[[gnu::always_inline]] inline int line_end_in_word(const uint8_t* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    const uint64_t lf = x ^ 0x0A0A0A0A0A0A0A0A, cr = x ^ 0x0D0D0D0D0D0D0D0D, ones = 0x0101010101010101;
    const uint64_t hit = (((lf - ones) & ~lf) | ((cr - ones) & ~cr)) & 0x8080808080808080;
    return hit ? std::countr_zero(hit) / 8 : 8;
}

} // namespace

int scan_copy_line(std::span<char> buf) {
    const size_t cap = buf.empty() ? 0 : buf.size() - 1;
    size_t n = 0;
    bool any = false, too_long = false;
    block_view r;
    for (;;) {
        const uint8_t* q = r.p;
        for (int i = 8; i == 8 && r.e - q >= 8; q += i) i = line_end_in_word(q);
        while (q < r.e && !is_line_end(*q)) ++q;
        if (q > r.p) {
            any = true;
            size_t run = static_cast<size_t>(q - r.p), room = cap - n;
            if (run > room) {
                run = room;
                too_long = true;
            }
            char* to = buf.data() + n;
            if (run <= 16) {
                for (size_t k = 0; k < run; ++k) to[k] = static_cast<char>(r.p[k]);
            } else {
                std::memcpy(to, r.p, run);
            }
            n += run;
            r.p = q;
        }
        if (q < r.e) {
            const int c = *r.p++;
            r.count(c);
            eat_pair(r, c);
            break;
        }
        // The block is used up: the next one, or the end.
        const int c = r.get();
        if (c == -1) {
            if (!any) {
                if (!buf.empty()) buf[0] = 0;
                r.done();
                return -1;
            }
            break;
        }
        --r.p;
    }
    if (!buf.empty()) buf[n] = 0;
    r.done();
    return too_long ? -2 : static_cast<int>(n);
}

// ---- Numbers

int32_t scan_int() {
    block_view r;
    int c = skip_blanks(r);
    if (c == -1) {
        r.done();
        return 0;
    }
    bool negative = c == '-';
    if (negative) {
        c = r.get();
    } else if (!is_digit(c)) {
        r.unget(c);
        r.done();
        return 0;
    }
    // Beyond the 32-bit range the value saturates; the remaining digits are still part of the number.
    constexpr int64_t limit = int64_t{1} << 31;
    int64_t v = 0;
    if (is_digit(c) && r.e - r.p >= 7) {
        uint64_t first;
        r.p += take_digits(r.p - 1, first) - 1;
        v = static_cast<int64_t>(first);
        c = r.get();
    }
    while (is_digit(c)) {
        if (v < limit) v = v * 10 + (c - '0');
        c = r.get();
    }
    r.unget(c);
    r.done();
    if (v > limit) v = limit;
    if (negative) return static_cast<int32_t>(-v);
    return static_cast<int32_t>(v < limit ? v : limit - 1);
}

int32_t scan_long() { return scan_int(); }

double scan_real() {
    block_view r;
    int c = skip_blanks(r);
    scan_had_point = 0;
    // Whatever stands before the number is passed over, line ends included.
    while (!is_digit(c) && c != '-' && c != '.') {
        if (c == -1) {
            r.done();
            return 0.0;
        }
        if (is_line_end(c)) r.count(c);
        c = r.get();
    }
    bool negative = c == '-';
    if (negative) c = r.get();
    // The integer part is built as a double digit by digit, which a double holds exactly up to 2^53: up
    // to there 64-bit integers give the same value for less, and the doubles take over beyond it.
    constexpr uint64_t exact_limit = ((uint64_t{1} << 53) - 9) / 10;
    uint64_t exact = 0;
    if (is_digit(c) && r.e - r.p >= 7) {
        r.p += take_digits(r.p - 1, exact) - 1;
        c = r.get();
    }
    while (is_digit(c) && exact <= exact_limit) {
        exact = exact * 10 + static_cast<uint64_t>(c - '0');
        c = r.get();
    }
    double whole = static_cast<double>(exact);
    while (is_digit(c)) {
        whole = whole * 10 + (c - '0');
        c = r.get();
    }
    int32_t fraction = 0, divisor = 1;
    if (c == '.') {
        scan_had_point = 1;
        int digits = 0;
        if (r.e - r.p >= 8) {
            uint64_t first;
            digits = take_digits(r.p, first);
            r.p += digits;
            fraction = static_cast<int32_t>(first);
            divisor = powers_of_ten[digits];
        }
        c = r.get();
        for (; is_digit(c); ++digits) {
            if (digits < 9) {
                fraction = fraction * 10 + (c - '0');
                divisor *= 10;
            }
            c = r.get();
        }
    }
    int32_t exponent = 0;
    bool exponent_negative = false;
    if (c == 'e' || c == 'E') {
        c = r.get();
        if (c == '-' || c == '+') {
            exponent_negative = c == '-';
            c = r.get();
        }
        // Past a few hundred steps every value is 0 or infinite, so a longer exponent changes nothing.
        while (is_digit(c)) {
            if (exponent < 100000) exponent = exponent * 10 + (c - '0');
            c = r.get();
        }
    }
    r.unget(c);
    r.done();
    // A zero fraction adds nothing, so the division is left out.
    double result = fraction == 0 ? whole : whole + static_cast<double>(fraction) / divisor;
    if (negative) result = -result;
    if (exponent > 0) {
        const double step = exponent_negative ? 0.1 : 10.0;
        for (int32_t i = 0; i < exponent && result != 0 && std::isfinite(result); ++i) result *= step;
    }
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
