/*
 * Lists the numbered message files in language_table, reads one command file of options, then
 * loads the messages of the current language. The order matters: both setters check their argument
 * against the table, so a language set before the listing would be ignored. An entry's index and
 * its file number are separate values, and it is the number that goes to msg_load.
 */
#include "app/preferences.h"

#include <cstdio>
#include <utility>

#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "materials/panels.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "scene/command_file.h"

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

pref_panel_state_rec pref_panel_state;

void pref_panel_snapshot() {
    pref_panel_state.snapshot = {cur_render_settings.reflection_depth, cur_render_settings.refraction_depth,
                                 view_width, view_height};
}

void pref_panel_revert() { std::swap(pref_panel_state.edit, pref_panel_state.snapshot); }

namespace {

constexpr const char* prefs_file_name = "Quilvar.prf";

// The first line of a message file, without control characters and quotes; empty when it cannot be read.
std::string language_name(const char* file) {
    // The zero fill makes the result an empty string when the file does not open.
    std::array<char, 256> line{};
    scan_guarded([&] {
        if (!scan_open(file)) return;
        scan_end_ok = 1;
        scan_read_raw_line(line, static_cast<int>(line.size()) - 1);
    });
    std::string name;
    // Without the cast, a signed char above 127 would compare as negative and accented letters
    // would drop out of the name.
    for (const char* c = line.data(); *c; ++c)
        if (static_cast<unsigned char>(*c) >= 32 && *c != '"') name += *c;
    return name;
}

} // namespace

void pref_startup_read() {
    folder_enter_prefs();
    language_table.count = 0;
    // The numbers may have gaps: with files 0 and 3 present, entry 1 gets file_number 3.
    for (int i = 0; i < language_max && language_table.count < language_max; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "%s%d.mes", g_profile.resource_prefix, i);
        if (!file_exists(file)) continue;
        language_table.entries[static_cast<size_t>(language_table.count++)] = {language_name(file), i};
    }
    folder_enter_prefs();
    // The installer reads the renderer's preferences under any of the names they have had.
    const char* prefs = nullptr;
    // The first name that exists wins; outside the installer the loop stops after the first name,
    // found or not.
    for (const char* name : {prefs_file_name, "Quilvars2.pref", "Quilva.prf"}) {
        if (file_exists(name)) {
            prefs = name;
            break;
        }
        if (!g_profile.installer) break;
    }
    if (prefs) {
        opt_push_file(prefs);
        opt_read_files(1);
    } else if (file_exists(g_profile.defaults_file)) {
        opt_push_file(g_profile.defaults_file);
        opt_read_files(5);
    }
    // With no language chosen the first entry serves; an empty table gives file number 0 without
    // touching the entries.
    if (language_table.current < 0) language_table.current = 0;
    const int number = language_table.count > 0
                           ? language_table.entries[static_cast<size_t>(language_table.current)].file_number
                           : 0;
    // The messages bring that language's menus with them.
    msg_load(number);
}

void pref_write() {}
void pref_panel_open() { panel_claim(panel_preferences); }

void pref_panel_close(window_rec*) {}
