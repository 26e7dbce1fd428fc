// Interface files: the named colours, fonts and styles, the pictures and the window definitions read
// from "quilva%d.itf" in the resource folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/platform/window.h"

struct font_metrics;
struct simage;

// The number of the interface file the program reads (option "itfnum").
extern int itf_number;

// Names are kept up to 31 characters and compared without regard to case.
constexpr int itf_name_size = 32;

struct itf_colour {
    char name[itf_name_size];
    int colour;  // 0xRRGGBB
};

struct itf_font {
    char name[itf_name_size];
    font_metrics* metrics;
};

enum : int {
    text_normal = 0,
    text_normal_back,
    text_selected,
    text_selected_back,
    text_disabled,
    text_disabled_back,
};

struct text_style {
    char name[itf_name_size];
    int colours[6];     // indexed by text_normal ...
    int alignment;      // 1 centre, 2 left, 3 right, 0 after a bad letter
    font_metrics* font;
};

struct frame_style {
    char name[itf_name_size];
    int colours[6];     // bevel colours 0 to 5: rings (0, 5), (1, 4), (2, 3) from the outside in
    int fill;
};

struct widget_style {
    char name[itf_name_size];
    int width;          // -1 until measured or set
    int height;
    simage* pictures[3];  // pictures 1, 2 and 3 of the file; null for none
    int inset;          // above 0: x offset of the text; 0 or below: added to the text width
    int measured;
    char second_name[itf_name_size];
};

struct item_def {
    int number;
    int widget_style;   // index, -1 none
    int x, y, width, height;  // current
    int message;        // label message, -1 none
    int file_x, file_y, file_width, file_height;
    int text_style;     // index, -1 none
    int frame_style;    // index, -1 none
    char name[itf_name_size];
    item_def* next;
};

struct itf_frame {
    int x, y, width, height;
    int style;          // frame-style index, -1 none
};

struct itf_picture {
    int x, y;
    simage* picture;
};

struct itf_text {
    int message;
    int x, y, width, height;
    int style;          // text-style index, -1 none
};

using itf_reopen_callback = void (*)(int number);

// The run-time callbacks of a window definition, in slot order.
struct itf_window_callbacks {
    win_callback paint;
    win_callback unload;
    win_callback close;
    win_callback grow;
    win_callback zoom;
    win_move_callback move;
    itf_reopen_callback reopen;
};

constexpr int itf_max_frames = 10;
constexpr int itf_max_pictures = 10;
constexpr int itf_max_texts = 20;

struct window_def {
    int number;
    int kind;
    int x, y, width, height;  // current placement
    int file_x, file_y, file_width, file_height;
    int title;          // label message, -1 none
    int frame_count, picture_count, text_count;
    unsigned user_flags;
    int resizeable, closeable, zoomable, modal;
    int background;     // 0xRRGGBB
    std::array<itf_frame, itf_max_frames> frames;
    std::array<itf_picture, itf_max_pictures> pictures;
    std::array<itf_text, itf_max_texts> texts;
    window_rec* open_window;  // while open
    uint32_t open_generation; // the window's generation when opened: a window destroyed elsewhere is not taken
    item_def* items;          // newest first
    char name[itf_name_size];
    itf_window_callbacks callbacks;
    window_def* next;
};

constexpr int itf_index_size = 255;  // window numbers 0 to 254

struct itf_state {
    window_def* defs = nullptr;  // most recently opened first; after a read in reverse file order
    std::array<window_def*, itf_index_size> index{};
    int loaded_number = 0;
    char name[itf_name_size] = "";
    // The named tables keep their storage between reads.
    std::vector<itf_colour> colours;
    std::vector<itf_font> fonts;
    std::vector<text_style> text_styles;
    std::vector<frame_style> frame_styles;
    std::vector<widget_style> widget_styles;
    // Pools of definitions, refilled in blocks and never returned to the heap.
    window_def* free_defs = nullptr;
    item_def* free_items = nullptr;
};
extern itf_state itf;

// "quilva%d.itf" (the installer's "quilvar%d.itf") with the number filled in.
std::string itf_file_name(int number);

// Reads interface file `number`; windows open before are unloaded and reopened from the new definitions.
// A missing file gives alert 10 and changes nothing.
void itf_load(int number);
void itf_load_number(int number);
void itf_reload();
void itf_load_configured();

// Entries by index; null outside the table.
font_metrics* itf_font_at(int index);
text_style* itf_text_style_at(int index);
frame_style* itf_frame_style_at(int index);
widget_style* itf_widget_style_at(int index);

// The index of the first entry of that name; -1 for an empty name, "NULL", "NIL" or an absent one.
int itf_find_text_style(const char* name);
int itf_find_frame_style(const char* name);
int itf_find_widget_style(const char* name);

// Appended at the slot given by the count; once the capacity is reached, the last slot is replaced.
void itf_add_frame(window_def* def, int style, int x, int y, int width, int height);
void itf_add_text(window_def* def, int message, int x, int y, int width, int height, int style);
void itf_add_picture(window_def* def, simage* picture, int x, int y);

// The definition of a window number: the index first, then the list; null when none.
window_def* itf_find_def(int number);
// A cleared item (label -1, styles -1) at the head of the definition's items.
item_def* itf_new_item(window_def* def);
