#include "ui/widget_draw.h"

#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/text.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"

namespace {

struct scratch {
    uint32_t* pixels = nullptr;
    int64_t capacity = 0;
};

// The painter's buffers: grown on demand, never shrunk.
struct painter_state {
    scratch first;   // a prepared picture
    scratch second;  // a composed slider
};
painter_state g_painter;

uint32_t* grow(scratch& s, int64_t n) {
    if (n <= s.capacity) return s.pixels;
    if (n > INT64_MAX / int64_t(sizeof(uint32_t))) return nullptr;
    void* p = mem_realloc(s.pixels, size_t(n) * sizeof(uint32_t));
    // Refused: the old buffer stays, too small for this use.
    if (!p) return nullptr;
    s.pixels = static_cast<uint32_t*>(p);
    s.capacity = n;
    return s.pixels;
}

int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void draw_line_box(const widget* w, const text_line* line, int64_t x, int64_t y, int32_t back, int32_t text) {
    gfx_set_colour(text);
    gfx_set_back_colour(back);
    gfx_move_to(saturate(x), saturate(y));
    win_draw_text(line->text.data(), line->font, line->w, line->h, line->alignment,
                  (w->flags & WIDF_TRANSPARENT_TEXT) ? 0 : 1);
}

int text_length(const text_line* line) { return static_cast<int>(strnlen(line->text.data(), LINE_TEXT_MAX)); }

bool has_selection(const text_line* line) { return line->sel_start >= 0 && line->sel_start < line->sel_end; }

// Width of the first n characters of a text.
int prefix_width(const char* text, int n, const font_metrics* font) {
    std::array<char, LINE_TEXT_MAX + 1> part{};
    std::memcpy(part.data(), text, size_t(n));
    part[size_t(n)] = '\0';
    return win_text_width(part.data(), font);
}

void draw_caret(int32_t colour) {
    const wid_caret& c = wid_caret_state;
    if (c.height <= 0) return;
    gfx_set_pen_mode(0);
    gfx_set_colour(colour);
    gfx_move_to(c.x, c.y);
    gfx_line(0, c.height);
}

// The selection drawn again in the selection colours over the focused line, and its caret.
void draw_focus(widget* w, text_line* line, int64_t top) {
    const int len = text_length(line);
    std::array<int32_t, LINE_TEXT_MAX + 1> edges{};
    wid_line_edges(line, edges);
    const bool highlighted = (line->line_flags & LINE_HIGHLIGHTED) != 0;
    if (wid_text_editing && highlighted && has_selection(line)) {
        const int a = line->sel_start < len ? line->sel_start : len;
        const int b = line->sel_end < len ? line->sel_end : len;
        const int32_t left = edges[size_t(a)];
        std::array<char, LINE_TEXT_MAX + 1> part{};
        int n = b - a;
        std::memcpy(part.data(), line->text.data() + a, size_t(n));
        // Cut from the end until the selection fits in the rest of the box.
        while (n > 0 && prefix_width(part.data(), n, line->font) > int64_t(line->w) - left) --n;
        part[size_t(n)] = '\0';
        if (n > 0) {
            gfx_set_colour(wid_text_colours.selection_text);
            gfx_set_back_colour(wid_text_colours.selection_back);
            gfx_move_to(saturate(int64_t(w->x) + line->x + left), saturate(top));
            win_draw_text(part.data(), line->font, win_text_width(part.data(), line->font), line->h, 2,
                          (w->flags & WIDF_TRANSPARENT_TEXT) ? 0 : 1);
        }
    }
    // A caret left beyond a text that was shortened stands at its end.
    if (wid_focus.caret > len) wid_focus.caret = line->saved_caret = len;
    if (wid_focus.caret < 0) wid_focus.caret = line->saved_caret = 0;
    if (highlighted && wid_text_editing) {
        const int32_t left = edges[size_t(wid_focus.caret)];
        wid_caret_state.x = saturate(int64_t(line->x) + w->x + (left < 0 ? 0 : left));
        wid_caret_state.y = saturate(top + 1);
        wid_caret_state.height = saturate(int64_t(line->h) - 2);
        if (!has_selection(line)) {
            draw_caret(wid_text_colours.caret);
            wid_caret_state.shown = 1;
        }
    }
}

void cross_hair(int cx, int cy) {
    gfx_move_to(cx, saturate(int64_t(cy) - 2));
    gfx_line(0, -4);
    gfx_move_to(cx, saturate(int64_t(cy) + 2));
    gfx_line(0, 4);
    gfx_move_to(saturate(int64_t(cx) - 2), cy);
    gfx_line(-4, 0);
    gfx_move_to(saturate(int64_t(cx) + 2), cy);
    gfx_line(4, 0);
}

} // namespace

uint32_t* wid_scratch_buffer(int64_t n) { return grow(g_painter.first, n); }

uint32_t* wid_scratch_buffer2(int64_t n) { return grow(g_painter.second, n); }

void wid_paint(widget* w) {
    if (!wid_live(w) || !(w->flags & WIDF_VISIBLE)) return;
    window_rec* window = wid_window(w);
    if (!window) return;
    win_set_port(window);
    const uint32_t generation = w->generation;
    if (w->callbacks.before_draw) {
        w->callbacks.before_draw(w);
        // The callback may have ended the widget or its window, or drawn elsewhere.
        if (!wid_alive(w, generation) || !(window = wid_window(w))) return;
        win_set_port(window);
    }
    if (w->fill_colour != -1) {
        gfx_set_colour(w->fill_colour);
        gfx_move_to(w->x, w->y);
        gfx_paint_rect(w->w, w->h);
    }
    switch (w->kind) {
    case WID_TEXT:
        for (text_line* l = w->top_line; l; l = l->next) wid_draw_text_node(w, l);
        break;
    case WID_PAD:
        wid_draw_pad_marker(w, 0);
        for (text_line* l = w->first_line; l; l = l->next) wid_draw_text_line(w, l);
        wid_draw_pad_marker(w, 1);
        break;
    case WID_DISC:
        wid_draw_pad_marker(w, 0);
        wid_draw_pad_marker(w, 1);
        break;
    case WID_VSLIDER:
    case WID_HSLIDER:
        break;
    default:
        if (wid_is_button_kind(w->kind) || w->kind == WID_LABEL)
            for (text_line* l = w->first_line; l; l = l->next) wid_draw_text_line(w, l);
        break;
    }
    if (w->callbacks.after_draw) w->callbacks.after_draw(w);
}

void wid_redraw_value(widget* w) {
    if (!wid_live(w) || !(w->flags & WIDF_VISIBLE)) return;
    if (w->cls & WIDC_PAD) wid_draw_pad_marker(w, (w->flags & WIDF_THUMB) ? 1 : 0);
}

void wid_draw_text_line(widget* w, text_line* line) {
    if (!wid_live(w) || !line || !(w->flags & WIDF_VISIBLE)) return;
    if (int64_t(line->y) + line->h > w->h) return;
    window_rec* window = wid_window(w);
    if (!window) return;
    win_set_port(window);
    int32_t back = line->normal_back, text = line->normal_text;
    if (!(w->flags & WIDF_ENABLED)) {
        back = line->disabled_back;
        text = line->disabled_text;
    } else if (w->flags & WIDF_PRESSED) {
        back = line->selected_back;
        text = line->selected_text;
    }
    draw_line_box(w, line, int64_t(w->x) + line->x, int64_t(w->y) + line->y, back, text);
}

void wid_draw_text_node(widget* w, text_line* line) {
    if (!wid_live(w) || !line || !(w->flags & WIDF_VISIBLE)) return;
    const int64_t d = int64_t(line->y) - w->scroll_px;
    if (d < 0 || d + line->h > w->h) return;
    window_rec* window = wid_window(w);
    if (!window) return;
    win_set_port(window);
    int32_t back = line->disabled_back, text = line->disabled_text;
    if ((line->line_flags & LINE_ENABLED) && (line->line_flags & LINE_HIGHLIGHTED)) {
        back = line->selected_back;
        text = line->selected_text;
    } else if (line->line_flags & LINE_ENABLED) {
        back = line->normal_back;
        text = line->normal_text;
    }
    draw_line_box(w, line, int64_t(w->x) + line->x, int64_t(w->y) + d, back, text);
    if (line == wid_focus.line && w == wid_focus.w) draw_focus(w, line, int64_t(w->y) + d);
}

void wid_redraw_focused_text() {
    if (wid_focus.line && wid_live(wid_focus.w)) wid_draw_text_node(wid_focus.w, wid_focus.line);
}

int wid_line_edges(const text_line* line, std::array<int32_t, LINE_TEXT_MAX + 1>& edges) {
    if (!line) return 0;
    const int len = text_length(line);
    // As win_draw_text draws it: the longest beginning that fits, placed by the alignment.
    int drawn = len;
    int drawn_width = prefix_width(line->text.data(), len, line->font);
    while (drawn > 0 && drawn_width > line->w) drawn_width = prefix_width(line->text.data(), --drawn, line->font);
    int64_t offset;
    if (line->alignment == 2)
        offset = 0;
    else if (line->alignment == 3)
        offset = int64_t(line->w) - drawn_width;
    else
        offset = (int64_t(line->w) - drawn_width) >> 1;
    for (int i = 0; i <= len; ++i)
        edges[size_t(i)] = saturate(offset + (i < drawn ? prefix_width(line->text.data(), i, line->font) : drawn_width));
    return len;
}

void wid_text_caret_x(int index, int* left, int* right) {
    const text_line* line = wid_focus.line;
    if (!line) return;
    std::array<int32_t, LINE_TEXT_MAX + 1> edges{};
    const int len = wid_line_edges(line, edges);
    auto edge = [&](int64_t i) { return edges[size_t(i < 0 ? 0 : i > len ? len : i)]; };
    if (left) *left = edge(index);
    if (right) *right = edge(int64_t(index) + 1);
}

void wid_text_blink_caret(int mode) {
    const text_line* line = wid_focus.line;
    widget* w = wid_focus.w;
    if (!line || !wid_live(w) || !wid_text_editing || has_selection(line) || !(w->flags & WIDF_VISIBLE)) return;
    window_rec* window = wid_window(w);
    if (!window) return;
    win_set_port(window);
    const bool draw = mode == 1 || (mode == 0 && !wid_caret_state.shown);
    draw_caret(draw ? wid_text_colours.caret : line->selected_back);
    wid_caret_state.shown = draw ? 1 : 0;
}

void wid_draw_pad_marker(widget* w, int draw) {
    if (!wid_live(w) || !w->x_range || !w->y_range) return;
    value_range& xr = *w->x_range;
    value_range& yr = *w->y_range;
    if (!(w->flags & WIDF_THUMB) && (draw || xr.last_mark == -1)) return;
    window_rec* window = wid_window(w);
    if (!window) {
        // Nothing left to draw on: the cross-hair went with its window.
        xr.last_mark = yr.last_mark = -1;
        return;
    }
    win_set_port(window);
    gfx_set_pen_mode(3);
    gfx_set_colour(wid_pad_cursor_colour);
    if (xr.last_mark != -1) {
        cross_hair(xr.last_mark, yr.last_mark);
        xr.last_mark = yr.last_mark = -1;
    }
    if (draw) {
        const int32_t cx = saturate(int64_t(w->x) + xr.pixel);
        const int32_t cy = saturate(int64_t(w->y) + w->h - yr.pixel);
        xr.last_mark = cx;
        yr.last_mark = cy;
        cross_hair(cx, cy);
    }
    gfx_set_pen_mode(0);
}
