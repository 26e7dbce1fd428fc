/*
 * Turns each dialog call into a request, lets the chooser or an installed responder answer it, and
 * shapes the answer into a file name and a folder. The public dialogs differ in the kind they
 * pass, the outputs they take and the remembered folder they use. win_dialog_request reads that
 * folder as the starting place, and ask writes it back after a success. Scene, save and folder
 * dialogs share one folder, while pictures have their own.
 */
#include "ui/platform/win_dialogs.h"

#include <fnmatch.h>
#include <unistd.h>

#include "core/messages.h"
#include "core/program.h"
#include "ui/platform/file_chooser.h"
#include "ui/platform/window.h"

file_dialog_answerer file_dialog_responder;
std::string last_scene_folder;
std::string last_image_folder;

namespace {

constexpr int label_pictures = 321;

std::string current_folder() {
    char buf[4096];
    // getcwd gives null when the path does not fit the buffer or cannot be found; the root then
    // serves.
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// Fills an empty remembered folder and returns the variable itself, so even a cancelled dialog
// leaves it set, and a later change of the current folder does not move the start.
std::string& started(std::string& last) {
    if (last.empty()) last = current_folder();
    return last;
}

// An unknown kind gives the installer an empty list, which means every file, but gives other
// programs the option files.
std::vector<file_dialog_filter> scene_filters(int kind) {
    if (g_profile.installer) {
        switch (kind) {
        case 1: return {{"Quilvaris Native", "*.opt"}, {"Cad Render", "*.cad"}};
        case 2: return {{"ARC+ GS1 ( *.gs1 )", "*.gs1"}, {"ARC+ GS1 ( *.* )", "*.*"}};
        case 3: return {{"Autodesk DXF 12 ( *.dxf )", "*.dxf"}, {"Autodesk DXF 12 ( *.* )", "*.*"}};
        default: return {};
        }
    }
    switch (kind) {
    case 1: return {{"Quilvaris", "*.opt"}};
    case 2: return {{"ARC GS1", "*.gs1"}};
    case 3: return {{"*.DXF", "*.dxf"}, {"*.*", "*.*"}};
    default: return {{"Quilvaris OPT", "*.opt"}};
    }
}

// Stops at one character, so "/" stays while "/data//" becomes "/data".
std::string without_trailing_slash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The answer of the chooser or the responder, with the results' rules: the folder of the chosen file (the
// root keeping its "/"), and no name longer than the callers' field.
int ask(const file_dialog_request& request, std::string* file_out, std::string& folder_out, std::string& last) {
    std::string file, folder;
    const bool chosen = file_dialog_responder ? file_dialog_responder(request, file, folder)
                                              : file_chooser_run(request, file, folder);
    // Nothing has been written yet, so a cancel keeps the outputs and the remembered folder.
    if (!chosen) return 0;
    if (folder.empty()) folder = request.start_folder;
    // A file with a leading slash overrides the folder, any other is joined to it: "/data/" and
    // "a.opt" give "/data/a.opt". The root gives "//a.opt", whose folder part is still "/".
    std::string path = file.empty() ? folder : file[0] == '/' ? file : without_trailing_slash(folder) + "/" + file;
    std::string dir, name;
    if (file.empty()) {
        dir = without_trailing_slash(folder);
    } else {
        // Cutting the joined path moves folders out of the name: "sub/a.opt" chosen in "/data"
        // gives "/data/sub" and "a.opt".
        dir = win_dialog_folder_of(path);
        name = path.substr(path.rfind('/') + 1);
    }
    // A file dialog also refuses an empty name, as from a path ending in "/". The folder dialog
    // passes null and skips this test. The outputs are written only after it, so a refusal leaves
    // them unchanged.
    if (file_out && (name.empty() || name.size() > dialog_name_max)) {
        win_beep();
        return 0;
    }
    if (file_out) *file_out = name;
    folder_out = dir;
    last = dir;
    return 1;
}

} // namespace

// Building a request is not free of effects: an empty remembered folder is filled on the way.
file_dialog_request win_dialog_request(file_dialog_kind kind, const char* title, int scene_kind) {
    file_dialog_request r{};
    r.kind = kind;
    r.title = title ? title : "";
    r.filter = scene_kind;
    switch (kind) {
    case file_dialog_kind::choose_folder:
        r.filters = {{" ", "*.*"}};
        r.start_folder = started(last_scene_folder);
        break;
    case file_dialog_kind::open_image:
        r.filters = {{msg_text(label_pictures), "*.TGA;*.BMP"}};
        r.start_folder = started(last_image_folder);
        break;
    case file_dialog_kind::open_scene:
        r.filters = scene_filters(scene_kind);
        r.start_folder = started(last_scene_folder);
        break;
    case file_dialog_kind::save_scene:
        if (g_profile.installer) {
            r.filters = {{"Quilvaris DB", "*.db"}};
            // The installer may save into a folder that does not exist yet and is not asked about
            // replacing a file; other programs have both rules the other way round.
            r.folder_must_exist = false;
        } else {
            r.filters = {{"Quilvaris OPT", "*.opt"}};
            r.confirm_overwrite = true;
        }
        r.must_exist = false;
        r.start_folder = started(last_scene_folder);
        break;
    }
    return r;
}

bool win_dialog_matches(const std::string& name, const std::string& patterns) {
    size_t from = 0;
    // The last pattern ends at the end of the string, which puts the next start one past it and
    // ends the loop. An empty list is tried as one empty pattern, which matches nothing.
    while (from <= patterns.size()) {
        size_t end = patterns.find(';', from);
        if (end == std::string::npos) end = patterns.size();
        const std::string one = patterns.substr(from, end - from);
        // "*.*" stands for every file, a name without a dot too.
        if (one == "*.*" || one == "*") return true;
        // fnmatch gives 0 for a match, so "sky.bmp" fails "*.TGA" and then matches "*.BMP".
        if (!one.empty() && ::fnmatch(one.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        from = end + 1;
    }
    return false;
}

// A path without a slash gives an empty string, "/a.opt" gives "/" and "/data/a.opt" gives
// "/data".
std::string win_dialog_folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int win_choose_folder(const char* title, const char*, std::string& folder_out) {
    return ask(win_dialog_request(file_dialog_kind::choose_folder, title, 0), nullptr, folder_out, last_scene_folder);
}

int win_open_image_dialog(const char* title, const char*, std::string& file_out, std::string& folder_out) {
    return ask(win_dialog_request(file_dialog_kind::open_image, title, 0), &file_out, folder_out, last_image_folder);
}

int win_open_scene_dialog(const char* title, std::string& file_out, std::string& folder_out, int kind) {
    return ask(win_dialog_request(file_dialog_kind::open_scene, title, kind), &file_out, folder_out,
               last_scene_folder);
}

int win_save_scene_dialog(const char* title, std::string& file_out, std::string& folder_out) {
    return ask(win_dialog_request(file_dialog_kind::save_scene, title, 0), &file_out, folder_out, last_scene_folder);
}
