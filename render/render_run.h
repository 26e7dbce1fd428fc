// The final render run: the current view, or every viewpoint listed for rendering, written as image
// files with the settings in force. Only the run's frame so far, and what the final renderer calls: no
// image is rendered or written yet.
#pragma once

#include <functional>

struct pixel32;
struct swap_file;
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

// The swap file of one render's paged memory (the final renderer's buckets and edges); null outside a
// render.
extern swap_file* render_swap;

// Hands one finished output row to the writer: 1 to go on, 0 to stop. Only the test seam so far.
int render_write_row(const pixel32* row, int count);
// Test seam: receives every written row; its result is the writer's. Without it every row is taken.
extern std::function<int(const pixel32* row, int count)> render_row_observer;

// Applies the switch changes asked for during a render, before each row after the first (nothing is asked
// yet).
void render_apply_option_changes();
