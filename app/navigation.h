// Navigation: while the camera editor is open the user moves the current viewpoint by dragging in the
// render view (Alt turns the eye about the target, Ctrl moves forwards, Shift with it backwards) and by
// keys, and the render view shows the quick preview (render/quick_preview.h) in place of the image. This
// owns the preview's buffers from nav_start to nav_free_buffers, the render view's callbacks in between,
// and the translation step. Without a current viewpoint nothing moves and nothing is drawn.
#pragma once

#include <cstdint>

#include "core/matrix.h"

struct widget;

// Navigation runs: the render window paints the preview instead of the image.
extern int preview_on;
extern int preview_mode;            // 0 boxes, 1 wireframe, 2 solid; kept between navigations
extern uint32_t* preview_background; // per view pixel, the top colour of the background (mode 2)
extern int preview_zbuf_ready;      // the buffers of mode 2 are allocated
extern int preview_frame_bytes;
extern int preview_zbuf_bytes;

extern double nav_base_step; // 0.02 x the largest extent of the scene's box
extern double nav_step;      // the translation of one Ctrl drag event
extern double nav_speed;     // -7..7 in steps of 0.5; kept between navigations
extern vec3 nav_dir;         // unit, eye to target of the viewpoint being navigated
extern double nav_dist;
// The press that started the drag, in view pixels, the row counted from the bottom.
extern int nav_press_x;
extern int nav_press_y;

void nav_start();
// Ends navigation: the buffers go and the render view's picking comes back.
void nav_free_buffers();
// The buffers of mode 2, when that is the mode and they are missing.
void nav_alloc_mode_buffers(int mode);
void nav_redraw_preview();
// Shows preview_frame in the render window, enlarged at view zoom 2.
void nav_blit_preview();
void nav_update_axis();
// Turns the camera by pixel amounts, 0.05 degrees a pixel: dx about the world's vertical, dy about the
// camera's horizontal.
void nav_rotate(int dx, int dy, int redraw);
// The '+' (1) and '-' (0) keys: a faster or slower step.
void nav_change_step(int up);

// The render view's callbacks during navigation, at window pixels.
void nav_press(widget* w, int x, int y, int line);
void nav_drag(widget* w, int x, int y, int line);
void nav_release(widget* w, int x, int y, int line);
