// The visible-surface pass (only what the settings files need so far).
#pragma once

// The size of the render view in pixels: the width a multiple of 32, the height a multiple of 8, each
// at most 1024.
extern int view_width;
extern int view_height;
