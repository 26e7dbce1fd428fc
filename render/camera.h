// The camera, the part of the full view that is rendered (the sub-window), and what is derived from them:
// the matrix that projects scene points, the matrix that turns a pixel into a primary-ray direction, and
// the cached directions along a row.
//
// A view is made current by setting the aspect (view_set_window_aspect for the render view;
// view_set_render_aspect then view_set_render_subwindow for a final render) and then view_build_matrix;
// only after that do the projections and directions belong to the new view. The direction caches follow
// the pixel grid in force (the final renderer's sample grid while a final render runs, else the render
// view) and are emptied whenever the matrix is rebuilt or the grid changes.
#pragma once

#include <array>
#include <cstdint>

#include "core/matrix.h"

extern vec3 cam_eye;
extern vec3 cam_target;
extern vec3 cam_up;
extern vec3 cam_dir;           // unit, eye to target; derived by view_build_matrix and view_update_direction
extern double cam_pitch;       // radians: the roll about the view axis
extern double cam_focal_angle; // degrees, across the longer side of the image

// In full-view pixels; x counts from the left edge, y from the top edge.
struct view_rect {
    int32_t height;
    int32_t width;
    int32_t x;
    int32_t y;
};
extern view_rect view_subwindow;
extern int view_subwindow_on;

// Set while the render view changes size: the sub-window factors are then left alone. The preferences
// window sets it; nothing does yet.
extern int view_resizing;

// A full-view coordinate x / z maps to scale_x (x / z) + offset_x across the sub-window, y / z likewise.
struct view_factors {
    double scale_x, scale_y, offset_x, offset_y;
};

extern double view_aspect; // width / height of the image being rendered
extern mat4 view_look_at;  // world to view
extern std::array<std::array<double, 4>, 3> view_matrix;  // the first three rows of view_look_at
extern std::array<std::array<double, 3>, 3> view_to_world; // view_to_world (u, v, 1) points through (u, v)
extern view_factors view_sub_factors;

// The row view_pixel_dir computed last and its row terms.
struct pixel_dir_row_cache_rec {
    int32_t row;
    std::array<double, 3> terms;
};
extern pixel_dir_row_cache_rec pixel_dir_row_cache;

// The interpolation window of view_primary_dir: exact directions d0 at x0 and d1 at x1 = x0 + 10.
struct primary_ray_cache_rec {
    int32_t row;
    int32_t x0, x1;
    vec3 d0, d1;
    vec3 step; // (d1 - d0) x 0.1
};
extern primary_ray_cache_rec primary_ray_cache;

// The camera as after start-up, the sub-window all zeros and off.
void view_reset();
void view_update_direction();
void view_set_window_aspect();
void view_set_render_aspect();
void view_set_render_subwindow();
void view_build_matrix();

// out = view_matrix (p, 1), scaled and shifted onto the sub-window while it is on.
void view_transform_point(vec3& out, const vec3& p);
// The exact unit direction from the eye through the centre of pixel (i, r) of the grid, row 0 at the bottom.
void view_pixel_dir(int32_t i, int32_t r, vec3& out);
// The direction of pixel (i, r), exact every 10 columns and linear between (not of unit length there).
// The window follows the order of requests: ask along a row from the left.
void view_primary_dir(int32_t i, int32_t r, vec3& out);
// The greatest view depth of the scene's box, times 1.01; -1000000 without faces.
double view_depth_bound();
// v := v - (v . n) n for a unit n.
void view_vec_reject(vec3& v, const vec3& n);
