// The library's records, its string pool and the look-up by file name.
#include "materials/shader_library.h"

#include <cstring>

#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"

int32_t lib_column_count = 0;
std::array<int32_t, lib_columns_max> lib_column_languages{};
int32_t lib_language = 0;
std::array<lib_category, lib_categories_max> lib_categories{};
int32_t lib_category_count = 0;
int32_t lib_current_category = -1;
int lib_changed = 0;
int lib_active = 0;
lib_pool_block* lib_pool = nullptr;
int lib_drag_kind = lib_target_none;
int lib_highlight_kind = lib_target_none;
int lib_highlight_index = -1;
lib_hover lib_hover_pending{};

void lib_free() {
    // The link to the next block is read before its holder is freed. All labels point into these
    // blocks, so none may be used after this loop.
    while (lib_pool) {
        lib_pool_block* next = lib_pool->next;
        mem_free(lib_pool->base);
        mem_free(lib_pool);
        lib_pool = next;
    }
    // Every slot is emptied, not only those below lib_category_count, because lib_scan_folder
    // fills the slot after the last category.
    for (lib_category& c : lib_categories) {
        mem_free(c.entries);
        c = lib_category{};
    }
    lib_column_languages.fill(0);
    lib_language = 0;
    lib_category_count = 0;
    lib_current_category = -1;
    lib_column_count = 0;
}

char* lib_strdup(const char* text) {
    if (!text) return nullptr;
    const size_t need = std::strlen(text) + 1;
    // Only the newest block is tried. With 10 bytes left, a text of 10 characters needs 11 with
    // its terminator and starts a new block; the 10 bytes stay unused. Copies are not freed singly
    // but live until lib_free.
    if (!lib_pool || static_cast<size_t>(lib_pool->remaining) < need) {
        // A text longer than a block gets a block of its own size.
        const size_t size = need > size_t(lib_pool_block_size) ? need : size_t(lib_pool_block_size);
        auto* block = static_cast<lib_pool_block*>(mem_alloc(sizeof(lib_pool_block)));
        block->base = static_cast<char*>(mem_alloc(size));
        block->next_free = block->base;
        block->remaining = static_cast<int32_t>(size);
        block->next = lib_pool;
        lib_pool = block;
    }
    char* copy = lib_pool->next_free;
    std::memcpy(copy, text, need);
    lib_pool->next_free += need;
    lib_pool->remaining -= static_cast<int32_t>(need);
    return copy;
}

void lib_select_language() {
    for (int32_t i = 0; i < lib_column_count && i < lib_columns_max; ++i) {
        // The first column with the number wins when two share it.
        if (lib_column_languages[size_t(i)] == msg_table.language) {
            lib_language = i;
            return;
        }
    }
}

bool lib_entry_name_ok(const char* name) {
    if (!file_is_plain_name(name)) return false;
    size_t n = 0;
    // Read as unsigned, bytes above 127 are not negative, so accented letters pass the test
    // against 32.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p, ++n)
        if (*p < 32 || *p == 127 || *p == '"') return false;
    // A name of 31 characters passes and one of 32 fails, which leaves room for the terminator in
    // file_name, so lib_add_entry stores accepted names uncut.
    return n < size_t(lib_file_name_size);
}

namespace {

// Columns beyond count, or all of them without a label array, become null, so no slot keeps an old
// pointer.
void copy_labels(const char** to, const char* const* labels, int32_t count) {
    for (int32_t i = 0; i < lib_columns_max; ++i) to[i] = labels && i < count ? lib_strdup(labels[i]) : nullptr;
}

} // namespace

lib_category* lib_add_category(const char* const* labels, int32_t label_count) {
    if (lib_category_count >= lib_categories_max) return nullptr;
    lib_category& c = lib_categories[static_cast<size_t>(lib_category_count++)];
    // The slot may still own entries although it was not counted as a category, so they are freed
    // before it is wiped.
    mem_free(c.entries);
    c = lib_category{};
    copy_labels(c.labels, labels, label_count);
    // The column count only grows, up to lib_columns_max: 3 labels after 5 leave it at 5, and 12
    // make it 10.
    if (label_count > lib_column_count) lib_column_count = label_count > lib_columns_max ? lib_columns_max : label_count;
    return &c;
}

lib_entry* lib_add_entry(lib_category* category, const char* file_name, const char* const* labels,
                         int32_t label_count) {
    if (!category || !lib_entry_name_ok(file_name)) return nullptr;
    // Capacity grows in steps of 20: 0, 20, 40. Growth moves the array, so entry pointers handed
    // out earlier become invalid, and file_name must not point into this category's own entries.
    if (category->entry_count == category->capacity) {
        const int32_t cap = category->entry_count + lib_entry_step;
        auto* grown = static_cast<lib_entry*>(mem_alloc(sizeof(lib_entry) * static_cast<size_t>(cap)));
        // The copy is shallow, which is enough because labels belong to the pool. Slots past the
        // old entries are blanked, as the new memory has no set contents.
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

lib_entry lib_remove_entry(lib_category& category, int32_t index) {
    if (index < 0 || index >= category.entry_count) return lib_entry{};
    // The entry is copied out before the shift overwrites it. Its labels remain valid in the pool
    // until lib_free, so it can be added to another category.
    lib_entry removed = category.entries[index];
    for (int32_t i = index; i + 1 < category.entry_count; ++i) category.entries[i] = category.entries[i + 1];
    category.entries[--category.entry_count] = lib_entry{};
    return removed;
}

const lib_entry* lib_find_shader(const char* file_name, int32_t* category) {
    if (!file_name) return nullptr;
    for (int32_t c = 0; c < lib_category_count; ++c) {
        const lib_category& cat = lib_categories[static_cast<size_t>(c)];
        for (int32_t i = 0; i < cat.entry_count; ++i) {
            const char* name = cat.entries[i].file_name;
            if (!name[0]) continue; // an empty name would be a prefix of every name
            // Only the entry's own length is compared, so an entry "wood" answers for "woodgrain",
            // even when an exact entry comes later in the order.
            if (std::strncmp(name, file_name, std::strlen(name)) != 0) continue;
            if (category) *category = c;
            return &cat.entries[i];
        }
    }
    return nullptr;
}
