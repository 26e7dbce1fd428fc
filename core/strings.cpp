#include "core/strings.h"

static int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

int text_compare_nocase(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && lower(*p) == lower(*q)) ++p, ++q;
    return lower(*p) - lower(*q);
}
