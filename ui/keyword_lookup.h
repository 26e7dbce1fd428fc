// Keyword lookup for the word-driven text formats (only the empty-name test so far).
#pragma once

// True for a null pointer, an empty text, and "NULL" or "NIL" in any case.
bool keyword_is_empty(const char* text);
