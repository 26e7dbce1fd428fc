// The background window (interface window 14, panel code 5): the sky behind the scene as one colour, a
// linear gradient or a power gradient, with the gradient's direction turned by a compass about the view
// direction. Every change marks for re-shading only the pixels that show the background.
//
// The mode is never stored: it is derived from the settings (uniform when bg_uniform is set, else power
// when bg_pow is not exactly 1, else linear). Switching to uniform or linear keeps the bottom colour and
// the exponent aside for the rest of the opening, so that coming back loses neither.
#pragma once

#include "core/colour_models.h"
#include "core/matrix.h"

struct widget;
struct window_rec;

constexpr int bgwin_window = 14;
constexpr int bgwin_mode_group = 10000;
constexpr int bgwin_mode_uniform = 0;
constexpr int bgwin_mode_linear = 1;
constexpr int bgwin_mode_power = 2;

// The gradient as the undo puts it back (the uniform flag and the compass angle are not part of it).
struct bg_settings {
    double pow;
    double level;
    vec3 up;
    rgb_triple top;
    rgb_triple bottom;
};
extern bg_settings bg_snapshot;
extern rgb_triple bg_spare_bottom; // the bottom colour while the background is uniform
extern double bg_kept_pow;         // the power exponent while another mode is chosen
extern int bgwin_saved_row;        // the colour list's row, from one opening to the next

// 0 uniform, 1 linear, 2 power, from the settings.
int bgwin_mode();
// The exponent slider's position for an exponent: 2 - log10(pow - 0.1), kept within 0..2 (an exponent of
// 1.1 or less, which the option files allow, shows 2).
double bgwin_slider_value(double pow);
// The exponent of a slider position: 10^(2 - s) + 0.1.
double bgwin_slider_pow(double s);

// bg_up := bg_side turned about cam_dir by 360 - bg_horizon_angle degrees.
void bgwin_rotate_up();
// Applies mode m to the settings and enables the controls for it; without Ctrl held a gradient mode
// first derives its frame again (so Ctrl keeps bg_up as it is).
void bgwin_apply_mode(int m);

// The panel's open (also the window's re-open callback) and close (also its unload callback).
void bgwin_open();
void bgwin_reopen(int number);
void bgwin_close(window_rec* window);
// Fills the window from the settings when it is open.
void bgwin_refresh();
void bgwin_snapshot();
void bgwin_row_selected(int row);
// Puts the snapshot back, fills the window again and marks the background for re-shading.
void bgwin_revert();

// The controls' callbacks.
void bgwin_mode_changed(int value, int pressed);
void bgwin_power_changed(widget* slider, int x, int y, int line);
void bgwin_compass_changed(int angle);
void bgwin_colour_changed(int row, rgb_triple* colour);
void bgwin_close_box(window_rec* window);
