// The final scan-line renderer (only its sample grid so far, which the camera reads while a final render
// runs; the renderer sets it, and tests until it exists).
#pragma once

inline int final_grid_width = 0;
inline int final_grid_height = 0;
