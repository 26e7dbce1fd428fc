// Text helpers shared by the whole program. Characters are bytes 0..255; letters for case purposes are
// A..Z and a..z only. Results in a static buffer stay valid until the next call that uses the same buffer:
// the case buffer (text_lower, text_upper, text_clean_number) and the repeat buffer (text_repeat).
#pragma once

#include <cstdint>

// A copy in a new block from mem_alloc (null gives the empty text); the caller frees it with mem_free.
char* text_dup(const char* text);
// At most size - 1 characters, NUL-padded up to buffer[size - 1], which is always NUL. Nothing happens for
// a null pointer or a size below 1. The two may overlap.
void text_copy(char* buffer, const char* text, int size);
// The first 255 characters with the case changed, in the case buffer.
const char* text_lower(const char* text);
const char* text_upper(const char* text);
// 0 when equal without regard to case, else the difference of the first differing characters in lower case.
int text_compare_nocase(const char* a, const char* b);

// 1 when the whole text is one decimal number (optional sign, digits, optional fraction and exponent; no
// "inf", "nan" or hexadecimal), else 0 with value unchanged. Leading white space is allowed, and the text
// is cut (a NUL written) at the first white space after other characters. A number that overflows or
// underflows a double is refused. Read in the C locale, whatever the user's.
int text_to_double(char* text, double* value);
// The same for a base-10 int; a number beyond the int range is refused.
int text_to_int(char* text, int* value);
// A typed number cleaned, in the case buffer: ',' becomes '.', only digits, '.' and a leading '-' stay,
// and of several '.' only the first is kept, with what lay between it and the next one dropped
// ("1.23.45" gives "1.45"), so that text_to_double can read the result whole.
const char* text_clean_number(const char* text);
// n copies of ch in the repeat buffer; n is cut to 255, and 0 or less gives the empty text.
const char* text_repeat(char ch, int n);

// Busy-waits until the calendar clock has advanced by at least n whole seconds.
void util_wait_seconds(int n);
// The calendar clock in whole seconds; time(nullptr) until the platform layer or a test installs its own.
using calendar_clock = int64_t (*)();
void util_set_calendar_clock(calendar_clock clock);
int64_t util_calendar_seconds();
