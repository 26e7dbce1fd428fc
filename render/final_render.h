// The final scan-line renderer (only its sample grid and full picture so far, which the camera and the
// background read while a final render runs; the renderer sets them, and tests until it exists).
#pragma once

inline int final_grid_width = 0;
inline int final_grid_height = 0;
// The whole output picture in samples: (n + 1) x the output size - n at antialias level n.
inline int final_full_width = 0;
inline int final_full_height = 0;
