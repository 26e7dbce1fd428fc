// The picker's life: building each mode's controls in the host's area, reading and setting the colour, the
// user's changes and the mode button.
#include "ui/colour_picker.h"

#include <algorithm>
#include <cmath>

#include "core/convert.h"
#include "core/math.h"
#include "core/messages.h"
#include "core/program.h"
#include "images/pixel.h"
#include "installer/pick_grid.h"
#include "installer/pick_page.h"
#include "ui/colour_palette.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/pump.h"
#include "ui/popup_list.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

picker_state picker;
int picker_mode = 0;

// Hands out the pointer only while wid_alive accepts it together with the generation noted by
// set(). Ask again after a call that can run callbacks, as set_control does, instead of keeping
// the raw pointer.
widget* picker_widget::get() const { return wid_alive(w, generation) ? w : nullptr; }

void picker_widget::set(widget* v) {
    w = v;
    generation = v ? v->generation : 0;
}

namespace {

constexpr double inverse_255 = 0.00392156862745098;
constexpr int wheel_gap = 5;
constexpr int picture_gap = 1;
constexpr std::array<int32_t, 3> rgb_tracks{0xFF0000, 0x00FF00, 0x0000FF};
constexpr std::array<int32_t, 3> cmy_tracks{0x00FFFF, 0xFF00FF, 0xFFFF00};
constexpr std::array<const char*, 3> slider_styles{"picker_sliderR", "picker_sliderG", "picker_sliderB"};

// A widget style by name with its size; the style's positive inset keeps the ends of a track free.
struct control_style {
    int index = -1;
    int w = 0, h = 0;
    int margin = 0;
};

bool find_style(const char* name, control_style& s) {
    s.index = itf_find_widget_style(name);
    if (s.index < 0 || !itf_widget_style_size(s.index, &s.w, &s.h) || s.w <= 0 || s.h <= 0) return false;
    int inset = 0;
    itf_widget_style_inset(s.index, &inset);
    s.margin = std::max(inset, 0);
    return true;
}

struct place {
    int x = 0, y = 0;
};

window_rec* host() { return itf_window_of(picker.host_window); }

// While this holds, opening, reading and setting go to the cpk_ functions and picker_mode is not
// looked at. It is asked afresh each time, so the answer must not change between opening and
// closing.
bool grid_page() { return g_profile.installer && picker.grid_mode && cpk_current; }

// Each channel is clamped before the shift, since a value outside 0..255 would spill into its
// neighbours: (300, -5, 16) becomes 0xFF0010.
int32_t pack(const rgb_triple& c) {
    return std::clamp(c.red, 0, 255) << 16 | std::clamp(c.green, 0, 255) << 8 | std::clamp(c.blue, 0, 255);
}

rgb_triple unpack(uint32_t v) {
    return rgb_triple{int32_t(v >> 16 & 0xFF), int32_t(v >> 8 & 0xFF), int32_t(v & 0xFF)};
}

bool same(const rgb_triple& a, const rgb_triple& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// ---- Building

widget* make_control(int32_t kind, const control_style& s, place at, wid_callback action) {
    window_rec* window = host();
    if (!window) return nullptr;
    widget* w = wid_create(kind, window, at.x, at.y, s.w, s.h);
    if (!w) return nullptr;
    wid_apply_style_pictures(s.index, itf_background(picker.host_window), w);
    wid_set_track_margin(w, s.margin);
    w->callbacks.action = action;
    wid_enable(w, 1);
    return w;
}

// The track picture becomes the picker's own copy, which shading may draw into.
void own_track(widget* w, std::vector<uint32_t>& store) {
    const picture_ref* p = w->pictures[1];
    if (!p || !p->pixels) return;
    // Copied by value so that the old size, fade and swap colours are still at hand after
    // wid_set_picture has given the widget another picture.
    const picture_ref old = *p;
    store.assign(old.pixels, old.pixels + size_t(old.width) * size_t(old.height));
    wid_set_picture(w, store.data(), old.width, old.height, 2);
    wid_set_picture_fade(w, old.fade, 2);
    wid_set_picture_swap(w, old.replace_from, old.replace_to, 2, 3);
}

// A slider of 0..1 at 0 with its thumb, vertical when the style is at least as tall as wide.
widget* make_slider(const control_style& s, place at, int track, int32_t track_colour, wid_callback action) {
    widget* w = make_control(s.h >= s.w ? WID_VSLIDER : WID_HSLIDER, s, at, action);
    if (!w) return nullptr;
    own_track(w, picker.tracks[size_t(track)]);
    wid_set_x_range_value(w, 0, 1, 0, 3);
    wid_set_y_range_value(w, 0, 1, 0, 3);
    wid_show_thumb(w, 1);
    // A track colour of -1 keeps the style's own colours, as the wheel's value slider and the
    // picture's strip ask for.
    if (track_colour != -1) wid_set_picture_swap(w, -2, track_colour, 2, 3);
    wid_show(w, 1);
    return w;
}

// Two controls side by side when the second is at least as tall as wide, else one above the other, `gap`
// apart and centred together in the area.
void place_pair(const control_style& a, const control_style& b, int gap, place& pa, place& pb) {
    const picker_state& p = picker;
    if (b.h >= b.w) {
        // Worked in 64 bits so that the sums cannot overflow an int. An area of width 200 at x 10
        // with controls 120 and 20 wide and a gap of 5 leaves 55, so the pair starts at 10 + 27 =
        // 37 and the second control at 162.
        const int64_t x0 = p.area_x + (int64_t(p.area_width) - (int64_t(a.w) + gap + b.w)) / 2;
        pa = {int(x0), int(p.area_y + (int64_t(p.area_height) - a.h) / 2)};
        pb = {int(x0 + a.w + gap), int(p.area_y + (int64_t(p.area_height) - b.h) / 2)};
    } else {
        const int64_t y0 = p.area_y + (int64_t(p.area_height) - (int64_t(a.h) + gap + b.h)) / 2;
        pa = {int(p.area_x + (int64_t(p.area_width) - a.w) / 2), int(y0)};
        pb = {int(p.area_x + (int64_t(p.area_width) - b.w) / 2), int(y0 + a.h + gap)};
    }
}

// The pad's picture as the picker's own copy, with its inner area.
bool take_picture(widget* pad, const control_style& s) {
    pixel32* pixels = nullptr;
    int w = 0, h = 0;
    if (!itf_widget_style_pixels(s.index, 2, &pixels, &w, &h) || w <= 0 || h <= 0) return false;
    picker_picture& pic = picker.picture;
    pic.pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < pic.pixels.size(); ++i) pic.pixels[i] = pixel_value(pixels[i]) & 0xFFFFFF;
    pic.width = w;
    pic.height = h;
    pic.margin = s.margin;
    // At least 1 even when the margins eat up the whole picture, because read_picture clamps
    // between the first and last inner pixel and needs the first not to lie beyond the last.
    pic.inner_width = std::max(w - 2 * s.margin, 1);
    pic.inner_height = std::max(h - 2 * s.margin, 1);
    wid_set_picture(pad, pic.pixels.data(), w, h, 2);
    wid_set_picture_fade(pad, itf_background(picker.host_window), 2);
    wid_set_ranges(pad, 0, pic.inner_width, 0, pic.inner_height, 3);
    return true;
}

// A pad showing the picker's copy of the style's picture; null when either cannot be had.
widget* make_pad(const control_style& s, place at, wid_callback action) {
    widget* pad = make_control(WID_PAD, s, at, action);
    if (pad && !take_picture(pad, s)) wid_destroy(&pad);
    return pad;
}

void build_sliders(const std::array<int32_t, 3>& colours) {
    std::array<control_style, 3> s;
    // All three styles are looked up before the first slider is made, so a missing one leaves no
    // sliders at all instead of an incomplete set.
    for (size_t i = 0; i < 3; ++i)
        if (!find_style(slider_styles[i], s[i])) return;
    const picker_state& p = picker;
    // Side by side when the sliders stand upright, with equal gaps around them.
    const bool across = s[0].h >= s[0].w;
    const int64_t total = across ? int64_t(s[0].w) + s[1].w + s[2].w : int64_t(s[0].h) + s[1].h + s[2].h;
    // Three sliders have four gaps around them. In an area 200 wide, sliders of 20 each leave 140,
    // so the gap is 35 and they start 35, 90 and 145 from the area's edge.
    const int64_t gap = ((across ? p.area_width : p.area_height) - total) / 4;
    int64_t along = (across ? p.area_x : p.area_y) + gap;
    for (size_t i = 0; i < 3; ++i) {
        place at;
        if (across)
            at = {int(along), int(p.area_y + (int64_t(p.area_height) - s[i].h) / 2)};
        else
            at = {int(p.area_x + (int64_t(p.area_width) - s[i].w) / 2), int(along)};
        along += (across ? s[i].w : s[i].h) + gap;
        picker.sliders[i].set(make_slider(s[i], at, int(i), colours[i], picker_on_slider));
    }
}

void build_wheel() {
    control_style wheel, value;
    if (!find_style("hls_picker", wheel) || !find_style("picker_hls_slider", value)) return;
    place pw, pv;
    place_pair(wheel, value, wheel_gap, pw, pv);
    widget* disc = make_control(WID_DISC, wheel, pw, picker_on_slider);
    if (!disc) return;
    wid_set_ranges(disc, -1, 1, -1, 1, 3);
    wid_set_values(disc, 0, 0, 3, 3);
    // The tint darkens the wheel only, never the background around it.
    wid_set_picture_protected(disc, itf_background(picker.host_window), 2);
    wid_show_thumb(disc, 1);
    wid_show(disc, 1);
    picker.main_control.set(disc);
    picker.sliders[0].set(make_slider(value, pv, 0, -1, picker_on_value_slider));
}

void build_picture() {
    control_style chart, strip;
    if (!find_style("tessor_picker", chart) || !find_style("tessor_pickerb", strip)) return;
    place pc, ps;
    place_pair(chart, strip, picture_gap, pc, ps);
    widget* pad = make_pad(chart, pc, picker_on_slider);
    if (!pad) return;
    wid_show_thumb(pad, 1);
    wid_show(pad, 1);
    picker.main_control.set(pad);
    picker.sliders[0].set(make_slider(strip, ps, 0, -1, picker_on_strip));
}

void build_palette() {
    control_style s;
    if (!find_style("palette_picker", s)) return;
    const picker_state& p = picker;
    const place at{int(p.area_x + (int64_t(p.area_width) - s.w) / 2), int(p.area_y + (int64_t(p.area_height) - s.h) / 2)};
    widget* pad = make_pad(s, at, picker_on_palette_click);
    if (!pad) return;
    picker.main_control.set(pad);
    // Cells repeat every 10 pixels and the last needs no line after it, hence the + 1: an inner
    // width of 159 gives 16 columns. The inner size comes from make_pad, so the grid can only be
    // loaded after it.
    picker_load_palette((picker.picture.inner_width + 1) / 10, (picker.picture.inner_height + 1) / 10);
    wid_show_thumb(pad, 1);
    wid_show(pad, 1);
    picker_draw_palette();
}

void build_mode_button() {
    widget* w = wid_create_for_item(picker.host_window, picker_mode_item, WID_BUTTON, nullptr);
    if (!w) return;
    wid_set_press_feedback(w, 1);
    w->callbacks.action = picker_on_mode_button;
    wid_show(w, 1);
    picker.mode_button.set(w);
}

void build_value_fields() {
    const int n = picker.host_window;
    if (widget* f = wid_create_for_item(n, picker_values_item, WID_TEXT, nullptr)) {
        for (int i = 0; i < 3; ++i) wid_add_text_line(n, f, picker_values_item + 1 + i, " ", 4, 1, 1, 1);
        f->callbacks.action = picker_on_value_click;
        f->callbacks.text_changed = picker_on_value_typed;
        wid_show(f, 1);
        picker.value_fields.set(f);
    }
    if (widget* l = wid_create_for_item(n, picker_labels_item, WID_TEXT, nullptr)) {
        for (int i = 0; i < 3; ++i) wid_add_text_line(n, l, picker_labels_item + 1 + i, "", 4, 1, 0, 0);
        wid_show(l, 1);
        picker.value_labels.set(l);
    }
    picker_label_values();
}

void drop(picker_widget& p) {
    widget* w = p.get();
    wid_destroy(&w);
    p = picker_widget{};
}

// Every widget of the picker, erased in the host's background.
void destroy_widgets() {
    const int32_t erase = wid_erase_colour;
    // Must be asked before the widgets go, and the former erase colour is put back afterwards
    // because wid_erase_colour is shared with code outside the picker.
    const int background = itf_background(picker.host_window);
    if (background >= 0) wid_set_erase_colour(background);
    // Taken away only when it is the picker's own, so that another user's hover callback survives
    // and ours is not called for a pad that no longer exists.
    if (wid_hover_callback == picker_on_palette_release) wid_set_hover_callback(nullptr);
    cpk_page_drop();
    drop(picker.mode_button);
    drop(picker.main_control);
    for (picker_widget& s : picker.sliders) drop(s);
    drop(picker.value_fields);
    drop(picker.value_labels);
    wid_set_erase_colour(erase);
    picker.moving_slider = nullptr;
    // The pixel stores are freed only after the widgets have been dropped, since those were given
    // the addresses of these pixels.
    picker.picture = picker_picture{};
    for (std::vector<uint32_t>& t : picker.tracks) t = std::vector<uint32_t>();
    if (picker.restore_timer >= 0) wid_timer_remove(picker.restore_timer);
    picker.restore_timer = -1;
    picker.overridden = 0;
    // Makes the next picker_open measure the area item again, in case the host's layout has
    // changed.
    picker.area_known = 0;
    picker.built = 0;
}

// ---- Reading the controls

double value_of(const picker_widget& p) {
    const widget* w = p.get();
    return w ? wid_value(w) : 0.0;
}

bool read_wheel(rgb_triple& out) {
    const widget* wheel = picker.main_control.get();
    if (!wheel || !picker.sliders[0].get()) return false;
    const double x = wid_x_value(wheel), y = wid_y_value(wheel);
    // Hue and saturation are worked out only when the point has moved. While it rests, the
    // remembered pair is used again and the value slider alone changes the colour. The saturation
    // is capped because a corner such as (1, 1) lies 1.41 from the centre.
    if (x != picker.wheel_x || y != picker.wheel_y) {
        const double hue = wid_point_angle(x, y);
        picker.wheel_x = x;
        picker.wheel_y = y;
        picker.wheel_hue = hue;
        picker.wheel_saturation = std::min(std::sqrt(x * x + y * y), 1.0);
    }
    colour_hsv_to_rgb(picker.wheel_hue, picker.wheel_saturation, value_of(picker.sliders[0]), &out);
    return true;
}

// The picture pixel under the pad, held inside the inner area: at the far edges the pad's values reach
// one past it.
bool read_picture(rgb_triple& out) {
    const widget* pad = picker.main_control.get();
    const picker_picture& pic = picker.picture;
    if (!pad || pic.pixels.empty()) return false;
    const int64_t column = std::clamp<int64_t>(pic.margin + double_to_i64(wid_x_value(pad)), pic.margin,
                                               int64_t(pic.margin) + pic.inner_width - 1);
    // The pad counts upwards and the picture's rows run downwards. With a margin of 4 and an inner
    // height of 100, y 100 reads row 4, while y 0 would give row 104 and is held to 103.
    const int64_t row = std::clamp<int64_t>(int64_t(pic.margin) + pic.inner_height - double_to_i64(wid_y_value(pad)),
                                            pic.margin, int64_t(pic.margin) + pic.inner_height - 1);
    const size_t at = size_t(row * pic.width + column);
    if (at >= pic.pixels.size()) return false;
    const rgb_triple pixel = unpack(pic.pixels[at]);
    double h = 0, l = 0, s = 0;
    colour_rgb_to_hls(&pixel, &h, &l, &s);
    // A nearly grey pixel keeps its own low saturation; only from 0.08 up does the strip's value
    // replace it, so greys in the picture stay grey whatever the strip says.
    if (s >= 0.08) s = value_of(picker.sliders[0]);
    colour_hls_to_rgb(h, l, s, &out);
    picker_shade_strip(&out, 3);
    return true;
}

// The palette cell of a pad position, held inside the grid.
int32_t* cell_at(double x, double y) {
    // Turns the upward y into a row counted from the top. With an inner height of 79, y 75 gives
    // row 0 and y 5 gives row 7.
    return palette_cell(double_to_i32(x) / 10, (picker.picture.inner_height - double_to_i32(y)) / 10);
}

// ---- The user's changes

void user_change(widget* moving, const rgb_triple* given) {
    const int had_override = picker.overridden;
    // With the mark cleared, picker_get_colour reads the controls. During picker_set_colour it
    // stays up, so a control's callback gets the exact colour being set and not one rounded by the
    // control's position.
    if (!picker.setting) picker.overridden = 0;
    rgb_triple colour = picker.last_colour;
    if (given)
        colour = *given;
    else
        picker_get_colour(&colour);
    // From here on picker_get_colour answers with last_colour until the next user change,
    // picker_forget_colour or the closing of the picker.
    picker.overridden = 1;
    // An event that leaves the colour as it was ends here and the callback is not bothered. It
    // counts as unchanged only if a colour was in force before; otherwise last_colour may be out
    // of date.
    if (!picker.setting && had_override && same(colour, picker.last_colour)) return;
    picker.last_colour = colour;
    picker.moving_slider = moving;
    picker_shade_sliders(&colour);
    picker.moving_slider = nullptr;
    if (picker.callback) {
        // The callback gets a copy, so whatever it writes there does not reach the value fields
        // below.
        rgb_triple reported = colour;
        picker.callback(&reported);
    }
    picker_show_values(&colour);
}

void tint_wheel(double v) {
    // Full value gives 255 / 2 = 127 and so a tint of 0x7F7F7F; value 0 gives black. The halving
    // keeps every channel of the tint at or below 0x7F for values of 0..1.
    const int g = double_to_i32(v * 255) / 2;
    wid_set_picture_tint(picker.main_control.get(), g << 16 | g << 8 | g, 2);
}

bool moved(const widget* w, double x, double y) { return w && (wid_x_value(w) != x || wid_y_value(w) != y); }

// Sets a control; true when it moved.
bool set_control(const picker_widget& p, double x, double y, int redraw, int notify) {
    widget* w = p.get();
    if (!w) return false;
    const double old_x = wid_x_value(w), old_y = wid_y_value(w);
    wid_set_values(w, x, y, redraw, notify);
    // The widget is fetched anew because wid_set_values can notify, and a callback might have
    // destroyed it; a widget that is gone counts as not moved.
    return moved(p.get(), old_x, old_y);
}

// Puts the controls of the current mode on a colour. The result says whether a control moved in
// modes 0 to 2 only; the other modes return 0 even when the pad has moved.
int set_in_mode(const rgb_triple& rgb, int notify) {
    switch (picker_mode) {
    case 0: {
        const int c[3] = {rgb.red, rgb.green, rgb.blue};
        bool any = false;
        for (size_t i = 0; i < 3; ++i) {
            const double v = c[i] * inverse_255;
            // set_control stands before the || on purpose: the other way round, the first slider
            // that moved would keep the rest from being set.
            any = set_control(picker.sliders[i], v, v, 1, notify) || any;
        }
        return any ? 1 : 0;
    }
    case 1: {
        double h = 0, s = 0, v = 0;
        colour_rgb_to_hsv(&rgb, &h, &s, &v);
        bool any = set_control(picker.sliders[0], v, v, 1, 3);
        tint_wheel(v);
        double sine = 0, cosine = 0;
        // The hue is taken in whole degrees and the sine is negated, so hue 90 at full saturation
        // puts the point at (0, -1). The distance from the centre is the saturation, which
        // read_wheel takes back from it.
        math_sincos_deg(double_to_i32(h), &sine, &cosine);
        any = set_control(picker.main_control, cosine * s, -sine * s, 1, notify) || any;
        return any ? 1 : 0;
    }
    case 2: {
        double c[3] = {};
        colour_rgb_to_cmy(&rgb, &c[0], &c[1], &c[2]);
        bool any = false;
        for (size_t i = 0; i < 3; ++i) any = set_control(picker.sliders[i], c[i], c[i], 1, notify) || any;
        return any ? 1 : 0;
    }
    case 3: {
        const picker_picture& pic = picker.picture;
        if (!picker.main_control.get() || pic.pixels.empty()) return 0;
        // Searches the whole inner area for the pixel with the smallest sum of channel
        // differences. For channels of 0..255 that sum is at most 765, so the first pixel always
        // beats the starting value; on a tie the one nearest the top, then the left, wins.
        int best = 99999, best_column = 0, best_row = 0;
        for (int row = 0; row < pic.inner_height; ++row)
            for (int column = 0; column < pic.inner_width; ++column) {
                const size_t at = size_t(pic.margin + row) * pic.width + size_t(pic.margin + column);
                if (at >= pic.pixels.size()) continue;
                const rgb_triple p = unpack(pic.pixels[at]);
                const int d = std::abs(p.blue - rgb.blue) + std::abs(p.green - rgb.green) + std::abs(p.red - rgb.red);
                if (d < best) {
                    best = d;
                    best_column = column;
                    best_row = row;
                }
            }
        // The inverse of the row sum in read_picture: y = inner_height - row leads back to margin
        // + row.
        set_control(picker.main_control, best_column, pic.inner_height - best_row, 2, notify);
        picker_shade_strip(&rgb, notify);
        return 0;
    }
    case 4: {
        widget* pad = picker.main_control.get();
        if (!pad) return 0;
        // Needs an exact match, and the first cell from the top left is taken when several hold
        // the colour.
        const auto found = std::find(palette.cells.begin(), palette.cells.end(), pack(rgb));
        if (found == palette.cells.end() || palette.columns <= 0) {
            wid_show_thumb(pad, 0);
            // With no cell to point at, the pad is not moved and so cannot report the colour. The
            // callback is called directly instead, unless notify is 3.
            if (notify != 3 && picker.callback) {
                rgb_triple reported = rgb;
                picker.callback(&reported);
            }
            return 0;
        }
        const int i = int(found - palette.cells.begin());
        const int column = i % palette.columns, row = i / palette.columns;
        // Points inside the cell so that cell_at finds it again. Column 2 of row 0 in 8 rows gives
        // (24, 75), and with an inner height of 79 that reads back as column 2, row 0.
        wid_set_values(pad, 10 * column + 4, 10 * (palette.rows - row) - 5, 3, 3);
        wid_show_thumb(pad, 1);
        return 0;
    }
    default: return 0;
    }
}

} // namespace

// The widgets already built stay with the window they were made in, so close the picker before
// changing windows; destroy_widgets takes its background from the new number.
void picker_set_window(int n) {
    picker.host_window = n;
    picker.area_known = 0;
}

// Only notes the mode. The controls on show are not rebuilt, so close the picker first and open it
// afterwards, as picker_on_mode_button does. A mode outside 0..5 is refused with 0 and changes
// nothing.
int picker_set_mode(int m) {
    if (m < 0 || m > 5) return 0;
    picker_mode = m;
    return 1;
}

void picker_set_callback(picker_colour_callback fn) { picker.callback = fn; }

void picker_set_grid_mode(int on) { picker.grid_mode = on ? 1 : 0; }

void picker_open() {
    if (picker.built) return;
    if (!picker.area_known) {
        int x = 0, y = 0, w = 0, h = 0;
        if (!itf_item_position(picker.host_window, picker_area_item, &x, &y) ||
            !itf_item_size(picker.host_window, picker_area_item, &w, &h))
            return;
        picker.area_x = x;
        picker.area_y = y;
        picker.area_width = w;
        picker.area_height = h;
        picker.area_known = 1;
    }
    picker.overridden = 0;
    if (!host()) return;
    if (grid_page()) {
        cpk_page_open();
    } else {
        switch (picker_mode) {
        case 0: build_sliders(rgb_tracks); break;
        case 1: build_wheel(); break;
        case 2: build_sliders(cmy_tracks); break;
        case 3: build_picture(); break;
        case 4: build_palette(); break;
        default: break;
        }
        if (picker_mode != 5) build_mode_button();
    }
    if (!picker.value_fields.get()) build_value_fields();
    // Set even when a style was missing and no control could be made, so code that runs while the
    // picker is built must still allow for empty handles.
    picker.built = 1;
}

void picker_close() { destroy_widgets(); }

// Leaves *out untouched when the controls it needs are missing, so callers put a usable colour
// there first, as user_change does with last_colour.
void picker_get_colour(rgb_triple* out) {
    if (!out) return;
    if (picker.overridden) {
        *out = picker.last_colour;
        return;
    }
    if (grid_page()) {
        cpk_cell_at_pointer(out);
        return;
    }
    switch (picker_mode) {
    case 0:
        if (!picker.sliders[2].get()) return;
        *out = rgb_triple{double_to_i32(value_of(picker.sliders[0]) * 255), double_to_i32(value_of(picker.sliders[1]) * 255),
                          double_to_i32(value_of(picker.sliders[2]) * 255)};
        return;
    case 1: read_wheel(*out); return;
    case 2:
        if (!picker.sliders[2].get()) return;
        colour_cmy_to_rgb(value_of(picker.sliders[0]), value_of(picker.sliders[1]), value_of(picker.sliders[2]), out);
        return;
    case 3: read_picture(*out); return;
    case 4:
        if (const widget* pad = picker.main_control.get())
            if (const int32_t* cell = cell_at(wid_x_value(pad), wid_y_value(pad))) *out = unpack(uint32_t(*cell));
        return;
    default: return;
    }
}

void picker_forget_colour() { picker.overridden = 0; }

int picker_set_colour(const rgb_triple* rgb, int notify) {
    if (!picker.built || !rgb) return 0;
    // Copied before anything else is written, so the call also works when rgb points at
    // picker.last_colour or a callback changes the caller's colour meanwhile.
    const rgb_triple colour = *rgb;
    // Stays up until the fields and tracks have been brought up to date; user_change relies on it
    // to tell these movements from the user's own.
    picker.setting = 1;
    picker.overridden = 1;
    picker.last_colour = colour;
    int result = 0;
    if (grid_page())
        cpk_select_cell(&colour, notify);
    else
        result = set_in_mode(colour, notify);
    picker_show_values(&colour);
    picker_shade_sliders(&colour);
    picker.setting = 0;
    return result;
}

void picker_on_slider(widget* w, int, int, int) {
    // The disc and the pads come through here as well. They pass null as the moving control
    // because only a widget of the slider class can be the one being dragged.
    user_change(wid_live(w) && (w->cls & WIDC_SLIDER) ? w : nullptr, nullptr);
}

void picker_on_value_slider(widget* w, int, int, int) {
    if (!wid_live(w)) return;
    const double v = wid_value(w);
    // Black has neither hue nor saturation, so the point returns to the centre. This must come
    // before user_change, which reads the wheel and would otherwise still find the old point.
    if (v == 0) set_control(picker.main_control, 0, 0, 1, 3);
    tint_wheel(v);
    user_change(w, nullptr);
}

void picker_on_strip(widget* w, int, int, int) {
    if (!wid_live(w)) return;
    const double v = wid_value(w);
    rgb_triple colour{};
    // The strip stands for lightness when strip_kind is 1 and for saturation otherwise, with the
    // other two parts taken from the picker. The finished colour is handed on, so the pad is not
    // read again.
    if (picker.strip_kind == 1)
        colour_hls_to_rgb(picker.strip_hue, v, picker.strip_saturation, &colour);
    else
        colour_hls_to_rgb(picker.strip_hue, picker.strip_lightness, v, &colour);
    user_change(w, &colour);
}

void picker_on_palette_click(widget* w, int, int, int) {
    widget* pad = picker.main_control.get();
    if (!pad || w != pad) return;
    // The cross-hair stays off until the button comes up.
    wid_show_thumb(pad, 0);
    wid_set_hover_callback(picker_on_palette_release);
    const int x = double_to_i32(wid_x_value(pad)), y = double_to_i32(wid_y_value(pad));
    // Snaps to the cell under the pointer: (37, 77) becomes (34, 75), the same kind of point that
    // set_in_mode uses for a cell.
    wid_set_values(pad, 10 * (x / 10) + 4, 10 * (y / 10) + 5, 3, 3);
    int32_t* cell = cell_at(wid_x_value(pad), wid_y_value(pad));
    if (!cell) return;
    // With Ctrl held the click stores the current colour in the cell and the callback is not
    // called; without it the cell's colour becomes the current one. The modified mark is what
    // makes picker_save_palette write the file later.
    if (win_ctrl_down()) {
        *cell = pack(picker.last_colour);
        picker_draw_palette();
        palette.modified = 1;
        win_clear_button();
        return;
    }
    user_change(nullptr, nullptr);
}

void picker_on_palette_release(widget*, int, int, int) {
    // Works once for each click: the callback removes itself and the next click on the palette
    // sets it again.
    wid_set_hover_callback(nullptr);
    if (widget* pad = picker.main_control.get()) wid_show_thumb(pad, 1);
}

void picker_on_mode_button(widget* w, int, int, int) {
    if (!picker.built) return;
    wid_release(w);
    std::array<const char*, 6> names{};
    int count = 0;
    // Stops at the first null entry or after six names, one for each mode that picker_set_mode
    // accepts, so the chosen index can serve directly as the mode.
    if (const char* const* e = msg_table.section[7])
        for (; count < int(names.size()) && e[count]; ++count) names[size_t(count)] = e[count];
    const int chosen = popup_choose(picker.host_window, picker_list_item, count, names.data(), nullptr, picker_mode);
    if (chosen < 0) return;
    // Read while the controls still exist, since destroy_widgets also clears the override.
    // last_colour is the fallback when they give nothing.
    rgb_triple colour = picker.last_colour;
    picker_get_colour(&colour);
    const int leaving = picker_mode;
    destroy_widgets();
    // The cells outlive the widgets, so they can still be written here. A failed save keeps them
    // modified, and the next time the palette is left it is tried again.
    if (leaving == 4) picker_save_palette();
    picker_set_mode(chosen);
    // Modes 3 to 5 have no number display of their own and keep the one last chosen.
    if (chosen <= 2) picker.display = chosen;
    picker_open();
    picker_label_values();
    // Comes last because picker_set_colour does nothing until picker_open has built the new
    // controls.
    picker_set_colour(&colour, 3);
}
