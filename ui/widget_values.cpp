// The value ranges of sliders and pads: clamping, the thumb's pixel and the notify modes.
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/convert.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"

namespace {

bool has_ranges(const widget* w) { return wid_live(w) && (w->cls & WIDC_RANGES); }

// The bounds are tested in order, so the result is a number within min..max as long as min <= max,
// which set_bounds keeps by swapping.
double clamp(const value_range& r, double v) {
    // A value that is no number stands at the bottom of the range.
    if (std::isnan(v) || v < r.min) return r.min;
    if (v > r.max) return r.max;
    return v;
}

// A new value for one axis; true when its pixel moved.
bool set_value(widget* w, value_range* r, double v) {
    v = clamp(*r, v);
    // An equal value returns before the pixel is worked out, so a caller that has changed the
    // bounds or the margin must refresh the pixel itself.
    if (v == r->value) return false;
    r->value = v;
    // The value is stored even when the pixel stays put; false means nothing visible changed, not
    // that the value was refused.
    return wid_range_to_pixel(w, r) != 0;
}

// A reversed pair is swapped; true when the range changed (its value is then clamped into it).
bool set_bounds(value_range& r, double min, double max) {
    if (min > max) std::swap(min, max);
    // Compared after the swap, so passing the current bounds in reverse counts as no change.
    if (min == r.min && max == r.max) return false;
    r.min = min;
    r.max = max;
    r.value = clamp(r, r.value);
    return true;
}

// Mode 3 never, 2 always, else when the widget moved or changed.
bool by_mode(int mode, bool happened) { return mode != 3 && (mode == 2 || happened); }

// Returns 1 when the mode lets the event through, even if the widget has no action callback; 0
// while callbacks are disabled.
int notify(widget* w, int mode, bool happened) {
    if (!wid_callbacks_enabled || !by_mode(mode, happened)) return 0;
    if (w->callbacks.action) w->callbacks.action(w, wid_pointer.x, wid_pointer.y, -1);
    return 1;
}

// The |= evaluates both axes; a short-circuiting || would leave the y pixel stale once x had
// moved.
bool both_pixels(widget* w) {
    bool moved = false;
    if (w->x_range) moved |= wid_range_to_pixel(w, w->x_range) != 0;
    if (w->y_range) moved |= wid_range_to_pixel(w, w->y_range) != 0;
    return moved;
}

// Redraw and action have different tests. Widening 0..10 to 0..20 with the value at 0 leaves the
// thumb in place, so nothing is redrawn, yet mode 1 still calls the action.
int after_range_change(widget* w, bool changed, int mode) {
    if (changed && both_pixels(w)) wid_redraw_value(w);
    return notify(w, mode, changed);
}

int set_range_value(widget* w, value_range* r, double min, double max, double value, int mode) {
    if (!has_ranges(w) || !r) return 0;
    const bool range_changed = set_bounds(*r, min, max);
    const double v = clamp(*r, value);
    // Compared with the value set_bounds has already clamped: going from 0..10 at 8 to 0..5 with
    // value 5 gives no value change here, but the range change still counts.
    const bool value_changed = v != r->value;
    r->value = v;
    // The pixel is worked out once, after bounds and value are both final.
    const bool moved = (range_changed || value_changed) && wid_range_to_pixel(w, r);
    const bool changed = range_changed || (value_changed && moved);
    if (changed) wid_redraw_value(w);
    return notify(w, mode, changed);
}

// Each axis to target(range); the value part and the action follow when a pixel moved.
template <typename Target>
void step_to(widget* w, Target target) {
    if (!wid_live(w) || !(w->cls & WIDC_SLIDER)) return;
    bool moved = false;
    if (w->x_range) moved |= set_value(w, w->x_range, target(*w->x_range));
    if (w->y_range) moved |= set_value(w, w->y_range, target(*w->y_range));
    // Steps smaller than a pixel end here with their value kept, so repeated ones add up until the
    // thumb moves.
    if (!moved) return;
    wid_redraw_value(w);
    notify(w, 1, true);
}

} // namespace

// Returns 1 only when the stored pixel changes. With width 120, thumb 20 and margin 5, usable is
// 90 and base 15, so value 50 in 0..100 gives offset 45 and pixel 60. The range must be one of the
// widget's own, matched by address; a copy gives 0.
int wid_range_to_pixel(widget* w, value_range* range) {
    if (!wid_live(w) || !range || (range != w->x_range && range != w->y_range)) return 0;
    const bool x_axis = range == w->x_range;
    const int64_t extent = x_axis ? w->w : w->h;
    const int64_t usable = extent - range->thumb - 2 * int64_t(range->margin);
    const int64_t base = int64_t(range->margin) + range->thumb / 2;
    // An empty range puts the thumb at its start.
    const double span = range->max - range->min;
    const double fraction = span != 0.0 ? (range->value - range->min) / span : 0.0;
    const int64_t offset = double_to_i64(fraction * double(usable));
    // A disc's y value grows downwards on screen; every other y counts from the bottom edge.
    const int64_t pixel = (!x_axis && w->kind == WID_DISC) ? int64_t(w->h) - base - offset : base + offset;
    const int32_t p = pixel > INT32_MAX ? INT32_MAX : pixel < INT32_MIN ? INT32_MIN : int32_t(pixel);
    if (p == range->pixel) return 0;
    range->pixel = p;
    return 1;
}

// redraw and mode are separate notify modes: redraw 3 with mode 2 draws nothing but still calls
// the action.
int wid_set_values(widget* w, double x, double y, int redraw, int mode) {
    if (!has_ranges(w)) return 0;
    bool moved = false;
    if (w->x_range) moved |= set_value(w, w->x_range, x);
    if (w->y_range) moved |= set_value(w, w->y_range, y);
    if (by_mode(redraw, moved)) wid_redraw_value(w);
    return notify(w, mode, moved);
}

int wid_set_x_range(widget* w, double min, double max, int mode) {
    if (!has_ranges(w) || !w->x_range) return 0;
    return after_range_change(w, set_bounds(*w->x_range, min, max), mode);
}

int wid_set_y_range(widget* w, double min, double max, int mode) {
    if (!has_ranges(w) || !w->y_range) return 0;
    return after_range_change(w, set_bounds(*w->y_range, min, max), mode);
}

// Both axes change before the shared follow-up, so the action runs at most once.
int wid_set_ranges(widget* w, double xmin, double xmax, double ymin, double ymax, int mode) {
    if (!has_ranges(w)) return 0;
    bool changed = false;
    if (w->x_range) changed |= set_bounds(*w->x_range, xmin, xmax);
    if (w->y_range) changed |= set_bounds(*w->y_range, ymin, ymax);
    return after_range_change(w, changed, mode);
}

int wid_set_x_range_value(widget* w, double min, double max, double value, int mode) {
    return has_ranges(w) ? set_range_value(w, w->x_range, min, max, value, mode) : 0;
}

int wid_set_y_range_value(widget* w, double min, double max, double value, int mode) {
    return has_ranges(w) ? set_range_value(w, w->y_range, min, max, value, mode) : 0;
}

double wid_x_value(const widget* w) { return has_ranges(w) && w->x_range ? w->x_range->value : -1.0; }

double wid_y_value(const widget* w) { return has_ranges(w) && w->y_range ? w->y_range->value : -1.0; }

double wid_value(const widget* w) {
    if (!has_ranges(w)) return -1.0;
    if (w->x_range) return w->x_range->value;
    if (w->y_range) return w->y_range->value;
    return -1.0;
}

// Degrees run counter-clockwise with y growing downwards: (1, -1) gives 45 and (1, 1) gives 315.
// The y == 0 case also keeps (1, 0) at 0, where the last line would give 360.
double wid_point_angle(double x, double y) {
    if (y == 0) return x < 0 ? 180 : 0;
    if (x == 0) return y < 0 ? 90 : 270;
    // The factor is the decimal the angles were always made with, not 180 / pi.
    const double a = std::atan2(y, x) * 57.295779515;
    return a < 0 ? -a : 360 - a;
}

// n is in value units, not a count of steps; it is added to each axis and clamped, and a negative
// n goes down.
void wid_slider_step(widget* w, double n) {
    step_to(w, [n](const value_range& r) { return r.value + n; });
}

void wid_slider_to_max(widget* w) {
    step_to(w, [](const value_range& r) { return r.max; });
}

void wid_set_step_count(widget* w, int32_t n) {
    if (!has_ranges(w)) return;
    // Erased while the old step count is still set, then painted with the new one; the thumb's
    // pixel doesn't depend on steps.
    wid_erase(w);
    if (w->x_range) w->x_range->steps = n;
    if (w->y_range) w->y_range->steps = n;
    wid_paint(w);
}

void wid_set_track_margin(widget* w, int32_t m) {
    if (!has_ranges(w)) return;
    if (w->x_range) w->x_range->margin = m;
    if (w->y_range) w->y_range->margin = m;
    // The margin feeds both base and usable, so the pixels are refreshed, but nothing is redrawn
    // and no action is called.
    both_pixels(w);
}

int32_t wid_track_margin(const widget* w) {
    if (!has_ranges(w)) return 0;
    if (w->x_range) return w->x_range->margin;
    if (w->y_range) return w->y_range->margin;
    return 0;
}

void wid_show_thumb(widget* w, int on) {
    if (!has_ranges(w)) return;
    if (on)
        w->flags |= WIDF_THUMB;
    else
        w->flags &= ~WIDF_THUMB;
    // The pixels are brought up to date before drawing; the result is ignored because the flag
    // alone calls for a redraw.
    both_pixels(w);
    wid_redraw_value(w);
}
