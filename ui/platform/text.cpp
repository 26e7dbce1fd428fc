/*
 * Keeps the two interface fonts and a small table of font measurements, and draws text at the
 * drawing port's pen. win_init comes first: it fills in default fonts and empties the table.
 * win_font_metrics then hands out pointers into the table, which the width, cell and draw calls
 * take to pick their font. Emptying the table rewrites the slots in place, so a pointer held
 * across win_init or a reset refers to a free slot.
 */
#include "ui/platform/text.h"

#include <cstring>
#include <string>

#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/fonts.h"
#include "ui/platform/message_box.h"
#include "ui/platform/platform.h"
#include "ui/platform/window.h"

text_state text_fonts;
int fonts_set = 0;

namespace {

// The new font is made before the old one is freed, so a failure leaves a usable handle. A null
// face becomes the empty string.
void make_font(interface_font& f, const char* face, int height, int width, int weight) {
    if (!face) face = "";
    std::strncpy(f.face, face, sizeof f.face - 1);
    // strncpy writes no terminator when the face has 31 characters or more, so the last byte is
    // set here.
    f.face[sizeof f.face - 1] = 0;
    f.height = height;
    f.width = width;
    const int made = font_make(f.face, height, width, weight);
    if (!made) return;  // the engine's table is full: the old font stays
    font_free(f.font);
    f.font = made;
}

// Any choice but 0 means the small font.
int font_of(const font_metrics* m) { return m->font_choice == 0 ? text_fonts.big.font : text_fonts.small.font; }

} // namespace

void win_set_big_font(const char* face, int height, int width) {
    make_font(text_fonts.big, face, height, width, font_weight_semibold);
}

void win_set_small_font(const char* face, int height, int width) {
    make_font(text_fonts.small, face, height, width, font_weight_normal);
}

void win_font_metrics_reset() {
    for (font_metrics& m : text_fonts.metrics) m = font_metrics{};
}

// Looks for a slot with both keys and, on a miss, measures into the first free one. The result is
// never null.
font_metrics* win_font_metrics(int font_choice, int size_key) {
    for (font_metrics& m : text_fonts.metrics)
        if (m.font_choice == font_choice && m.size_key == size_key) return &m;
    font_metrics* slot = nullptr;
    for (font_metrics& m : text_fonts.metrics)
        if (m.font_choice == -1) {
            slot = &m;
            break;
        }
    if (!slot) {
        if (plat_backend* b = plat_current()) b->beep(beep_kind::warning);
        win_beep();
        plat_message_box("An Error occursed in :", "MAX_WINDOWS is too small !", box_icon::warning);
        // With all slots taken, slot 0 is overwritten, so a caller still holding it gets the new
        // request's font choice.
        slot = &text_fonts.metrics[0];
    }
    // Measured in the main window's own font, as the slots always were.
    const int font = font_frame();
    slot->font_choice = font_choice;
    slot->size_key = size_key;
    // An extent of 119 over the 17 characters gives 7; the remainder is dropped, so 120 gives 7
    // too.
    slot->avg_width = font_text_width(font, font_metrics_sample, std::strlen(font_metrics_sample)) / 17;
    slot->line_height = font_height(font);
    return slot;
}

int win_text_width(const char* text, const font_metrics* metrics) {
    if (!text || !metrics) return 0;
    return font_text_width(font_of(metrics), text, std::strlen(text));
}

void win_font_cell(const font_metrics* metrics, int* height, int* ascent) {
    const int font = metrics ? font_of(metrics) : 0;
    if (height) *height = metrics ? font_height(font) : 0;
    if (ascent) *ascent = metrics ? font_ascent(font) : 0;
}

// Gives 0 for null metrics and 1 otherwise, even when the port has no window to draw in. Alignment
// 2 starts at the pen, 3 ends at the right edge and others centre: in a width of 100, a text of 40
// starts at 0, 60 or 30.
int win_draw_text(const char* text, const font_metrics* metrics, int width, int height, int alignment, int fill) {
    if (!metrics) return 0;
    if (!text) text = "";
    const int font = font_of(metrics);
    size_t n = std::strlen(text);
    int text_width = font_text_width(font, text, n);
    const int text_height = font_height(font);
    // -1 asks for the text's own extent, so nothing is cut and every alignment starts at the pen.
    if (width == -1) width = text_width;
    if (height == -1) height = text_height;
    // Cut to the longest prefix that fits; the caller's text stays as it was.
    if (text_width > width) {
        // Three characters of 8 in a width of 20 leave two, and 16 becomes the width that the
        // alignment uses.
        int w = 0;
        size_t k = 0;
        while (k < n) {
            const int c = font_char_width(font, static_cast<unsigned char>(text[k]));
            if (w + c > width) break;
            w += c;
            ++k;
        }
        n = k;
        text_width = w;
    }
    // The sums are 64-bit because pen and size could overflow an int; the result is checked
    // against the int range before drawing.
    const int64_t px = draw_port.x, py = draw_port.y;
    int64_t x;
    if (alignment == 2)
        x = px;
    else if (alignment == 3)
        x = px + width - text_width;
    else
        x = px + ((static_cast<int64_t>(width) - text_width) >> 1);
    const int64_t y = py + (static_cast<int64_t>(height) - text_height) / 2;
    native_window* d = native_find(draw_port.device);
    if (!d) return 1;
    const plat_surface s = native_client(draw_port.device);
    // The fill covers the whole box, not just the text, and must come before it. The mask drops
    // the top byte, so a back colour of -1 fills with 0xFFFFFF.
    if (fill) raster_fill(s, draw_port.x, draw_port.y, width, height, static_cast<uint32_t>(draw_port.back_colour) & 0xFFFFFF);
    if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
        font_draw(font, s, static_cast<int>(x), static_cast<int>(y), text, n, d->dc.text);
    native_touch();
    return 1;
}

int win_init() {
    // While the flag is set, a further call leaves fonts, poll time and pen state alone and goes
    // straight to the metric slots.
    if (!draw_port.initialised) {
        draw_port.initialised = 1;
        // A font the options did not choose still gets its default.
        if (!fonts_set || !text_fonts.big.font) win_set_big_font("Arial", 16, 6);
        if (!fonts_set || !text_fonts.small.font) win_set_small_font("Arial", 12, 5);
        if (plat_backend* b = plat_current()) draw_port.last_poll_time = b->ticks_ms();
        draw_port.fore_colour = -1;
        draw_port.back_colour = -1;
        draw_port.pen_mode = -1;
    }
    win_font_metrics_reset();
    if (!busy_cursor) cursor_show(0);
    return 1;
}
