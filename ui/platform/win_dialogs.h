// The file dialogs of the platform layer. Each gives 1 when the user chose a file, 0 when cancelled (the
// outputs are then unchanged). A dialog shows our own chooser inside the main frame; tests answer it
// through a responder instead. A chosen name longer than the callers' 63-character field is refused: a cut
// name would open another file.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The folder of a chosen existing file.
int win_choose_folder(const char* title, const char* ignored, std::string& folder_out);
// An existing picture: its name without the folder, and its folder.
int win_open_image_dialog(const char* title, const char* ignored, std::string& file_out, std::string& folder_out);
// An existing file of the kind's filter (1 option files, 2 GS1, 3 DXF, others option files).
int win_open_scene_dialog(const char* title, std::string& file_out, std::string& folder_out, int kind);
// A scene option file to save.
int win_save_scene_dialog(const char* title, std::string& file_out, std::string& folder_out);

// Where the scene and folder dialogs, and the picture dialog, start; each keeps the folder of the last
// file chosen in it. Empty until set: the current folder.
extern std::string last_scene_folder;
extern std::string last_image_folder;

constexpr size_t dialog_name_max = 63;

// One entry of a dialog's list of file types: patterns separated by ';', matched without regard to case.
struct file_dialog_filter {
    std::string description;
    std::string pattern;
    bool operator==(const file_dialog_filter&) const = default;
};

// What a dialog asks, for whatever answers it.
enum class file_dialog_kind { choose_folder, open_image, open_scene, save_scene };
struct file_dialog_request {
    file_dialog_kind kind;
    std::string title;
    int filter = 0;                          // the scene dialog's kind
    std::vector<file_dialog_filter> filters; // the first is selected; none: every file
    std::string start_folder;
    bool must_exist = true;                  // the chosen file must exist (open dialogs)
    bool folder_must_exist = true;           // save: the file's folder must exist
    bool confirm_overwrite = false;          // save: replacing an existing file is asked first
};
// Gives true with the chosen file (empty for a folder) and folder, or false for a cancel.
using file_dialog_answerer = std::function<bool(const file_dialog_request&, std::string& file, std::string& folder)>;
// Answers every dialog in place of the chooser while set (tests install it through test_answer_file_dialogs).
extern file_dialog_answerer file_dialog_responder;

// The request each dialog makes, with the running program's filters and flags.
file_dialog_request win_dialog_request(file_dialog_kind kind, const char* title, int scene_kind);
// Whether a file name matches one of the ';'-separated patterns, ignoring case.
bool win_dialog_matches(const std::string& name, const std::string& patterns);
// The folder part of a path: cut before its last '/', the root keeping its "/".
std::string win_dialog_folder_of(const std::string& path);
