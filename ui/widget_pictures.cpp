// The three picture slots of a widget and their colour effects.
#include "ui/widget.h"
#include "ui/widget_draw.h"

namespace {

// Gives a widget up to three pictures and the colour effects that go with them. A pointer in
// pictures is null until a picture is set, then points at the matching record in picture_store;
// the effect setters find it through slot_of and do nothing without one. Setting a picture resets
// its record, so effects have to be set after the picture. Slot numbers other than 2 and 3 mean
// the first slot.
int slot_index(int slot) { return slot == 2 ? 1 : slot == 3 ? 2 : 0; }

// The slot when a picture was set for it.
picture_ref* slot_of(const widget* w, int slot) { return wid_live(w) ? w->pictures[slot_index(slot)] : nullptr; }

} // namespace

void wid_set_picture(widget* w, const uint32_t* pixels, int32_t width, int32_t height, int slot) {
    if (!wid_live(w)) return;
    const int i = slot_index(slot);
    // Null pixels empty the slot; one that is already empty costs no repaint.
    if (!pixels) {
        if (!w->pictures[i]) return;
        w->pictures[i] = nullptr;
        w->picture_store[i] = picture_ref{};
        wid_paint(w);
        return;
    }
    picture_ref* p = w->pictures[i] = &w->picture_store[i];
    *p = picture_ref{};
    // Only the pointer is kept, so the pixels must stay valid while the slot uses them.
    p->pixels = pixels;
    p->width = width;
    p->height = height;
    if (i != 2) {
        wid_paint(w);
        return;
    }
    // The third slot is the thumb: the ranges take its size before their pixel positions are
    // worked out again.
    if (w->x_range) w->x_range->thumb = width;
    if (w->y_range) w->y_range->thumb = height;
    w->flags |= WIDF_THUMB;
    if (w->x_range) wid_range_to_pixel(w, w->x_range);
    if (w->y_range) wid_range_to_pixel(w, w->y_range);
    wid_redraw_value(w);
}

void wid_set_picture_swap(widget* w, int32_t from, int32_t to, int slot, int redraw) {
    picture_ref* p = slot_of(w, slot);
    if (!p) return;
    // A from of -2 keeps the colour set earlier, while -1 on either side means no swap.
    if (from != -2) p->replace_from = from;
    p->replace_to = to;
    if (redraw == 2 || (redraw != 3 && p->replace_from != -1 && p->replace_to != -1)) wid_paint(w);
}

void wid_set_picture_transparent(widget* w, int32_t colour, int slot) {
    picture_ref* p = slot_of(w, slot);
    if (!p) return;
    p->transparent = colour;
    wid_paint(w);
}

void wid_set_picture_protected(widget* w, int32_t colour, int slot) {
    picture_ref* p = slot_of(w, slot);
    if (!p) return;
    p->protected_colour = colour;
    wid_paint(w);
}

void wid_set_picture_fade(widget* w, int32_t colour, int slot) {
    picture_ref* p = slot_of(w, slot);
    if (!p) return;
    p->fade = colour;
    // The fade colour matters only for a disabled widget, so an enabled one is not repainted.
    if (!(w->flags & WIDF_ENABLED)) wid_paint(w);
}

void wid_set_picture_tint(widget* w, int32_t colour, int slot) {
    picture_ref* p = slot_of(w, slot);
    if (!p || p->tint == colour) return;
    p->tint = colour;
    wid_paint(w);
}

const uint32_t* wid_picture_pixels(const widget* w, int slot) {
    const picture_ref* p = slot_of(w, slot);
    return p ? p->pixels : nullptr;
}
