/*
 * Copies, folds, compares and parses C strings, and waits on a calendar clock. Folding and
 * text_clean_number write to the same static buffer while text_repeat has its own, so a result
 * lasts only until the next call that uses its buffer. Number parsing checks the notation first
 * and leaves the value to std::from_chars.
 */
#include "core/strings.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>

#include "core/memory.h"

namespace {

constexpr int text_buffer_size = 256;

int64_t system_calendar_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

// The module's state: its two result buffers and the clock of the wait.
struct strings_state {
    char case_buffer[text_buffer_size];
    char repeat_buffer[text_buffer_size];
    calendar_clock clock = system_calendar_seconds;
};
strings_state g_strings;

int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
int upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips leading white space and cuts the text at the first white space after it; the number's first char.
char* trim_for_number(char* text) {
    while (is_white(*text)) ++text;
    char* end = text;
    while (*end && !is_white(*end)) ++end;
    // Cuts the caller's own text, and it stays cut even when the parse then fails: "12 mm" becomes
    // "12".
    if (*end) *end = '\0';
    return text;
}

// The length of a number in the usual decimal notation at p (sign, digits, fraction, exponent), or 0.
size_t decimal_length(const char* p, bool integer) {
    size_t i = 0, digits = 0;
    if (p[i] == '+' || p[i] == '-') ++i;
    while (is_digit(p[i])) ++i, ++digits;
    if (integer) return digits ? i : 0;
    if (p[i] == '.') {
        ++i;
        while (is_digit(p[i])) ++i, ++digits;
    }
    // Digits on either side of the point will do: "5." and ".5" pass, "." does not.
    if (!digits) return 0;
    if (p[i] == 'e' || p[i] == 'E') {
        size_t j = i + 1, exp_digits = 0;
        if (p[j] == '+' || p[j] == '-') ++j;
        while (is_digit(p[j])) ++j, ++exp_digits;
        // An exponent mark without digits spoils the whole number, so "1e" and "1e+" give 0 rather
        // than the length of "1".
        if (!exp_digits) return 0;
        i = j;
    }
    return i;
}

// Null gives an empty string, and text beyond 255 characters is cut. Only ASCII letters change;
// the unsigned char cast keeps bytes above 127 from turning negative.
const char* case_changed(const char* text, int (*change)(unsigned char)) {
    int i = 0;
    if (text)
        for (; i < text_buffer_size - 1 && text[i]; ++i)
            g_strings.case_buffer[i] = static_cast<char>(change(static_cast<unsigned char>(text[i])));
    g_strings.case_buffer[i] = '\0';
    return g_strings.case_buffer;
}

} // namespace

// Null is copied as an empty string, so the result is a one-byte block holding just the
// terminator.
char* text_dup(const char* text) {
    if (!text) text = "";
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(mem_alloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

void text_copy(char* buffer, const char* text, int size) {
    if (!buffer || !text || size < 1) return;
    const size_t n = strnlen(text, size_t(size) - 1);
    // memmove allows text to overlap buffer. n is at most size - 1, so the zero fill writes at
    // least the terminator: "abc" with size 8 gives 3 characters and 5 zeros.
    std::memmove(buffer, text, n);
    std::memset(buffer + n, 0, size_t(size) - n);
}

const char* text_lower(const char* text) { return case_changed(text, lower); }
const char* text_upper(const char* text) { return case_changed(text, upper); }

// Neither text may be null. The loop stops at the end of a or at the first difference, which also
// covers a shorter b, and the sign of the result gives the order.
int text_compare_nocase(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && lower(*p) == lower(*q)) ++p, ++q;
    return lower(*p) - lower(*q);
}

int text_to_double(char* text, double* value) {
    if (!text) return 0;
    const char* p = trim_for_number(text);
    const size_t len = decimal_length(p, false);
    // The notation must reach the end of the trimmed text. This also refuses "inf" and "nan",
    // which from_chars would accept.
    if (len == 0 || p[len] != '\0') return 0;
    // from_chars takes no '+', and is independent of the locale.
    if (*p == '+') ++p;
    double v = 0;
    const auto [end, ec] = std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
    // A value out of range fails here, and *value keeps what it had.
    if (ec != std::errc() || *end != '\0') return 0;
    if (value) *value = v;
    return 1;
}

int text_to_int(char* text, int* value) {
    if (!text) return 0;
    const char* p = trim_for_number(text);
    const size_t len = decimal_length(p, true);
    if (len == 0 || p[len] != '\0') return 0;
    if (*p == '+') ++p;
    int v = 0;
    const auto [end, ec] = std::from_chars(p, p + std::strlen(p), v, 10);
    if (ec != std::errc() || *end != '\0') return 0;
    if (value) *value = v;
    return 1;
}

const char* text_clean_number(const char* text) {
    char* out = g_strings.case_buffer;
    int n = 0;
    if (text) {
        for (const char* p = text; *p && n < text_buffer_size - 1; ++p) {
            const char c = *p == ',' ? '.' : *p;
            // A minus counts only before anything else has been kept: "x-5" gives "-5", but "5-3"
            // gives "53".
            if (is_digit(c) || c == '.' || (c == '-' && n == 0)) out[n++] = c;
        }
    }
    out[n] = '\0';
    // Of several points keep the first, and drop what lies between it and the next one.
    if (char* first = std::strchr(out, '.')) {
        while (char* second = std::strchr(first + 1, '.'))
            std::memmove(first + 1, second + 1, std::strlen(second + 1) + 1);
    }
    return out;
}

const char* text_repeat(char ch, int n) {
    if (n < 0) n = 0;
    // Leaves room for the terminator in the 256-byte buffer.
    if (n > text_buffer_size - 1) n = text_buffer_size - 1;
    std::memset(g_strings.repeat_buffer, static_cast<unsigned char>(ch), size_t(n));
    g_strings.repeat_buffer[n] = '\0';
    return g_strings.repeat_buffer;
}

// The system clock ticks in whole seconds, so a wait of 2 begun at 10.9 reads 10 and ends at 12,
// after 1.1 seconds. Zero or a negative n returns at once.
void util_wait_seconds(int n) {
    int64_t start = g_strings.clock();
    for (;;) {
        const int64_t now = g_strings.clock();
        // A clock set back would otherwise stretch the wait by the whole step.
        if (now < start) start = now;
        if (now - start >= n) return;
        std::this_thread::yield();
    }
}

int64_t util_calendar_seconds() { return g_strings.clock(); }

// Null restores the system clock. The replacement serves both util_calendar_seconds and the wait,
// which ends only if the clock advances.
void util_set_calendar_clock(calendar_clock clock) {
    g_strings.clock = clock ? clock : system_calendar_seconds;
}
