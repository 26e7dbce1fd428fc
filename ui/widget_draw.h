// Drawing widgets into the port of their window.
#pragma once

#include <cstdint>

struct text_line;
struct widget;

// The whole widget; nothing for a hidden one.
void wid_paint(widget* w);
// Only the moving part of a slider or pad.
void wid_redraw_value(widget* w);
// A line of a widget that is not a list.
void wid_draw_text_line(widget* w, text_line* line);
// A line of a list, when it lies wholly inside the widget.
void wid_draw_text_node(widget* w, text_line* line);
// Takes a pad's XOR cross-hair off and, with draw, puts it at the current values.
void wid_draw_pad_marker(widget* w, int draw);
// The painter's two scratch buffers, grown to at least n pixels (null when the heap refuses). Their
// contents last only until the next widget is drawn.
uint32_t* wid_scratch_buffer(int64_t n);
uint32_t* wid_scratch_buffer2(int64_t n);
