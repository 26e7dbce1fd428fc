// The distance fog and its window (interface window 16, panel code 8). The settings are used by both
// renderers and written by the option files; the window edits them, measures distances by a click on the
// render view and takes the render window's keys while it is open. Every change re-shades the whole image.
//
// The distances are stored squared, since the renderers compare them with squared distances; the window
// shows and takes their square roots.
#pragma once

#include "core/colour_models.h"

struct widget;
struct window_rec;

constexpr int atm_window = 16;
constexpr int atm_toggle_group = 9000;

extern int atm_enabled;
extern rgb_triple atm_colour;
// The squares of the distances at which the fog starts and is complete; a negative far counts as off.
extern double atm_near;
extern double atm_far;

// The fog applies: on, with a far distance that is not negative ("atm_density" leaves a negative one, which
// the atmosphere window also reads as off).
inline bool atm_active() { return atm_enabled && atm_far >= 0; }

// The atmosphere window's undo copy of the four settings, and the colour list's row kept between openings.
struct atm_settings {
    int enabled;
    rgb_triple colour;
    double near_distance, far_distance;
};
extern atm_settings atm_snapshot;
extern int atm_saved_row;

// The panel's open (also the window's re-open callback) and close (also its unload callback).
void atm_panel_open();
void atm_panel_reopen(int number);
void atm_panel_close(window_rec* window);
void atm_panel_snapshot();
// Puts the snapshot back, shows it and re-shades the image.
void atm_panel_revert();

// The controls' callbacks.
void atm_field_pressed(widget* w, int x, int y, int line);
void atm_near_changed(widget* w, int x, int y, int line);
void atm_far_changed(widget* w, int x, int y, int line);
void atm_toggle_changed(int value, int pressed);
void atm_colour_changed(int row, rgb_triple* colour);
// The render view's drag while the window is open: the squared distance from the eye to the surface under
// the pointer becomes far, or near with Ctrl.
void atm_pick_distance(widget* w, int x, int y, int line);
// The render window's keys while the window is open: '+' / up and '-' / down scale far (near with Ctrl)
// by 1.1 and 0.9, '=' puts the distances back to their defaults, Escape leaves the panel.
void atm_key(window_rec* window, int key);
void atm_panel_close_box(window_rec* window);
