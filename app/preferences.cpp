#include "app/preferences.h"

#include <utility>

#include "core/strings.h"
#include "materials/panels.h"
#include "render/render_settings.h"
#include "render/visibility.h"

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

void pref_panel_open() { panel_claim(panel_preferences); }

void pref_panel_close(window_rec*) {}
