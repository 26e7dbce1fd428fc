/*
 * Turns the camera settings into a world-to-view matrix and its inverse, projects points with the
 * first and gives pixels their ray directions with the second. view_build_matrix is the hub: it
 * combines the camera with the aspect set beforehand and refills the matrices that the per-point
 * and per-pixel functions read. Row terms and a ten-column window of directions persist in globals
 * between calls, so the direction functions keep state and a new matrix or pixel grid must empty
 * it.
 */
#include "render/camera.h"

#include <cmath>

#include "core/program.h"
#include "render/final_render.h"
#include "render/render_run.h"
#include "render/visibility.h"
#include "render/render_settings.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"

// The values of a reset view.
vec3 cam_eye{0, 0, -200};
vec3 cam_target{0, 0, 0};
vec3 cam_up{0, 1, 0};
vec3 cam_dir{0, 1, 0};
double cam_pitch = 0;
double cam_focal_angle = 50;

view_rect view_subwindow{0, 0, 0, 0};
int view_subwindow_on = 0;
int view_resizing = 0;

double view_aspect = 1;
mat4 view_look_at{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
std::array<std::array<double, 4>, 3> view_matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
std::array<std::array<double, 3>, 3> view_to_world{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
view_factors view_sub_factors{1, 1, 0, 0};
pixel_dir_row_cache_rec pixel_dir_row_cache{-1, {0, 0, 0}};
primary_ray_cache_rec primary_ray_cache{-10, -10, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

namespace {

constexpr double half_degree = 0.008726646259971648; // pi / 360
// The factor 0.1 in both step computations is 1 / primary_window; the two must change together.
constexpr int32_t primary_window = 10;

// The grid the caches were filled for: the final sample grid or the render view, and its size.
struct pixel_grid {
    int final;
    int32_t width, height;
    friend bool operator==(const pixel_grid&, const pixel_grid&) = default;
};
// A final of -1 equals neither 0 nor 1, so the first request for a grid empties the caches.
pixel_grid cached_grid{-1, 0, 0};

// Negative rows match no pixel row, so the next request recomputes its terms and restarts the
// window.
void clear_direction_caches() {
    pixel_dir_row_cache.row = -1;
    primary_ray_cache.row = -10;
    primary_ray_cache.x0 = -10;
    primary_ray_cache.x1 = primary_ray_cache.x0 + primary_window;
}

// The grid in force; a change of grid empties the caches, whose rows and columns were of the old one.
const pixel_grid& grid_in_force() {
    const pixel_grid g = final_render_running ? pixel_grid{1, final_grid_width, final_grid_height}
                                              : pixel_grid{0, view_width, view_height};
    if (!(g == cached_grid)) {
        clear_direction_caches();
        cached_grid = g;
    }
    return cached_grid;
}

// A grid of no pixels has no centres; it is measured as one pixel rather than divided by.
double grid_side(int32_t n) { return n > 0 ? static_cast<double>(n) : 1.0; }

// The squared length is narrowed to float for math_rsqrt, so the result is of unit length to float
// precision at best.
vec3 scaled_by_rsqrt(const vec3& d) {
    const double k = math_rsqrt(static_cast<float>(d.x * d.x + d.y * d.y + d.z * d.z));
    return {d.x * k, d.y * k, d.z * k};
}

// A sub-window without area is no sub-window: the factors leave the full view as it is.
void set_sub_factors(int32_t w, int32_t h) {
    const view_rect& s = view_subwindow;
    if (s.width <= 0 || s.height <= 0) {
        view_sub_factors = {1, 1, 0, 0};
        return;
    }
    const double sw = s.width, sh = s.height;
    view_factors f;
    f.scale_x = w / sw;
    f.scale_y = h / sh;
    // With w = 800 and a sub-window at x = 0 of width 400, scale_x is 2 and offset_x is 1: the
    // left edge -1 stays at -1 and the centre 0 moves to 1.
    f.offset_x = (w - 2.0 * s.x) / sw - 1;
    // The rectangle counts y from the top while view y grows upward, hence the different form.
    // With h = 600, y = 0 and height 300, scale_y is 2 and offset_y is -1, so 1 stays at 1 and 0
    // moves to -1.
    f.offset_y = 2.0 * (sh - h + s.y) / sh + f.scale_y - 1;
    view_sub_factors = f;
}

double aspect_of(int32_t w, int32_t h) { return h != 0 ? static_cast<double>(w) / h : 1.0; }

void restart_window(int32_t i, int32_t r) {
    primary_ray_cache_rec& c = primary_ray_cache;
    c.row = r;
    c.x0 = i;
    c.x1 = i + primary_window;
    view_pixel_dir(c.x0, r, c.d0);
    view_pixel_dir(c.x1, r, c.d1);
    c.step = {(c.d1.x - c.d0.x) * 0.1, (c.d1.y - c.d0.y) * 0.1, (c.d1.z - c.d0.z) * 0.1};
}

} // namespace

// Matrices, aspect and factors keep their old values until they are derived again. In installer
// mode only the eye is reset.
void view_reset() {
    cam_eye = {0, 0, -200};
    if (g_profile.installer) return;
    cam_target = {0, 0, 0};
    cam_up = {0, 1, 0};
    cam_dir = cam_up;
    cam_pitch = 0;
    cam_focal_angle = 50;
    view_subwindow = {0, 0, 0, 0};
    view_subwindow_on = 0;
}

void view_update_direction() {
    cam_dir = scaled_by_rsqrt({cam_target.x - cam_eye.x, cam_target.y - cam_eye.y, cam_target.z - cam_eye.z});
}

void view_set_window_aspect() {
    view_aspect = aspect_of(view_width, view_height);
    if (view_subwindow_on && !view_resizing) set_sub_factors(view_width, view_height);
}

void view_set_render_aspect() { view_aspect = aspect_of(cur_render_settings.width, cur_render_settings.height); }

void view_set_render_subwindow() { set_sub_factors(cur_render_settings.width, cur_render_settings.height); }

void view_build_matrix() {
    view_update_direction();
    // The tangent is of half the angle: 50 degrees gives tan 25 = 0.466 and a focal factor of
    // about 2.14.
    const double t = std::tan(cam_focal_angle * half_degree);
    // A zero angle has no focal factor; the matrix builders take 0 as 1.
    const double focal = t != 0 ? 1 / t : 0;
    mat4 inverse;
    mat4_view(cam_eye, cam_target, cam_up, cam_pitch, view_aspect, focal, view_look_at);
    mat4_view_inverse(cam_eye, cam_target, cam_up, cam_pitch, view_aspect, focal, inverse);
    // A file written bottom row first gets the picture upside down, so that the final renderer's first
    // row is the file's first row.
    if (final_render_running && final_output_bottom_up) {
        // Negating the second row flips projected y; negating the second column of the inverse
        // flips the v of pixel rays. Both are needed, or rays and projected points would disagree.
        for (int k = 4; k < 8; ++k) view_look_at.e[k] = -view_look_at.e[k];
        for (int k = 1; k < 16; k += 4) inverse.e[k] = -inverse.e[k];
    }
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 4; ++c) view_matrix[r][c] = view_look_at.e[4 * r + c];
        for (size_t c = 0; c < 3; ++c) view_to_world[r][c] = inverse.e[4 * r + c];
    }
    clear_direction_caches();
}

void view_transform_point(vec3& out, const vec3& p) {
    const auto& m = view_matrix;
    vec3 v{m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
           m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
           m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    if (view_subwindow_on) {
        const view_factors& f = view_sub_factors;
        const double x = v.x, y = v.y;
        // The caller divides by z later, so the offset is multiplied by z here to come out as a
        // plain shift of x / z.
        v.x = f.scale_x * x + f.offset_x * v.z;
        v.y = f.scale_y * y + f.offset_y * v.z;
    }
    out = v;
}

// Undoes the sub-window mapping before applying view_to_world. The cached row terms include the
// sub-window factors, so a change of those needs view_build_matrix before the next request.
void view_pixel_dir(int32_t i, int32_t r, vec3& out) {
    const pixel_grid& g = grid_in_force();
    const view_factors& f = view_sub_factors;
    const auto& w = view_to_world;
    pixel_dir_row_cache_rec& c = pixel_dir_row_cache;
    if (r != c.row) {
        double v = (2.0 * r + 1) / grid_side(g.height) - 1;
        if (view_subwindow_on) v = (v - f.offset_y) / f.scale_y;
        c.row = r;
        for (size_t k = 0; k < 3; ++k) c.terms[k] = w[k][1] * v + w[k][2];
    }
    // Pixel centres: a width of 4 gives -0.75, -0.25, 0.25 and 0.75.
    double u = (2.0 * i + 1) / grid_side(g.width) - 1;
    if (view_subwindow_on) u = (u - f.offset_x) / f.scale_x;
    out = scaled_by_rsqrt({w[0][0] * u + c.terms[0], w[1][0] * u + c.terms[1], w[2][0] * u + c.terms[2]});
}

void view_primary_dir(int32_t i, int32_t r, vec3& out) {
    // Called for its effect: a changed grid must empty the window before c.row is compared.
    grid_in_force();
    primary_ray_cache_rec& c = primary_ray_cache;
    if (r != c.row) {
        restart_window(i, r);
        out = c.d0;
    } else if (i == c.x0) {
        out = c.d0;
    } else if (i == c.x1) {
        // The window slides on, reusing its exact right end, so a row read from column 0 costs one
        // exact direction per ten columns after the first two. x1 may lie beyond the grid's last
        // column, where the direction formula still holds.
        c.d0 = c.d1;
        c.x0 = i;
        c.x1 = i + primary_window;
        view_pixel_dir(c.x1, r, c.d1);
        c.step = {(c.d1.x - c.d0.x) * 0.1, (c.d1.y - c.d0.y) * 0.1, (c.d1.z - c.d0.z) * 0.1};
        out = c.d0;
    } else if (i > c.x0 && i < c.x1) {
        const double k = i - c.x0;
        out = {c.d0.x + k * c.step.x, c.d0.y + k * c.step.y, c.d0.z + k * c.step.z};
    } else {
        restart_window(i, r);
        out = c.d0;
    }
}

double view_depth_bound() {
    if (scene_face_count < 1) return -1000000;
    const auto& b = scene_bbox;
    double depth = -1000000;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner pick one bound per axis: corner 5 takes entries 3, 1 and 5.
        const vec3 p{b[corner & 1 ? 3 : 0], b[corner & 2 ? 4 : 1], b[corner & 4 ? 5 : 2]};
        vec3 v;
        mat4_transform_point(v, view_look_at, p);
        if (v.z > depth) depth = v.z;
    }
    return depth * 1.01;
}

// For example, v = (3, 4, 0) and n = (0, 1, 0) give d = 4 and leave (3, 0, 0).
void view_vec_reject(vec3& v, const vec3& n) {
    const double d = v.x * n.x + v.y * n.y + v.z * n.z;
    v = {v.x - d * n.x, v.y - d * n.y, v.z - d * n.z};
}
