#include "ui/platform/win_dialogs.h"

file_dialog_answerer file_dialog_responder;

namespace {

int ask(file_dialog_kind kind, const char* title, int filter, std::string* file_out, std::string& folder_out) {
    if (!file_dialog_responder) return 0;
    std::string file, folder;
    if (!file_dialog_responder({kind, title ? title : "", filter}, file, folder)) return 0;
    if (file_out) *file_out = file;
    folder_out = folder;
    return 1;
}

} // namespace

int win_choose_folder(const char* title, const char*, std::string& folder_out) {
    return ask(file_dialog_kind::choose_folder, title, 0, nullptr, folder_out);
}
int win_open_image_dialog(const char* title, const char*, std::string& file_out, std::string& folder_out) {
    return ask(file_dialog_kind::open_image, title, 0, &file_out, folder_out);
}
int win_open_scene_dialog(const char* title, std::string& file_out, std::string& folder_out, int kind) {
    return ask(file_dialog_kind::open_scene, title, kind, &file_out, folder_out);
}
int win_save_scene_dialog(const char* title, std::string& file_out, std::string& folder_out) {
    return ask(file_dialog_kind::save_scene, title, 0, &file_out, folder_out);
}
