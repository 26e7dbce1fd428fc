// Drawing widgets into the port of their window. Pictures are never changed: colour effects are applied to a
// copy in the first scratch buffer, sliders are composed in the second and drawn in one blit. Both buffers
// only grow; when the heap refuses to grow one, what needed it is not drawn (the next paint tries again).
#pragma once

#include <array>
#include <cstdint>

#include "ui/widget_lines.h"

struct picture_ref;
struct text_line;
struct widget;

// The whole widget; nothing for a hidden one.
void wid_paint(widget* w);
// Only the moving part: a slider's composed picture, a pad's or disc's cross-hair.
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

// The pixels to draw for a picture slot: its own when no effect applies, else a copy in the first scratch
// buffer with the key colour replaced, then faded (disabled only), then tinted, the protected colour spared.
// Null for a slot without pixels or when the buffer cannot grow; valid until the next preparation.
const uint32_t* wid_prepare_picture(const picture_ref* slot, int enabled);
// Each channel v of every pixel but the protected colour becomes min(255, t * v / 128), t the tint's
// channel; nothing for a tint of -1.
void wid_tint_pixels(uint32_t* pixels, int32_t width, int32_t height, int32_t tint, int32_t protected_colour);
// A bevel whose bottom-left corner is (x, y): light (unless -1) draws the left edge upwards by h and then
// the top edge by w; dark (unless -1) the bottom edge from x + 1 by w - 1 and then the right edge upwards.
void wid_draw_bevel(int x, int y, int w, int h, int light, int dark);

// The painter's two scratch buffers, grown to at least n pixels (null when the heap refuses). Other modules
// may borrow them; their contents last only until the next widget is drawn.
uint32_t* wid_scratch_buffer(int64_t n);
uint32_t* wid_scratch_buffer2(int64_t n);
