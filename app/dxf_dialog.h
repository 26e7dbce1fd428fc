// The DXF import options, kept between imports and edited only through the DXF options window.
#pragma once

inline double dxf_scale = 1.0;      // the scale entered in the window
inline int dxf_insert_layer = 0;    // 1: the entities of an inserted block take the layer of the INSERT
inline int dxf_open_polylines = 0;  // 1: open polylines are imported too, closed by their first point
