/*
 * Moves the process's current folder between the start-up, resource, shaders and document folders,
 * and finds, classifies and copies files by names relative to it. The folder records and extension
 * lists are shared state, filled by folder_init, which has to run while the current folder is
 * still the start-up one. The resource and shaders folders are located on first need: a walk hands
 * file paths to a callback, the callback stores the folder holding the marker file, and the enter
 * call then changes into it. Many of these calls leave the current folder changed, so a caller has
 * to enter the folder it needs before using a relative name.
 */
#include "core/folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/file_io.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "images/image_file.h"
#include "scene/import.h"
#include "ui/platform/folder_walk.h"
#include "ui/platform/win_dialogs.h"
#include "ui/platform/cursor.h"

folder_rec folder_startup;
folder_rec folder_resource;
folder_rec folder_shaders;
folder_rec folder_document;
file_type_lists file_lists;

namespace {

constexpr int alert_folder = 0;
constexpr int alert_shaders_folder = 35;
constexpr int label_shaders_title = 260;
constexpr int label_shaders_second = 261;
constexpr size_t copy_block = 65000;
constexpr const char* resource_missing = "ZIvI resource missing ! ";

// The extensions this installation takes for option files; nothing else configures the lists.
constexpr const char* installed_option_exts[] = {"opt"};

// A null path becomes "", which the callers treat as nothing to find or enter.
std::string slashes(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// The folder part of a path (without its last separator) and the name after it.
std::string folder_of(const std::string& path) {
    // "a/b.opt" gives "a", "b.opt" gives "." and "/b.opt" gives "/", since an empty string there
    // could not be opened as a folder.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
std::string name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lowers ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// An item goes in whole or not at all, so the list never ends in half an extension. With 252
// characters held, ".opt-" would make 257 and is dropped, while a later three-character item still
// fits.
void add_item(std::string& list, const std::string& item) {
    if (list.size() + item.size() <= file_list_max) list += item;
}

bool enter(const folder_rec& f) { return folder_enter(f.number, f.path.c_str()) == 1; }

// Folders are kept as absolute paths: a relative one would name another folder after the next change.
std::string current_folder() {
    // A failed getcwd gives "", and folder_enter refuses an empty path, so a record made from it
    // cannot be entered by mistake.
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// Where a call lands when the document or shaders folder cannot be entered: the resource folder, or the
// installer's start-up folder.
void fall_back_and_alert(int alert, const folder_rec& f) {
    if (g_profile.installer)
        folder_enter_startup();
    else
        folder_enter_resource();
    err_format(alert, f.number, f.path);
    err_alert(0);
}

} // namespace

// ---- Start-up and reset

void folder_init() {
    // This record comes first because it reads the current folder and the document record copies
    // its path. The resource and shaders records keep a false flag, which makes their first use
    // start a search.
    folder_startup = folder_rec{current_folder(), 0, true};
    folder_resource = folder_rec{};
    folder_shaders = folder_rec{};
    folder_document = folder_rec{folder_startup.path, 0, true};
    file_lists = file_type_lists{};
    for (const char* ext : installed_option_exts) file_add_option_ext(ext);
    // The format table ends with a null pointer; formats without a tag add no extension. Tags are
    // lowered because file_ext_in_list lowers the name it looks up.
    for (const image_format* const* f = image_formats; *f; ++f)
        if ((*f)->tag && *(*f)->tag) add_item(file_lists.picture_exts, "." + lower((*f)->tag) + "-");
}

void folder_document_init() { folder_document = folder_rec{folder_startup.path, folder_startup.number, true}; }
void folder_document_reset() { folder_document_init(); }

// ---- Changing folders

int folder_enter(int, const char* path) {
    if (!path || !*path) return 0;
    return chdir(slashes(path).c_str()) == 0 ? 1 : 0;
}

int folder_enter_startup() { return enter(folder_startup) ? 1 : 0; }

int folder_enter_resource() {
    if (g_profile.installer) {
        // A fixed sub-folder, and no search.
        folder_resource = folder_rec{folder_startup.path + "/" + installer_resource_folder, folder_startup.number, true};
        return enter(folder_resource) ? 1 : 0;
    }
    // The search runs only while the flag is false. It always ends with the flag set, falling back
    // to the start-up folder, so later calls go straight to the recorded path.
    if (!folder_resource.flag) folder_search_resource(folder_startup.number, folder_startup.path.c_str());
    if (enter(folder_resource)) return 1;
    err_fatal(resource_missing);
    return 0;
}

int folder_enter_prefs() { return folder_enter_resource(); }
int folder_leave_prefs() { return folder_enter_resource(); }

int folder_enter_document() {
    // With no document folder set this gives 0 quietly and leaves the current folder alone; the
    // alert is for a recorded folder that cannot be entered.
    if (!folder_document.flag) return 0;
    if (enter(folder_document)) return 1;
    fall_back_and_alert(alert_folder, folder_document);
    return 0;
}

int folder_enter_shaders() {
    if (!folder_shaders.flag) {
        cursor_busy(1);
        folder_enter_startup();
        win_walk_folder(folder_startup.path.c_str(), folder_shaders_cb, 1);
        // The busy cursor ends before the user may be asked for the folder.
        cursor_busy(0);
        if (!folder_shaders.flag && !folder_ask_shaders()) return 0;
    }
    if (enter(folder_shaders)) return 1;
    fall_back_and_alert(alert_shaders_folder, folder_shaders);
    return 0;
}

int folder_enter_kind(int kind) {
    switch (kind) {
    // Kinds 0 and 1 succeed without changing the current folder; an unknown kind fails, also
    // without a change.
    case 0:
    case 1: return 1;
    case 2: return folder_enter_document();
    case 3: return folder_enter_shaders();
    case 4: return folder_enter_startup();
    case 5: return folder_enter_resource();
    default: return 0;
    }
}

// Success leaves the resource folder current, not the shaders folder. Failure clears the flag, so
// the next folder_enter_shaders searches again.
int folder_set_shaders(int number, const char* path) {
    if (!folder_enter(number, path)) {
        folder_shaders.flag = false;
        return 0;
    }
    folder_shaders = folder_rec{current_folder(), number, true};
    folder_enter_resource();
    return 1;
}

int folder_ask_shaders() {
    int number = -1;
    std::string folder;
    // Cancelling, or picking a folder that cannot be entered, keeps the earlier shaders record,
    // unlike folder_set_shaders.
    if (!folder_dialog_open(&number, folder, label_shaders_title, label_shaders_second)) return 0;
    // The user may pick a folder that cannot be entered; that is worth a notice, not the end of the run.
    if (!folder_enter(-1, folder.c_str())) {
        err_format(alert_folder, -1, folder);
        err_alert(0);
        return 0;
    }
    folder_shaders = folder_rec{current_folder(), -1, true};
    folder_enter_resource();
    return 1;
}

int folder_find_resource_in(int number, const char* path) {
    if (!folder_enter(number, path)) return 0;
    // The path is passed on in absolute form because folder_search_resource enters it before
    // walking it; a relative one would be resolved a second time from inside itself. The result 1
    // says that the path was entered, not that the marker was found.
    folder_search_resource(number, current_folder().c_str());
    return 1;
}

void folder_search_resource(int number, const char* path) {
    cursor_busy(1);
    folder_resource.flag = false;
    folder_enter(number, path);
    win_walk_folder(slashes(path).c_str(), folder_resource_cb, 1);
    if (!folder_resource.flag) folder_resource = folder_rec{folder_startup.path, folder_startup.number, true};
    cursor_busy(0);
}

// ---- Walk callbacks

int folder_resource_cb(const char* path) {
    std::string p = slashes(path);
    // Each match overwrites the one before, so the last marker file reported decides.
    if (text_compare_nocase(name_of(p).c_str(), resource_marker_name) == 0)
        folder_resource = folder_rec{folder_of(p), -1, true};
    return 0;
}

int folder_shaders_cb(const char* path) {
    std::string p = slashes(path);
    if (text_compare_nocase(name_of(p).c_str(), shaders_list_name) != 0) return 0;
    folder_shaders.flag = false;
    std::string folder = folder_of(p);
    // The folder is recorded only after it has been entered once, and a match that cannot be
    // entered also drops an earlier one. Going back to the resource folder undoes the trial
    // change.
    if (folder_enter(-1, folder.c_str())) {
        folder_shaders = folder_rec{folder, -1, true};
        folder_enter_resource();
    }
    return 0;
}

// ---- Extension lists

void file_add_type(const char* name) {
    if (name && *name) add_item(file_lists.types, std::string(name) + "-");
}
// The extension comes without its dot and is stored as given. Lookups are in lower case, so it has
// to be lower case to match.
void file_add_option_ext(const char* ext) {
    if (ext && *ext) add_item(file_lists.option_exts, "." + std::string(ext) + "-");
}
void file_add_ext(const char* ext) {
    if (ext && *ext) add_item(file_lists.third_exts, "." + std::string(ext) + "-");
}

// ---- Finding and testing files

std::string file_actual_name(const char* name) {
    std::string p = slashes(name);
    if (p.empty()) return "";
    // The exact spelling wins over other matches and saves reading the folder.
    if (is_file(p)) return p;
    std::string folder = folder_of(p), base = name_of(p);
    if (base.empty()) return "";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return "";
    // Several spellings may match; the first in byte order is taken, whatever the listing's order.
    std::string best;
    while (const dirent* d = readdir(dir)) {
        if (text_compare_nocase(d->d_name, base.c_str()) != 0) continue;
        // A name given without a folder comes back without one, not as "./name".
        std::string candidate = p.find('/') == std::string::npos ? d->d_name : folder + "/" + d->d_name;
        if (is_file(candidate) && (best.empty() || candidate < best)) best = candidate;
    }
    closedir(dir);
    return best;
}

int file_exists(const char* name) { return file_actual_name(name).empty() ? 0 : 1; }

int file_find(const char* name) {
    if (!name || !*name) return 0;
    if (file_exists(name)) return 1;
    // The flag test keeps a mere lookup from starting the resource search. When no folder has the
    // file, the current folder stays at the last one reached.
    if (folder_resource.flag && folder_enter_resource() && file_exists(name)) return 1;
    if (folder_enter_startup() && file_exists(name)) return 1;
    if (folder_document.flag) {
        folder_enter_document(); // where a failure leaves it, the test is made all the same
        if (file_exists(name)) return 1;
    }
    if (folder_shaders.flag) {
        folder_enter_shaders();
        if (file_exists(name)) return 1;
    }
    return 0;
}

int file_ext_in_list(const char* name, const std::string& list) {
    if (!name) return 0;
    while (*name == ' ' || *name == '\t') ++name;
    // Only the first word counts: " Photo.TGA x" gives the word "Photo.TGA" and the item ".tga-".
    // The dot in front and the "-" behind make the substring search match whole extensions, so
    // ".tg" does not match ".tga-".
    size_t len = std::strcspn(name, " \t");
    std::string word(name, len);
    size_t dot = word.rfind('.');
    // A dot followed by a separator belongs to a folder name, as in "v1.2/readme", and is no
    // extension.
    if (dot == std::string::npos || word.find_first_of("\\/", dot) != std::string::npos) return 0;
    std::string item = lower(word.substr(dot));
    item += "-";
    return list.find(item) != std::string::npos ? 1 : 0;
}

int file_is_option_file(const char* name) { return file_ext_in_list(name, file_lists.option_exts); }
int file_has_option_ext(const char* name) { return file_is_option_file(name); }
int file_is_picture(const char* name) { return file_ext_in_list(name, file_lists.picture_exts); }
int file_is_openable(const char* name) { return file_is_option_file(name) || import_file_type(name) >= 0 ? 1 : 0; }
int file_is_scene_stub(const char*) { return 0; }

// ---- File dialogs

int folder_dialog_open(int* number, std::string& folder, int title_n, int second_n) {
    if (number) *number = -1;
    return win_choose_folder(msg_text(title_n), msg_text(second_n), folder);
}

int folder_dialog_picture(std::string& name, int title_n, int* number, std::string& folder) {
    if (number) *number = -1;
    return win_open_image_dialog(msg_text(title_n), file_lists.picture_exts.c_str(), name, folder);
}

int folder_dialog_scene(std::string& name, int title_n, int* number, std::string& folder, int kind) {
    if (number) *number = -1;
    return win_open_scene_dialog(msg_text(title_n), name, folder, kind);
}

int folder_dialog_save(std::string& name, int title_n, int* number, std::string& folder) {
    if (number) *number = -1;
    return win_save_scene_dialog(msg_text(title_n), name, folder);
}

// ---- Copying

int file_copy(const char* src_name, int src_number, const char* src_folder, const char* dst_name, int dst_number,
              const char* dst_folder) {
    if (!src_name || !dst_name || !*dst_name) return 0;
    if (!folder_enter(src_number, src_folder)) return 0;
    std::string src = file_actual_name(src_name);
    if (src.empty()) return 0;
    // The source is opened before the change to the destination folder, after which its relative
    // name would no longer lead to it; the descriptor stays valid.
    int in = fio_open(src.c_str(), fio_read_only);
    if (in < 0) return 0;
    struct stat src_st;
    bool have_src_st = fstat(in, &src_st) == 0;
    if (!folder_enter(dst_number, dst_folder)) {
        fio_close(in);
        return 0;
    }
    // The destination name is used as spelled, without the case-blind lookup, so an existing file
    // that differs in case is not the one replaced.
    std::string dst = slashes(dst_name);
    // Emptying the destination would empty the source when both are one file.
    struct stat dst_st;
    // Device and inode together identify a file, so links and other spellings of the source are
    // caught too. A destination that does not exist fails stat and passes.
    if (have_src_st && stat(dst.c_str(), &dst_st) == 0 && dst_st.st_dev == src_st.st_dev &&
        dst_st.st_ino == src_st.st_ino) {
        fio_close(in);
        return 0;
    }
    // The copy goes to a temporary file that replaces the destination only when it is complete.
    fio_stream out;
    std::string tmp;
    if (!fio_save_begin(out, dst, "qvlcopy%d.tmp", tmp)) {
        fio_close(in);
        return 0;
    }
    char* block = static_cast<char*>(mem_alloc(copy_block));
    bool good = true;
    for (;;) {
        int64_t n = fio_read(in, block, copy_block);
        if (n < 0) good = false;
        // Zero is the end of the source and a normal finish; a negative count also stops the loop
        // but marks the copy as failed.
        if (n <= 0) break;
        if (!out.write(block, static_cast<size_t>(n))) {
            good = false;
            break;
        }
    }
    mem_free(block);
    fio_close(in);
    if (!good) {
        // Without the commit nobody else removes the temporary file, so it is done here;
        // fio_save_commit cleans up after its own failures.
        out.close();
        fio_remove(tmp.c_str());
        return 0;
    }
    return fio_save_commit(out, tmp, dst) ? 1 : 0;
}

bool file_is_plain_name(const char* name) {
    return name && *name && !std::strpbrk(name, "/\\") && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The system does not measure free disk space; its users take -1 as plenty.
int64_t file_free_space() { return -1; }
