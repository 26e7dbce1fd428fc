/*
 * Draws the interface's pictures in memory from plain shapes and formulas, and writes and reads
 * them as Targa files. The drawing functions start from a filled canvas and build on put, which
 * clips, with fill and bevel on top of it. resource_pictures gathers the results under their file
 * names. Pixels are 0xRRGGBB values, row by row from the top. write_targa and read_targa convert
 * between that order and the file's, so a picture written and read back compares equal pixel by
 * pixel.
 */
#include "resource_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/colour_models.h"
#include "images/image_file.h"

namespace {

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t shade = 0x808080;
constexpr uint32_t dark = 0x404040;
constexpr uint32_t black = 0x000000;

resource_picture blank(const char* file, int w, int h, uint32_t fill) {
    return resource_picture{file, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, fill)};
}

// Points outside the picture are dropped, so shapes may run over the edge without a check of their
// own.
void put(resource_picture& p, int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = c;
}

void fill(resource_picture& p, int x, int y, int w, int h, uint32_t c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) put(p, i, j, c);
}

// A one-pixel bevel: light on the left and top edges, dark on the right and bottom ones.
void bevel(resource_picture& p, int x, int y, int w, int h, uint32_t light, uint32_t dark_edge) {
    for (int i = x; i < x + w; ++i) {
        put(p, i, y, light);
        put(p, i, y + h - 1, dark_edge);
    }
    // The columns are drawn after the rows and so decide two corners: the bottom left one ends up
    // light and the top right one dark.
    for (int j = y; j < y + h; ++j) {
        put(p, x, j, light);
        put(p, x + w - 1, j, dark_edge);
    }
}

// Each component must lie in 0 to 255, or it would spill into its neighbour's bits.
uint32_t rgb(const rgb_triple& c) {
    return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | static_cast<uint32_t>(c.blue);
}

resource_picture button(const char* file, int w, int h, bool pressed, bool arrow) {
    resource_picture p = blank(file, w, h, pressed ? 0xC8C4BC : picture_face);
    // Pressed turns the light round: the dark edges move to the top left and the bright ones to
    // the bottom right, over a slightly darker face.
    if (pressed) {
        bevel(p, 0, 0, w, h, dark, white);
        bevel(p, 1, 1, w - 2, h - 2, shade, picture_face);
    } else {
        bevel(p, 0, 0, w, h, white, dark);
        bevel(p, 1, 1, w - 2, h - 2, 0xE8E8E8, shade);
    }
    if (arrow) {
        const int shift = pressed ? 1 : 0;
        // Rows of 8, 6, 4 and 2 pixels make a triangle pointing down. On a 16 x 16 button it
        // starts at (4, 6), and pressed it moves one pixel right and down.
        for (int row = 0; row < 4; ++row) fill(p, w / 2 - 4 + row + shift, h / 2 - 2 + row + shift, 8 - 2 * row, 1, black);
    }
    return p;
}

resource_picture alert_icon() {
    resource_picture p = blank("alert.tga", 32, 32, picture_face);
    // A warning triangle: apex (16, 2), base from (1, 29) to (30, 29), with a dark rim.
    const double ax = 16, ay = 2, bx = 1, by = 29, cx = 30, cy = 29;
    // The signed distance of a point from the line through two corners. In the order the corners
    // are taken, points inside the triangle come out negative, hence the minus signs below.
    auto edge = [](double x0, double y0, double x1, double y1, double x, double y) {
        const double len = std::hypot(x1 - x0, y1 - y0);
        return ((x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)) / len;
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double d0 = -edge(ax, ay, bx, by, px, py);
            const double d1 = -edge(bx, by, cx, cy, px, py);
            const double d2 = -edge(cx, cy, ax, ay, px, py);
            // The smallest of the three distances is negative as soon as the point lies outside
            // one side. Within 1.5 pixels of the nearest side it belongs to the rim.
            const double inside = std::min({d0, d1, d2});
            if (inside >= 0) put(p, x, y, inside < 1.5 ? black : 0xFFCC00);
        }
    fill(p, 14, 10, 4, 11, black);
    fill(p, 14, 23, 4, 3, black);
    return p;
}

// A sunken groove around an inner area of one colour.
resource_picture groove(const char* file, int w, int h, uint32_t inner) {
    resource_picture p = blank(file, w, h, inner);
    // The bevel covers the outermost pixels of the fill. The two bar pictures share this border
    // and differ only inside, over 198 of their 200 columns.
    bevel(p, 0, 0, w, h, shade, white);
    return p;
}

// The key colour fills what the picker shades: the middle half of the width between the track margins of 3.
resource_picture slider_track() {
    resource_picture p = blank("pktrack.tga", 16, 128, picture_face);
    bevel(p, 3, 2, 10, 124, shade, white);
    fill(p, 4, 3, 8, 122, picture_key);
    return p;
}

resource_picture slider_thumb() {
    resource_picture p = blank("pkthumb.tga", 16, 7, picture_face);
    bevel(p, 0, 0, 16, 7, white, dark);
    fill(p, 2, 3, 12, 1, shade);
    return p;
}

resource_picture hsv_wheel() {
    resource_picture p = blank("wheel.tga", 100, 100, picture_face);
    // A picture 100 pixels wide has its middle between pixels 49 and 50, so the centre is 49.5 and
    // the wheel comes out symmetrical.
    const double c = 49.5, radius = 48;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // y grows downwards, so dy is turned round and the hue runs anticlockwise from red on
            // the right.
            const double dx = x - c, dy = c - y;
            const double r = std::hypot(dx, dy);
            if (r > radius) continue;
            double hue = std::atan2(dy, dx) * 180.0 / M_PI;
            // atan2 gives -180 to 180 degrees; the lower half is moved up to 180 to 360.
            if (hue < 0) hue += 360;
            rgb_triple t;
            colour_hsv_to_rgb(hue, r / radius, 1.0, &t);
            put(p, x, y, rgb(t));
        }
    return p;
}

// Inside a three-pixel border: hue from left to right, lightness from the top down, and greys of the same
// lightness in the last twelve columns.
resource_picture colour_chart() {
    resource_picture p = blank("chart.tga", 130, 100, picture_face);
    bevel(p, 2, 2, 126, 96, shade, white);
    for (int y = 0; y < 94; ++y)
        for (int x = 0; x < 124; ++x) {
            rgb_triple t;
            // Dividing by 112 stops the hue at 111 * 360 / 112, about 357, so red is not repeated
            // at the right. Dividing by 93 makes the first row white and the last of the 94 rows
            // black.
            colour_hls_to_rgb(x * 360.0 / 112, 1.0 - y / 93.0, x < 112 ? 1.0 : 0.0, &t);
            put(p, 3 + x, 3 + y, rgb(t));
        }
    return p;
}

resource_picture grey_strip() {
    resource_picture p = blank("strip.tga", 16, 100, picture_face);
    bevel(p, 2, 2, 12, 96, shade, white);
    for (int y = 0; y < 94; ++y) {
        // Row 0 gives 255 and row 93 gives 0, so the strip reaches both pure white and pure black.
        const uint32_t g = static_cast<uint32_t>(255 - y * 255 / 93);
        fill(p, 3, 3 + y, 10, 1, g << 16 | g << 8 | g);
    }
    return p;
}

// Twelve by eight cells of 9 x 9 pixels, ten apart, inside a three-pixel margin.
resource_picture palette() {
    resource_picture p = blank("palette.tga", 125, 85, picture_face);
    bevel(p, 2, 2, 121, 81, shade, white);
    // The dark fill stays visible between the cells as lines one pixel wide. The last cell of a
    // row covers x 113 to 121, which is where the inside ends.
    fill(p, 3, 3, 119, 79, dark);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 12; ++c) fill(p, 3 + 10 * c, 3 + 10 * r, 9, 9, 0x7F7F7F);
    return p;
}

// A colour swatch: a frame around the key colour that the colour shown replaces; pressed, a thick
// selection-blue frame.
resource_picture swatch(const char* file, bool pressed) {
    resource_picture p = blank(file, 16, 16, 0xFF00FF);
    if (pressed) {
        bevel(p, 0, 0, 16, 16, 0x0A246A, 0x0A246A);
        bevel(p, 1, 1, 14, 14, 0x0A246A, 0x0A246A);
    } else {
        // Both edge colours are the same, so each bevel is a plain ring. The two rings leave 12 x
        // 12 pixels of the key colour.
        bevel(p, 0, 0, 16, 16, dark, dark);
        bevel(p, 1, 1, 14, 14, white, white);
    }
    return p;
}

// A ring with a tail over a sky that darkens downwards, and three bars of the renderer's colours: the
// picture the about window reveals and the splash's.
resource_picture logo(const char* file, int w, int h) {
    resource_picture p = blank(file, w, h, picture_face);
    for (int y = 0; y < h; ++y) {
        // t stays below 160, so each channel stays within its byte. At the top the colour is (40,
        // 70, 200).
        const uint32_t t = static_cast<uint32_t>(y * 160 / h);
        fill(p, 0, y, w, 1, (40 + t / 2) << 16 | (70 + t / 2) << 8 | (200 - t / 2));
    }
    const double cx = h * 0.5, cy = h * 0.5, outer = h * 0.38, inner = h * 0.24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < h; ++x) {
            const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (r >= inner && r <= outer) put(p, x, y, 0xF0E8D0);
        }
    // The tail runs from the ring's centre diagonally down to the right, as short strokes that
    // overlap.
    for (int i = 0; i < h / 4; ++i) fill(p, static_cast<int>(cx) + i, static_cast<int>(cy) + i, h / 10, 2, 0xF0E8D0);
    const uint32_t bars[] = {0xE04030, 0x40B040, 0xF0C020};
    // The bars fill the space right of the h x h square that holds the ring. For 300 x 100 they
    // start at x 110, are 180 wide and lie at y 25, 41 and 57. The picture must be wider than h +
    // 20, or no bar is drawn.
    for (int k = 0; k < 3; ++k) fill(p, h + 10, h / 4 + k * (h / 6), w - h - 20, h / 10, bars[k]);
    bevel(p, 0, 0, w, h, white, dark);
    return p;
}

// The library browser's stand-in for a shader without a preview: a grey square crossed by a dark X.
resource_picture no_preview() {
    resource_picture p = blank("rien.tga", 80, 80, 0xA0A0A0);
    bevel(p, 0, 0, 80, 80, white, dark);
    for (int i = 8; i < 72; ++i) {
        fill(p, i, i, 2, 2, dark);
        // 78 - i mirrors the two-pixel block at i within the width of 80.
        fill(p, 78 - i, i, 2, 2, dark);
    }
    return p;
}

} // namespace

// Draws all the pictures afresh on each call. Code that looks one up goes by the file name, so a
// name must occur only once.
std::vector<resource_picture> resource_pictures() {
    return {
        alert_icon(),
        button("button.tga", 96, 22, false, false),
        button("buttondn.tga", 96, 22, true, false),
        button("modebtn.tga", 16, 16, false, true),
        button("modebtdn.tga", 16, 16, true, true),
        groove("bartrack.tga", 200, 12, white),
        groove("barfill.tga", 200, 12, 0x3060C0),
        slider_track(),
        slider_thumb(),
        hsv_wheel(),
        colour_chart(),
        grey_strip(),
        palette(),
        swatch("swatch.tga", false),
        swatch("swatchdn.tga", true),
        logo("ilogovue.tga", 300, 100),
        logo("splash.tga", 320, 146),
        no_preview(),
    };
}

bool write_targa(const std::string& path, const resource_picture& p) {
    image_file* f = img_open_write("utga24", path.c_str(), nullptr, p.width, p.height, 0, nullptr);
    if (!f) return false;
    bool ok = true;
    std::vector<pixel32> row(static_cast<size_t>(p.width));
    for (int i = 0; i < p.height; ++i) {
        // Rows are handed over in the order the file stores them. In a bottom-up file of 100 rows,
        // the first one written is row 99.
        const int y = f->bottom_up ? p.height - 1 - i : i;
        for (int x = 0; x < p.width; ++x) row[static_cast<size_t>(x)] = pixel_from(p.at(x, y));
        // The call stands before ok, so the remaining rows are still written after one has failed,
        // and the failure is kept.
        ok = img_write_rows(f, row.data(), p.width) == p.width && ok;
    }
    // img_close comes first in the condition, so the file is closed even when a row has failed.
    return img_close(f) == 1 && ok;
}

// Returns an empty picture of width 0 if the file cannot be opened. file then holds the whole path
// in a picture that was read, not the bare name the generator uses.
resource_picture read_targa(const std::string& path) {
    resource_picture p;
    image_file* f = img_open_read(nullptr, path.c_str(), nullptr, 0, nullptr);
    if (!f) return p;
    p.file = path;
    p.width = f->width;
    p.height = f->height;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    std::vector<pixel32> row(static_cast<size_t>(p.width));
    for (int i = 0; i < p.height; ++i) {
        const int y = f->bottom_up ? p.height - 1 - i : i;
        img_read_rows(f, row.data(), p.width);
        // Only the low 24 bits are kept, as the generator's colours have nothing above them and
        // would not compare equal otherwise.
        for (int x = 0; x < p.width; ++x)
            p.pixels[static_cast<size_t>(y) * p.width + x] = pixel_value(row[static_cast<size_t>(x)]) & 0xFFFFFF;
    }
    img_close(f);
    return p;
}
