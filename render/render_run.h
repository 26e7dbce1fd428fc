// The final render run: the current view, or every viewpoint listed for rendering, written as image
// files with the settings in force. Only the run's frame so far: no image is rendered yet.
#pragma once

#include <functional>

struct window_rec;

extern int final_render_running; // set for the whole of a run
extern window_rec* final_render_window; // the window that shows the final render, null when none
extern int render_abort;         // the user stopped the render
// The output file of the run stores its rows bottom row first, so the view is mirrored vertically while it
// runs. Set from the output handle once the final render opens it; tests set it until then.
inline int final_output_bottom_up = 0;

// Renders once, or with each_viewpoint once per listed viewpoint (waiting at the end only after the last
// slot of the table), then calls done. Refused while a run is going on.
void render_run(void (*done)(), int each_viewpoint);

// Test seam: called for every image a run would render, with its frame number (-1 for the single view);
// it may set render_abort as the user would.
extern std::function<void(int frame)> render_image_observer;
