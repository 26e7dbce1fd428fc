#include "ui/widget_draw.h"

#include <algorithm>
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

// The heap's own resize, without paging: a picture is not worth sending the scene's pages to disk or ending
// the program, and a refused one is simply not drawn.
uint32_t* grow(scratch& s, int64_t n) {
    if (n <= s.capacity) return s.pixels;
    if (n > INT64_MAX / int64_t(sizeof(uint32_t))) return nullptr;
    void* p = heap_try_realloc(s.pixels, size_t(n) * sizeof(uint32_t));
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

constexpr uint32_t rgb_mask = 0xFFFFFF;

bool has_pixels(const picture_ref* p) { return p && p->pixels && p->width > 0 && p->height > 0; }

int channel(uint32_t v, int shift) { return int((v >> shift) & 0xFF); }

uint32_t fade(uint32_t v, uint32_t f) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int c = channel(v, shift), fc = channel(f, shift);
        out |= uint32_t(fc + (c - fc) / 5) << shift;
    }
    return out;
}

// ---- Pictures

void draw_slot(const widget* w, int index) {
    const picture_ref* p = w->pictures[size_t(index)];
    if (!has_pixels(p)) return;
    const uint32_t* pixels = wid_prepare_picture(p, (w->flags & WIDF_ENABLED) ? 1 : 0);
    if (!pixels) return;
    gfx_move_to(w->x, w->y);
    gfx_blit(p->width, p->height, pixels);
}

// Ring k (1 inner to 3 outer) lies k pixels outside the rectangle.
void draw_frame(const widget* w) {
    const auto& c = w->frame_colours;
    const int32_t light[3] = {c[2], c[1], c[0]};
    const int32_t dark[3] = {c[3], c[4], c[5]};
    for (int k = 1; k <= 3; ++k)
        wid_draw_bevel(saturate(int64_t(w->x) - k), saturate(int64_t(w->y) + w->h + k - 1),
                       saturate(int64_t(w->w) + 2 * k - 1), saturate(int64_t(w->h) + 2 * k - 1), light[k - 1],
                       dark[k - 1]);
}

// ---- Sliders

// The composition buffer: pictures are laid from its top left and clipped to it.
struct canvas {
    uint32_t* pixels;
    int64_t w, h;

    // `rows` rows of a picture of pw x ph from its row src_row onto the canvas from dst_row, the first `cols`
    // columns, all of it clipped to both.
    void lay(const uint32_t* src, int64_t pw, int64_t ph, int64_t src_row, int64_t dst_row, int64_t rows,
             int64_t cols) {
        rows = std::min({rows, ph - src_row, h - dst_row});
        cols = std::min({cols, pw, w});
        if (src_row < 0 || dst_row < 0 || cols <= 0) return;
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t i = 0; i < cols; ++i) pixels[(dst_row + r) * w + i] = src[(src_row + r) * pw + i] & rgb_mask;
    }

    // The thumb with its top left at (left, top), clipped on both axes; pixels of the transparent colour in
    // the picture itself are skipped, whatever the colour effects made of them.
    void put_thumb(const picture_ref& t, const uint32_t* prepared, int64_t left, int64_t top, int64_t cols) {
        cols = std::min<int64_t>(cols, t.width);
        for (int64_t j = 0; j < t.height; ++j) {
            const int64_t r = top + j;
            if (r < 0 || r >= h) continue;
            for (int64_t i = 0; i < cols; ++i) {
                const int64_t c = left + i;
                if (c < 0 || c >= w) continue;
                const int64_t at = j * t.width + i;
                if (t.transparent != -1 && (t.pixels[at] & rgb_mask) == uint32_t(t.transparent)) continue;
                pixels[r * w + c] = prepared[at] & rgb_mask;
            }
        }
    }
};

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Slot 1 the filled part, 2 the empty track, 3 the thumb; the filled part grows from the bottom (vertical)
// or the left (horizontal) up to the range's pixel, and the thumb stands centred on it.
void compose_slider(widget* w) {
    const picture_ref* filled = w->pictures[0];
    const picture_ref* track = w->pictures[1];
    const picture_ref* thumb = w->pictures[2];
    const bool has_filled = has_pixels(filled), has_track = has_pixels(track);
    if (!has_filled && !has_track) return;
    const bool vertical = w->kind == WID_VSLIDER;
    const value_range* range = vertical ? w->y_range : w->x_range;
    const int enabled = (w->flags & WIDF_ENABLED) ? 1 : 0;

    int64_t bw = std::max<int64_t>(has_filled ? filled->width : 0, has_track ? track->width : 0);
    const int64_t bh = std::max<int64_t>(has_filled ? filled->height : 0, has_track ? track->height : 0);
    const int64_t p = clamp64(range ? range->pixel : 0, 0, vertical ? bh : bw);
    // Without a track only the filled part is drawn.
    if (!vertical && !has_track) bw = p;
    if (bw <= 0 || bh <= 0) return;
    canvas c{wid_scratch_buffer2(bw * bh), bw, bh};
    if (!c.pixels) return;
    // What no picture covers takes the widget's fill, else the erase colour.
    if (!has_track || (has_filled && (filled->width != track->width || filled->height != track->height))) {
        const int32_t back = w->fill_colour != -1 ? w->fill_colour : wid_erase_colour;
        std::fill(c.pixels, c.pixels + bw * bh, uint32_t(back) & rgb_mask);
    }

    if (has_track) {
        const uint32_t* src = wid_prepare_picture(track, enabled);
        if (!src) return;
        c.lay(src, track->width, track->height, 0, 0, bh, bw);
    }
    if (has_filled) {
        const uint32_t* src = wid_prepare_picture(filled, enabled);
        if (!src) return;
        if (vertical) {
            // Its bottom rows onto the bottom rows of the buffer.
            const int64_t rows = std::min<int64_t>(p, filled->height);
            c.lay(src, filled->width, filled->height, filled->height - rows, bh - rows, rows, bw);
        } else {
            c.lay(src, filled->width, filled->height, 0, 0, bh, p);
        }
    }
    if (has_pixels(thumb) && (w->flags & WIDF_THUMB)) {
        const uint32_t* src = wid_prepare_picture(thumb, enabled);
        if (!src) return;
        const int64_t tw = thumb->width, th = thumb->height;
        if (vertical) {
            const int64_t n = std::min(bw, tw);
            const int64_t top = std::max<int64_t>(std::min(bh - p - (th + 1) / 2, bh - th), 0);
            c.put_thumb(*thumb, src, (bw - n) / 2, top, n);
        } else {
            const int64_t left = std::max<int64_t>(std::min(p - tw / 2, bw - tw), 0);
            c.put_thumb(*thumb, src, left, std::max<int64_t>((bh - th) / 2, 0), tw);
        }
    }
    gfx_move_to(w->x, w->y);
    gfx_blit(int(bw), int(bh), c.pixels);
}

// ---- Text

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
    // A caret left beyond a text that was shortened stands at its end. Only the caret moves: a repaint
    // never changes the selection, whatever keys happen to be down.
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

const uint32_t* wid_prepare_picture(const picture_ref* slot, int enabled) {
    if (!has_pixels(slot)) return nullptr;
    const bool fading = slot->fade != -1 && !enabled;
    if (slot->replace_from == -1 && slot->tint == -1 && !fading) return slot->pixels;
    const int64_t n = int64_t(slot->width) * slot->height;
    uint32_t* out = wid_scratch_buffer(n);
    if (!out) return nullptr;
    // Effects work on 0x00RRGGBB; a picture read with an alpha channel keeps it in the top byte.
    for (int64_t i = 0; i < n; ++i) out[i] = slot->pixels[i] & rgb_mask;
    if (slot->replace_from != -1 && slot->replace_to != -1)
        std::replace(out, out + n, uint32_t(slot->replace_from), uint32_t(slot->replace_to) & rgb_mask);
    if (fading) {
        const uint32_t f = uint32_t(slot->fade) & rgb_mask;
        for (int64_t i = 0; i < n; ++i)
            if (out[i] != uint32_t(slot->protected_colour)) out[i] = fade(out[i], f);
    }
    wid_tint_pixels(out, slot->width, slot->height, slot->tint, slot->protected_colour);
    return out;
}

void wid_tint_pixels(uint32_t* pixels, int32_t width, int32_t height, int32_t tint, int32_t protected_colour) {
    if (tint == -1 || !pixels || width <= 0 || height <= 0) return;
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t v = pixels[i];
        if (v == uint32_t(protected_colour)) continue;
        uint32_t out = 0;
        for (int shift : {16, 8, 0})
            out |= uint32_t(std::min(255, channel(uint32_t(tint), shift) * channel(v, shift) / 128)) << shift;
        pixels[i] = out;
    }
}

void wid_draw_bevel(int x, int y, int w, int h, int light, int dark) {
    if (light != -1) {
        gfx_set_colour(light);
        gfx_move_to(x, y);
        gfx_line(0, saturate(-int64_t(h)));
        gfx_line(w, 0);
    }
    if (dark != -1) {
        gfx_set_colour(dark);
        gfx_move_to(saturate(int64_t(x) + 1), y);
        gfx_line(saturate(int64_t(w) - 1), 0);
        gfx_line(0, saturate(-int64_t(h)));
    }
}

void wid_paint(widget* w) {
    if (!wid_live(w) || !(w->flags & WIDF_VISIBLE)) return;
    window_rec* window = wid_window(w);
    if (!window) return;
    // A cross-hair is XOR: it comes off before anything, the owner's drawing included, covers it.
    if (w->cls & WIDC_PAD) wid_draw_pad_marker(w, 0);
    win_set_port(window);
    const uint32_t generation = w->generation;
    if (w->callbacks.before_draw) {
        w->callbacks.before_draw(w);
        // The callback may have ended the widget or its window, or drawn elsewhere.
        if (!wid_alive(w, generation) || !(window = wid_window(w))) return;
        win_set_port(window);
    }
    gfx_set_pen_mode(0);
    if (w->framed) draw_frame(w);
    if (w->fill_colour != -1) {
        gfx_set_colour(w->fill_colour);
        gfx_move_to(w->x, w->y);
        gfx_paint_rect(w->w, w->h);
    }
    switch (w->kind) {
    case WID_TEXT:
        draw_slot(w, 1);
        for (text_line* l = w->top_line; l; l = l->next) wid_draw_text_node(w, l);
        break;
    case WID_PAD:
        draw_slot(w, 1);
        for (text_line* l = w->first_line; l; l = l->next) wid_draw_text_line(w, l);
        wid_draw_pad_marker(w, 1);
        break;
    case WID_DISC:
        draw_slot(w, 1);
        wid_draw_pad_marker(w, 1);
        break;
    case WID_VSLIDER:
    case WID_HSLIDER: compose_slider(w); break;
    default:
        if (wid_is_button_kind(w->kind) || w->kind == WID_LABEL) {
            draw_slot(w, (w->flags & WIDF_PRESSED) ? 0 : 1);
            for (text_line* l = w->first_line; l; l = l->next) wid_draw_text_line(w, l);
        }
        break;
    }
    if (w->callbacks.after_draw) w->callbacks.after_draw(w);
}

void wid_redraw_value(widget* w) {
    if (!wid_live(w) || !(w->flags & WIDF_VISIBLE)) return;
    if (w->cls & WIDC_PAD) {
        wid_draw_pad_marker(w, (w->flags & WIDF_THUMB) ? 1 : 0);
        return;
    }
    if (!(w->cls & WIDC_SLIDER)) return;
    window_rec* window = wid_window(w);
    if (!window) return;
    win_set_port(window);
    compose_slider(w);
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
