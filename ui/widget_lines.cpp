/*
 * Keeps the text lines of widgets as doubly linked lists and handles their selection, focus and
 * scrolling. Lines come from one shared pool and go back to it when a widget's lines are freed, so
 * a kept line pointer has to be checked against its widget before use. Selecting a line updates
 * the highlight, moves the text focus if the line is editable, and calls the action last.
 * Scrolling moves top_line and scroll_px together, and a scroll bar is kept in step through values
 * that run from 1 at the top to 0 at the bottom.
 */
#include "ui/widget_lines.h"

#include <cstdint>

#include "core/strings.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_pool.h"

wid_line_pool_state wid_line_pool;

namespace {

constexpr int line_block = 50;

bool is_list(const widget* w) { return wid_live(w) && w->kind == WID_TEXT; }

bool is_visible(const widget* w) { return (w->flags & WIDF_VISIBLE) != 0; }

int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A list draws its rows itself; other kinds draw their lines as captions.
void redraw_line(widget* w, text_line* line) {
    // A hidden widget is changed without drawing, so lines can be added before it is shown.
    if (!is_visible(w)) return;
    if (w->kind == WID_TEXT)
        wid_draw_text_node(w, line);
    else
        wid_draw_text_line(w, line);
}

// Clears the pointer and the index together, and only if this very line is the selected one.
void forget_selected(widget* w, const text_line* line) {
    if (w->selected_line != line) return;
    w->selected_line = nullptr;
    w->selected_index = -1;
}

void unhighlight_others(widget* w, const text_line* keep) {
    for (text_line* l = w->first_line; l; l = l->next) {
        // The focused line keeps its highlight whatever else is selected; wid_list_select_line
        // takes it away when the focus moves to another line.
        if (l == keep || l == wid_focus.line || !(l->line_flags & LINE_HIGHLIGHTED)) continue;
        l->line_flags &= ~LINE_HIGHLIGHTED;
        wid_draw_text_node(w, l);
        forget_selected(w, l);
    }
}

// True when the top line changed.
bool set_top(widget* w, int n) {
    if (!is_list(w)) return false;
    text_line* line = wid_line(w, n);
    // Returning false for the line already on top lets a caller stop there, which ends a round of
    // list and bar setting each other.
    if (!line || line == w->top_line) return false;
    w->top_line = line;
    // The scroll is the distance from the first line: with the first line at y 4 and the new top
    // at 52 it is 48, which puts the top line where the first one was.
    w->scroll_px = saturate(int64_t(line->y) - w->first_line->y);
    if (is_visible(w)) wid_paint(w);
    return true;
}

} // namespace

int wid_add_line(widget* w, const char* text, int32_t x, int32_t y, int32_t lw, int32_t lh, const font_metrics* font,
                 int32_t max_length, int32_t alignment, int enabled, int numeric, int editable, int32_t normal_text,
                 int32_t normal_back, int32_t selected_text, int32_t selected_back, int32_t disabled_text,
                 int32_t disabled_back) {
    if (!wid_live(w)) return -1;
    text_line* line = pool_take<text_line, &text_line::next>(wid_line_pool, line_block);
    // The text holds 256 characters: a longer limit would let typing run past it.
    if (max_length < 1 || max_length > LINE_TEXT_MAX) max_length = LINE_TEXT_MAX;
    line->max_length = max_length;
    // The copy comes before the measuring below, so that a negative lw takes the width of the text
    // as cut to max_length.
    text_copy(line->text.data(), text ? text : "", max_length);
    line->x = x;
    line->y = y;
    line->w = lw < 0 ? win_text_width(line->text.data(), font) : lw;
    // A negative height takes the font's line height, or 0 without a font.
    line->h = lh < 0 ? (font ? font->line_height : 0) : lh;
    line->font = font;
    line->alignment = alignment;
    line->sel_start = line->sel_end = -1;
    line->saved_caret = 1;
    line->line_flags = (enabled ? LINE_ENABLED : 0) | (numeric ? LINE_NUMERIC : 0) | (editable ? LINE_EDITABLE : 0);
    line->normal_back = normal_back;
    line->normal_text = normal_text;
    line->selected_back = selected_back;
    line->selected_text = selected_text;
    line->disabled_back = disabled_back;
    line->disabled_text = disabled_text;
    // Counted before the new line is linked, so it is the new line's own index: 5 when five lines
    // were there.
    int index = 0;
    for (const text_line* l = w->first_line; l; l = l->next) ++index;
    line->prev = w->last_line;
    if (w->last_line)
        w->last_line->next = line;
    else
        w->first_line = w->top_line = line;
    w->last_line = line;
    // Adding a line drops the widget's current selection.
    w->selected_line = nullptr;
    w->selected_index = -1;
    redraw_line(w, line);
    return index;
}

int wid_add_text(widget* w, const char* text, int32_t x, int32_t y, int32_t lw, int32_t lh, const font_metrics* font,
                 int32_t alignment, int32_t normal_text, int32_t normal_back, int32_t selected_text,
                 int32_t selected_back, int32_t disabled_text, int32_t disabled_back) {
    // The line is enabled but not editable, so it can be selected and yet never takes the text
    // focus through wid_list_select_line.
    return wid_add_line(w, text, x, y, lw, lh, font, LINE_TEXT_MAX, alignment, 1, 0, 0, normal_text, normal_back,
                        selected_text, selected_back, disabled_text, disabled_back);
}

void wid_free_lines(widget* w) {
    if (!wid_live(w)) return;
    for (text_line* l = w->first_line; l;) {
        // Read before the line goes back, because the pool links its lines through the same `next`
        // field.
        text_line* next = l->next;
        // The focus must not keep pointing at a line that the pool may hand to another widget.
        if (wid_focus.line == l) {
            wid_focus.w = nullptr;
            wid_focus.line = nullptr;
            wid_focus.index = -1;
        }
        pool_give<text_line, &text_line::next>(wid_line_pool, l);
        l = next;
    }
    w->first_line = w->last_line = w->selected_line = w->top_line = nullptr;
    w->selected_index = -1;
    w->scroll_px = 0;
}

text_line* wid_line(const widget* w, int n) {
    if (!wid_live(w) || n < 0) return nullptr;
    text_line* l = w->first_line;
    // Counts from 0; when n is past the end, the walk runs out and returns null.
    for (; l && n > 0; --n) l = l->next;
    return l;
}

// Compares addresses and never reads through `line`, so a pointer to a line that may have been
// freed can be tested here.
int wid_line_index(const widget* w, const text_line* line) {
    if (!wid_live(w) || !line) return -1;
    int index = 0;
    for (const text_line* l = w->first_line; l; l = l->next, ++index)
        if (l == line) return index;
    return -1;
}

const char* wid_line_text(const widget* w, int n) {
    const text_line* line = wid_line(w, n);
    return line ? line->text.data() : nullptr;
}

void wid_set_line_text(widget* w, int n, const char* text, int notify) {
    text_line* line = wid_line(w, n);
    if (!line) return;
    if (text) {
        text_copy(line->text.data(), text, LINE_TEXT_MAX);
        if (is_visible(w)) {
            if (w->kind == WID_TEXT)
                wid_draw_text_node(w, line);
            else
                wid_paint(w);
        }
    }
    // Mode 3 never calls back, mode 2 calls even without a new text, and other modes call only
    // when a text was given. The callback comes last, after the widget has been used.
    if (notify != 3 && wid_text_callbacks_enabled && (notify == 2 || text) && w->callbacks.text_changed)
        w->callbacks.text_changed(w, wid_pointer.x, wid_pointer.y, n);
}

void wid_enable_line(widget* w, int n, int on) {
    text_line* line = wid_line(w, n);
    // Comparing truth values makes any nonzero `on` count as on, and a line already in that state
    // is not redrawn.
    if (!line || ((line->line_flags & LINE_ENABLED) != 0) == (on != 0)) return;
    if (on) {
        line->line_flags |= LINE_ENABLED;
    } else {
        line->line_flags &= ~LINE_ENABLED;
        // A disabled line cannot stay focused, so the focus is dropped along with its highlight.
        if (wid_focus.line == line) {
            wid_focus.w = nullptr;
            wid_focus.line = nullptr;
            wid_focus.index = -1;
            line->line_flags &= ~LINE_HIGHLIGHTED;
        }
    }
    redraw_line(w, line);
}

void wid_set_line_colours(widget* w, int n, int32_t normal_text, int32_t normal_back, int32_t selected_text,
                          int32_t selected_back, int32_t disabled_text, int32_t disabled_back) {
    text_line* line = wid_line(w, n);
    if (!line) return;
    // Compared before the fields are overwritten, so that setting the same colours again causes no
    // redraw.
    const bool changed = line->normal_text != normal_text || line->normal_back != normal_back ||
                         line->selected_text != selected_text || line->selected_back != selected_back ||
                         line->disabled_text != disabled_text || line->disabled_back != disabled_back;
    line->normal_text = normal_text;
    line->normal_back = normal_back;
    line->selected_text = selected_text;
    line->selected_back = selected_back;
    line->disabled_text = disabled_text;
    line->disabled_back = disabled_back;
    if (changed) redraw_line(w, line);
}

int wid_list_counts(const widget* w, int* count, int* visible) {
    int c = 0, v = 0;
    if (is_list(w) && w->first_line) {
        for (const text_line* l = w->first_line; l; l = l->next) ++c;
        const text_line* first = w->first_line;
        // The step from one line to the next is taken from the first two lines and assumed for the
        // rest; a single line uses its own height.
        int64_t pitch = first->next ? int64_t(first->next->y) - first->y : first->h;
        // Lines at one y (or going up) are as far apart as they are high.
        if (pitch <= 0) pitch = first->h;
        if (pitch <= 0) {
            v = c;
        } else {
            const int64_t rest = w->h % pitch;
            // A last row counts if its line fits, even when the gap after it does not. With step
            // 16 and line height 12, a list 110 high holds 6 rows with 14 left, so 7; at 100 high
            // 4 are left, so 6. The result is not limited to the line count.
            int64_t shown = w->h / pitch + (rest != 0 && rest >= first->h ? 1 : 0);
            v = shown < 0 ? 0 : saturate(shown);
        }
    }
    if (count) *count = c;
    if (visible) *visible = v;
    return v;
}

int wid_list_top_index(const widget* w) { return is_list(w) ? wid_line_index(w, w->top_line) : -1; }

void wid_list_set_top(widget* w, int n) { set_top(w, n); }

void wid_list_scroll_to(widget* w, widget* bar, int n, int notify) {
    if (!is_list(w) || !wid_live(bar)) return;
    // The list is scrolled before the bar is set, so a bar action that runs from there finds the
    // new top in place.
    if (!set_top(w, n)) return;
    int count = 0, visible = 0;
    wid_list_counts(w, &count, &visible);
    double v;
    if (n == 0)
        v = 1.0;
    else if (int64_t(n) + visible >= count)
        v = 0.0;
    else
        v = 0.99 - double(n) / double(int64_t(count) - visible + 1);
    wid_set_values(bar, v, v, 1, notify);
}

void wid_list_reveal(widget* w, widget* bar, int n) {
    if (!is_list(w) || !wid_live(bar) || !(bar->cls & WIDC_RANGES)) return;
    int count = 0, visible = 0;
    wid_list_counts(w, &count, &visible);
    if (n < 0 || n >= count) return;
    const int top = wid_list_top_index(w);
    if (n >= top && int64_t(n) < int64_t(top) + visible) return;
    double v;
    if (n == 0)
        v = 1.0;
    else if (int64_t(n) + visible >= count)
        v = 0.0;
    else
        v = 1.0 - double(n) / double(count - 1);
    // The bar's action scrolls the list: when the bar did not move, a value of 0 still asks for it.
    if (!wid_set_values(bar, v, v, 1, 1) && v == 0.0) wid_call_action(bar);
}

int wid_list_select(widget* w, int n) {
    if (!is_list(w)) return -1;
    text_line* line = wid_line(w, n);
    if (!line || !(line->line_flags & LINE_ENABLED)) return -1;
    wid_list_select_line(w, line);
    return n;
}

// A line that is already highlighted skips the redraw and focus steps, but the action is still
// called, so holding the button on a line repeats it.
void wid_list_select_line(widget* w, text_line* line) {
    const int index = wid_line_index(w, line);
    // Only a line of this widget can be selected in it.
    if (index < 0) return;
    if (!(line->line_flags & LINE_HIGHLIGHTED)) {
        unhighlight_others(w, line);
        // The focus moves only to an editable line. The old line loses its selection and highlight
        // and is redrawn in its own widget before wid_focus is overwritten.
        if ((line->line_flags & LINE_EDITABLE) && line != wid_focus.line) {
            if (text_line* old = wid_focus.line) {
                old->sel_start = old->sel_end = -1;
                old->line_flags &= ~LINE_HIGHLIGHTED;
                if (wid_focus.w) wid_draw_text_node(wid_focus.w, old);
            }
            if (wid_focus.w && wid_focus.w != w) wid_focus.w->flags &= ~WIDF_PRESSED;
            wid_focus.w = w;
            wid_focus.line = line;
            wid_focus.index = index;
            w->flags |= WIDF_PRESSED;
            line->sel_start = line->sel_end = -1;
            // The caret returns to where this line last saved it.
            wid_focus.caret = line->saved_caret;
        }
        line->line_flags |= LINE_HIGHLIGHTED;
        wid_draw_text_node(w, line);
        w->selected_line = line;
        w->selected_index = index;
    }
    // Kept last because the action may destroy the widget; nothing here reads w afterwards.
    if (wid_callbacks_enabled && w->callbacks.action) w->callbacks.action(w, wid_pointer.x, wid_pointer.y, index);
}

void wid_list_unhighlight(widget* w) {
    if (wid_live(w)) unhighlight_others(w, nullptr);
}

// Searches from the top line in the active window and, unlike a press, also finds disabled lines.
// Edges count as inside, so where two lines touch the earlier one wins.
int wid_list_line_at(const widget* w, int x, int y) {
    if (!wid_live(w) || !w->top_line) return -1;
    const window_rec* window = wid_window(w);
    if (!window || window != win_active()) return -1;
    int index = wid_line_index(w, w->top_line);
    for (const text_line* l = w->top_line; l; l = l->next, ++index) {
        const int64_t x0 = int64_t(w->x) + l->x;
        const int64_t y0 = int64_t(w->y) + l->y - w->scroll_px;
        if (x0 <= x && x <= x0 + l->w && y0 <= y && y <= y0 + l->h) return index;
    }
    return -1;
}

int wid_list_selected_index(const widget* w) { return wid_live(w) ? w->selected_index : -1; }

// Points into the line's own buffer, so the text changes with the line and must not be kept after
// its lines are freed.
const char* wid_focus_text() { return wid_focus.line ? wid_focus.line->text.data() : nullptr; }

text_line* wid_focus_line() { return wid_focus.line; }

void wid_call_double_click(widget* w, int line) {
    if (wid_live(w) && wid_callbacks_enabled && w->callbacks.double_click)
        w->callbacks.double_click(w, wid_pointer.x, wid_pointer.y, line);
}

// Gives the stored place without reading the pointer anew; either argument may be null.
void wid_last_pointer(int* x, int* y) {
    if (x) *x = wid_pointer.x;
    if (y) *y = wid_pointer.y;
}
