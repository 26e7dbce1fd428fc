// Text helpers shared by the whole program.
#pragma once

// 0 when equal without regard to case, else the difference of the first differing characters in lower case.
int text_compare_nocase(const char* a, const char* b);
