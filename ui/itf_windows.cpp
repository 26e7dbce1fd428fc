/*
 * Runs interface windows from the definitions linked in itf.defs: itf_find_def leads from a number
 * to a definition, and itf_open_of from there to its live window. Opening settles the size,
 * creates the window, stores the callbacks and draws; paint and move callbacks bring back a
 * window, which is matched to its definition by walking the list. Item queries resolve negative
 * coordinates and sizes against the definition's current size. Saved placements sit in a table
 * indexed by window number until they are copied into the definitions.
 */
#include "ui/itf_windows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/file_io.h"
#include "core/messages.h"
#include "core/strings.h"
#include "images/named_images.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/text.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"

std::array<itf_placement, itf_placement_count> itf_placements{};
int itf_apply_pending = 1;

namespace {

// Coordinates come from files: the arithmetic on them saturates instead of overflowing.
int saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// -1 centres the thing in the window; another negative value counts from the right or bottom edge.
int resolve_position(int v, int window, int size) {
    if (v >= 0) return v;
    // In a window of 200 a thing of 50 goes to (200 - 50) / 2 = 75.
    if (v == -1) return saturate((int64_t{window} - size) / 2);
    // -2 puts the thing flush with the far edge, and each step below moves it one pixel inwards:
    // with window 200 and size 50, -2 gives 150 and -12 gives 140.
    return saturate(int64_t{v} + window - size + 2);
}

// A size below -2 is the window's size less that much.
int resolve_size(int v, int window) { return v < -2 ? saturate(int64_t{window} + v + 2) : v; }

// Placements come from the preferences file: out-of-range values saturate instead of wrapping.
int16_t to_i16(int v) { return static_cast<int16_t>(std::clamp(v, INT16_MIN, INT16_MAX)); }

// A null window is turned away first, since it would otherwise match the first closed definition,
// for which itf_open_of also gives null.
window_def* def_of_window(const window_rec* window) {
    if (!window) return nullptr;
    for (window_def* d = itf.defs; d; d = d->next)
        if (itf_open_of(d) == window) return d;
    return nullptr;
}

void move_to_head(window_def* def) {
    // Walks the links rather than the nodes, so the head needs no special case; a definition
    // outside the list changes nothing.
    for (window_def** link = &itf.defs; *link; link = &(*link)->next) {
        if (*link != def) continue;
        *link = def->next;
        def->next = itf.defs;
        itf.defs = def;
        return;
    }
}

// Ring k lies 3 - k pixels outside the box: (0, 5) outermost, (2, 3) innermost.
void draw_bevel_rings(const frame_style& s, int x, int y, int w, int h) {
    for (int k = 0; k < 3; ++k) {
        const int64_t d = 3 - k;
        // The corner passed is the bottom-left one, hence y + h + d - 1. For a box of 20 by 20 at
        // (10, 10), k = 0 starts at (7, 32) with lengths of 25, so the ring spans 7 to 32 both
        // ways. Colours pair up as 0 with 5, 1 with 4 and 2 with 3.
        wid_draw_bevel(saturate(x - d), saturate(int64_t{y} + h + d - 1), saturate(w + 2 * d - 1),
                       saturate(h + 2 * d - 1), s.colours[k], s.colours[5 - k]);
    }
}

// Later layers cover earlier ones, so the order of the three loops matters. An entry whose picture
// size, message or style is not available is skipped and the rest still drawn.
void draw_def(window_def* d, bool fill) {
    window_rec* window = itf_open_of(d);
    if (!window) return;
    win_set_port(window);
    const int W = d->width, H = d->height;
    if (fill) gfx_erase(d->background);
    for (int i = 0; i < d->picture_count; ++i) {
        const itf_picture& p = d->pictures[static_cast<size_t>(i)];
        int w, h;
        if (!imgreg_size(p.picture, &w, &h)) continue;
        imgreg_draw(p.picture, resolve_position(p.x, W, w), resolve_position(p.y, H, h));
    }
    for (int i = 0; i < d->text_count; ++i) {
        const itf_text& t = d->texts[static_cast<size_t>(i)];
        if (t.message < 0) continue;
        const char* text = msg_text(t.message);
        const text_style* style = itf_text_style_at(t.style);
        if (!text || !*text || !style) continue;
        gfx_set_colour(style->colours[text_normal]);
        gfx_set_back_colour(style->colours[text_normal_back]);
        // Sizes come before positions, which depend on them. With W = 200 a width of -12 becomes
        // 200 - 12 + 2 = 190, while -1 and -2 reach win_draw_text unchanged.
        const int w = resolve_size(t.width, W), h = resolve_size(t.height, H);
        gfx_move_to(resolve_position(t.x, W, w), resolve_position(t.y, H, h));
        win_draw_text(text, style->font, w, h, style->alignment, 0);
    }
    for (int i = 0; i < d->frame_count; ++i) {
        const itf_frame& f = d->frames[static_cast<size_t>(i)];
        const frame_style* style = itf_frame_style_at(f.style);
        if (!style) continue;
        const int w = resolve_size(f.width, W), h = resolve_size(f.height, H);
        draw_bevel_rings(*style, resolve_position(f.x, W, w), resolve_position(f.y, H, h), w, h);
    }
}

item_def* find_item(int number, int item) {
    window_def* d = itf_find_def(number);
    if (!d) return nullptr;
    for (item_def* i = d->items; i; i = i->next)
        if (i->number == item) return i;
    return nullptr;
}

} // namespace

// ---- Opening and closing

window_rec* itf_open_of(window_def* def) {
    if (!def || !def->open_window) return nullptr;
    // The generation stored at opening is checked along with the pointer, and a dead window is
    // dropped from the definition. Code that needs the live window must ask here instead of
    // reading open_window.
    if (!win_alive(def->open_window, def->open_generation)) def->open_window = nullptr;
    return def->open_window;
}

int itf_open_window(int number, int reserved, win_callback paint, win_callback unload, win_callback close,
                    win_callback grow, win_callback zoom, win_move_callback move, itf_reopen_callback reopen) {
    window_def* d = itf_find_def(number);
    if (!d || itf_open_of(d)) return 0;
    // The size must be settled before win_create, as the definition may still hold a negative one
    // to be taken from its pictures.
    itf_fit_size(d);
    const char* title = d->title >= 0 ? msg_text(d->title) : nullptr;
    window_rec* w = win_create(d->x, d->y, d->width, d->height, d->kind, title, d->modal, reserved, paint,
                               d->closeable ? close : nullptr, d->resizeable ? grow : nullptr,
                               d->zoomable ? zoom : nullptr, move);
    if (!w) return 0;
    d->open_window = w;
    d->open_generation = w->generation;
    // Values are matched by position, so this order must follow the fields of the callbacks
    // record.
    d->callbacks = {paint, unload, close, grow, zoom, move, reopen};
    // Keeps the most recently opened window at the head, which itf_reopen_all relies on;
    // definitions with negative numbers keep their place.
    if (number >= 0) move_to_head(d);
    draw_def(d, true);
    return 1;
}

int itf_close_window(int number) {
    window_def* d = itf_find_def(number);
    window_rec* w = itf_open_of(d);
    if (!w) return 0;
    // Cleared before the window is destroyed, so a lookup made during win_destroy already finds
    // the definition closed.
    d->open_window = nullptr;
    win_destroy(w);
    return 1;
}

// Does not destroy the window itself: whether it closes is up to the callback. The result is 1
// even when no callback is set.
int itf_unload_window(int number) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    if (d->callbacks.unload) d->callbacks.unload(itf_open_of(d));
    return 1;
}

int itf_set_reopen_callback(int number, itf_reopen_callback reopen) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    d->callbacks.reopen = reopen;
    return 1;
}

int itf_reopen_window(int number) {
    window_def* d = itf_find_def(number);
    if (!d || itf_open_of(d)) return 0;
    if (d->callbacks.reopen) d->callbacks.reopen(number);
    return 1;
}

void itf_reopen_all() {
    // The numbers are collected first because reopening moves definitions within the list, which
    // would upset a walk in progress.
    std::vector<int> numbers;
    for (window_def* d = itf.defs; d; d = d->next)
        if (itf_open_of(d)) numbers.push_back(d->number);
    // The least recently opened first, so that the most recent ends at the head again.
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n) {
        // For a list of 7, 3 the order is 3, then 7, each unloaded and reopened before the next.
        itf_unload_window(*n);
        // Looked up again, as the unload callback may have changed the definitions; reopening
        // happens only if that callback really closed the window.
        window_def* d = itf_find_def(*n);
        if (d && !itf_open_of(d) && d->callbacks.reopen) d->callbacks.reopen(*n);
    }
}

window_rec* itf_window_of(int number) { return itf_open_of(itf_find_def(number)); }

// Needs an open window: the definition keeps no copy of this callback, so owners must set it again
// after reopening.
int itf_set_key_callback(int number, win_key_callback callback) {
    window_rec* w = itf_window_of(number);
    if (!w) return 0;
    win_set_key_callback(w, callback);
    return 1;
}

int itf_background(int number) {
    const window_def* d = itf_find_def(number);
    return d ? d->background : -1;
}

void itf_on_paint(window_rec* window) {
    window_def* d = def_of_window(window);
    if (!d) return;
    draw_def(d, true);
    // The widgets must come after draw_def, whose background fill and pictures would otherwise
    // cover them.
    wid_redraw_window(window);
}

void itf_on_move(window_rec* window, int x, int y) {
    window_def* d = def_of_window(window);
    if (!d) return;
    d->x = x;
    d->y = y;
}

int itf_draw_window_static(int number) {
    window_def* d = itf_find_def(number);
    if (!itf_open_of(d)) return 0;
    draw_def(d, false);
    return 1;
}

// ---- Window queries and changes

int itf_window_size(int number, int* width, int* height) {
    const window_def* d = itf_find_def(number);
    if (!d) return 0;
    if (width) *width = d->width;
    if (height) *height = d->height;
    return 1;
}

int itf_set_window_size(int number, int width, int height) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    d->width = width;
    d->height = height;
    itf_fit_size(d);
    return 1;
}

int itf_window_position(int number, int* x, int* y) {
    const window_def* d = itf_find_def(number);
    if (!d) return 0;
    if (x) *x = d->x;
    if (y) *y = d->y;
    return 1;
}

int itf_set_window_position(int number, int x, int y) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    d->x = x;
    d->y = y;
    return 1;
}

int itf_file_size(int number, int* width, int* height) {
    const window_def* d = itf_find_def(number);
    if (!d) return 0;
    if (width) *width = d->file_width;
    if (height) *height = d->file_height;
    return 1;
}

int itf_set_file_size(int number, int width, int height) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    d->file_width = width;
    d->file_height = height;
    return 1;
}

void itf_fit_size(window_def* def) {
    if (!def || def->picture_count == 0 || (def->width > 0 && def->height > 0)) return;
    // The start at -1 marks the case where no picture reports a size, which ends in the fallback
    // of 100.
    int64_t extent_x = -1, extent_y = -1;
    for (int i = 0; i < def->picture_count; ++i) {
        const itf_picture& p = def->pictures[static_cast<size_t>(i)];
        int w, h;
        if (!imgreg_size(p.picture, &w, &h)) continue;
        // The extent is the farthest right or bottom edge: pictures 200 wide at x = 0 and 100 wide
        // at x = 150 give max(200, 250) = 250. Positions are taken as written, without resolving
        // negative ones.
        extent_x = std::max(extent_x, int64_t{p.x} + w);
        extent_y = std::max(extent_y, int64_t{p.y} + h);
    }
    if (def->width < 0) def->width = saturate(extent_x);
    if (def->height < 0) def->height = saturate(extent_y);
    if (def->width < 0) def->width = 100;
    if (def->height < 0) def->height = 100;
}

int itf_window_add_frame(int number, int style, int x, int y, int width, int height) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    itf_add_frame(d, style, x, y, width, height);
    return 1;
}

int itf_window_add_text(int number, int message, int x, int y, int width, int height, int style) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    itf_add_text(d, message, x, y, width, height, style);
    return 1;
}

int itf_window_add_picture(int number, const char* name, int fit) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    // A picture already registered under this name or file is reused and keeps its owner; only one
    // added here is given the interface as owner.
    simage* p = imgreg_find(name);
    if (!p) p = imgreg_find_file(name);
    if (!p) {
        p = imgreg_add(name, name, -1, -1, 0);
        // It belongs to the definition, which the next interface read replaces.
        if (p) p->owner = imgreg_owner_interface;
    }
    itf_add_picture(d, p, 0, 0);
    if (fit) {
        // Dropping both sizes to -1 makes itf_fit_size measure again over all the pictures, the
        // new one included; any size set before is lost.
        d->width = d->height = -1;
        itf_fit_size(d);
    }
    return 1;
}

bool itf_window_has_flags(int number, unsigned bits) {
    const window_def* d = itf_find_def(number);
    return d && (d->user_flags & bits) != 0;
}

int itf_set_window_flags(int number, unsigned bits, int on) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    if (on)
        d->user_flags |= bits;
    else
        d->user_flags &= ~bits;
    return 1;
}

int itf_set_item(int number, int item, const char* widget_style, int x, int y, int width, int height, int message,
                 const char* style, int, const char* name) {
    window_def* d = itf_find_def(number);
    if (!d) return 0;
    item_def* i = item >= 0 ? find_item(number, item) : nullptr;
    if (!i) {
        i = itf_new_item(d);
        i->number = item;
    }
    i->widget_style = itf_find_widget_style(widget_style);
    // Current and file values start out equal; itf_set_item_position later changes only the
    // current ones.
    i->x = i->file_x = x;
    i->y = i->file_y = y;
    i->width = i->file_width = width;
    i->height = i->file_height = height;
    i->message = message;
    // One name is looked up among both kinds of style, so an item may get a text style, a frame
    // style, both or neither.
    i->text_style = itf_find_text_style(style);
    i->frame_style = itf_find_frame_style(style);
    text_copy(i->name, name ? name : "", itf_name_size);
    return 1;
}

// ---- Item queries

int itf_item_widget_style(int number, int item, int* style) {
    const item_def* i = find_item(number, item);
    if (!i) return 0;
    if (style) *style = i->widget_style;
    return 1;
}

int itf_item_text_style(int number, int item, int* style) {
    const item_def* i = find_item(number, item);
    if (!i || !style) return 0;
    *style = i->text_style;
    return 1;
}

int itf_item_frame_style(int number, int item, int* style) {
    const item_def* i = find_item(number, item);
    if (!i || !style) return 0;
    *style = i->frame_style;
    return 1;
}

int itf_item_size(int number, int item, int* width, int* height) {
    const window_def* d = itf_find_def(number);
    item_def* i = find_item(number, item);
    if (!d || !i) return 0;
    int w = i->width, h = i->height;
    // Sizes below -2 are resolved in the local copies only, so they keep following the window's
    // size.
    w = resolve_size(w, d->width);
    h = resolve_size(h, d->height);
    if (w < 0 || h < 0) {
        if (itf_widget_style_at(i->widget_style)) {
            int sw = -1, sh = -1;
            itf_widget_style_size(i->widget_style, &sw, &sh);
            // A size of -1 takes the widget style's and is written back to the item, so later
            // calls find it settled. If the style could not be measured, -1 stays and the next
            // call tries again.
            if (w == -1) w = i->width = sw;
            if (h == -1) h = i->height = sh;
        } else {
            // The window's size is not written back, so such an item goes on following the window.
            if (w == -1) w = d->width;
            if (h == -1) h = d->height;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

int itf_item_position(int number, int item, int* x, int* y) {
    const window_def* d = itf_find_def(number);
    const item_def* i = find_item(number, item);
    if (!d || !i) return 0;
    int px = i->x, py = i->y;
    if (px < 0 || py < 0) {
        int w = 0, h = 0;
        // Only negative coordinates need the size. An item 80 wide at x = -12 in a window of 300
        // lands at -12 + 300 - 80 + 2 = 210, ending 10 pixels before the edge.
        itf_item_size(number, item, &w, &h);
        px = resolve_position(px, d->width, w);
        py = resolve_position(py, d->height, h);
    }
    if (x) *x = px;
    if (y) *y = py;
    return 1;
}

int itf_set_item_position(int number, int item, int x, int y) {
    item_def* i = find_item(number, item);
    if (!i) return 0;
    i->x = x;
    i->y = y;
    return 1;
}

int itf_item_colours(int number, int item, int* normal, int* normal_back, int* selected, int* selected_back,
                     int* disabled, int* disabled_back) {
    const item_def* i = find_item(number, item);
    const text_style* s = i ? itf_text_style_at(i->text_style) : nullptr;
    if (!s) return 0;
    int* out[6] = {normal, normal_back, selected, selected_back, disabled, disabled_back};
    for (int k = 0; k < 6; ++k)
        if (out[k]) *out[k] = s->colours[k];
    return 1;
}

int itf_item_font(int number, int item, font_metrics** font) {
    if (!font) return 0;
    *font = nullptr;
    const item_def* i = find_item(number, item);
    const text_style* s = i ? itf_text_style_at(i->text_style) : nullptr;
    if (!s) return 0;
    *font = s->font;
    return 1;
}

int itf_item_alignment(int number, int item, int* alignment) {
    const item_def* i = find_item(number, item);
    const text_style* s = i ? itf_text_style_at(i->text_style) : nullptr;
    if (!s) return 0;
    if (alignment) *alignment = s->alignment;
    return 1;
}

int itf_item_frame_fill(int number, int item, int* fill) {
    const item_def* i = find_item(number, item);
    const frame_style* s = i ? itf_frame_style_at(i->frame_style) : nullptr;
    if (!s) return 0;
    if (fill) *fill = s->fill;
    return 1;
}

// The number is written even when negative, so the result, not the out-parameter, tells whether
// there is a label.
bool itf_item_message(int number, int item, int* message) {
    const item_def* i = find_item(number, item);
    if (!i) return false;
    if (message) *message = i->message;
    return i->message >= 0;
}

// ---- Widget styles

int itf_measure_widget_style(int style) {
    widget_style* s = itf_widget_style_at(style);
    if (!s) return 0;
    // The mark is set only at the end, so a style with a picture whose size cannot be read is
    // tried again on the next call.
    if (s->measured) return 1;
    int w = 0, h = 0;
    for (simage* p : {s->pictures[0], s->pictures[1]}) {
        if (!p) continue;
        int pw, ph;
        if (!imgreg_size(p, &pw, &ph)) return 0;
        // The first two pictures share one size, the larger in each direction: 40 by 20 and 44 by
        // 18 give 44 by 20.
        w = std::max(w, pw);
        h = std::max(h, ph);
    }
    if (s->pictures[2] && !imgreg_size(s->pictures[2], nullptr, nullptr)) return 0;
    if (s->width < 0) s->width = w;
    if (s->height < 0) s->height = h;
    s->measured = 1;
    return 1;
}

int itf_widget_style_size(int style, int* width, int* height) {
    const widget_style* s = itf_widget_style_at(style);
    if (!s) return 0;
    // Measures on demand. When that fails the result is still 1 and a negative size is handed out,
    // so callers must allow for it.
    if (s->width < 0 || s->height < 0) itf_measure_widget_style(style);
    if (width) *width = s->width;
    if (height) *height = s->height;
    return 1;
}

simage* itf_widget_style_picture(int style, int slot) {
    const widget_style* s = itf_widget_style_at(style);
    if (!s) return nullptr;
    switch (slot) {
    case 1: return s->pictures[1];
    case 2: return s->pictures[0];
    case 3: return s->pictures[2];
    default: return nullptr;
    }
}

int itf_widget_style_pixels(int style, int slot, pixel32** pixels, int* width, int* height) {
    simage* p = itf_widget_style_picture(style, slot);
    if (!p) return 0;
    int w, h;
    pixel32* rows = imgreg_pixels(p, &w, &h);
    // Without kept pixels there are no rows to hand out.
    if (!rows) return 0;
    if (pixels) *pixels = rows;
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

int itf_widget_style_swap_colour(int style, int slot) {
    const simage* p = itf_widget_style_picture(style, slot);
    return p ? p->user_a : -1;
}

int itf_widget_style_transparent(int style, int slot) {
    const simage* p = itf_widget_style_picture(style, slot);
    return p ? p->user_b : -1;
}

int itf_widget_style_inset(int style, int* inset) {
    const widget_style* s = itf_widget_style_at(style);
    if (!s) return 0;
    if (inset) *inset = s->inset;
    return 1;
}

// ---- Placements

bool itf_write_placements(fio_stream& file) {
    for (window_def* d = itf.defs; d; d = d->next) {
        // Gives lines such as "-itf 12 40 30 200 150 1"; the last figure comes from itf_open_of,
        // so a window destroyed elsewhere is saved as closed.
        file.printf("-itf %d %d %d %d %d ", d->number, d->x, d->y, d->width, d->height);
        file.puts(itf_open_of(d) ? "1\n" : "0\n");
    }
    return file.ok();
}

void itf_store_placement(int number, int x, int y, int width, int height, int open) {
    if (number < 0 || number >= itf_placement_count) return;
    itf_placement& p = itf_placements[static_cast<size_t>(number)];
    p.x = to_i16(x);
    p.y = to_i16(y);
    p.width = to_i16(width);
    p.height = to_i16(height);
    // Shifts the flag by one so that 0 can stand for nothing saved: open 0 gives 1 and open 1
    // gives 2. The sum is taken in 64 bits because open + 1 could overflow an int.
    p.state = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{open} + 1, 0, 255));
}

void itf_apply_placements() {
    if (!itf_apply_pending) return;
    // Cleared before the work, so a later call does not overwrite positions changed since.
    itf_apply_pending = 0;
    for (window_def* d = itf.defs; d; d = d->next) {
        if (d->number < 0 || d->number >= itf_placement_count) continue;
        const itf_placement& p = itf_placements[static_cast<size_t>(d->number)];
        if (p.state == 0) continue;
        d->x = p.x;
        d->y = p.y;
        // A window that cannot be resized takes only the saved position and keeps its defined
        // size.
        if (d->resizeable) {
            d->width = p.width;
            d->height = p.height;
        }
    }
}

int itf_was_open(int number, int fallback) {
    if (number < 0 || number >= itf_placement_count) return fallback;
    const uint8_t state = itf_placements[static_cast<size_t>(number)].state;
    if (state == 2) return 1;
    return state == 0 ? fallback : 0;
}

void itf_clear_placements() { itf_placements.fill(itf_placement{}); }
