// The output settings window (interface window 12, panel code 20): the name, size, antialiasing, format
// and switches of the next final render. It edits a copy of cur_render_settings and stores it only on OK;
// with a render-options file in force, OK writes the settings back into that file and Cancel gives back
// the settings from before it.
//
// The three lists (size presets, antialias levels, output formats) are sections 4, 5 and 6 of the message
// file. Width and height stay within 1..32000, the range the option files allow: a typed size outside it is
// refused, and a size that the aspect lock computes is held within it.
#pragma once

#include <array>

#include "render/render_settings.h"
#include "ui/widget.h"

struct window_rec;

constexpr int output_window = 12;
constexpr int output_toggle_group = 7000;
constexpr int output_size_min = 1;
constexpr int output_size_max = 32000;

extern render_settings output_panel_copy; // what the window edits
extern render_settings output_panel_undo; // what command 20 swaps with it

struct output_panel_state {
    int open = 0;
    int aspect_lock = 0;
    int preset = 0;     // entries of sections 4, 5 and 6 shown
    int antialias = 0;
    int format = 0;
    std::array<int, 3> counts{}; // the entries of sections 4, 5 and 6
    double aspect = 1.0;         // width / height
    wid_ref name, width, height, preset_button, antialias_button, format_button, cancel, ok;
    std::array<wid_ref, 6> labels;
};
extern output_panel_state output_panel;

// Counts the entries of the three lists (when a message file is loaded).
void output_count_lists();
// The width and height a size preset names: its first two runs of decimal digits, each within the size
// range. 1 when both were found.
int output_parse_preset(int entry, int* width, int* height);
// The first preset of that size, else the last entry (the size of no preset).
int output_preset_of(int width, int height);

// Opens window 12 on a copy of cur_render_settings; nothing when it is open. Also its re-open callback.
void output_panel_open(int number);
// Closes it: the copy is dropped, a render-options file stays in force.
void output_panel_close(window_rec* window);
void output_panel_snapshot();
// Command 20: swaps the copy and the undo copy and shows the copy.
void output_panel_revert();

// The items' callbacks.
void output_name_changed(widget* w, int x, int y, int line);
void output_width_changed(widget* w, int x, int y, int line);
void output_height_changed(widget* w, int x, int y, int line);
void output_preset_pressed(widget* w, int x, int y, int line);
void output_antialias_pressed(widget* w, int x, int y, int line);
void output_format_pressed(widget* w, int x, int y, int line);
void output_toggle_changed(int value, int pressed);
// OK and Return: the copy becomes cur_render_settings.
void output_panel_ok();
// Cancel and Escape.
void output_panel_cancel();
void output_panel_key(window_rec* window, int key);
void output_panel_close_box(window_rec* window);
