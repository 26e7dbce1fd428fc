// The text lines of widgets: captions of buttons and labels, rows of lists, one-line fields. A text list
// (WID_TEXT) scrolls by whole lines, highlights a selected line and gives an editable line the keyboard
// focus. Line indexes count from 0 at the widget's first line.
#pragma once

#include <array>
#include <cstdint>

struct font_metrics;
struct widget;

// Line flags.
constexpr uint32_t LINE_ENABLED = 1;      // selectable; else drawn in the disabled colours
constexpr uint32_t LINE_HIGHLIGHTED = 2;
constexpr uint32_t LINE_NUMERIC = 4;
constexpr uint32_t LINE_EDITABLE = 8;

// The longest text a line holds.
constexpr int32_t LINE_TEXT_MAX = 256;

struct text_line {
    std::array<char, LINE_TEXT_MAX + 1> text{};
    const font_metrics* font = nullptr;
    int32_t x = 0, y = 0, w = 0, h = 0;  // relative to the widget's top left
    int32_t max_length = 0;
    int32_t sel_start = 0, sel_end = 0;  // text indexes; sel_start -1: no selection
    int32_t saved_caret = 0;             // restored when the line regains the focus
    int32_t alignment = 0;               // 1 centre, 2 left, 3 right, other values centre
    uint32_t line_flags = 0;
    int32_t normal_back = 0, normal_text = 0;
    int32_t selected_back = 0, selected_text = 0;
    int32_t disabled_back = 0, disabled_text = 0;
    text_line* next = nullptr;           // also the link of the pool's free list
    text_line* prev = nullptr;
};

struct wid_line_pool_state {
    text_line* free = nullptr;
    void* blocks = nullptr;
    int block_count = 0;
    int live = 0;
};
extern wid_line_pool_state wid_line_pool;

// Appends a line and gives its index (the number of lines before it); -1 without a widget. Colours in the
// order normal text, normal background, selected text, selected background, disabled text, disabled
// background. A width or height below 0 means the text's width or the font's line height.
int wid_add_line(widget* w, const char* text, int32_t x, int32_t y, int32_t lw, int32_t lh, const font_metrics* font,
                 int32_t max_length, int32_t alignment, int enabled, int numeric, int editable, int32_t normal_text,
                 int32_t normal_back, int32_t selected_text, int32_t selected_back, int32_t disabled_text,
                 int32_t disabled_back);
// An enabled, plain line of up to 256 characters.
int wid_add_text(widget* w, const char* text, int32_t x, int32_t y, int32_t lw, int32_t lh, const font_metrics* font,
                 int32_t alignment, int32_t normal_text, int32_t normal_back, int32_t selected_text,
                 int32_t selected_back, int32_t disabled_text, int32_t disabled_back);
// Gives every line of the widget back to the pool.
void wid_free_lines(widget* w);

// Line n, null when absent.
text_line* wid_line(const widget* w, int n);
const char* wid_line_text(const widget* w, int n);
// notify: 3 never, 2 always, else when a text was given.
void wid_set_line_text(widget* w, int n, const char* text, int notify);
void wid_enable_line(widget* w, int n, int on);
void wid_set_line_colours(widget* w, int n, int32_t normal_text, int32_t normal_back, int32_t selected_text,
                          int32_t selected_back, int32_t disabled_text, int32_t disabled_back);

// Lists.
int wid_list_counts(const widget* w, int* count, int* visible);
int wid_list_top_index(const widget* w);
void wid_list_set_top(widget* w, int n);
void wid_list_scroll_to(widget* w, widget* bar, int n, int notify);
void wid_list_reveal(widget* w, widget* bar, int n);
// Selects line n as a click would, when it exists and is enabled; its index, else -1.
int wid_list_select(widget* w, int n);
void wid_list_select_line(widget* w, text_line* line);
void wid_list_unhighlight(widget* w);
int wid_list_line_at(const widget* w, int x, int y);
// The index of the selected line, -1 none.
int wid_list_selected_index(const widget* w);
// The position of a line in its widget's chain, -1 when it is not one of them.
int wid_line_index(const widget* w, const text_line* line);

const char* wid_focus_text();
text_line* wid_focus_line();
void wid_call_double_click(widget* w, int line);
// The pointer as of the last poll.
void wid_last_pointer(int* x, int* y);
