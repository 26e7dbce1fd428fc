#include "app/preferences.h"

#include <cstdio>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "render/bsp_build.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/text.h"

language_list language_table;

void pref_set_language_by_name(const char* name) {
    if (!name) return;
    for (int i = 0; i < language_table.count; ++i)
        if (text_compare_nocase(language_table.entries[i].name.c_str(), name) == 0) language_table.current = i;
}

// The number indexes the table when the messages of the language are loaded.
void pref_set_language(int index) {
    if (index >= 0 && index < language_table.count) language_table.current = index;
}

namespace {

constexpr const char* temp_pattern = "qvlprf%d.tmp";

// An end before the start-up read (a fatal one) would replace the user's file with the built-in defaults.
bool prefs_read = false;
constexpr int alert_cannot_create = 21;

// The first line of a message file, without control characters and quotes; empty when it cannot be read.
std::string language_name(const char* file) {
    std::array<char, 256> line{};
    scan_guarded([&] {
        if (!scan_open(file)) return;
        scan_end_ok = 1;
        scan_read_raw_line(line, static_cast<int>(line.size()) - 1);
    });
    std::string name;
    for (const char* c = line.data(); *c; ++c)
        if (static_cast<unsigned char>(*c) >= 32 && *c != '"') name += *c;
    return name;
}

void write_lines(fio_stream& out) {
    const render_settings& r = cur_render_settings;
    out.puts("#\n# Quilvar preferences - Tessor 1995\n#\n");
    out.printf("-reflex %d\n-refrac %d\n", r.reflection_depth, r.refraction_depth);
    out.printf("#Windows specific, Big Font:\n-win_big_font \"%s\" %d %d\n", text_fonts.big.face,
               text_fonts.big.height, text_fonts.big.width);
    out.printf("#Windows specific, Small Font:\n-win_small_font \"%s\" %d %d\n", text_fonts.small.face,
               text_fonts.small.height, text_fonts.small.width);
    out.puts("#Windows, reserved:\n-video_etr_step_value 128\n");
    const int lang = language_table.current;
    if (lang >= 0 && lang < language_table.count)
        out.printf("# Default language :\n-langue \"%s\"\n", language_table.entries[size_t(lang)].name.c_str());
    out.printf("# Preview size :\n-taille %d %d\n", view_width, view_height);
    if (folder_shaders.flag && pref_path_fits(folder_shaders.path))
        out.printf("# Shaders folder :\n-shaders_folder %ld \"%s\"\n", static_cast<long>(folder_shaders.number),
                   folder_shaders.path.c_str());
    if (folder_resource.flag && pref_path_fits(folder_resource.path))
        out.printf("# Extensions folder :\n-extensions_folder %ld \"%s\"\n",
                   static_cast<long>(folder_resource.number), folder_resource.path.c_str());
    out.puts("# Default itf format :\n");
    out.printf("# BSP tune for Ray Tracing:\n-bsp_depth %d\n-bsp_split %d\n", bsp_depth_limit, bsp_split_limit);
    out.printf("# Interface positions:\n-itfnum %d\n", itf_number);
    itf_write_placements(out);
}

} // namespace

bool pref_path_fits(const std::string& path) {
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 32 || c == '"' || c == 127) return false;
    return true;
}

void pref_list_languages() {
    language_table.count = 0;
    for (int i = 0; i < language_max && language_table.count < language_max; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "%s%d.mes", g_profile.resource_prefix, i);
        if (!file_exists(file)) continue;
        language_table.entries[static_cast<size_t>(language_table.count++)] = {language_name(file), i};
    }
}

void pref_startup_read() {
    // The message files live in the resource folder, which this finds.
    folder_enter_prefs();
    pref_list_languages();
    folder_enter_prefs();
    bool found = false;
    for (const char* name : g_profile.prefs_files) {
        if (!name || !file_exists(name)) continue;
        opt_push_file(name);
        opt_read_files(1);
        found = true;
        break;
    }
    if (!found && file_exists(g_profile.defaults_file)) {
        opt_push_file(g_profile.defaults_file);
        opt_read_files(5);
    }
    if (language_table.current < 0 || language_table.current >= language_table.count) language_table.current = 0;
    const int number = language_table.count > 0
                           ? language_table.entries[static_cast<size_t>(language_table.current)].file_number
                           : 0;
    prefs_read = true;
    // The messages bring that language's menus with them.
    msg_load(number);
}

void pref_write() {
    if (!g_profile.writes_prefs || !prefs_read || !folder_resource.flag || !folder_enter_prefs()) return;
    const std::string target = g_profile.prefs_files[0];
    fio_stream out;
    std::string tmp;
    bool written = fio_save_begin(out, target, temp_pattern, tmp);
    if (written) {
        write_lines(out);
        written = fio_save_commit(out, tmp, target);
    }
    if (!written) {
        err_format(alert_cannot_create, target);
        err_alert(0);
    }
    folder_leave_prefs();
}
