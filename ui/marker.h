// The marker: a blinking cross drawn in XOR over the render view while a tool asks the user for one or two
// points of the image, with a line to the second point when there is one and, in mode 2, a diagonal cross
// at the first. It owns the render view's indicator pair while it is active, so that every repaint of the
// view takes it off first and puts it back after. There is one marker in the program.
#pragma once

#include <cstdint>

struct marker_point {
    int x = -1, y = -1;  // window coordinates of the render view, -1 while unset
};

struct marker_state {
    int active = 0;
    int mode = 1;            // 1 one cross, 2 with the diagonal cross at point 1
    int point_selector = 1;  // the point marker_set_point moves; callers set 2
    marker_point point1, point2;
    marker_point drawn1, drawn2;  // what is on the screen
    int drawn = 0;
    int point2_drawn = 0;
    int timer = -1;          // the blink timer's slot
    uint32_t timer_generation = 0;
};
extern marker_state marker;

// Nothing while active.
void marker_start(int mode);
// The selected point, clamped into the shown image (both far edges included); 1 when it moved (the marker
// is then drawn there), 0 otherwise.
int marker_set_point(int x, int y);
// Takes the marker off; with redraw, puts it back at the current points.
void marker_refresh(int redraw);
// 0 when inactive; else the marker goes and the indicator pair of before comes back: the pop's result.
int marker_stop();

// The render view's indicator steps while the marker is active.
void marker_before_repaint();
void marker_after_repaint();
