// Plan views: windows that show the scene along one axis as a wireframe of its triangles, with items drawn
// over it (app/plan_items.h). The wireframe is drawn once per projection into the view's own pixel buffer,
// so that a redraw only copies it and draws the items. The view is navigated by keys and the mouse (zoom,
// zoom box, pan, projection marks) and grows with its window.
//
// View points are counted with y upwards from the bottom-left pixel and held in 64 bits: at the deepest
// zoom a scene coordinate lies far beyond the int range, and only the clip brings it back into the window.
#pragma once

#include <array>
#include <cstdint>

#include "app/plan_items.h"
#include "core/matrix.h"
#include "ui/widget.h"

struct window_rec;

using plan_select_callback = void (*)(plan_view* view, int id, int part);
using plan_move_callback = void (*)(plan_view* view, int id, const vec3& point, int part);
using plan_close_callback = void (*)(window_rec* window);

// Projections: the horizontal and vertical model axis of each.
constexpr int PLAN_SIDE = 0;   // z, y
constexpr int PLAN_TOP = 1;    // x, z
constexpr int PLAN_FRONT = 2;  // x, y

struct plan_view {
    int width = 0, height = 0;
    int window_no = 0;
    int projected = 0;
    int marks_shown = 0;
    int projection = PLAN_TOP;
    int next_id = 0;
    double scale = 1;
    double offset_h = 0, offset_v = 0;
    int origin_x = 0, origin_y = 0;
    uint32_t* pixels = nullptr;  // width x height, rows top-down
    window_rec* window = nullptr;
    uint32_t window_generation = 0;
    plan_item* items = nullptr;  // newest first
    plan_item* selected = nullptr;
    wid_ref pad;
    std::array<double, 6> bounds{};  // min x, y, z, max x, y, z
    // The installer keeps the bounds of each projection apart.
    std::array<std::array<double, 6>, 3> projection_bounds{};
    plan_select_callback on_select = nullptr;
    plan_move_callback on_move = nullptr;
    plan_view* prev = nullptr;
    plan_view* next = nullptr;
};

struct plan_point {
    int64_t x = 0, y = 0;
};

struct plan_placement {
    int x = 0, y = 0, width = 0, height = 0;
};

// One state for every plan view.
struct plan_views_state {
    plan_view* list = nullptr;  // newest first
    int panning = 0;
    int zoom_box_on = 0;
    int zoom_latch = 0;  // '*': the next press zooms
    int pan_latch = 0;   // '/': the next press pans
    int press_x = 0, press_y = 0;
    std::array<double, 6> press_bounds{};
    int box_x = 0, box_y = 0;  // the zoom box's second corner
    int pan_x = -1, pan_y = -1;
    plan_view* press_view = nullptr;
    plan_view* refit_view = nullptr;  // refitted at the release
    std::array<int64_t, 6> recent_lines{};
    int recent_next = 0;
    plan_placement zoom_placement;
    int zoom_placement_set = 0;
    // The dragged item, its part (0 position, 1 aim point) and its record at the press.
    plan_item* dragged = nullptr;
    int dragged_part = 0;
    plan_item dragged_copy;
    int32_t line_colour = 0xFFFFFF;
    int32_t back_colour = 0x000000;
    int32_t camera_colour = 0xFF0000;
    int32_t item_colour = 0xFFFF00;
    int32_t selected_colour = -1;
    int32_t range_colour = 0xFFFF00;
    int32_t marks_colour = 0xFFFF00;
};
extern plan_views_state plan_views;

// Null when the window cannot be opened; a view already on that window is closed first.
plan_view* plan_open(int window_no, plan_close_callback on_close);
void plan_close(plan_view* view);
void plan_set_key_callback(plan_view* view);
void plan_set_projection(plan_view* view, int projection, int refit);
void plan_refit(plan_view* view);
void plan_fit_all(plan_view* view);
void plan_include_point(plan_view* view, const vec3& p);
// False when the change along x would be below 0.0001 (the status line says so, nothing changes).
bool plan_grow_bounds(plan_view* view, double factor);
void plan_redraw(plan_view* view, plan_item* left_out);
void plan_draw_centre_marks(plan_view* view);
void plan_set_callbacks(plan_view* view, plan_select_callback on_select, plan_move_callback on_move);
void plan_key(window_rec* window, int key);
// A panel's plan just opened: centre marks, callbacks and the top view fitted; the panel's toggle shown
// pressed and the menu command checked.
void plan_finish_open(plan_view* view, plan_select_callback on_select, plan_move_callback on_move, widget* toggle,
                      int command);
// Closes a panel's plan, its toggle shown released and the menu command unchecked.
void plan_close_for_panel(plan_view* view, widget* toggle, int command);

// ---- Shared with the items

// Far beyond any window and far inside int64: products of two such values and a slope stay finite.
constexpr double plan_view_limit = 1e15;
// Saturating conversions: a double truncated toward zero to a view coordinate (NaN gives 0), a view
// coordinate to an int.
inline int64_t plan_to_view(double d) {
    if (!(d == d)) return 0;
    return static_cast<int64_t>(d < -plan_view_limit ? -plan_view_limit : d > plan_view_limit ? plan_view_limit : d);
}
int plan_to_int(int64_t v);
// Coordinate 0 (x), 1 (y) or 2 (z) of a point.
inline double plan_coord(const vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
// The view of an open window, or null.
plan_view* plan_view_of(const window_rec* window);
// True while the view is open (listed).
bool plan_is_listed(const plan_view* view);
// The window while it is still the view's.
window_rec* plan_window(const plan_view* view);
// A model point in the current projection.
plan_point plan_project(const plan_view* view, const vec3& p);
// The two model axes of the current projection.
int plan_axis_h(const plan_view* view);
int plan_axis_v(const plan_view* view);
// The clip of lines to the drawing area: false when nothing is left of the line.
bool plan_clip(const plan_view* view, plan_point& a, plan_point& b);
// A clipped line in the window in the current pen; false when nothing of it was visible.
bool plan_window_line(const plan_view* view, plan_point a, plan_point b);
// A window pixel (clamped into the drawing area) in model units along the two axes of the projection.
double plan_model_h(const plan_view* view, int column);
double plan_model_v(const plan_view* view, int row);
// Projects the scene: the buffer filled, the wireframe drawn, the view redrawn.
void plan_project_scene(plan_view* view);
// The buffer line, with the recent-line cache (the renderer's views only).
void plan_buffer_line(plan_view* view, plan_point a, plan_point b, uint32_t colour);
// The release of a press on a pad: the hover callback.
void plan_on_release(widget* w, int x, int y, int line);
// The view is refitted at the first poll with the button up.
void plan_refit_at_release(plan_view* view);
