// The zoom tool over the render window (commands 40 to 42): a white XOR rectangle with corner handles,
// moved and resized keeping the view's aspect, chooses a part of the view to render enlarged to the whole
// view as a new sub-window. Before the first zoom the unzoomed picture goes to the snapshot file, which the
// re-zoom tool shows while the last rectangle is edited again. The snapshot lives in a private temporary
// folder, never in the document folder, so that no user file of that name is written over or deleted.
//
// The snapshot: row length in bytes (high, low), row count (high, low), then every row of render_image
// from row 0 (the bottom) as raw 32-bit pixels.
#pragma once

#include <cstdint>
#include <string>

struct widget;
struct window_rec;

constexpr const char* zoom_snapshot_name = "vignette.tga";

// Grab codes: one 2-bit field a side (left, right, top, bottom), 2 inside it, 1 on its band, 0 outside.
constexpr int zoom_grab_inside = 170;
constexpr int zoom_grab_left = 169;
constexpr int zoom_grab_right = 166;
constexpr int zoom_grab_top = 154;
constexpr int zoom_grab_bottom = 106;
constexpr int zoom_grab_top_left = 153;
constexpr int zoom_grab_top_right = 150;
constexpr int zoom_grab_bottom_left = 105;
constexpr int zoom_grab_bottom_right = 102;

constexpr int zoom_min_side = 10;
// The re-zoom's doubling of a tiny rectangle stops there.
constexpr int zoom_max_doublings = 30;

struct zoom_rect_rec {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // render-window pixels, y downwards
};

struct zoom_saved_rec {
    int on = 0;
    int width = 0, height = 0, x = 0, y = 0;
};

struct zoom_state_rec {
    zoom_rect_rec rect, shown;
    int drawn = 0;          // the shown rectangle is on the window
    int grab = 0;           // of the last press
    int offset_x = 0, offset_y = 0;
    int drag_pressed = 0;   // Ctrl was down at the press
    int button_down = 0;
    void (*on_confirm)() = nullptr;
    void (*on_cancel)() = nullptr;
    int count = 0;          // zooms since the unzoomed view
    zoom_saved_rec saved;   // the sub-window before the first zoom
    std::string folder;     // the snapshot's private folder; empty while there is none
};
extern zoom_state_rec zoom_state;

// The tool owns the render window, which repaints itself from the snapshot.
extern int zoom_tool_active;
// Every call of zoom_restore_preview, for the render window's tests.
extern int zoom_restore_preview_calls;
// The snapshot file the tool wrote; empty until it wrote one.
extern std::string zoom_snapshot_path;

// Commands 40, 41 and 42.
void zoom_start();
void zoom_rezoom();
void zoom_unzoom();
// 1 while a zoom is in force.
int zoom_is_zoomed();
// Forgets the zoom without rendering: the sub-window as before the first zoom.
void zoom_reset();
// Reads the snapshot and draws it into the render window; 1 when it could.
int zoom_restore_preview();
// The snapshot and its folder removed (shutdown).
void zoom_remove_snapshot();

// XOR: drawing the same rectangle twice leaves the window as it was.
void zoom_draw_rect(int x0, int y0, int x1, int y1);
void zoom_redraw();
void zoom_rect_show();
void zoom_rect_hide();
int zoom_grab_code(int x, int y);

void zoom_press(widget* w, int x, int y, int line);
void zoom_drag(widget* w, int x, int y, int line);
void zoom_release_poll(widget* w, int x, int y, int line);
void zoom_hover(window_rec* window);
void zoom_unzoom_hover(window_rec* window);
void zoom_key(window_rec* window, int key);
void zoom_rezoom_key(window_rec* window, int key);
void zoom_unzoom_key(window_rec* window, int key);
void zoom_end();
void zoom_cancel();
void zoom_apply();
void zoom_rezoom_apply();
void zoom_unzoom_apply();
