#include "ui/keyword_lookup.h"

#include "core/strings.h"

bool keyword_is_empty(const char* text) {
    return !text || !*text || text_compare_nocase(text, "null") == 0 || text_compare_nocase(text, "nil") == 0;
}
