// Drawing widgets into the port of their window.
#pragma once

#include <array>
#include <cstdint>

#include "ui/widget_lines.h"

struct text_line;
struct widget;

// The whole widget; nothing for a hidden one.
void wid_paint(widget* w);
// Only the moving part of a slider or pad.
void wid_redraw_value(widget* w);
// A line of a widget that is not a list.
void wid_draw_text_line(widget* w, text_line* line);
// A line of a list, when it lies wholly inside the widget; the focused line with its selection and caret.
void wid_draw_text_node(widget* w, text_line* line);
// The focused line, when a line has the focus.
void wid_redraw_focused_text();
// Left and right pixel edge of character `index` of the focused line as drawn, relative to the line's box;
// characters beyond the drawn text stand at its end. Either output may be null.
void wid_text_caret_x(int index, int* left, int* right);
// The left edge of every character of a line as drawn, relative to its box: edges[i] for i from 0 to the
// text's length, which is returned; characters cut off by the box stand at the end of the drawn text.
int wid_line_edges(const text_line* line, std::array<int32_t, LINE_TEXT_MAX + 1>& edges);
// The caret of the focused line: mode 1 draws it, 0 toggles it, other modes erase it.
void wid_text_blink_caret(int mode);
// Takes a pad's XOR cross-hair off and, with draw, puts it at the current values.
void wid_draw_pad_marker(widget* w, int draw);
// The painter's two scratch buffers, grown to at least n pixels (null when the heap refuses). Their
// contents last only until the next widget is drawn.
uint32_t* wid_scratch_buffer(int64_t n);
uint32_t* wid_scratch_buffer2(int64_t n);
