// The user's preferences: the file "Quilvar.prf" in the resource folder (a command file read at start-up
// and written at shutdown and at every close of the preferences window), the installed languages, and the
// preferences window (interface window 19, panel code 10, command 14), which edits the two ray depths, the
// preview size and the language and chooses the shaders folder.
//
// The installer reads the same file (its format is shared) but never writes it. Folders whose paths the
// file could not hold between its quotes (a double quote or a control character) are never written.
#pragma once

#include <array>
#include <string>

#include "ui/widget.h"

struct window_rec;
struct slider_group;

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

// The values the window edits, with the width / height ratio the Shift drag keeps.
struct pref_edit_values {
    int reflection_depth = 0;
    int refraction_depth = 0;
    int width = 0; // the render view's size
    int height = 0;
    double ratio = 1.0;
};
// The undo copy: command 20 swaps its four values with the edited ones, so a second undo gives back what
// the first one took away.
struct pref_values {
    int reflection_depth = 0;
    int refraction_depth = 0;
    int width = 0;
    int height = 0;
};
extern pref_edit_values pref_edit;
extern pref_values pref_snapshot;
extern int pref_panel_is_open;

constexpr int pref_window = 19;
constexpr int pref_toggle_group = 9000;
constexpr int pref_pad_range = 320;
constexpr int pref_large_preview = 46000; // pixels above which the preview is slow

// The last listed language of that name, in any case; no match leaves the choice.
void pref_set_language_by_name(const char* name);
// A number that names no listed language is ignored.
void pref_set_language(int index);
// Lists the languages of the message files in the resource folder.
void pref_list_languages();
// Start-up: the languages, then the preferences file (the profile's names in turn, mode 1), or else the
// defaults file (mode 5), then the chosen language's messages and menus.
void pref_startup_read();
// A folder path the file can hold between its quotes.
bool pref_path_fits(const std::string& path);
// Writes the preferences file through a temporary file: a failure keeps the old file whole and gives
// alert 21. Nothing in the installer, and nothing before the start-up read (an early end keeps the file).
void pref_write();

// ---- Window 19

// The size items 11 and 12 show for a pad point (x, y_from_top): widths in steps of 32, heights of 8,
// both within 32..320.
int pref_snap_width(double x);
int pref_snap_height(double y_from_top);
// The Shift drag: one side follows the other at `ratio`, the width in steps of 32 (at least 128), the
// height in steps of 8, both at most 320.
void pref_keep_ratio(int* width, int* height, double ratio);

void pref_panel_open();
void pref_panel_close(window_rec* window);
void pref_panel_reopen(int number);
void pref_panel_unload(window_rec* window);
void pref_panel_snapshot();
void pref_panel_revert();

void pref_size_pad_changed(widget* w, int x, int y, int line);
void pref_draw_size_pad(widget* w);
void pref_size_hint(widget* w, int x, int y, int line);
void pref_refrac_changed(widget* w, int x, int y, int line);
void pref_reflex_chosen(int value, int on);
void pref_language_popup(widget* w, int x, int y, int line);
void pref_choose_shaders_folder(widget* w, int x, int y, int line);
void pref_panel_ok();
void pref_size_answer(int answer, const char* text);
void pref_panel_cancel();
void pref_panel_key(window_rec* window, int key);

// What the open window holds.
struct pref_window_state {
    wid_ref pad, width_text, height_text, language, shaders, cancel, ok;
    std::array<wid_ref, 8> labels;
    slider_group* refraction = nullptr;
    int filling = 0;        // the widgets are being filled: no hint is armed
    int drawn_width = -1;   // the rectangle last drawn in the pad, -1 none
    int drawn_height = -1;
};
extern pref_window_state pref_window_items;
