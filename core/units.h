// The lengths shown and typed in the windows. The unit is always 1: lengths are model units.
#pragma once

extern int units_current;

int units_get();
// Label label_n (none when negative) followed by value, with a precision chosen by its size, in the length
// buffer; a text longer than 255 characters is cut there.
const char* units_format_number(int label_n, double value);
const char* units_format(double value);
// 1 when text is one number (text_to_double, which cuts the text at its first blank), stored in *value
// when value is not null; else 0.
int units_parse(char* text, double* value);
