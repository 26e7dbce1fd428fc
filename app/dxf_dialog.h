// The DXF import options, kept between imports and edited only through the DXF options window (panel code
// 32). (Only the values, the window's working copy and its undo so far; the window comes with it.)
#pragma once

struct window_rec;

inline double dxf_scale = 1.0;      // the scale entered in the window
inline int dxf_insert_layer = 0;    // 1: the entities of an inserted block take the layer of the INSERT
inline int dxf_open_polylines = 0;  // 1: open polylines are imported too, closed by their first point

struct dxfdlg_values {
    double scale;
    int insert_layer;
    int open_polylines;
};
struct dxfdlg_state_rec {
    dxfdlg_values working{1.0, 0, 0}; // what the window shows
    dxfdlg_values undo{1.0, 0, 0};
};
extern dxfdlg_state_rec dxfdlg_state;

void dxfdlg_snapshot();
// Swaps the working values with the undo copy, so that a second revert gives back what the first undid.
void dxfdlg_revert();

// Stand-ins until the DXF import options window is built: the open takes panel code 32, closing another panel
// first; the close has nothing to free.
void dxfdlg_open(int argument);
void dxfdlg_close(window_rec* window);
