// The file dialogs of the platform layer. Each gives 1 when the user chose a file, 0 when cancelled (the
// outputs are then unchanged).
#pragma once

#include <functional>
#include <string>

// The folder of a chosen existing file.
int win_choose_folder(const char* title, const char* ignored, std::string& folder_out);
// An existing picture: its name without the folder, and its folder.
int win_open_image_dialog(const char* title, const char* ignored, std::string& file_out, std::string& folder_out);
// An existing file of the kind's filter (1 option files, 2 GS1, 3 DXF, others option files).
int win_open_scene_dialog(const char* title, std::string& file_out, std::string& folder_out, int kind);
// A scene option file to save.
int win_save_scene_dialog(const char* title, std::string& file_out, std::string& folder_out);

// What a dialog asks, for whatever answers it.
enum class file_dialog_kind { choose_folder, open_image, open_scene, save_scene };
struct file_dialog_request {
    file_dialog_kind kind;
    std::string title;
    int filter = 0; // the scene dialog's kind
};
// Gives true with the chosen file (empty for a folder) and folder, or false for a cancel.
using file_dialog_answerer = std::function<bool(const file_dialog_request&, std::string& file, std::string& folder)>;
// Until the dialogs are drawn inside the main frame, only this answers them (tests install it through
// test_answer_file_dialogs); without it every dialog is cancelled.
extern file_dialog_answerer file_dialog_responder;
