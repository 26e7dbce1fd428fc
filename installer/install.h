// The installer's one task: the shader files under a folder the user picks are copied into the shaders
// folder, replacing older copies and their twins (B.qsd and Bm.qsd), and the source's "-shaders.lst" is
// merged into the installed one (without one, the new shaders are filed under a new category). Progress
// shows in window 20.
//
// A shader is installed whole or not at all: its files first go to numbered temporaries beside the
// installed ones, and only once all of them are complete do the old files give way. Every file operation
// names its folder by absolute path, since the pump steps between shaders let other windows change the
// current folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/messages.h"
#include "materials/shader_library.h"

struct window_rec;

constexpr int inst_progress_window = 20;
constexpr int inst_preview_item = 10;
constexpr int inst_second_text_item = 20;
constexpr int inst_name_item = 30;
constexpr int inst_count_item = 40;
constexpr int inst_preview_side = 80;
constexpr int inst_language_map_size = 10;
constexpr int64_t inst_free_space_floor = 99999;

// The state of the one installation of a run.
struct inst_state_rec {
    int cancelled = 0;           // Escape in window 20, or a full disk
    int something_installed = 0; // a shader's files are in place
    int installed_count = 0;
    int failed = 0;              // a shader could not be installed
    std::vector<std::string> installed_names;
    std::array<int32_t, inst_language_map_size> language_map{}; // source column -> loaded column, or -1
    std::string source;          // the source folder, canonical
    std::string shaders;         // the shaders folder, canonical
    // Window 20 and its items.
    window_rec* window = nullptr;
    int preview_x = 0;
    int preview_y = 0;
    std::array<widget_slot, 4> items{}; // items 10, 20, 30 and 40
};
extern inst_state_rec inst_state;

// The installation without an extra language column (the run sequence's), and the one that first makes
// sure the list has a column for the interface language.
int inst_install_run();
int inst_install_with_language();
// 1 when the installation ran; 0 when the dialog was cancelled, the source was refused, the installed
// list could not be read or window 20 did not open (nothing is then copied and the list not touched).
int inst_install();

// The folder walk's callback: the path split at its last '/' ("." without one).
int inst_walk_file(const char* path);
void inst_install_shader(const char* name, int folder_number, const char* folder);
// Deletes the installed files of the shader and of its twins, whose list entries take the name. The
// installation itself sets the same files aside first, so that a failure can put them back.
void inst_remove_old_shader(const char* name);
// The shader file, its colour-pick grid and its numbered pictures from 0 up to the first gap; the
// preview stays.
void inst_delete_shader_files(const char* name);
// The first entry (categories, then entries, in order) named `old_name` takes `new_name`.
void inst_rename_list_entry(const char* old_name, const char* new_name);

// After the walk: the source list merged, or else a new category for the unlisted shaders.
void inst_merge_or_new_category(int folder_number, const char* folder);
// Merges "-shaders.lst" of the source folder into the loaded list; 0 when there is none or it cannot be
// opened.
int inst_merge_list();
// The loaded category whose label in `column` is `label`, -1 when none (also for a column of -1).
int inst_find_group(const char* label, int column);
// One source entry: its name and the labels of the source's `column_count` columns, read from the open
// list into the category; `map` gives the loaded column of each source column.
void inst_merge_entry(lib_category* group, const int32_t* map, int column_count);

// Window 20: 0 when it cannot be opened.
int inst_progress_open();
void inst_progress_close();
void inst_progress_key(window_rec* window, int key);
// 80 x 80 pixels (0x00RRGGBB) drawn at item 10.
void inst_progress_preview(const uint32_t* pixels);
// Item 40 "(count)"; item 30 and item 20 the texts when given.
void inst_progress_text(const char* name, const char* second, int count);
// The source's preview of a shader (by its file name, in the folder given): 6400 pixels, or empty when
// the file is missing, short, or decodes to fewer pixels.
std::vector<uint32_t> inst_read_preview(const std::string& folder, const char* shader_name);

// Helpers the installation does not call: a category of that label in every column, and an entry of
// that name and label in every column (nothing when an argument is missing).
lib_category* inst_append_group(const char* label);
lib_entry* inst_append_entry(lib_category* group, const char* file_name, const char* label);
