/*
 * Matches words against keyword tables by prefix, lowering only the letters A to Z, and recognises
 * empty names.
 */
#include "ui/keyword_lookup.h"

#include <cstring>

#include "core/strings.h"

int keyword_lookup(const char* word, const keyword_row* table) {
    if (!word || !table) return -1;
    char lowered[256];
    size_t n = 0;
    for (; word[n] && n < sizeof lowered - 1; ++n) {
        const char c = word[n];
        lowered[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    lowered[n] = 0;
    // A longer text must stand before a shorter one that begins it, or the shorter row wins.
    for (const keyword_row* row = table; row->text; ++row)
        if (std::strncmp(lowered, row->text, std::strlen(row->text)) == 0) return row->code;
    return -1;
}

bool keyword_is_empty(const char* text) {
    return !text || !*text || text_compare_nocase(text, "null") == 0 || text_compare_nocase(text, "nil") == 0;
}
