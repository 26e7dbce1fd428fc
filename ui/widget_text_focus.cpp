// Keyboard focus moves between the editable lines of one window's text lists. widget_ring holds the
// newest widget first, so creation order runs along `prev`, and wraps from the newest to the oldest.
#include "core/ring_list.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"
#include "ui/widget_text.h"

namespace {

bool field_line(const text_line* l) {
    return (l->line_flags & LINE_ENABLED) && (l->line_flags & LINE_EDITABLE);
}

text_line* first_field(const widget* w) {
    for (text_line* l = w->first_line; l; l = l->next)
        if (field_line(l)) return l;
    return nullptr;
}

text_line* last_field(const widget* w) {
    for (text_line* l = w->last_line; l; l = l->prev)
        if (field_line(l)) return l;
    return nullptr;
}

struct field {
    widget* w = nullptr;
    text_line* line = nullptr;
};

// The first list of the focused widget's window after it (newer, or older when backwards), wrapping
// round to the focused widget itself, that is enabled and holds an enabled editable line.
field next_list(widget* from, bool newer, bool last_line) {
    ring_node* start = ring_find(widget_ring, from);
    if (!start) return {};
    window_rec* window = wid_window(from);
    ring_node* n = start;
    do {
        n = newer ? n->prev : n->next;
        widget* v = static_cast<widget*>(n->data);
        if (!wid_live(v) || v->kind != WID_TEXT || !(v->flags & WIDF_ENABLED)) continue;
        if (v->window != from->window || wid_window(v) != window) continue;
        if (text_line* l = last_line ? last_field(v) : first_field(v)) return {v, l};
    } while (n != start);
    return {};
}

field focused_field() {
    if (!wid_focus.line || !wid_live(wid_focus.w)) return {};
    return {wid_focus.w, wid_focus.line};
}

// Line moves are silent: the focus changes without the lists' action callbacks, and the new line's whole
// text is selected so that typing replaces it.
void move_line(bool forward) {
    const field at = focused_field();
    if (!at.w) return;
    wid_callbacks_enabled = 0;
    field to;
    for (text_line* l = forward ? at.line->next : at.line->prev; l && !to.w; l = forward ? l->next : l->prev)
        if (field_line(l)) to = {at.w, l};
    if (!to.w) to = next_list(at.w, forward, !forward);
    if (to.w) {
        wid_list_select_line(to.w, to.line);
        if (wid_focus.line == to.line) wid_text_select_all();
    }
    wid_callbacks_enabled = 1;
}

void move_widget(bool forward) {
    const field at = focused_field();
    if (!at.w) return;
    const field to = next_list(at.w, forward, false);
    if (to.w) wid_list_select_line(to.w, to.line);
}

} // namespace

void wid_focus_next_line() { move_line(true); }
void wid_focus_prev_line() { move_line(false); }
void wid_focus_next_widget() { move_widget(true); }
void wid_focus_prev_widget() { move_widget(false); }
