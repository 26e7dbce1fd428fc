#include "app/preferences.h"

#include "core/strings.h"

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
