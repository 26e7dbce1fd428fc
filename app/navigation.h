// Navigation: the quick preview that the render window shows while the camera moves. (Only its flag and
// the showing of its frame so far, which count their calls; the navigation comes with the camera editor.)
#pragma once

// Navigation runs: the render window paints the preview instead of the image.
extern int preview_on;
// Shows the preview frame in the render window.
void nav_blit_preview();
extern int nav_blit_preview_calls;
