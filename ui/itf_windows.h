// Interface windows: opening a defined window by number with its pictures, texts and frames, closing and
// reopening it, the queries by which widgets and panels place themselves on its items, run-time changes
// of the definitions, and the placements saved between runs.
#pragma once

#include <array>
#include <cstdint>

#include "images/pixel.h"
#include "ui/itf_file.h"

class fio_stream;
struct font_metrics;
struct simage;

// ---- Opening and closing

// 1 when the window was opened and drawn; 0 when the number has no definition, the window is open already
// or the platform refused. `reserved` is handed to the platform (callers pass 1). All callbacks are kept;
// close, grow and zoom reach the platform only when the definition allows them.
int itf_open_window(int number, int reserved, win_callback paint, win_callback unload, win_callback close,
                    win_callback grow, win_callback zoom, win_move_callback move, itf_reopen_callback reopen);
// Destroys the window without calling any callback; 1 when it was open.
int itf_close_window(int number);
// Calls the unload callback with the open window (null when it is closed); 1 when the number is defined.
int itf_unload_window(int number);
int itf_set_reopen_callback(int number, itf_reopen_callback reopen);
// Calls the reopen callback when the window is defined and closed; 1 then.
int itf_reopen_window(int number);
// Closes and reopens every open interface window, after a change of language.
void itf_reopen_all();
window_rec* itf_window_of(int number);
// The definition's open window, or null; a window destroyed behind the definition's back is forgotten.
window_rec* itf_open_of(window_def* def);
int itf_set_key_callback(int number, win_key_callback callback);
// -1 when the number has no definition.
int itf_background(int number);
// The paint callback owners pass: background, pictures, texts, frames, then the widgets.
void itf_on_paint(window_rec* window);
// The move callback owners pass: the position becomes the definition's current one.
void itf_on_move(window_rec* window, int x, int y);
// Pictures, texts and frames of an open window, without the background; 0 when it is not open.
int itf_draw_window_static(int number);

// ---- Window queries and changes: 0 when the number has no definition; out-parameters may be null

int itf_window_size(int number, int* width, int* height);
int itf_set_window_size(int number, int width, int height);
int itf_window_position(int number, int* x, int* y);
int itf_set_window_position(int number, int x, int y);
int itf_file_size(int number, int* width, int* height);
int itf_set_file_size(int number, int width, int height);
// A size still unset (not above 0) takes the extent of the pictures; 100 when there is none.
void itf_fit_size(window_def* def);
int itf_window_add_frame(int number, int style, int x, int y, int width, int height);
int itf_window_add_text(int number, int message, int x, int y, int width, int height, int style);
int itf_window_add_picture(int number, const char* name, int fit);
bool itf_window_has_flags(int number, unsigned bits);
int itf_set_window_flags(int number, unsigned bits, int on);
// Finds the item (a negative item number always makes a new one) or makes one; undeclared style names
// give -1 without an alert.
int itf_set_item(int number, int item, const char* widget_style, int x, int y, int width, int height, int message,
                 const char* style, int reserved, const char* name);

// ---- Item queries: 0 when the window or the item is absent (the first item of that number counts)

int itf_item_widget_style(int number, int item, int* style);
int itf_item_text_style(int number, int item, int* style);
int itf_item_frame_style(int number, int item, int* style);
// Negative coordinates resolved against the window's current size.
int itf_item_position(int number, int item, int* x, int* y);
int itf_item_size(int number, int item, int* width, int* height);
int itf_set_item_position(int number, int item, int x, int y);
// The six colours of the item's text style; 0 when it has none.
int itf_item_colours(int number, int item, int* normal, int* normal_back, int* selected, int* selected_back,
                     int* disabled, int* disabled_back);
// The font of the item's text style (set to null first); 0 when the item has no text style.
int itf_item_font(int number, int item, font_metrics** font);
int itf_item_alignment(int number, int item, int* alignment);
// The fill colour of the item's frame style; 0 when it has none.
int itf_item_frame_fill(int number, int item, int* fill);
// True when the item has a label message (0 or more).
bool itf_item_message(int number, int item, int* message);

// ---- Widget styles by index: 0 (-1 for colours) when the style is absent

int itf_widget_style_size(int style, int* width, int* height);
int itf_measure_widget_style(int style);
// The widget slots: 1 the pressed state or filled part (picture 2), 2 the normal state or track (picture 1),
// 3 the slider thumb (picture 3).
simage* itf_widget_style_picture(int style, int slot);
// 1 with the pixel rows and size of that slot's picture; 0 when there is no picture or it keeps no pixels.
int itf_widget_style_pixels(int style, int slot, pixel32** pixels, int* width, int* height);
int itf_widget_style_swap_colour(int style, int slot);
int itf_widget_style_transparent(int style, int slot);
int itf_widget_style_inset(int style, int* inset);

// ---- Placements

// A placement saved between runs.
struct itf_placement {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    uint8_t state; // 0 nothing saved, 1 saved closed, 2 saved open
    uint8_t spare;
};
constexpr int itf_placement_count = 255;
extern std::array<itf_placement, itf_placement_count> itf_placements;
// Saved placements apply once per run, at the end of the first interface read.
extern int itf_apply_pending;

// One "-itf number x y width height open" line per definition, in list order; false when a write failed.
bool itf_write_placements(fio_stream& file);
// For window numbers 0 to 254; other numbers are ignored.
void itf_store_placement(int number, int x, int y, int width, int height, int open);
void itf_apply_placements();
// 1 when saved open, `fallback` when nothing was saved, else 0.
int itf_was_open(int number, int fallback);
// Forgets every saved placement; whether saved placements are still to apply stays as it was.
void itf_clear_placements();
