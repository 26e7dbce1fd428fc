// What the picker draws into its own pictures: the slider tracks' gradients, the strip of mode 3 and the
// palette's cells.
#include <algorithm>
#include <array>

#include "core/colour_models.h"
#include "ui/colour_palette.h"
#include "ui/colour_picker.h"
#include "ui/widget.h"
#include "ui/widget_draw.h"

namespace {

// The picker's copy of a widget's track picture; null for a picture it does not own.
std::vector<uint32_t>* own_track_of(const widget* w) {
    // A track is recognised by its address: picture 1 of the widget must point at the first pixel
    // of one of picker.tracks. Whatever reallocates one of those vectors has to renew the widget's
    // pointer too, or the fills below skip that widget.
    if (!wid_live(w) || !w->pictures[1] || !w->pictures[1]->pixels) return nullptr;
    for (std::vector<uint32_t>& t : picker.tracks)
        if (!t.empty() && t.data() == w->pictures[1]->pixels) return &t;
    return nullptr;
}

// The first byte the model writes lands in the lowest byte of the pixel: 0x10, 0x20, 0x30 give
// 0x302010. The fourth is dropped, so the top byte stays 0.
uint32_t model_pixel(colour_pixel_writer model, double a, double b, double c) {
    uint8_t px[4] = {0, 0, 0, 0};
    model(a, b, c, px);
    return uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16;
}

// The key colour stood for the track's colour until the track showed a gradient: a gradient pixel of that
// colour is a colour like any other.
void drop_key(widget* w) { wid_set_picture_swap(w, -1, -1, 2, 3); }

} // namespace

// Blends the two ends linearly in the model's own components and converts each blend to a pixel,
// so an HSV track runs through HSV and not through RGB. A widget whose track is not the picker's
// own copy is neither changed nor redrawn.
void picker_fill_gradient(widget* w, const std::array<double, 3>& from, const std::array<double, 3>& to,
                          colour_pixel_writer model) {
    std::vector<uint32_t>* store = own_track_of(w);
    if (!store || !model) return;
    const picture_ref& p = *w->pictures[1];
    const int width = p.width, height = p.height, margin = wid_track_margin(w);
    auto at = [&](int x, int y) -> uint32_t& { return (*store)[size_t(y) * size_t(width) + size_t(x)]; };
    auto mix = [&](const std::array<double, 3>& a, const std::array<double, 3>& b, double t) {
        return model_pixel(model, a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t);
    };
    if (height > width) {
        // Upright: from `to` at the top down to `from`, over the middle half of the width.
        const int n = height - 2 * margin;
        // A width of 20 gives x0 = 5 and x1 = 15: columns 5 to 14 are filled and the edges of the
        // picture survive.
        const int x0 = width / 4, x1 = std::min(width, x0 + width / 2);
        for (int k = 0; k < n; ++k) {
            // Dividing by n - 1 makes the last pixel exactly `from`; a track of one pixel takes t
            // = 0 instead of dividing by zero.
            const uint32_t v = mix(to, from, n > 1 ? double(k) / (n - 1) : 0.0);
            for (int x = x0; x < x1; ++x) at(x, margin + k) = v;
        }
    } else {
        // Lying: from `from` at the left to `to`, one row a quarter down, copied over half the height.
        const int n = width - 2 * margin;
        // A height of 16 gives row 4 and 8 rows, so rows 4 to 11 are filled.
        const int row = height / 4, rows = std::min(height - row, height / 2);
        for (int k = 0; k < n; ++k) at(margin + k, row) = mix(from, to, n > 1 ? double(k) / (n - 1) : 0.0);
        for (int r = 1; r < rows; ++r)
            for (int k = 0; k < n; ++k) at(margin + k, row + r) = at(margin + k, row);
    }
    drop_key(w);
    wid_redraw_value(w);
}

void picker_shade_sliders(const rgb_triple* colour) {
    if (!colour) return;
    auto shade = [](int i, const std::array<double, 3>& from, const std::array<double, 3>& to,
                    colour_pixel_writer model) {
        widget* s = picker.sliders[size_t(i)].get();
        // The slider being moved is skipped: the ends of its track depend only on the other
        // components, which its own movement leaves alone.
        if (s && s != picker.moving_slider) picker_fill_gradient(s, from, to, model);
    };
    switch (picker_mode) {
    case 0: {
        const std::array<double, 3> c{double(colour->red), double(colour->green), double(colour->blue)};
        // Each track holds the other two components and runs its own from end to end: for 200,
        // 100, 50 the green track goes from 200, 0, 50 to 200, 255, 50.
        for (int i = 0; i < 3; ++i) {
            std::array<double, 3> from = c, to = c;
            from[size_t(i)] = 0;
            to[size_t(i)] = 255;
            shade(i, from, to, colour_rgb_to_pixel);
        }
        break;
    }
    case 1: {
        double h = 0, s = 0, v = 0;
        colour_rgb_to_hsv(colour, &h, &s, &v);
        shade(0, {h, s, 0}, {h, s, 1}, colour_hsv_to_pixel);
        break;
    }
    case 2: {
        std::array<double, 3> c{};
        colour_rgb_to_cmy(colour, &c[0], &c[1], &c[2]);
        for (int i = 0; i < 3; ++i) {
            std::array<double, 3> from = c, to = c;
            from[size_t(i)] = 0;
            to[size_t(i)] = 1;
            shade(i, from, to, colour_cmy_to_pixel);
        }
        break;
    }
    default: break;
    }
}

void picker_shade_strip(const rgb_triple* rgb, int notify) {
    if (!rgb || picker_mode != 3) return;
    double h = 0, l = 0, s = 0;
    colour_rgb_to_hls(rgb, &h, &l, &s);
    picker.strip_hue = h;
    picker.strip_lightness = l;
    picker.strip_saturation = s;
    // Greys have no saturation to vary: their strip runs through the lightness.
    picker.strip_kind = s < 0.08 ? 1 : 0;
    widget* strip = picker.sliders[0].get();
    std::vector<uint32_t>* store = own_track_of(strip);
    if (!strip) return;
    if (store) {
        const picture_ref& p = *strip->pictures[1];
        const int width = p.width, height = p.height, m = wid_track_margin(strip);
        auto at = [&](int x, int y) -> uint32_t& { return (*store)[size_t(y) * size_t(width) + size_t(x)]; };
        auto pixel = [&](double t) {
            return picker.strip_kind == 1 ? model_pixel(colour_hls_to_pixel, h, t, s)
                                          : model_pixel(colour_hls_to_pixel, h, l, t);
        };
        const int nx = width - 2 * m, ny = height - 2 * m;
        if (width > height) {
            // The step is 1 / nx, so the last pixel stops just short of the full value: 100 pixels
            // run from 0 to 0.99. In the upright case the top pixel has the full value and the
            // bottom one 1 / ny.
            for (int i = 0; i < nx; ++i) at(m + i, m) = pixel(double(i) / nx);
            for (int y = 1; y < ny; ++y)
                for (int i = 0; i < nx; ++i) at(m + i, m + y) = at(m + i, m);
        } else {
            for (int i = 0; i < ny; ++i) {
                const uint32_t v = pixel(double(ny - i) / ny);
                for (int x = 0; x < nx; ++x) at(m + x, m + i) = v;
            }
        }
        drop_key(strip);
    }
    // The thumb follows the component that the strip varies, and is set even when the track could
    // not be shaded.
    const double thumb = picker.strip_kind == 1 ? l : s;
    wid_set_values(strip, thumb, thumb, 2, notify);
}

void picker_draw_palette() {
    widget* pad = picker.main_control.get();
    picker_picture& pic = picker.picture;
    if (!pad || picker_mode != 4 || pic.pixels.empty()) return;
    for (int r = 0; r < palette.rows; ++r)
        for (int c = 0; c < palette.columns; ++c) {
            const uint32_t v = uint32_t(palette.cells[size_t(r) * size_t(palette.columns) + size_t(c)]) & 0xFFFFFF;
            // Cells sit 10 pixels apart but are 9 wide and high, which leaves a line of one pixel
            // between them: with a margin of 4, column 3 covers x 34 to 42. The loops clip each
            // cell to the picture, so a palette larger than the pad loses its outer cells.
            const int x0 = pic.margin + 10 * c, y0 = pic.margin + 10 * r;
            for (int y = std::max(y0, 0); y < std::min(y0 + 9, pic.height); ++y)
                for (int x = std::max(x0, 0); x < std::min(x0 + 9, pic.width); ++x)
                    pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)] = v;
        }
    wid_paint(pad);
}
