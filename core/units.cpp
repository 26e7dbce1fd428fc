/*
 * Turns lengths into display text and typed text back into numbers; both formatters write the same
 * static buffer, so a result lasts only until the next call to either.
 */
#include "core/units.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/messages.h"
#include "core/strings.h"

int units_current = 1;

namespace {

constexpr int length_buffer_size = 256;
char g_length_buffer[length_buffer_size];

// Decimals by magnitude, sign ignored: 0.05 gets 4, -12.5 gets 1, and whole values get 0, as do
// infinities and NaN.
int precision_for(double value) {
    const double a = std::fabs(value);
    if (std::trunc(a) == a) return 0;
    if (a < 0.001) return 6;
    if (a < 0.1) return 4;
    if (a < 1) return 3;
    if (a < 10) return 2;
    if (a < 1000) return 1;
    return 0;
}

} // namespace

int units_get() { return units_current; }

const char* units_format_number(int label_n, double value) {
    char* out = g_length_buffer;
    out[0] = '\0';
    if (label_n >= 0) text_copy(out, msg_text(label_n), length_buffer_size);
    const size_t used = std::strlen(out);
    // 1e308 printed whole needs 309 digits; the number is formatted apart, then cut to what is left.
    char number[400];
    // to_chars writes no NUL, so the last byte of number is held back for one.
    const auto [end, ec] = std::to_chars(number, number + sizeof number - 1, value, std::chars_format::fixed,
                                         precision_for(value));
    *(ec == std::errc() ? end : number) = '\0';
    // used is at most 255, so the size passed is at least 1.
    text_copy(out + used, number, int(length_buffer_size - used));
    return out;
}

const char* units_format(double value) { return units_format_number(-1, value); }

int units_parse(char* text, double* value) {
    double v;
    if (!text_to_double(text, &v)) return 0;
    if (value) *value = v;
    return 1;
}
