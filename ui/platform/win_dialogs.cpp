#include "ui/platform/win_dialogs.h"

// The dialogs are drawn inside the main frame once the windows exist; until then every dialog is cancelled.
int win_choose_folder(const char*, const char*, std::string&) { return 0; }
int win_open_image_dialog(const char*, const char*, std::string&, std::string&) { return 0; }
int win_open_scene_dialog(const char*, std::string&, std::string&, int) { return 0; }
int win_save_scene_dialog(const char*, std::string&, std::string&) { return 0; }
