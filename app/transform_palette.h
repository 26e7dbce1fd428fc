// The transform palette of the material colour window: a button that exchanges the texture tree's axes, a
// slider with two range buttons for the current material's texture scale, and a toggle that orients the
// texture by two points picked on the object in the render view. Beside it, the Ctrl-drag on the render
// view that moves the texture origin to the point under the pointer.
#pragma once

#include "core/matrix.h"

struct hit_record;
struct widget;
struct window_rec;
struct slider_group;

struct xform_palette_rec {
    widget* exchange = nullptr;   // 7000
    widget* orient = nullptr;     // 7002, a toggle
    widget* range_down = nullptr; // 7006
    widget* range_up = nullptr;   // 7007
    slider_group* scale = nullptr; // 7003 slider, 7004 label, 7005 value text
    int axis_choice = -1;         // the texture axis the orientation turns; -1 not chosen yet
    int window = 0;               // 1 or 2: the window the items stand on
    bool built = false;
    double slider_max = 100.0;    // the slider runs 0..slider_max
    bool orienting = false;       // the render view's hooks are the orientation's
    bool chose_object = false;    // the press under way selected another object
    void (*saved_deactivate)(window_rec*) = nullptr;
};
extern xform_palette_rec xform_palette;

// The 3-D points under the marker's first and second point.
struct xform_points_rec {
    vec3 first{}, second{};
};
extern xform_points_rec xform_points;

// The slider's upper end for a texture scale v: 2 for 1, else a power of ten above v; 1 for a scale of 0 or
// less (or not a number).
double xform_slider_max(double v);

void xform_palette_open(int window);
void xform_palette_close();
// Releases the orientation toggle when it is pressed; runs before every menu command.
void xform_cancel_orient();

// The current material's texture lands on the picked point: the first split or turbulence of its tree is
// moved there with everything below it, and the maps that belong to its shader face the hit's face from
// that point.
void xform_move_maps_to_point(const hit_record* hit);
void xform_update_maps(const hit_record* hit);

void xform_exchange_axes(widget* w, int x, int y, int line);
void xform_orient_on(widget* w, int x, int y, int line);
void xform_orient_off(widget* w, int x, int y, int line);
void xform_orient_press(widget* w, int x, int y, int line);
void xform_orient_pick(widget* w, int x, int y, int line);
void xform_orient_key(window_rec* window, int key);
void xform_orient_deactivate(window_rec* window);
void xform_range_down(widget* w, int x, int y, int line);
void xform_range_up(widget* w, int x, int y, int line);
void xform_scale_changed(widget* w, int x, int y, int line);
