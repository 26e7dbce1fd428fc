/*
 * Takes a CAD source from its path to a loaded scene: it is measured, handed to the converter of
 * its type, and what the converter generated is read back through the ordinary option-file and
 * database readers. A converter calls import_begin, passes its points to import_merge_vertex and
 * ends with import_finish, which tears the conversion down before the load starts. Points live in
 * a paged store, while a hash table of tags and vertex numbers finds equal ones. Paths, store,
 * table and open flags are globals, so only one conversion can run at a time.
 */
#include "scene/import.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/viewpoints.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "core/read_failure.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "materials/lib_browser.h"
#include "render/render_settings.h"
#include "render/render_window.h"
#include "scene/command_file.h"
#include "scene/db_writer.h"
#include "scene/heap_vector.h"
#include "scene/import_converters.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"

int import_type = -1;
std::array<char, 256> import_source_path{};
std::array<char, 256> import_db_path{};
std::array<char, 256> import_opt_path{};
std::array<char, 256> import_ply_path{};
std::array<char, 256> import_temp_folder{};
int64_t import_file_size = 0;
bool import_keep_generated = false;

paged_array* import_vertex_store = nullptr;
swap_file* import_vertex_swap = nullptr;
int32_t import_vertex_count = 0;
double import_bbox_min[3] = {1e30, 1e30, 1e30};
double import_bbox_max[3] = {-1e30, -1e30, -1e30};
int64_t import_progress_step = 1;
int64_t import_progress_last = 0;

namespace {

constexpr int alert_cannot_write = 2;
constexpr int alert_file_missing = 10;
constexpr int label_import_title = 69;
constexpr int label_open_scene = 143;
constexpr int32_t bucket_mask = 8191;

// The candidate table: open addressing over the store's numbers, keyed on the coordinates' bits and the
// bucket, so that a lookup costs the same however the points cluster.
struct merge_slot {
    uint32_t tag;   // the key's hash
    int32_t number; // -1 for a free slot
};
// Null outside import_merge_begin and import_merge_end; the table functions dereference it without
// a check.
heap_vector<merge_slot>* g_table = nullptr;
int32_t g_table_used = 0;
bool g_scanner_open = false;
bool g_progress_open = false;

uint64_t coordinate_bits(double v) {
    v += 0.0; // -0.0 and 0.0 are equal; the bucket alone tells them apart
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// import_merge_vertex compares coordinates by value, so equal values must hash alike. The
// multiplications and shifts carry high bits downwards, because the table index uses only the low
// bits of the result.
uint32_t key_hash(double x, double y, double z, int32_t bucket) {
    uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(bucket);
    for (uint64_t b : {coordinate_bits(x), coordinate_bits(y), coordinate_bits(z)}) {
        h ^= b;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return static_cast<uint32_t>(h ^ (h >> 29));
}

// The slot count must be a power of two, since probing wraps with size - 1 as a mask. It starts at
// 4096 and only doubles.
void table_make(size_t slots) {
    g_table->assign(slots, merge_slot{0, -1});
    g_table_used = 0;
}

// Linear probing for the first free slot. It does not look for an equal key, so the caller must
// have searched first, and at least one slot must be free or the loop would not end.
void table_put(uint32_t tag, int32_t number) {
    const size_t mask = g_table->size() - 1;
    size_t i = tag & mask;
    while ((*g_table)[i].number >= 0) i = (i + 1) & mask;
    (*g_table)[i] = merge_slot{tag, number};
    ++g_table_used;
}

// Doubles the table and places every entry again, since the mask has changed. The stored tags are
// enough for that, so no vertex is fetched from the paged store.
void table_grow() {
    heap_vector<merge_slot> old;
    old.swap(*g_table);
    table_make(old.size() * 2);
    for (const merge_slot& s : old)
        if (s.number >= 0) table_put(s.tag, s.number);
}

// The name with the extension of its file-name part replaced (or appended): "" when it does not fit.
std::string replace_extension(const char* path, const char* ext) {
    std::string s = path;
    const size_t slash = s.find_last_of('/');
    const size_t dot = s.find_last_of('.');
    // A dot counts only after the last slash: with ".tga", "v1.2/part.gs1" gives "v1.2/part.tga",
    // and "v1.2/part" also gives "v1.2/part.tga" instead of being cut at the folder's dot.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
    s += ext;
    return s.size() < 256 ? s : std::string();
}

// A value that is empty or leaves no room for the terminator is refused and the field keeps its
// old content.
bool set_path(std::array<char, 256>& field, const std::string& value) {
    if (value.empty() || value.size() >= field.size()) return false;
    text_copy(field.data(), value.c_str(), static_cast<int>(field.size()));
    return true;
}

// A folder of our own for the files of one conversion, so that no name can meet one of the user's.
bool make_temp_folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quilvar-import-XXXXXX";
    // The reserve of 16 covers the longest name appended below, "/plyfile.tmp" with 12 characters,
    // which is why the set_path results need no check. A longer TMPDIR falls back to /tmp.
    if (pattern.size() + 16 >= import_temp_folder.size()) pattern = "/tmp/quilvar-import-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    const std::string folder = pattern;
    set_path(import_temp_folder, folder);
    set_path(import_db_path, folder + "/import.db");
    set_path(import_opt_path, folder + "/import.opt");
    set_path(import_ply_path, folder + "/plyfile.tmp");
    return true;
}

// Removes the temporary folder and whatever the conversion left in it.
void remove_temp_folder() {
    if (!import_temp_folder[0]) return;
    // Only the name is forgotten here; the folder and its files stay on disk.
    if (import_keep_generated) {
        import_temp_folder[0] = 0;
        return;
    }
    const std::string folder = import_temp_folder.data();
    if (DIR* d = opendir(folder.c_str())) {
        // rmdir removes only an empty folder, so the entries have to go first.
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            fio_remove((folder + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(folder.c_str());
    import_temp_folder[0] = 0;
}

} // namespace

int32_t import_bucket(double x, double y, double z) {
    auto t = [](double v) -> uint64_t {
        // Saturated: coordinates of georeferenced drawings overflow 32 bits; only the low bits count.
        const double s = std::trunc(v * 100.0);
        int64_t i;
        // Written as a negated comparison so that NaN also lands here: converting NaN or an
        // out-of-range double to an integer is undefined.
        if (!(s > -9.2e18)) i = INT64_MIN;
        else if (s > 9.2e18) i = INT64_MAX;
        else i = static_cast<int64_t>(s);
        // Subtracted as unsigned, so that the saturated minimum wraps instead of overflowing.
        uint64_t u = static_cast<uint64_t>(i);
        if (std::signbit(v)) u -= 1;
        return u;
    };
    return static_cast<int32_t>((t(x) | t(y) | t(z)) & bucket_mask);
}

// Starts by releasing whatever an earlier merge left. On failure the swap file is closed again and
// both pointers are null.
int import_merge_begin() {
    import_merge_end();
    import_vertex_swap = vm_swap_open();
    if (!import_vertex_swap) return 0;
    import_vertex_store = vm_create(1000, static_cast<int32_t>(sizeof(import_vertex)), import_vertex_swap);
    if (!import_vertex_store) {
        vm_swap_close(import_vertex_swap);
        import_vertex_swap = nullptr;
        return 0;
    }
    g_table = new heap_vector<merge_slot>();
    table_make(4096);
    for (int a = 0; a < 3; ++a) {
        import_bbox_min[a] = 1e30;
        import_bbox_max[a] = -1e30;
    }
    import_vertex_count = 0;
    return 1;
}

// The store goes before the swap file it was created on. Everything is nulled, so a second call
// does nothing.
void import_merge_end() {
    if (import_vertex_store) vm_destroy(import_vertex_store);
    import_vertex_store = nullptr;
    if (import_vertex_swap) vm_swap_close(import_vertex_swap);
    import_vertex_swap = nullptr;
    delete g_table;
    g_table = nullptr;
    g_table_used = 0;
}

int import_merge_vertex(double x, double y, double z, int32_t* out) {
    if (out) *out = -1;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0;
    const int32_t bucket = import_bucket(x, y, z);
    const uint32_t tag = key_hash(x, y, z, bucket);
    const size_t mask = g_table->size() - 1;
    // Ends at a free slot, which always exists because the table is kept at most half full.
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
        const merge_slot s = (*g_table)[i];
        if (s.number < 0) break;
        // A differing tag rules the slot out without touching the paged store; an equal tag proves
        // nothing, so the coordinates are compared below.
        if (s.tag != tag) continue;
        const import_vertex* v = vm_elem<import_vertex>(import_vertex_store, s.number);
        // The bucket is compared as well because == takes -0.0 and 0.0 for equal.
        if (v->x == x && v->y == y && v->z == z && v->bucket == bucket) {
            if (out) *out = v->number;
            return 1;
        }
    }
    // The number is the count before the append, which keeps it equal to the record's index;
    // lookups by number depend on that.
    const import_vertex rec{x, y, z, import_vertex_count, bucket};
    vm_append_copy(import_vertex_store, &rec);
    // Grown before the insertion: with 4096 slots the 2049th point makes 4098 > 4096 and doubles
    // the table. table_put then probes afresh, as the position found above no longer holds.
    if (static_cast<size_t>(g_table_used + 1) * 2 > g_table->size()) table_grow();
    table_put(tag, import_vertex_count);
    if (out) *out = import_vertex_count;
    ++import_vertex_count;
    // Reached only for a new point; a merged one is already inside the box.
    const double p[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        if (p[a] < import_bbox_min[a]) import_bbox_min[a] = p[a];
        if (p[a] > import_bbox_max[a]) import_bbox_max[a] = p[a];
    }
    return 1;
}

const import_vertex& import_vertex_at(int32_t number) {
    return *vm_elem<import_vertex>(import_vertex_store, number);
}

int import_begin() {
    folder_enter_document();
    progress_cancel = 0;
    progress_open(label_import_title, import_source_path.data());
    g_progress_open = true;
    const int labels[] = {33, 34, 35};
    const int label = import_type == import_type_gs1 ? labels[0] : import_type == import_type_dxf ? labels[1] : labels[2];
    // The bar takes an int, so sources above INT_MAX bytes are clamped.
    const int total = static_cast<int>(std::min<int64_t>(import_file_size, INT_MAX));
    progress_add_bar(0, total, label, 0);
    import_progress_step = std::max<int64_t>(import_file_size / 100, 1);
    import_progress_last = 0;

    folder_enter_document();
    // An empty source ends its input at the open: that is alert 5 and a failed import, not the end of
    // the program.
    int opened = 0;
    if (!read_guarded([&] { opened = scan_open_file(import_source_path.data()); })) {
        // g_scanner_open is not set yet, so import_end would not close the scanner; it is done by
        // hand.
        scan_close();
        progress_close(nullptr);
        g_progress_open = false;
        return 0;
    }
    if (!opened) {
        err_format(alert_file_missing, import_source_path.data());
        err_alert(0);
        progress_close(nullptr);
        g_progress_open = false;
        return 0;
    }
    g_scanner_open = true;
    // Neither the polygon file nor the store has anywhere to go without these.
    if (!make_temp_folder() || !import_merge_begin()) {
        // A folder name here means the folder was made and the merge state failed; otherwise the
        // folder itself could not be made.
        err_format(alert_cannot_write, import_temp_folder[0] ? import_temp_folder.data() : "/tmp");
        err_alert(0);
        import_end();
        remove_temp_folder();
        return 0;
    }
    cursor_busy(1);
    return 1;
}

// The open flags make this usable after a partial import_begin as well as at a normal end, and
// harmless when repeated.
void import_end() {
    if (g_scanner_open) scan_close();
    g_scanner_open = false;
    import_merge_end();
    if (g_progress_open) {
        progress_complete(0);
        progress_close(nullptr);
    }
    g_progress_open = false;
}

int import_copy_stream(fio_stream& src, fio_stream& dst) {
    // The blocks below go straight to the descriptor, so text still buffered in dst has to be
    // written first or it would land after them.
    if (!dst.flush()) return 0;
    constexpr size_t block = 30000;
    heap_vector<char> buf(block);
    for (;;) {
        const int64_t n = fio_read(src.fd(), buf.data(), block);
        if (n < 0) return 0;
        if (n == 0) return 1;
        win_yield_stub();
        // A cancel by the user counts as failure, leaving dst partly written.
        if (progress_cancel) return 0;
        if (!fio_write_all(dst.fd(), buf.data(), static_cast<size_t>(n))) return 0;
    }
}

int import_load_converted(int flag) {
    // Success is judged by this count growing, so it must be taken before the readers run.
    const int32_t files_before = scene_file_count;
    opt_push_file(import_opt_path.data());
    opt_read_files(2);
    opt_load_queued_scenes();
    opt_reload_background_images();
    const bool loaded = scene_file_count > files_before;
    // The flag goes to the last record, the newest one.
    if (loaded) scene_file_table[scene_file_count - 1].kind |= static_cast<uint8_t>(flag);
    if (g_profile.installer) {
        folder_enter_document();
        return loaded ? 1 : 0;
    }
    if (!import_keep_generated) {
        if (file_exists(import_opt_path.data())) fio_remove(import_opt_path.data());
        if (file_exists(import_db_path.data())) fio_remove(import_db_path.data());
    }
    // A database the reader refused leaves the scene, its option file and Save as they were.
    if (!loaded) return 0;
    scene_opt_name[0] = 0;
    save_as_needed = 1;
    // Named after the source, as the option file beside it would have been.
    const std::string name = replace_extension(import_source_path.data(), ".qvl");
    scene_file& f = scene_file_table[scene_file_count - 1];
    text_copy(f.name, name.c_str(), material_name_size);
    text_copy(f.save_name, name.c_str(), material_name_size);
    return 1;
}

int import_finish(int succeeded, int flag) {
    import_end();
    int result = 0;
    // The load needs the generated files, so it comes before the folder is removed.
    if (succeeded) result = import_load_converted(flag);
    remove_temp_folder();
    cursor_busy(0);
    if (result) ui_scene_modified = 1;
    cmd_menus_update();
    if (result) vp_editor_show_current();
    return result;
}

int import_convert(const char* path, int type) {
    if (!path) return 0;
    // Measured without writing: a source on a read-only medium is still imported.
    const int fd = fio_open(path, fio_read_only);
    const int64_t size = fd >= 0 ? fio_size(fd) : -1;
    if (fd >= 0) fio_close(fd);
    // Checked before anything is converted. The ".qvl" name made after the load is equally long,
    // so it fits whenever this one does.
    const std::string tga = replace_extension(path, ".tga");
    if (size < 0 || !set_path(import_source_path, path) || tga.empty()) {
        err_format(alert_file_missing, path);
        err_alert(0);
        return 0;
    }
    import_file_size = size;
    text_copy(cur_render_settings.name.data(), tga.c_str(), static_cast<int>(cur_render_settings.name.size()));
    // Set only once the source has been measured; convert_imports clears it beforehand and reads
    // it afterwards to learn whether the import got this far.
    import_type = type;
    int result = 0;
    if (type == import_type_gs1) result = gs1_convert_file();
    else if (type == import_type_dxf) dxf_open_options();
    else if (type == import_type_syn) result = syn_convert_file();
    if (!result) return 0;
    render_win_set_title(import_source_path.data());
    return result;
}

int import_command(int type) {
    if (!opt_confirm_replace_scene(1)) return 0;
    lib_browser_close(0);
    std::string file, folder;
    int number = 0;
    if (!folder_dialog_scene(file, label_open_scene, &number, folder, type)) return 0;
    if (!folder_enter(number, folder.c_str())) return 0;
    // Recorded before the conversion, because import_begin returns to the document folder to open
    // the relative name.
    folder_document.number = number;
    folder_document.path = folder;
    folder_document.flag = true;
    return import_convert(file.c_str(), type);
}

// "part.GS1" gives 2, "part.gs1.bak" and "part" give -1. In "x.dxf/part" the text after the dot is
// "dxf/part", which matches nothing.
int import_file_type(const char* name) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot) return -1;
    const char* ext = dot + 1;
    if (text_compare_nocase(ext, "gs1") == 0) return 2;
    if (text_compare_nocase(ext, "dxf") == 0) return 3;
    if (text_compare_nocase(ext, "syn") == 0) return 5;
    return -1;
}
