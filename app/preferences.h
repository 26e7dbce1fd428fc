// The installed languages and the choice among them (only what the settings files need so far).
#pragma once

#include <array>
#include <string>

struct language_entry {
    std::string name; // the first line of its message file
    int file_number = 0;
};

constexpr int language_max = 10;

struct language_list {
    std::array<language_entry, language_max> entries;
    int count = 0;
    int current = -1; // -1 until a preference chose one
};
extern language_list language_table;

// The last listed language of that name, in any case; no match leaves the choice.
void pref_set_language_by_name(const char* name);
// A number that names no listed language is ignored.
void pref_set_language(int index);
