// The compass: a round pad of a panel on which the user sets a direction in whole degrees, with a needle
// and, when the panel gives a text item, the angle printed in the middle; Ctrl snaps to steps of 15
// degrees. The shown angle 0 points up and grows counter-clockwise (90 left); the needle angle is the same
// direction measured from the right (90 up). There is one compass in the program.
#pragma once

#include <cstdint>

#include "ui/widget.h"

struct font_metrics;
struct window_rec;

using compass_callback = void (*)(int angle);

struct compass_state {
    wid_ref pad;                        // a WID_DISC, both ranges -1..1
    int32_t needle_colour = 0;          // the outline
    int32_t needle_centre_colour = 0;   // the line from the centre to the tip
    int text_style_found = 0;           // the angle is printed only then
    int32_t text_colour = 0;
    int32_t text_back_colour = 0;
    const font_metrics* font = nullptr;
    int shown_angle = 0;                // 0..359
    int needle_angle = -1;              // -1: no needle
    window_rec* window = nullptr;
    uint32_t window_generation = 0;
    int enabled = 0;
    compass_callback changed = nullptr;
};
extern compass_state compass;

// The pad on pad_item of the open interface window `window`, its needle in the colours of that item's
// text style; text_item (any number without a text style means none) gives the angle's font and colour.
// 0 when the window is not open or the pad cannot be made.
int compass_create(int window, int pad_item, int text_item, compass_callback callback);
void compass_destroy();
// Shows angle a without calling the callback.
void compass_set_angle(int a);
void compass_enable(int on);
void compass_set_needle_colours(int window, int item);
void compass_set_text_style(int window, int item);

// The direction of the pad's point from its centre in degrees, 0 right and 90 up; with Ctrl held the
// nearest multiple of 15 (352.5 exactly gives 360).
double compass_pointer_angle(const widget* pad);
void compass_draw_angle(widget* pad, int angle);
void compass_draw_needle(widget* pad, int needle_angle, int shown_angle);
void compass_paint(widget* pad);
void compass_on_drag(widget* pad, int x, int y, int line);
