// Pressing and releasing widgets, and the exclusive groups that one press releases.
#include "ui/widget.h"
#include "ui/widget_draw.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"

// Presses and releases widgets and runs their callbacks. A press marks the widget, releases the
// pressed members of its exclusive ring, makes it wid_current and calls back last; a release
// clears the mark before it paints and calls back. Painting and callbacks may end the widget, so
// its generation is taken first and checked before the widget is used again.
void wid_press(widget* w) {
    if (!wid_live(w)) return;
    // A second press releases a toggle, but a latching one stays down and only becomes current
    // again.
    if ((w->flags & WIDF_PRESSED) && wid_is_toggle_kind(w->kind)) {
        if (w->flags & WIDF_LATCHING)
            wid_current = w;
        else
            wid_release(w);
        return;
    }
    const uint32_t generation = w->generation;
    w->flags |= WIDF_PRESSED;
    wid_release_exclusive(w);
    if (!wid_alive(w, generation)) return;
    wid_current = w;
    if (w->flags & WIDF_FEEDBACK) {
        wid_paint(w);
        if (!wid_alive(w, generation)) return;
    }
    if (w->callbacks.press) w->callbacks.press(w, wid_pointer.x, wid_pointer.y, -1);
}

void wid_release(widget* w) {
    if (!wid_live(w)) return;
    const uint32_t generation = w->generation;
    w->flags &= ~WIDF_PRESSED;
    if (wid_current == w) wid_current = nullptr;
    if (w->flags & WIDF_FEEDBACK) {
        wid_paint(w);
        if (!wid_alive(w, generation)) return;
    }
    // The callback gets null instead of the widget when the pointer has left it, so it can tell a
    // completed click from an abandoned one.
    if (w->callbacks.release)
        w->callbacks.release(wid_hit(w, wid_pointer.x, wid_pointer.y) ? w : nullptr, wid_pointer.x, wid_pointer.y, -1);
}

void wid_release_if_pressed(widget* w) {
    if (wid_live(w) && (w->flags & WIDF_PRESSED)) wid_release(w);
}

void wid_press_if_released(widget* w) {
    if (wid_live(w) && !(w->flags & WIDF_PRESSED)) wid_track(w);
}

void wid_add_exclusive(widget* w, widget* other) {
    if (!wid_live(w) || !wid_live(other) || w == other) return;
    // The link runs one way: pressing w releases other. For the reverse, a second call with the
    // arguments swapped is needed.
    ring_push(&w->exclusive, other);
    if (w->cls == WIDC_BUTTON) w->flags |= WIDF_LATCHING;
    if ((w->flags & WIDF_PRESSED) && (other->flags & WIDF_PRESSED)) wid_release(other);
}

void wid_release_exclusive(widget* w) {
    if (!wid_live(w)) return;
    const uint32_t generation = w->generation;
    wid_ring_walk walk(w->exclusive);
    while (widget* m = walk.next()) {
        if (!(m->flags & WIDF_PRESSED)) continue;
        if (wid_is_button_kind(m->kind))
            wid_release(m);
        else if (m->kind == WID_TEXT)
            wid_list_unhighlight(m);
        // A release callback may have ended the group's owner.
        if (!wid_alive(w, generation)) return;
    }
}
