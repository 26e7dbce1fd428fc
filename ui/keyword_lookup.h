// Keyword lookup for the word-driven text formats (interface files, menu files, older shader files), and
// the test for an empty name.
#pragma once

// One row of a keyword table; a table ends with a row whose text is null (code -1). Texts are lower case.
struct keyword_row {
    int code;
    const char* text;
};

// The code of the first row, in table order, whose text begins the word (compared in lower case, over at
// most 255 characters of the word); -1 when none matches or the table is null.
int keyword_lookup(const char* word, const keyword_row* table);

// True for a null pointer, an empty text, and "NULL" or "NIL" in any case.
bool keyword_is_empty(const char* text);
