/*
 * Creates, changes, finds and destroys widgets. A record comes from the pool, joins widget_ring at
 * the front and returns to the pool on destruction, its generation growing each way so that kept
 * pointers can be checked. Painting and callbacks can destroy widgets at any moment, so rings are
 * walked with wid_ring_walk, during which nodes are emptied rather than unlinked. The setters
 * change a flag or field and, where the look depends on it, erase or paint at once.
 */
#include "ui/widget.h"

#include <cstdint>

#include "core/program.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/window.h"
#include "ui/widget_draw.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"
#include "ui/widget_pool.h"

ring_node* widget_ring = nullptr;
widget* wid_current = nullptr;
wid_focus_state wid_focus;
int wid_text_editing = 0;
wid_text_colour_set wid_text_colours;
wid_caret wid_caret_state;
std::array<char, 256> wid_clipboard{};
int wid_callbacks_enabled = 1;
int wid_text_callbacks_enabled = 1;
int wid_erase_enabled = 1;
int32_t wid_erase_colour = 0;
int32_t wid_pad_cursor_colour = 0xffffff;
wid_callback wid_hover_callback = nullptr;
int wid_button_held = 0;
int wid_first_press = 0;
int wid_prev_button_state = 0;
int wid_drag_selecting = 0;
wid_click wid_last_click;
int wid_drag_stepped = 0;
int wid_capture = 0;
wid_point wid_pointer;
std::array<void (*)(), 6> wid_field_nav_hooks{};
wid_pool_state wid_pool;

namespace {

// Walks under way. While one runs, a node leaving a ring is only emptied (a walker may stand on it or
// after it); emptied nodes, and the rings of widgets destroyed meanwhile, go when the outermost walk ends.
struct ring_walks {
    int depth = 0;
    bool purge_due = false;
    ring_node* dead_rings = nullptr;  // data: the head of a ring to free
};
ring_walks g_walks;

// Null data marks a node emptied during a walk.
void purge_ring(ring_node** ring) {
    while (ring_find(*ring, nullptr)) ring_remove(ring, nullptr);
}

// widget_ring is purged first, because the loop after it follows the data of every node left there
// to reach that widget's exclusive ring.
void purge_walked_rings() {
    g_walks.purge_due = false;
    purge_ring(&widget_ring);
    if (ring_node* head = widget_ring) {
        ring_node* n = head;
        do {
            purge_ring(&static_cast<widget*>(n->data)->exclusive);
            n = n->next;
        } while (n != head);
    }
    // Each node here holds the head of a discarded ring; those rings are freed one by one, and
    // then the list that held them.
    if (ring_node* head = g_walks.dead_rings) {
        ring_node* n = head;
        do {
            ring_node* dead = static_cast<ring_node*>(n->data);
            ring_free(&dead);
            n = n->next;
        } while (n != head);
    }
    ring_free(&g_walks.dead_rings);
}

// Takes every node holding data out of the ring.
void ring_drop(ring_node** ring, void* data) {
    // An emptied node is no longer found by its data, so the loop ends once every match is
    // cleared, while the links that a walker follows stay whole.
    if (g_walks.depth > 0) {
        while (ring_node* n = ring_find(*ring, data)) {
            n->data = nullptr;
            g_walks.purge_due = true;
        }
        return;
    }
    while (ring_find(*ring, data)) ring_remove(ring, data);
}

// The owner's pointer becomes null at once, because its record is about to be reset. During a walk
// the nodes are emptied, so a walker inside yields no more widgets, and the ring waits in
// dead_rings.
void ring_discard(ring_node** ring) {
    if (!*ring) return;
    if (g_walks.depth > 0) {
        ring_node* n = *ring;
        do {
            n->data = nullptr;
            n = n->next;
        } while (n != *ring);
        ring_push(&g_walks.dead_rings, *ring);
        g_walks.purge_due = true;
        *ring = nullptr;
        return;
    }
    ring_free(ring);
}

// An unknown kind gets no class bits, and so no ranges and no press feedback.
uint32_t class_of(int32_t kind) {
    switch (kind) {
    case 1:
    case 4: return WIDC_BUTTON;
    case 3: return g_profile.installer ? 0 : WIDC_BUTTON;
    case 10:
    case 11: return WIDC_RANGES | WIDC_SLIDER;
    case 20:
    case 21: return WIDC_RANGES | WIDC_PAD;
    case 31: return WIDC_TEXT;
    case 40: return WIDC_LABEL;
    default: return 0;
    }
}

// Keeps a frame at the edge of the 32-bit range from wrapping: INT32_MIN less 3 stays INT32_MIN.
int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Both far edges count: x 10 with w 20 takes pixels 10 to 30. The sums are 64-bit, so a large
// position plus size cannot overflow.
bool inside(const widget* w, int px, int py) {
    return w->x <= px && int64_t(px) <= int64_t(w->x) + w->w && w->y <= py && int64_t(py) <= int64_t(w->y) + w->h;
}

void set_flag(widget* w, uint32_t flag, int on) {
    if (on)
        w->flags |= flag;
    else
        w->flags &= ~flag;
}

// The setters of look flags erase and repaint only on a change.
void restyle(widget* w, uint32_t flag, int on) {
    if (!wid_live(w) || ((w->flags & flag) != 0) == (on != 0)) return;
    set_flag(w, flag, on);
    wid_erase(w);
    wid_paint(w);
}

} // namespace

// The end is fixed at the start as the node before the head. In widget_ring a new widget goes in
// front of the head, which in the circle is just past that end, so the walk stops before reaching
// it.
wid_ring_walk::wid_ring_walk(ring_node* ring) : node_(ring), last_(ring ? ring->prev : nullptr) { ++g_walks.depth; }

// With nested walks only the outermost, which brings depth back to 0, may purge; an inner one
// would free nodes that the outer one still stands on.
wid_ring_walk::~wid_ring_walk() {
    if (--g_walks.depth == 0 && g_walks.purge_due) purge_walked_rings();
}

// The position moves on before the widget is handed out. If the caller then destroys the following
// widget, its node is still linked but empty, and the next call skips it.
widget* wid_ring_walk::next() {
    while (node_) {
        ring_node* n = node_;
        node_ = n == last_ ? nullptr : n->next;
        if (n->data) return static_cast<widget*>(n->data);
    }
    return nullptr;
}

// Widgets already in the ring and the pool are not touched.
void wid_init() {
    wid_clipboard.fill(0);
    wid_timers = {};
    wid_timer_count = 0;
    wid_scratch_buffer(10000);
    wid_scratch_buffer2(5000);
}

bool wid_alive(const widget* w, uint32_t generation) { return wid_live(w) && w->generation == generation; }

window_rec* wid_window(const widget* w) {
    if (!wid_live(w) || !w->window || !win_alive(w->window, w->window_generation)) return nullptr;
    return w->window;
}

bool wid_is_toggle_kind(int32_t kind) { return kind == WID_TOGGLE || (kind == 3 && !g_profile.installer); }

bool wid_is_button_kind(int32_t kind) { return wid_is_toggle_kind(kind) || kind == WID_BUTTON; }

// The installer refuses a widget without a window; elsewhere one is allowed. No enabled or visible
// bit is set here: wid_enable and wid_show do that.
widget* wid_create(int32_t kind, window_rec* window, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (g_profile.installer && !window) return nullptr;
    // Read before the record is taken, so that its count goes on. A new record starts at 1, is 2
    // after its destruction and 3 when taken again; a pointer kept with 1 matches neither.
    const uint32_t generation = wid_pool.free ? wid_pool.free->generation : 0;
    widget* r = pool_take<widget, &widget::next_free>(wid_pool, g_profile.installer ? 40 : 50);
    r->generation = generation + 1;
    r->in_use = true;
    r->kind = kind;
    r->fill_colour = -1;
    r->framed = 0;
    r->cls = class_of(kind);
    r->x = x;
    r->y = y;
    r->w = w;
    r->h = h;
    // The installer's records carry both axes whatever the kind.
    if (g_profile.installer || (r->cls & WIDC_RANGES)) {
        // Outside the installer a vertical slider has only the y axis, a horizontal one only the x
        // axis, and pads and discs both. The pointers lead into the record's own store, so nothing
        // is freed separately.
        if (g_profile.installer || kind != WID_VSLIDER) r->x_range = &r->range_store[0];
        if (g_profile.installer || kind != WID_HSLIDER) r->y_range = &r->range_store[1];
    }
    ring_push(&widget_ring, r);
    r->window = window;
    r->window_generation = window ? window->generation : 0;
    if (r->cls & WIDC_BUTTON) r->flags |= WIDF_FEEDBACK;
    return r;
}

// The caller's pointer is cleared first, and a record already given back is left alone, so
// destroying twice does nothing more.
void wid_destroy(widget** pw) {
    if (!pw || !*pw) return;
    widget* w = *pw;
    *pw = nullptr;
    if (!wid_live(w)) return;
    ring_drop(&widget_ring, w);
    // The focus points at a line of this widget, which is about to be freed.
    if (wid_focus.w == w) {
        wid_focus.line = nullptr;
        wid_focus.index = -1;
        wid_focus.w = nullptr;
    }
    ring_discard(&w->exclusive);
    // No group keeps it: a later widget in this record would be released in its place.
    {
        wid_ring_walk walk(widget_ring);
        while (widget* v = walk.next()) ring_drop(&v->exclusive, w);
    }
    // Must come before the record is reset: erasing needs its rectangle, frame, visible bit and
    // window.
    wid_erase(w);
    if (wid_current == w) wid_current = nullptr;
    wid_free_lines(w);
    // Resetting the record would put the generation back to 0 and let old pointers match again; it
    // is carried over and raised.
    const uint32_t generation = w->generation;
    *w = widget{};
    w->generation = generation + 1;
    pool_give<widget, &widget::next_free>(wid_pool, w);
}

void wid_redraw_window(window_rec* window) {
    if (!window) return;
    // Draw callbacks may destroy widgets while the window is being painted.
    wid_ring_walk walk(widget_ring);
    while (widget* w = walk.next())
        if (w->window == window) wid_paint(w);
}

// Does nothing when the state is already as asked. Disabling a pressed widget also releases it and
// calls its release callback with a null widget, as when the pointer has left it.
void wid_enable(widget* w, int on) {
    if (!wid_live(w)) return;
    if (on) {
        if (w->flags & WIDF_ENABLED) return;
        w->flags |= WIDF_ENABLED;
        wid_paint(w);
        return;
    }
    if (!(w->flags & WIDF_ENABLED)) return;
    // Painting and the release callback can destroy the widget, so it is checked against this
    // generation after each of them.
    const uint32_t generation = w->generation;
    w->flags &= ~WIDF_ENABLED;
    bool painted = false;
    if (w->flags & WIDF_PRESSED) {
        w->flags &= ~WIDF_PRESSED;
        if (wid_current == w) wid_current = nullptr;
        if (w->flags & WIDF_FEEDBACK) {
            wid_paint(w);
            // The released look was painted with the enabled bit already clear, so it is the
            // disabled look too and need not be painted again.
            painted = true;
            if (!wid_alive(w, generation)) return;
        }
        if (w->callbacks.release) w->callbacks.release(nullptr, wid_pointer.x, wid_pointer.y, -1);
        if (!wid_alive(w, generation)) return;
    }
    // Every disabled widget shows its disabled look, whether or not it has press feedback.
    if (!painted) wid_paint(w);
}

void wid_show(widget* w, int on) {
    if (!wid_live(w)) return;
    if (on) {
        if (w->flags & WIDF_VISIBLE) return;
        w->flags |= WIDF_VISIBLE;
        wid_paint(w);
        return;
    }
    if (!(w->flags & WIDF_VISIBLE)) return;
    // Erased while the visible bit is still set, since wid_erase ignores hidden widgets.
    wid_erase(w);
    w->flags &= ~WIDF_VISIBLE;
}

void wid_erase(widget* w) {
    if (!wid_live(w) || !(w->flags & WIDF_VISIBLE) || !wid_erase_enabled) return;
    window_rec* window = wid_window(w);
    if (!window) return;
    if (w->cls & WIDC_PAD) wid_draw_pad_marker(w, 0);
    win_set_port(window);
    // The frame lies outside the rectangle: with x 10 and w 20 a framed widget is cleared from 7
    // over a width of 26.
    const int64_t m = w->framed ? 3 : 0;
    gfx_set_colour(wid_erase_colour);
    gfx_move_to(saturate(int64_t(w->x) - m), saturate(int64_t(w->y) - m));
    gfx_paint_rect(saturate(int64_t(w->w) + 2 * m), saturate(int64_t(w->h) + 2 * m));
}

int wid_is_enabled(const widget* w) { return wid_live(w) && (w->flags & WIDF_ENABLED) ? 1 : 0; }
int wid_is_visible(const widget* w) { return wid_live(w) && (w->flags & WIDF_VISIBLE) ? 1 : 0; }
int wid_is_pressed(const widget* w) { return wid_live(w) && (w->flags & WIDF_PRESSED) ? 1 : 0; }

void wid_set_current(widget* w) { wid_current = w; }
void wid_set_erase_colour(int32_t colour) { wid_erase_colour = colour; }
void wid_set_pad_cursor_colour(int32_t colour) { wid_pad_cursor_colour = colour; }

// Nothing is repainted; the colour shows at the next paint. The same holds for wid_set_frame.
void wid_set_fill_colour(widget* w, int32_t colour) {
    if (wid_live(w)) w->fill_colour = colour;
}

void wid_set_frame(widget* w, int32_t outer_light, int32_t middle_light, int32_t inner_light, int32_t inner_dark,
                   int32_t middle_dark, int32_t outer_dark) {
    if (!wid_live(w)) return;
    w->frame_colours = {outer_light, middle_light, inner_light, inner_dark, middle_dark, outer_dark};
    w->framed = 1;
}

void wid_set_press_feedback(widget* w, int on) { restyle(w, WIDF_FEEDBACK, on); }
void wid_set_latching(widget* w, int on) { restyle(w, WIDF_LATCHING, on); }
void wid_set_transparent_text(widget* w, int on) { restyle(w, WIDF_TRANSPARENT_TEXT, on); }

// Widgets without ranges ignore this. It affects dragging and not the look, so nothing is
// repainted.
void wid_set_stepped_drag(widget* w, int on) {
    if (wid_live(w) && (w->cls & WIDC_RANGES)) set_flag(w, WIDF_STEPPED, on);
}

void wid_set_action_callback(widget* w, wid_callback cb) {
    if (wid_live(w)) w->callbacks.action = cb;
}
void wid_set_text_changed_callback(widget* w, wid_callback cb) {
    if (wid_live(w)) w->callbacks.text_changed = cb;
}
void wid_set_double_click_callback(widget* w, wid_callback cb) {
    if (wid_live(w)) w->callbacks.double_click = cb;
}
void wid_set_click_callback(widget* w, wid_callback cb) {
    if (wid_live(w)) w->callbacks.click = cb;
}
void wid_set_press_callback(widget* w, wid_callback cb) {
    if (wid_live(w)) w->callbacks.press = cb;
}
void wid_set_release_callback(widget* w, wid_callback cb) {
    if (wid_live(w)) w->callbacks.release = cb;
}
void wid_set_before_draw_callback(widget* w, wid_draw_callback cb) {
    if (wid_live(w)) w->callbacks.before_draw = cb;
}
void wid_set_after_draw_callback(widget* w, wid_draw_callback cb) {
    if (wid_live(w)) w->callbacks.after_draw = cb;
}

// The line index is -1, because no text line was clicked.
void wid_call_action(widget* w) {
    if (wid_live(w) && wid_callbacks_enabled && w->callbacks.action)
        w->callbacks.action(w, wid_pointer.x, wid_pointer.y, -1);
}

// A disabled widget is never hit. One made without a window is hit by position alone, whichever
// window is active; any other must be in the active window. The visible bit plays no part.
int wid_hit(const widget* w, int x, int y) {
    if (!wid_live(w) || !(w->flags & WIDF_ENABLED) || !inside(w, x, y)) return 0;
    // A widget whose window has closed is in no window: it never counts as one without a window.
    if (!w->window) return 1;
    window_rec* window = wid_window(w);
    return window && window == win_active() ? 1 : 0;
}

widget* wid_find_at(int x, int y) {
    window_rec* active = win_active();
    if (!active) return nullptr;
    // The widget being pressed or tracked wins over those that overlap it. This is also the only
    // way a widget without a window is found, since the walk asks for the active one.
    if (wid_current && wid_hit(wid_current, x, y)) return wid_current;
    wid_ring_walk walk(widget_ring);
    // The newest widget comes first in the ring, so it wins where several overlap.
    while (widget* w = walk.next())
        if (wid_window(w) == active && (w->flags & WIDF_ENABLED) && inside(w, x, y)) return w;
    return nullptr;
}
