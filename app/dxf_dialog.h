// The DXF import options window (window 24, panel code 32): asked before every DXF conversion for the unit
// scale and two options, kept between imports. The options change only on OK, and the conversion runs
// after the window has closed. Every way the window ends without OK counts as Cancel, and whatever way it
// ends, the import files that waited for it go on.
#pragma once

#include "core/messages.h"

struct window_rec;

inline double dxf_scale = 1.0;      // the scale entered in the window
inline int dxf_insert_layer = 0;    // 1: the entities of an inserted block take the layer of the INSERT
inline int dxf_open_polylines = 0;  // 1: open polylines are imported too, closed by their first point

constexpr int dxfdlg_window = 24;
constexpr int dxfdlg_toggle_group = 7000;

struct dxfdlg_values {
    double scale;
    int insert_layer;
    int open_polylines;
};
struct dxfdlg_state_rec {
    widget_slot title;  // label 0: the file and its size
    widget_slot label;  // label 1
    widget_slot field;  // field 10: the scale
    widget_slot cancel; // button 120
    widget_slot ok;     // button 130
    int open = 0;
    dxfdlg_values working{1.0, 0, 0}; // what the window shows
    dxfdlg_values undo{1.0, 0, 0};
    // A close by the panel switch or the window's unload: the waiting imports go on at the next timer
    // pass, unless the window opens again first (a reload of the interface).
    int continue_pending = 0;
};
extern dxfdlg_state_rec dxfdlg_state;

// Opens the window for the running import (import_source_path); nothing when it is open or cannot open.
// It takes panel code 32, closing the open panel first. The argument is not used.
void dxfdlg_open(int argument);
// The window's unload and the panel switch's closer: a close without OK.
void dxfdlg_close(window_rec* window);
void dxfdlg_snapshot();
void dxfdlg_field_pressed(widget* w, int x, int y, int line);
// Swaps the working values with the undo copy, so that a second revert gives back what the first undid.
void dxfdlg_revert();
void dxfdlg_scale_changed(widget* w, int x, int y, int line);
void dxfdlg_toggle_changed(int value, int pressed);
void dxfdlg_cancel(widget* w, int x, int y, int line);
// Stores the window's values, closes it, converts the drawing and goes on with the waiting imports; the
// conversion's result.
int dxfdlg_ok();
// Enter is OK, Escape is Cancel; other keys are the default keys.
void dxfdlg_key(window_rec* window, int key);
