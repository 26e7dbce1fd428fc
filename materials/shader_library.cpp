#include "materials/shader_library.h"

#include <cstring>

#include "core/memory.h"
#include "core/strings.h"

int32_t lib_language = 0;
int32_t lib_column_count = 0;
std::array<lib_category, lib_categories_max> lib_categories{};
int32_t lib_category_count = 0;

namespace {

constexpr int32_t entry_step = 20;

void copy_labels(const char** to, const char* const* labels, int32_t count) {
    for (int32_t i = 0; i < lib_columns_max; ++i) to[i] = labels && i < count ? labels[i] : nullptr;
}

} // namespace

void lib_free() {
    for (lib_category& c : lib_categories) {
        mem_free(c.entries);
        c = lib_category{};
    }
    lib_category_count = 0;
    lib_column_count = 0;
    lib_language = 0;
}

lib_category* lib_add_category(const char* const* labels, int32_t label_count) {
    if (lib_category_count >= lib_categories_max) return nullptr;
    lib_category& c = lib_categories[static_cast<size_t>(lib_category_count++)];
    c = lib_category{};
    copy_labels(c.labels, labels, label_count);
    if (label_count > lib_column_count) lib_column_count = label_count > lib_columns_max ? lib_columns_max : label_count;
    return &c;
}

lib_entry* lib_add_entry(lib_category* category, const char* file_name, const char* const* labels,
                         int32_t label_count) {
    if (!category) return nullptr;
    if (category->entry_count == category->capacity) {
        const int32_t cap = category->entry_count + entry_step;
        auto* grown = static_cast<lib_entry*>(mem_alloc(sizeof(lib_entry) * static_cast<size_t>(cap)));
        for (int32_t i = 0; i < cap; ++i) grown[i] = i < category->entry_count ? category->entries[i] : lib_entry{};
        mem_free(category->entries);
        category->entries = grown;
        category->capacity = cap;
    }
    lib_entry& e = category->entries[category->entry_count++];
    copy_labels(e.labels, labels, label_count);
    text_copy(e.file_name, file_name, lib_file_name_size);
    return &e;
}

// Reading "-shaders.lst" comes with the library; until then the list is what its users put in.
int lib_read_list() { return lib_category_count > 0 ? 1 : 0; }

const lib_entry* lib_find_shader(const char* file_name, int32_t* category) {
    if (!file_name) return nullptr;
    for (int32_t c = 0; c < lib_category_count; ++c) {
        const lib_category& cat = lib_categories[static_cast<size_t>(c)];
        for (int32_t i = 0; i < cat.entry_count; ++i) {
            const char* name = cat.entries[i].file_name;
            if (!name[0]) continue; // an entry without a file names no shader
            if (std::strncmp(name, file_name, std::strlen(name)) != 0) continue;
            if (category) *category = c;
            return &cat.entries[i];
        }
    }
    return nullptr;
}
