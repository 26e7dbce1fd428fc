// The shader library list: the shader files of the shaders folder sorted into categories, each entry
// labelled once per interface language. So far the list is filled by its users (tests) and looked up;
// reading and writing "-shaders.lst" come with the library.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t lib_columns_max = 10;
constexpr int32_t lib_file_name_size = 32;
constexpr int32_t lib_categories_max = 100;

struct lib_entry {
    const char* labels[lib_columns_max]; // one per label column; null counts as empty
    char file_name[lib_file_name_size];
};

struct lib_category {
    const char* labels[lib_columns_max];
    int32_t entry_count;
    int32_t capacity;
    lib_entry* entries; // owned (mem_alloc)
};

extern int32_t lib_language;     // the label column of the interface language
extern int32_t lib_column_count; // label columns in use
extern std::array<lib_category, lib_categories_max> lib_categories;
extern int32_t lib_category_count;

// Empties the list: every category and its entries, the columns and the language.
void lib_free();
// Appends a category (null when all slots are in use) and an entry to one; the labels are not copied
// and must outlive the list.
lib_category* lib_add_category(const char* const* labels, int32_t label_count);
lib_entry* lib_add_entry(lib_category* category, const char* file_name, const char* const* labels,
                         int32_t label_count);

// 1 when the list is loaded (already or now).
int lib_read_list();
// The first entry, in category and entry order, whose file name begins the given name (case counts),
// with its category through the out pointer; null when none.
const lib_entry* lib_find_shader(const char* file_name, int32_t* category);
