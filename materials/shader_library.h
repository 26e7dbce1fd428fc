// The shader library list (only what the scene reader needs so far).
#pragma once

#include <cstdint>

constexpr int32_t lib_columns_max = 10;
constexpr int32_t lib_file_name_size = 32;

struct lib_entry {
    const char* labels[lib_columns_max]; // one per label column; null counts as empty
    char file_name[lib_file_name_size];
};

extern int32_t lib_language; // the label column of the interface language

// 1 when the list is loaded (already or now).
int lib_read_list();
// The first entry whose file name begins the given name, or null.
const lib_entry* lib_find_shader(const char* file_name, int32_t* category);
