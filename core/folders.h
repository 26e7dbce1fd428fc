// The four well-known folders, changing into them by kind, finding files in them, copying files, and the
// extension lists by which option files and pictures are recognised.
#pragma once

#include <cstdint>
#include <string>

struct folder_rec {
    std::string path;  // absolute, '/' separated
    int number = 0;    // 0 start-up, -1 chosen in a dialog or found by a search; changing folders ignores it
    bool flag = false; // found (resource) or set (shaders, document)
};

extern folder_rec folder_startup;
extern folder_rec folder_resource;
extern folder_rec folder_shaders;
extern folder_rec folder_document;

// The file whose presence marks the resource folder, compared without regard to case.
constexpr const char* resource_marker_name = "quilvar.res";
// The installer keeps its resources in this sub-folder of the start-up folder.
constexpr const char* installer_resource_folder = "resource";
// The file that marks the shaders folder.
constexpr const char* shaders_list_name = "-shaders.lst";

// Items end with "-": "name-" in the type list, ".ext-" in the others; each list holds at most 255
// characters and the picture list is built from the image formats.
constexpr size_t file_list_max = 255;
struct file_type_lists {
    std::string types;
    std::string option_exts;
    std::string third_exts;
    std::string picture_exts;
};
extern file_type_lists file_lists;

void folder_init();
void folder_document_init();
void folder_document_reset();

// Each gives 1 when the current folder is the one asked for, else 0.
int folder_enter(int number, const char* path);
int folder_enter_startup();
int folder_enter_resource();
int folder_enter_prefs();
int folder_leave_prefs();
int folder_enter_document();
int folder_enter_shaders();
int folder_enter_kind(int kind);

int folder_set_shaders(int number, const char* path);
int folder_ask_shaders();
int folder_find_resource_in(int number, const char* path);
void folder_search_resource(int number, const char* path);

// Walk callbacks, called with the full path of every file.
int folder_resource_cb(const char* path);
int folder_shaders_cb(const char* path);

// Configured lists; an item that does not fit or is empty is dropped.
void file_add_type(const char* name);
void file_add_option_ext(const char* ext);
void file_add_ext(const char* ext);

// Names may come from files written on Windows: '\' separates folders, and a name that does not exist as
// written is looked up without regard to case in its folder. Gives the name to open in the current folder,
// or "" when there is no such file.
std::string file_actual_name(const char* name);
// A name taken from a file or list is opened, copied or deleted only when it is a plain file name: not
// empty, no folder part ('/' or '\\'), not "." or "..", so that it cannot reach outside its folder.
bool file_is_plain_name(const char* name);

int file_exists(const char* name);
// Looks name up in the current, resource, start-up, document and shaders folders in turn and stays in the
// folder where it was found: 1 when found.
int file_find(const char* name);

int file_ext_in_list(const char* name, const std::string& list);
int file_is_option_file(const char* name);
int file_has_option_ext(const char* name);
int file_is_picture(const char* name);
int file_is_openable(const char* name);
int file_is_scene_stub(const char* name);

// File dialogs captioned by label messages; each sets its folder number to -1 and gives non-zero when the
// user chose a file.
int folder_dialog_open(int* number, std::string& folder, int title_n, int second_n);
int folder_dialog_picture(std::string& name, int title_n, int* number, std::string& folder);
int folder_dialog_scene(std::string& name, int title_n, int* number, std::string& folder, int kind);
int folder_dialog_save(std::string& name, int title_n, int* number, std::string& folder);

// 1 when the whole file was copied; the current folder is then dst_folder. The destination is replaced
// only by a complete copy.
int file_copy(const char* src_name, int src_number, const char* src_folder, const char* dst_name, int dst_number,
              const char* dst_folder);
int64_t file_free_space();
