// The installed languages and the choice among them (only what the settings files need so far).
#pragma once

#include <array>
#include <string>

struct window_rec;

struct language_entry {
    std::string name; // the first line of its message file
    int file_number = 0;
};

constexpr int language_max = 10;

struct language_list {
    std::array<language_entry, language_max> entries;
    int count = 0;
    int current = -1; // -1 until a preference chose one
};
extern language_list language_table;

// The four settings the preferences window edits and its undo copy of those in force; the undo swaps the
// two, so that a second undo gives back what the first one took away.
struct pref_values {
    int reflection_depth;
    int refraction_depth;
    int width; // the render view's size
    int height;
};
struct pref_panel_state_rec {
    pref_values edit{};
    pref_values snapshot{};
};
extern pref_panel_state_rec pref_panel_state;
void pref_panel_snapshot();
void pref_panel_revert();

// The last listed language of that name, in any case; no match leaves the choice.
void pref_set_language_by_name(const char* name);
// A number that names no listed language is ignored.
void pref_set_language(int index);

// Start-up: lists the installed languages (the first line of each message file), reads "Quilvar.prf" from
// the resource folder in mode 1, or else the defaults file in mode 5, and loads the chosen language's
// messages and menus. (Least form: the preferences window comes later.)
void pref_startup_read();
// Writes the preferences file. (Least form: writes nothing yet, so a run leaves the resources as they were.)
void pref_write();
// Stand-ins until the preferences window is built: the open takes panel code 10, closing another panel
// first; the close has nothing to free.
void pref_panel_open();
void pref_panel_close(window_rec* window);
