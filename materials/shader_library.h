// The shader library: the shader files of the shaders folder sorted into categories, each entry labelled
// once per interface language, as the text file "-shaders.lst" describes them. The list is outside data
// (edited by hand, merged by the installer): an entry's file name is used to open, copy and delete files,
// so only plain names are kept (lib_entry_name_ok) and every file operation checks again.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t lib_columns_max = 10;
constexpr int32_t lib_file_name_size = 32;
constexpr int32_t lib_categories_max = 100;
constexpr int32_t lib_categories_kept = 99; // the reader keeps one slot spare
constexpr int32_t lib_entry_step = 20;
constexpr int32_t lib_pool_block_size = 4096;
constexpr const char* lib_list_name = "-shaders.lst";
constexpr const char* lib_old_list_name = "-shaders.old";
constexpr const char* lib_temp_pattern = "-shaders%d.tmp";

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

// The string pool: blocks newest first; a text that does not fit the newest block starts a new one.
struct lib_pool_block {
    char* base;
    char* next_free;
    int32_t remaining;
    lib_pool_block* next;
};

// Drop-target kinds of the highlight and the drag.
constexpr int lib_target_none = -1;
constexpr int lib_target_list_row = 0;   // a materials-list row
constexpr int lib_target_category = 1;   // a category row
constexpr int lib_target_view = 3;       // a material under the pointer in the render view
constexpr uint32_t lib_hover_delay_ms = 250;

// A material waiting under the pointer before it is highlighted (-1 none).
struct lib_hover {
    int material = -1;
    uint32_t since = 0;
};

extern int32_t lib_column_count;                                 // label columns in use, 1..10 once read
extern std::array<int32_t, lib_columns_max> lib_column_languages; // language number of each column
extern int32_t lib_language;                                     // the column of the interface language
extern std::array<lib_category, lib_categories_max> lib_categories;
extern int32_t lib_category_count;
extern int32_t lib_current_category; // shown in the browser; -1 before one is chosen
extern int lib_changed;              // changed since read or written
extern int lib_active;               // open, its callbacks installed in the browser
extern lib_pool_block* lib_pool;
extern int lib_drag_kind;            // the kind of target the pointer is over during a drag
extern int lib_highlight_kind;       // the highlight drawn, and its index
extern int lib_highlight_index;
extern lib_hover lib_hover_pending;

// Empties the list: the pool, every slot and its entries, the columns, the language and the current
// category.
void lib_free();
// A copy in the pool; null for null.
char* lib_strdup(const char* text);
// The column of the interface language, when one has its number; else unchanged.
void lib_select_language();

// An entry name the library keeps: a plain file name (not empty, no separator, not "." or ".."), of at
// most 31 characters, without control characters or double quotes (which the list cannot hold).
bool lib_entry_name_ok(const char* name);

// Appends a category (null when all slots are in use) and an entry to one (null for an unsafe name);
// the labels are copied into the pool.
lib_category* lib_add_category(const char* const* labels, int32_t label_count);
lib_entry* lib_add_entry(lib_category* category, const char* file_name, const char* const* labels,
                         int32_t label_count);
// Takes entry `index` out of the category (the later ones move down); the removed entry.
lib_entry lib_remove_entry(lib_category& category, int32_t index);

// Loads "-shaders.lst" from the shaders folder when no category is loaded: 1 when categories are loaded
// (already or now), 0 when the folder cannot be entered or the list opened. Entries with unsafe names are
// dropped with alert 24.
int lib_read_list();
// The first entry, in category and entry order, whose file name begins the given name (case counts),
// with its category through the out pointer; null when none.
const lib_entry* lib_find_shader(const char* file_name, int32_t* category);

// Adds the shaders of the shaders folder that no entry names to the slot after the last category.
void lib_scan_folder();
// The scan's callback for one file; always 1 (go on).
int lib_scan_file(const char* path);

// Writes the list through a numbered temporary file, the old one kept as "-shaders.old". Nothing when no
// category is loaded or while Ctrl is held. A failure leaves the list on disk whole, shows alert 21 (no
// temporary file) or 2, and keeps lib_changed. 1 when written.
int lib_write_list();

// Opens the library in the browser (the installer only makes sure the list is read); 0 when the list
// cannot be read (alert 6) or the browser window cannot be opened.
int lib_open();
// The browser client's callbacks.
void lib_on_close();
void lib_on_drag_over(int entry, struct widget* w, int x, int y, int z);
void lib_on_drop(int entry, const int* selected, struct widget* w, int x, int y, int row);
// Draws the drop-target highlight of that kind (lib_target_*) and index, removing the one before.
void lib_drag_highlight(int kind, int index);
