// The render view's display: the image the interactive renderer shades into, the figures derived from the
// view's size, the overlays drawn over the render window, and the drawing of rows into it. Row 0 of the
// view is shown at the bottom: a row is drawn at window y = (view_last_row - row) x view_zoom. Whatever
// draws over the render window keeps an erase and a draw step here, which every blit calls around its
// drawing, so that nothing drawn over the view is ever copied into it.
#pragma once

#include <cstdint>

#include "render/visibility.h"

struct paged_array;

// view_height + 1 rows of view_width pixels 0x00RRGGBB, one element a row; null before the buffers exist.
extern paged_array* render_image;
// One scratch row of view_width pixels.
extern uint32_t* render_row;

extern int view_paint_blocked; // finished rows are not copied to the render window
extern int quit_requested;     // the main loop returns

// The overlays over the render view: each step, when set, is called before (erase) and after (draw)
// every drawing into the render window, the indicator pair first.
using render_overlay_step = void (*)();
extern render_overlay_step indicator_erase;
extern render_overlay_step indicator_draw;
extern render_overlay_step drag_indicator_erase;
extern render_overlay_step drag_indicator_draw;
// Both erase steps, or both draw steps, each when set.
void render_erase_overlays();
void render_draw_overlays();
// Whatever draws its own indicator over the view saves the pair in force first and puts it back when it
// ends; the saves nest 10 deep, for each pair. A push beyond that or a pop of nothing is an internal error
// (err_fatal). Each gives 1, or 0 when refused.
constexpr int render_indiq_depth = 10;
int render_indiq_push();
int render_indiq_pop();
int render_indiq_drag_push();
int render_indiq_drag_pop();
// Both stacks empty (start-up).
void render_indiq_reset();

// One row of view_width pixels at its place in the render window (the current port), at the view zoom;
// no overlay step.
void render_win_draw_row(int row, const uint32_t* pixels);
// One row into the render window between the overlay steps, the window selected as the port.
void render_win_blit_row(int row, const uint32_t* pixels);
// The same for that row of render_image.
void render_win_blit_image_row(int row);
// Every row of the image into the render window, between the overlay steps; nothing without the image or
// the window.
void render_win_blit_all();
