#include "ui/widget_draw.h"

#include <cstdint>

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
