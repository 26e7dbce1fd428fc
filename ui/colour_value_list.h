// The colour-and-value list: up to 10 rows of a host window, each a colour swatch and a label that act as
// one toggle, and one shared set of value controls (a slider, a one-line number field, a label naming the
// value) for the row that is selected. Selecting a row opens the colour picker on its colour in the same
// window. There is one list in the program; the panel that hosts it learns of every change through the
// three callbacks, which it writes after plist_init. Row operations ignore rows the list does not hold.
#pragma once

#include <array>
#include <cstdint>

#include "core/colour_models.h"
#include "ui/widget.h"

constexpr int plist_max_rows = 10;

// Row flags.
constexpr int plist_log = 1;   // the slider shows log10(value + 1)
constexpr int plist_auto = 2;  // the maximum follows the value

struct param_row {
    int32_t unused = 0;
    int swatch_item = -1;
    int label_item = -1;
    int swatch_style = -1;         // widget style of the swatch's item, -1 unknown
    rgb_triple colour{0, 0, 0};
    const char* label_text = nullptr;  // the caller's, not copied
    const char* value_name = nullptr;  // null: the row has no value
    double min = 0, max = 0;
    double def = 0;                // a default not above min means none
    double value = 0;
    int flags = 0;
    wid_ref swatch;
    wid_ref label;
};

using plist_colour_callback = void (*)(int row, rgb_triple* colour);
using plist_value_callback = void (*)(int row, double value);
using plist_row_callback = void (*)(int row);

struct plist_state {
    std::array<param_row, plist_max_rows> rows{};
    // Made at the first selection that needs them.
    wid_ref slider;
    wid_ref name_label;
    wid_ref field;
    int selected = -1;
    int count = 0;  // -1 after plist_destroy, until plist_init
    plist_colour_callback colour_changed = nullptr;
    plist_value_callback value_changed = nullptr;
    plist_row_callback row_selected = nullptr;
    int has_values = 0;
    int window = -1;
    int slider_item = -1, name_item = -1, field_item = -1;
};
extern plist_state plist;

// An empty list in interface window `window`; the callbacks stay as they are.
void plist_init(int window, int slider_item, int name_item, int field_item);
// Appends a row whose swatch (no text) and label (label_text) are made on the items that are not -1; the
// row, or -1 when the list is full or not initialised.
int plist_add_row(int swatch_item, int label_item, const char* label_text);
void plist_set_value_range(int row, const char* name, double min, double max, double def, int log_flag,
                           int auto_flag);
// On an automatic row the maximum becomes plist_auto_bound(v), else v is lowered to the maximum. The
// selected row's value goes through its slider and is reported as a drag would be.
void plist_set_value(int row, double v);
// The selected row's colour goes to the picker, which reports it back; another row's swatch is recoloured.
void plist_set_colour(int row, const rgb_triple* rgb);
void plist_set_selected_colour(const rgb_triple* rgb);
// Null for a row the list does not hold.
rgb_triple* plist_row_colour(int row);
int plist_selected_row();
// Presses row n's swatch as a click would; n outside 0..9 selects row 0 when no row is selected.
void plist_select_row(int n);
// Every widget of the list and the picker go; plist_init must come before rows are added again.
void plist_destroy();

// 100 for a value of 0 or less; else the power of ten above v (10 for 1, 1 for 0.5), at most 10^6.
double plist_auto_bound(double v);

// The list's widget and picker callbacks.
void plist_on_click(widget* w, int x, int y, int line);
void plist_on_picker_colour(rgb_triple* rgb);
void plist_on_slider(widget* w, int x, int y, int line);
void plist_on_value_typed(widget* w, int x, int y, int line);
void plist_on_value_committed(widget* w, int x, int y, int line);
