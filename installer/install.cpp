#include "installer/install.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <strings.h>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "materials/lib_browser.h"
#include "render/render_keys.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/folder_walk.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

inst_state_rec inst_state;

namespace {

constexpr int label_source_title = 264;
constexpr int label_new_category = 90;
constexpr int label_installed = 340;
constexpr int alert_write_failed = 2;
constexpr int alert_list_unreadable = 6;
constexpr int alert_malformed = 24;
constexpr int alert_disk_full = 30;
constexpr int alert_source_is_shaders = 85;
constexpr int key_escape = 27;
constexpr const char* temp_pattern = "-qsdinst%d.tmp";
constexpr size_t word_size = 256;

bool with_language = false;
// The merge's reading: into an empty library (read whole), and the first malformed entry's line.
bool merge_whole = false;
int32_t merge_bad_line = -1;

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return !path.empty() && ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string base_of(const char* name) {
    std::string s = name ? name : "";
    const size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The shaders folder of this installation, by absolute path.
const std::string& shaders_folder() { return inst_state.shaders.empty() ? folder_shaders.path : inst_state.shaders; }

// The file's path as it exists in the folder (exact name first, then without regard to case); "" when missing.
std::string existing(const std::string& folder, const std::string& name) {
    if (!file_is_plain_name(name.c_str())) return "";
    return file_actual_name(join(folder, name).c_str());
}

std::string picture_name(const std::string& base, int k) { return base + std::to_string(k) + ".tga"; }

// Takes one installed file away (by the name found); false stops the walk.
using take_file = std::function<bool(const std::string& path)>;

bool remove_file(const std::string& path) {
    fio_remove(path.c_str());
    return true;
}

// Hands the shader's installed files to `take`: the shader, its grid, its pictures up to the first gap.
// Each is looked up, whatever its case, after the one before was taken.
bool each_shader_file(const char* name, const take_file& take) {
    const std::string& folder = shaders_folder();
    const std::string base = base_of(name);
    for (const std::string& wanted : {std::string(name), base + ".cpk"}) {
        const std::string path = existing(folder, wanted);
        if (!path.empty() && !take(path)) return false;
    }
    for (int k = 0;; ++k) {
        const std::string path = existing(folder, picture_name(base, k));
        if (path.empty()) return true;
        if (!take(path)) return false;
    }
}

// The installed shader's files, then its twins' ("alu.qsd" gives way for "alum.qsd" and the reverse);
// the twins' names as found go to `twins`, whose list entries take the new name.
bool each_old_file(const char* name, const take_file& take, std::vector<std::string>& twins) {
    const std::string base = base_of(name);
    if (!existing(shaders_folder(), name).empty() && !each_shader_file(name, take)) return false;
    const bool ends_m = !base.empty() && base.back() == 'm';
    for (const std::string& twin : {base + "m.qsd", (ends_m ? base.substr(0, base.size() - 1) : base) + ".qsd"}) {
        const std::string path = existing(shaders_folder(), twin);
        if (path.empty()) continue;
        twins.push_back(name_of(path));
        if (!each_shader_file(twins.back().c_str(), take)) return false;
    }
    return true;
}

// A name in the shaders folder that is free and not yet taken by this shader's set.
std::string free_temp_name(const std::vector<std::string>& taken) {
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, temp_pattern, i);
        bool used = false;
        for (const std::string& t : taken) used = used || t == name;
        struct stat st;
        if (!used && ::lstat(join(shaders_folder(), name).c_str(), &st) != 0) return name;
    }
    return "";
}

// One file of a shader's set: where it comes from, the temporary it is copied to, the name it takes.
struct set_file {
    std::string source_name;
    std::string temp;
    std::string name;
};

// The files of the shader in the source folder: pictures, grid and preview first, the shader last.
std::vector<set_file> source_set(const std::string& folder, const char* name) {
    std::vector<set_file> set;
    const std::string base = base_of(name);
    auto add = [&](const std::string& wanted) {
        const std::string path = existing(folder, wanted);
        if (path.empty()) return false;
        set.push_back({name_of(path), "", wanted});
        return true;
    };
    for (int k = 0; add(picture_name(base, k)); ++k) {
    }
    add(base + ".cpk");
    add(base + ".prw");
    set.push_back({name, "", name});
    return set;
}

void remove_temps(const std::vector<set_file>& set) {
    for (const set_file& f : set)
        if (!f.temp.empty()) fio_remove(join(shaders_folder(), f.temp).c_str());
}

// Copies the set to temporaries beside the installed files; false (none left) when any copy failed.
bool copy_to_temps(const std::string& folder, std::vector<set_file>& set) {
    std::vector<std::string> taken;
    for (set_file& f : set) {
        const std::string temp = free_temp_name(taken);
        if (temp.empty() ||
            !file_copy(f.source_name.c_str(), -1, folder.c_str(), temp.c_str(), -1, shaders_folder().c_str())) {
            // file_copy leaves nothing under the name it could not complete.
            remove_temps(set);
            return false;
        }
        f.temp = temp;
        taken.push_back(temp);
    }
    return true;
}

// An old file renamed beside the others until the new set is in place: the name it was found under and
// the temporary that holds it.
struct aside_file {
    std::string path;
    std::string temp;
};

bool set_aside(const std::string& path, std::vector<aside_file>& aside) {
    const std::string temp = free_temp_name({});
    if (temp.empty()) return false;
    const std::string temp_path = join(shaders_folder(), temp);
    if (fio_rename(path.c_str(), temp_path.c_str()) != 0) return false;
    aside.push_back({path, temp_path});
    return true;
}

// The old shader's and its twins' files, and any file the new set would be renamed over (a preview,
// which is not deleted otherwise), go aside; false when one could not.
bool set_old_files_aside(const char* name, const std::vector<set_file>& set, std::vector<aside_file>& aside,
                         std::vector<std::string>& twins) {
    const take_file take = [&aside](const std::string& path) { return set_aside(path, aside); };
    if (!each_old_file(name, take, twins)) return false;
    for (const set_file& f : set) {
        const std::string path = join(shaders_folder(), f.name);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && !take(path))
            return false;
    }
    return true;
}

// Newest first, so each name gets back the file it had.
void put_back(const std::vector<aside_file>& aside) {
    for (auto a = aside.rbegin(); a != aside.rend(); ++a) fio_rename(a->temp.c_str(), a->path.c_str());
}

// Renames the temporaries into place in the set's order, so the shader comes last; on a failure the files
// already in place are removed again and the caller removes the temporaries left.
bool put_in_place(std::vector<set_file>& set) {
    for (size_t i = 0; i < set.size(); ++i) {
        if (fio_rename(join(shaders_folder(), set[i].temp).c_str(), join(shaders_folder(), set[i].name).c_str()) != 0) {
            for (size_t j = 0; j < i; ++j) fio_remove(join(shaders_folder(), set[j].name).c_str());
            return false;
        }
        set[i].temp.clear();
    }
    return true;
}

// The new set replaces the old shader and its twins as one step: the old files go aside, the new ones
// in, and only then are the old ones deleted; on any failure the old ones come back under their names.
bool replace_shader(const char* name, std::vector<set_file>& set) {
    std::vector<aside_file> aside;
    std::vector<std::string> twins;
    if (!set_old_files_aside(name, set, aside, twins) || !put_in_place(set)) {
        remove_temps(set);
        put_back(aside);
        return false;
    }
    for (const aside_file& a : aside) fio_remove(a.temp.c_str());
    for (const std::string& twin : twins) inst_rename_list_entry(twin.c_str(), name);
    return true;
}

// The loaded list, read when none is: false when it exists but cannot be read, or when the shaders folder
// cannot be found (the folder service then says why).
bool read_installed_list() {
    if (lib_category_count > 0 || lib_read_list()) return true;
    if (!folder_shaders.flag || !folder_enter_shaders()) return false;
    // No list yet is an empty library; one that cannot be read would be written over.
    if (!existing(folder_shaders.path, lib_list_name).empty()) {
        lib_free();
        err_format(alert_list_unreadable);
        err_alert(0);
        return false;
    }
    lib_free();
    return true;
}

// The interface language's column, added when the list has none.
void ensure_language_column() {
    const int32_t language = msg_table.language;
    for (int32_t i = 0; i < lib_column_count && i < lib_columns_max; ++i) {
        if (lib_column_languages[size_t(i)] == language) {
            lib_language = i;
            return;
        }
    }
    if (lib_column_count >= lib_columns_max) return;
    lib_column_languages[size_t(lib_column_count)] = language;
    lib_language = lib_column_count++;
    lib_changed = 1;
}

// Reads `count` label words, keeping the first ten.
void read_labels(std::vector<std::string>& labels, int count) {
    labels.clear();
    char word[word_size];
    for (int i = 0; i < count; ++i) {
        scan_word(word);
        if (i < lib_columns_max) labels.emplace_back(word);
    }
}

// The source column whose label finds a group: the first that maps to a loaded column, -1 when none does.
int lookup_column(int kept) {
    for (int j = 0; j < kept; ++j)
        if (inst_state.language_map[size_t(j)] >= 0) return j;
    return -1;
}

// A new category at the end, its labels under their own languages; a loaded column that no source column
// fills takes the first label. Null once 99 are in use: it is then read and dropped with its entries.
lib_category* new_category(const std::vector<std::string>& labels, int kept) {
    if (lib_category_count >= lib_categories_kept) return nullptr;
    lib_category& c = lib_categories[size_t(lib_category_count++)];
    mem_free(c.entries);
    c = lib_category{};
    for (int32_t col = 0; col < lib_column_count && col < lib_columns_max; ++col) {
        const char* label = labels.empty() ? "" : labels[0].c_str();
        for (int j = 0; j < kept; ++j)
            if (inst_state.language_map[size_t(j)] == col) {
                label = labels[size_t(j)].c_str();
                break;
            }
        c.labels[col] = lib_strdup(label);
    }
    lib_changed = 1;
    return &c;
}

void merge_all() {
    std::array<int32_t, lib_columns_max> languages{};
    int file_columns = 0;
    while (scan_peek_nonblank() >= '0' && scan_peek_nonblank() <= '9') {
        const int32_t language = scan_int();
        if (file_columns < lib_columns_max) languages[size_t(file_columns)] = language;
        ++file_columns;
    }
    if (file_columns == 0) file_columns = 1; // one column, of language 0
    const int kept = file_columns < lib_columns_max ? file_columns : lib_columns_max;
    if (merge_whole) {
        lib_column_count = kept;
        for (int j = 0; j < lib_columns_max; ++j) lib_column_languages[size_t(j)] = j < kept ? languages[size_t(j)] : 0;
        lib_language = 0;
        lib_select_language();
    }
    inst_state.language_map.fill(-1);
    for (int j = 0; j < kept; ++j)
        for (int32_t col = 0; col < lib_column_count; ++col)
            if (lib_column_languages[size_t(col)] == languages[size_t(j)]) {
                inst_state.language_map[size_t(j)] = col;
                break;
            }
    const int lookup = lookup_column(kept);

    std::vector<std::string> labels;
    while (scan_skip_to_char('>')) {
        read_labels(labels, file_columns);
        int group = -1;
        if (!merge_whole && lookup >= 0)
            group = inst_find_group(labels[size_t(lookup)].c_str(), inst_state.language_map[size_t(lookup)]);
        lib_category* c = group >= 0 ? &lib_categories[size_t(group)] : new_category(labels, kept);
        for (int next = scan_peek_nonblank(); next != '>' && next != -1; next = scan_peek_nonblank())
            inst_merge_entry(c, inst_state.language_map.data(), file_columns);
    }
}

// Without a source list: the shaders that no entry names, in a new category of label 90 in every column.
// Nothing when there are none.
void new_category_of_unlisted() {
    if (lib_category_count >= lib_categories_max) return;
    if (lib_column_count <= 0) {
        lib_column_count = 1;
        lib_column_languages[0] = 0;
    }
    lib_category& slot = lib_categories[size_t(lib_category_count)];
    mem_free(slot.entries);
    slot = lib_category{};
    lib_scan_folder();
    // Every shader installed was listed already: an empty category would only be clutter.
    if (slot.entry_count == 0) return;
    const char* label = lib_strdup(msg_text(label_new_category));
    for (const char*& l : slot.labels) l = label;
    ++lib_category_count;
    lib_changed = 1;
}

widget* item_widget(int index) { return inst_state.items[size_t(index)].live(); }

int install(bool language) {
    with_language = language;
    return inst_install();
}

} // namespace

int inst_install_run() { return install(false); }
int inst_install_with_language() { return install(true); }

int inst_install() {
    const bool add_language = with_language;
    with_language = false;
    folder_enter_resource();
    lib_browser_suspend();
    ui_cancel_beep();

    int number = -1;
    std::string chosen;
    if (!folder_dialog_open(&number, chosen, label_source_title, label_source_title)) return 0;
    const std::string source = canonical(chosen);
    if (source.empty()) return 0;

    if (!read_installed_list()) return 0;
    const std::string shaders = canonical(folder_shaders.path);
    if (source == shaders) {
        // Each shader would be deleted before it is copied onto itself.
        lib_free();
        err_format(alert_source_is_shaders, source);
        err_alert(0);
        return 0;
    }
    if (add_language) ensure_language_column();

    inst_state.installed_count = 0;
    folder_enter_resource();
    if (!inst_progress_open()) {
        lib_free();
        return 0;
    }
    cursor_busy(1);
    folder_enter_shaders();
    inst_state.source = source;
    inst_state.shaders = shaders;
    inst_state.something_installed = 0;
    inst_state.cancelled = 0;
    inst_state.failed = 0;
    win_walk_folder(source.c_str(), inst_walk_file, 1);
    if (inst_state.something_installed) inst_merge_or_new_category(-1, source.c_str());
    // A source list read whole into an empty library brings its own columns.
    if (add_language) ensure_language_column();
    inst_state.installed_names.clear();
    cursor_busy(0);
    lib_write_list();
    lib_free();
    inst_progress_close();
    if (inst_state.failed) {
        err_format(alert_write_failed);
        err_alert(0);
    }
    if (inst_state.something_installed) {
        msg_format(label_installed);
        err_alert(0);
    }
    inst_state.source.clear();
    inst_state.shaders.clear();
    return 1;
}

int inst_walk_file(const char* path) {
    if (!path) return 1;
    const std::string p = path;
    const size_t slash = p.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    const std::string where = canonical(folder);
    // The shaders folder inside the source holds what is installed already, not a source.
    if (where.empty() || where == canonical(shaders_folder())) return 1;
    inst_install_shader(name.c_str(), -1, where.c_str());
    return 1;
}

void inst_install_shader(const char* name, int, const char* folder) {
    if (!name || !folder || inst_state.cancelled) return;
    const char* dot = std::strrchr(name, '.');
    if (!dot || ::strcasecmp(dot, ".qsd") != 0) return;
    // A name the list cannot hold would be installed for no entry.
    if (!lib_entry_name_ok(name)) return;
    const int64_t space = file_free_space();
    if (space >= 0 && space <= inst_free_space_floor) {
        err_format(alert_disk_full);
        err_alert(0);
        inst_state.cancelled = 1;
        return;
    }
    win_pump();
    win_pump();
    // Escape read by those steps stops before this shader.
    if (inst_state.cancelled) return;

    const std::vector<uint32_t> preview = inst_read_preview(folder, name);
    if (!preview.empty()) inst_progress_preview(preview.data());
    inst_progress_text(name, nullptr, inst_state.installed_count + 1);

    std::vector<set_file> set = source_set(folder, name);
    if (!copy_to_temps(folder, set)) {
        inst_state.failed = 1;
        return;
    }
    if (!replace_shader(name, set)) {
        inst_state.failed = 1;
        return;
    }
    inst_state.installed_names.emplace_back(name);
    ++inst_state.installed_count;
    inst_state.something_installed = 1;
}

void inst_remove_old_shader(const char* name) {
    if (!name) return;
    std::vector<std::string> twins;
    each_old_file(name, remove_file, twins);
    for (const std::string& twin : twins) inst_rename_list_entry(twin.c_str(), name);
}

void inst_delete_shader_files(const char* name) {
    if (name) each_shader_file(name, remove_file);
}

void inst_rename_list_entry(const char* old_name, const char* new_name) {
    if (!old_name || !new_name || !lib_entry_name_ok(new_name)) return;
    for (int32_t c = 0; c < lib_category_count; ++c) {
        lib_category& cat = lib_categories[size_t(c)];
        for (int32_t i = 0; i < cat.entry_count; ++i) {
            if (std::strcmp(cat.entries[i].file_name, old_name) != 0) continue;
            text_copy(cat.entries[i].file_name, new_name, lib_file_name_size);
            lib_changed = 1;
            return;
        }
    }
}

void inst_merge_or_new_category(int, const char* folder) {
    if (folder && *folder) {
        const std::string source = canonical(folder);
        if (!source.empty()) inst_state.source = source;
    }
    if (!inst_merge_list()) new_category_of_unlisted();
}

int inst_merge_list() {
    const std::string path = existing(inst_state.source, lib_list_name);
    if (path.empty()) return 0;
    merge_whole = lib_category_count == 0;
    merge_bad_line = -1;
    bool opened = false;
    scan_guarded([&] {
        scan_end_ok = 1;
        if (!scan_open_file(path.c_str())) return;
        opened = true;
        merge_all();
    });
    merge_whole = false;
    if (merge_bad_line >= 0) {
        err_format(alert_malformed, path, merge_bad_line);
        err_alert(0);
    }
    return opened ? 1 : 0;
}

int inst_find_group(const char* label, int column) {
    if (!label || column < 0 || column >= lib_column_count || column >= lib_columns_max) return -1;
    for (int32_t c = 0; c < lib_category_count; ++c) {
        const char* own = lib_categories[size_t(c)].labels[column];
        if (own && std::strcmp(own, label) == 0) return c;
    }
    return -1;
}

void inst_merge_entry(lib_category* group, const int32_t* map, int column_count) {
    const int32_t line = scan_line;
    char word[word_size];
    scan_word(word);
    std::vector<std::string> labels;
    read_labels(labels, column_count);
    if (!group) return;
    if (!lib_entry_name_ok(word)) {
        if (merge_bad_line < 0) merge_bad_line = line;
        return;
    }
    // Only a shader that is in place gets an entry: one that was not shipped, could not be copied or
    // was not reached before a cancel would be listed for nothing.
    if (existing(shaders_folder(), word).empty()) return;
    if (!merge_whole && lib_find_shader(word, nullptr)) return;
    lib_entry* e = lib_add_entry(group, word, nullptr, 0);
    if (!e) return;
    for (size_t j = 0; j < labels.size(); ++j) {
        const int32_t col = map ? map[j] : int32_t(j);
        if (col >= 0 && col < lib_column_count && col < lib_columns_max) e->labels[col] = lib_strdup(labels[j].c_str());
    }
    lib_changed = 1;
}

// ---- Window 20

int inst_progress_open() {
    if (!itf_open_window(inst_progress_window, 1, itf_on_paint, nullptr, nullptr, nullptr, nullptr, itf_on_move,
                         nullptr))
        return 0;
    window_rec* window = itf_window_of(inst_progress_window);
    inst_state.window = window;
    win_set_key_callback(window, inst_progress_key);
    // Escape must reach it while the copies run.
    win_activate(window);
    inst_state.preview_x = inst_state.preview_y = 0;
    itf_item_position(inst_progress_window, inst_preview_item, &inst_state.preview_x, &inst_state.preview_y);
    constexpr std::array<int, 4> numbers{inst_preview_item, inst_second_text_item, inst_name_item, inst_count_item};
    for (size_t i = 0; i < numbers.size(); ++i) {
        widget* w = wid_create_for_item(inst_progress_window, numbers[i], i == 0 ? WID_BUTTON : WID_TEXT, " ");
        if (!w) continue;
        if (i == 0) wid_enable(w, 0);
        wid_show(w, 1);
        inst_state.items[i].keep(w);
    }
    return 1;
}

void inst_progress_close() {
    wid_set_erase_colour(itf_background(inst_progress_window));
    for (widget_slot& s : inst_state.items) s.free();
    itf_close_window(inst_progress_window);
    inst_state.window = nullptr;
}

void inst_progress_key(window_rec*, int key) {
    if (!render_default_key(key) && key == key_escape) inst_state.cancelled = 1;
}

void inst_progress_preview(const uint32_t* pixels) {
    window_rec* window = itf_window_of(inst_progress_window);
    if (!pixels || !window) return;
    win_set_port(window);
    gfx_move_to(inst_state.preview_x, inst_state.preview_y);
    gfx_blit(inst_preview_side, inst_preview_side, pixels);
}

void inst_progress_text(const char* name, const char* second, int count) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d)", count);
    if (widget* w = item_widget(3)) wid_set_line_text(w, 0, text, 0);
    if (widget* w = item_widget(2); w && name) wid_set_line_text(w, 0, name, 0);
    if (widget* w = item_widget(1); w && second) wid_set_line_text(w, 0, second, 0);
}

std::vector<uint32_t> inst_read_preview(const std::string& folder, const char* shader_name) {
    const std::string path = existing(folder, base_of(shader_name) + ".prw");
    if (path.empty()) return {};
    std::vector<uint8_t> work;
    int described = 0;
    std::vector<uint32_t> out = lib_read_preview_file(path, work, &described);
    static_assert(inst_preview_side == lib_preview_side);
    // A preview cut short shows nothing rather than a part of its picture.
    if (described != inst_preview_side * inst_preview_side) return {};
    return out;
}

// ---- Helpers without caller

lib_category* inst_append_group(const char* label) {
    if (!label || lib_category_count >= lib_categories_max) return nullptr;
    lib_category& c = lib_categories[size_t(lib_category_count++)];
    mem_free(c.entries);
    c = lib_category{};
    const char* copy = lib_strdup(label);
    for (const char*& l : c.labels) l = copy;
    lib_changed = 1;
    return &c;
}

lib_entry* inst_append_entry(lib_category* group, const char* file_name, const char* label) {
    if (!group || !file_name || !label) return nullptr;
    lib_entry* e = lib_add_entry(group, file_name, nullptr, 0);
    if (!e) return nullptr;
    const char* copy = lib_strdup(label);
    for (const char*& l : e->labels) l = copy;
    lib_changed = 1;
    return e;
}
