// The file dialogs of the platform layer. Each gives 1 when the user chose a file, 0 when cancelled (the
// outputs are then unchanged).
#pragma once

#include <string>

// The folder of a chosen existing file.
int win_choose_folder(const char* title, const char* ignored, std::string& folder_out);
// An existing picture: its name without the folder, and its folder.
int win_open_image_dialog(const char* title, const char* ignored, std::string& file_out, std::string& folder_out);
// An existing file of the kind's filter (1 option files, 2 GS1, 3 DXF, others option files).
int win_open_scene_dialog(const char* title, std::string& file_out, std::string& folder_out, int kind);
// A scene option file to save.
int win_save_scene_dialog(const char* title, std::string& file_out, std::string& folder_out);
