/*
 * Loads queued scene files and runs the commands that open scenes, borrow render settings from an
 * option file, or render one command file or a folder of them. opt_load_queued_scenes reads
 * databases first and converts CAD sources afterwards; those behind a DXF import wait in
 * import_wait until opt_continue_queued_imports. Rendering commands hand render_run a callback,
 * and a batch moves from file to file through opt_batch_next. The picked names and the batch table
 * are globals because the save question answers through a callback, after the command has
 * returned.
 */
#include "scene/open_queue.h"

#include <vector>

#include "app/atmosphere.h"
#include "app/commands.h"
#include "app/scene_reset.h"
#include "app/viewpoints.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "render/background.h"
#include "render/render_run.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/db_reader.h"
#include "scene/db_writer.h"
#include "scene/import.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/folder_walk.h"
#include "ui/platform/window.h"
#include "ui/progress_window.h"
#include "ui/question_box.h"
#include "ui/status_line.h"

scene_queue_rec scene_queue;
// Minimum x, y, z, then maximum x, y, z. The inverted start lets the first box replace all six;
// without materials it stays inverted.
std::array<double, 6> scene_bbox{1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
int picked_file_vol = 0;
std::string picked_file_name;
std::string picked_folder;
int render_options_loaded = 0;
// Meaningful only while render_options_loaded is set.
render_settings saved_render_settings{};
// Heap copies owned by this table; an entry is null once its file has been loaded.
std::array<char*, batch_files_max> batch_files{};
int batch_count = 0;
int batch_index = 0;
int batch_mode = 0;

namespace {

constexpr int warning_no_replace = 18;
constexpr int question_replace = 117;
constexpr int question_save_changes = 8;
constexpr int label_background_image = 72;
constexpr int label_reflection_map = 73;
constexpr int label_open_render_options = 141;
constexpr int label_run_command_file = 142;
constexpr int label_open_scene = 143;
constexpr int label_batch_title = 265;
constexpr int label_batch_second = 266;
constexpr int alert_background_missing = 7;
constexpr int alert_reflection_missing = 8;
constexpr int alert_no_command_files = 38;
constexpr int mode_output_settings = 80;

// Import files that wait for the DXF options window to close, and whether it is open for one of them.
struct import_wait_rec {
    std::vector<char*> names; // heap copies (mem_alloc), first to convert first
    bool window_open = false;
};
import_wait_rec import_wait;

// Carries the button from opt_confirm_answer back to opt_confirm_replace_scene.
int confirm_button = 0;

// Converts import files in order until one opens the DXF options window; what is left waits for it.
int convert_imports(std::vector<char*>& names) {
    // With a.gs1, b.dxf and c.syn queued, the first two are handled, the window flag stops the
    // loop at i = 2, and c.syn stays in the list for later.
    int converted = 0;
    size_t i = 0;
    for (; i < names.size() && !import_wait.window_open; ++i) {
        const int type = import_file_type(names[i]);
        // Queued names are relative to the document folder, also when their turn comes later.
        folder_enter_document();
        // import_convert sets this only after measuring the source, so finding the DXF type below
        // shows that the import got past that point.
        import_type = 0;
        if (import_convert(names[i], type)) converted = 1;
        // The window holds the import's names until it closes: nothing may be converted meanwhile. A
        // source that could not be measured opened no window.
        if (type == import_type_dxf && import_type == import_type_dxf) import_wait.window_open = true;
        mem_free(names[i]);
    }
    // Drops exactly the names freed above; the caller keeps the rest.
    names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i));
    return converted;
}

void set_document_folder(int number, const std::string& folder) { folder_document = folder_rec{folder, number, true}; }

void load_command_file(const char* name) {
    opt_push_file(name);
    opt_read_files(2);
    opt_load_queued_scenes();
    opt_reload_background_images();
}

void run_command_file() {
    app_scene_new();
    set_document_folder(picked_file_vol, picked_folder);
    load_command_file(picked_file_name.c_str());
    // A single file is treated like the last one of a batch, where run_batch_file also sets 1.
    render_wait = 1;
    render_run(opt_after_command_render, 1);
}

// run_batch_file nulls each name it frees, so none is freed twice when a stopped batch is cleared.
void free_batch() {
    for (int i = 0; i < batch_count; ++i) {
        mem_free(batch_files[static_cast<size_t>(i)]);
        batch_files[static_cast<size_t>(i)] = nullptr;
    }
    batch_count = 0;
}

// Index, name and wait flag are all settled before render_run, because its callback opt_batch_next
// advances the index and either starts the next file or frees the table.
void run_batch_file(int i) {
    batch_mode = 1;
    set_document_folder(picked_file_vol, picked_folder);
    batch_index = i;
    char*& name = batch_files[static_cast<size_t>(i)];
    load_command_file(name);
    mem_free(name);
    name = nullptr;
    // In a batch of three, files 0 and 1 get 0 and file 2 gets 1.
    render_wait = i == batch_count - 1 ? 1 : 0;
    render_run(opt_batch_next, 1);
}

// Needs at least one collected name; the batch command returns earlier when there is none.
void start_batch() {
    app_scene_new();
    run_batch_file(0);
}

// The three-button question before a loaded scene with unsaved changes is replaced: true when it was
// asked (the answer goes on), false when nothing needed asking.
bool asked_to_save(box_result_callback answer, bool* refused) {
    *refused = false;
    // Changes count only while a scene file is loaded.
    if (!ui_scene_modified || scene_file_count == 0) return false;
    if (box_ask_three(nullptr, question_save_changes, answer, 0, 1)) {
        win_beep();
        return true;
    }
    // Another question is open: going on would drop the unsaved changes, so the command is not run.
    win_beep();
    *refused = true;
    return true;
}

// Button 0 goes on without saving, button 2 saves first and goes on only when that worked.
bool answer_goes_on(int button) { return button == 0 || (button == 2 && db_save()); }

// The name is a reference to the global, so forgetting a missing picture clears the global itself.
// The alert is formatted before the name is freed.
void reload_picture(char*& name, int alert, void (*load)(const char*)) {
    folder_enter_document();
    if (!name) return;
    if (file_exists(name)) {
        load(name);
        return;
    }
    err_format(alert, name);
    err_alert(0);
    // Forgotten, so that it is not tried again.
    mem_free(name);
    name = nullptr;
}

} // namespace

// Stores its own copy, which opt_load_queued_scenes later frees or passes on. A full queue or a
// name already queued, ignoring case, drops the request silently.
void opt_queue_scene_file(const char* name) {
    if (!name || scene_queue.count >= scene_queue_max) return;
    for (int i = 0; i < scene_queue.count; ++i)
        if (text_compare_nocase(scene_queue.names[i], name) == 0) return;
    scene_queue.names[scene_queue.count++] = text_dup(name);
}

// Returns 1 only when an import was converted; databases read here do not show in the result.
int opt_load_queued_scenes() {
    db_angle_table_init();
    atm_enabled = 0;
    cursor_busy(1);
    std::vector<char*> imports;
    const int count = scene_queue.count;
    for (int i = 0; i < count; ++i) {
        char* name = scene_queue.names[i];
        // Ownership leaves the queue here: a database name is freed after reading, an import name
        // moves to the list.
        scene_queue.names[i] = nullptr;
        if (import_file_type(name) < 0) {
            db_read_file(name);
            mem_free(name);
        } else {
            imports.push_back(name);
        }
    }
    // Emptied before any conversion, because a successful one comes back into this function
    // through import_load_converted to load its database.
    scene_queue.count = 0;
    cursor_busy(0);
    // Freed before the conversions for the same reason: the nested call makes and frees an angle
    // table of its own.
    db_angle_table_free();
    vp_apply_defined();

    scene_bbox = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
    if (g_profile.installer) {
        for (char* name : imports) mem_free(name);
        return 0;
    }
    // Goes over all materials in memory, so the box also covers scenes loaded earlier.
    for (int32_t i = 0; i < material_count; ++i) {
        const material_box& b = material_boxes[i];
        const double lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
        for (int k = 0; k < 3; ++k) {
            if (lo[k] < scene_bbox[static_cast<size_t>(k)]) scene_bbox[static_cast<size_t>(k)] = lo[k];
            if (hi[k] > scene_bbox[static_cast<size_t>(k + 3)]) scene_bbox[static_cast<size_t>(k + 3)] = hi[k];
        }
        // -1 stands for a threshold not given and becomes 1.0.
        if (material_table[i].smooth_threshold == -1) material_table[i].smooth_threshold = 1.0;
    }
    if (import_wait.window_open) {
        // Appended behind the names already waiting, which keeps the order in which they were
        // queued.
        import_wait.names.insert(import_wait.names.end(), imports.begin(), imports.end());
        return 0;
    }
    const int converted = convert_imports(imports);
    import_wait.names.insert(import_wait.names.end(), imports.begin(), imports.end());
    return converted;
}

void opt_continue_queued_imports() {
    // Cleared first, or convert_imports would stop before its first name. Another DXF file sets it
    // again and the remainder goes on waiting.
    import_wait.window_open = false;
    convert_imports(import_wait.names);
}

int opt_waiting_import_count() { return static_cast<int>(import_wait.names.size()); }

const char* opt_waiting_import(int i) {
    return i >= 0 && i < opt_waiting_import_count() ? import_wait.names[static_cast<size_t>(i)] : nullptr;
}

void opt_reload_background_images() {
    if (!refmap_name && !bgmap_name) return;
    const bool installer = g_profile.installer != 0;
    // Pictures are loaded even when the progress window does not open; only the bars are left out.
    if (progress_open(-1, nullptr)) {
        if (refmap_name && !installer) progress_add_bar(0, -1, label_reflection_map, 0);
        if (bgmap_name) progress_add_bar(1, -1, label_background_image, 0);
    }
    // The installer has no reflection map.
    if (!installer) reload_picture(refmap_name, alert_reflection_missing, bg_load_refmap);
    reload_picture(bgmap_name, alert_background_missing, bg_load_bgmap);
    progress_close(nullptr);
}

// With ask = 0 it only reports whether the first scene file is of a replaceable kind. Otherwise an
// empty scene needs no question, and 1 requires both a replaceable kind and button 1. The
// installer puts the question even for another kind, but the result is then 0.
int opt_confirm_replace_scene(int ask) {
    const bool loaded = scene_file_count > 0;
    const bool allowed = !loaded || (scene_file_table[0].kind & (SF_DATABASE | SF_GS1 | SF_DXF | SF_SYN)) != 0;
    if (!ask) return allowed ? 1 : 0;
    if (g_profile.installer) {
        if (!loaded) return 1;
    } else {
        if (!allowed) {
            status_show_message_timed(warning_no_replace);
            return 0;
        }
        if (!loaded) return 1;
    }
    // Reset so that an answer from an earlier question cannot count as consent.
    confirm_button = 0;
    if (!box_ask(nullptr, question_replace, 1, 1, 0, opt_confirm_answer, 0, 1)) return 0;
    return allowed && confirm_button == 1 ? 1 : 0;
}

void opt_confirm_answer(int button, const char*) { confirm_button = button; }

void opt_open_command() {
    if (!opt_confirm_replace_scene(1)) return;
    std::string name, folder;
    int number = 0;
    if (!folder_dialog_scene(name, label_open_scene, &number, folder, scene_file_count == 0 ? 1 : 4)) return;
    set_document_folder(number, folder);
    // The option file's scenes join the scene in memory: nothing is reset first.
    load_command_file(name.c_str());
    rt_redo_visibility(0);
    ui_reset_mode();
}

void opt_load_render_options_command() {
    picked_folder.clear();
    if (!folder_dialog_scene(picked_file_name, label_open_render_options, &picked_file_vol, picked_folder, 1)) return;
    if (!folder_enter(picked_file_vol, picked_folder.c_str())) return;
    if (!file_has_option_ext(picked_file_name.c_str())) return;
    // Read into a local first, so a file that cannot be read leaves the current settings
    // untouched.
    render_settings read;
    render_settings_init(&read);
    if (!opt_read_render_settings(picked_file_name.c_str(), &read)) return;
    // A second file in force keeps the settings from before the first, which closing brings back.
    if (!render_options_loaded) saved_render_settings = cur_render_settings;
    cur_render_settings = read;
    render_options_loaded = 1;
    ui_set_mode(mode_output_settings);
}

void opt_close_render_options(int write_back) {
    if (!render_options_loaded) return;
    // Runs before the saved settings come back, while those in force are still current.
    if (write_back && folder_enter(picked_file_vol, picked_folder.c_str()))
        opt_update_render_settings(picked_file_name.c_str());
    cur_render_settings = saved_render_settings;
    render_options_loaded = 0;
}

void opt_run_command_file_command() {
    picked_folder.clear();
    if (!folder_dialog_scene(picked_file_name, label_run_command_file, &picked_file_vol, picked_folder, 1)) return;
    bool refused = false;
    // True covers both a pending question and a refusal, and in either case the command must stop
    // here. After a question, opt_run_command_file_confirmed carries on with the picked globals.
    if (asked_to_save(opt_run_command_file_confirmed, &refused)) return;
    run_command_file();
}

void opt_run_command_file_confirmed(int button, const char*) {
    if (answer_goes_on(button)) run_command_file();
}

void opt_after_command_render() {
    app_scene_new();
    cmd_menus_update();
}

void opt_batch_command_files_command() {
    folder_enter_resource();
    int number = 0;
    if (!folder_dialog_open(&number, picked_folder, label_batch_title, label_batch_second)) return;
    // Names from an earlier batch go first, since opt_batch_collect appends at batch_count.
    free_batch();
    picked_file_vol = -1;
    win_walk_folder(picked_folder.c_str(), opt_batch_collect, 0);
    if (batch_count == 0) {
        err_format(alert_no_command_files);
        err_alert(0);
        return;
    }
    bool refused = false;
    if (asked_to_save(opt_batch_confirmed, &refused)) {
        // After a refusal no callback will come, so the names are released here; otherwise
        // opt_batch_confirmed runs or frees them.
        if (refused) free_batch();
        return;
    }
    start_batch();
}

// Returns 1 for a name taken and 0 for one skipped; once the table is full, further option files
// are left out.
int opt_batch_collect(const char* name) {
    if (!name || !file_is_option_file(name) || batch_count >= batch_files_max) return 0;
    batch_files[static_cast<size_t>(batch_count++)] = text_dup(name);
    return 1;
}

// An answer that does not go on, or a save that fails, discards the collected names.
void opt_batch_confirmed(int button, const char*) {
    if (answer_goes_on(button)) start_batch();
    else free_batch();
}

// Called when a file's render is done. With three files the index goes from 1 to 2 and the last
// one runs, then to 3 and the batch ends; render_abort ends it earlier.
void opt_batch_next() {
    ++batch_index;
    batch_mode = 0;
    app_scene_new();
    if (batch_index < batch_count && !render_abort) {
        run_batch_file(batch_index);
        return;
    }
    // A stopped batch leaves names it did not run.
    free_batch();
    cmd_menus_update();
}
