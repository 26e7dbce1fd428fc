/*
 * Keeps the open plan views in one list and turns mouse presses, keys and window events into new
 * model bounds. Navigation goes one way: the bounds change, plan_project_scene widens them to the
 * window's aspect and draws the wireframe into the pixel buffer, then plan_redraw copies the
 * buffer and lays items and marks over it. A press on the pad picks a gesture, drags advance it
 * and plan_on_release ends it, its state held in the shared plan_views. Callbacks find their view
 * through the list, so a view is unlinked before it is freed.
 */
#include "app/plan_view.h"

#include <algorithm>
#include <cmath>

#include "core/memory.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/overlay.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/status_line.h"
#include "ui/widget_events.h"

plan_views_state plan_views;

namespace {

constexpr int warning_no_zoom = 8;
// In model units: the narrowest zoom box accepted, and the smallest change per side along x that
// plan_grow_bounds carries out.
constexpr double least_zoom = 0.0001;
constexpr int least_grown_side = 100;
// In window pixels, from the window's edge and to either side of its middle; it covers the marks,
// which are 10 deep and reach 5 to each side.
constexpr int mark_reach = 10;

constexpr int cursor_arrow = 0;
constexpr int cursor_pan = 12;
constexpr int cursor_zoom_in = 21;
constexpr int cursor_zoom_out = 22;

// Horizontal and vertical model axis (0 x, 1 y, 2 z) by projection.
constexpr std::array<int, 3> axis_h = {2, 0, 0};
constexpr std::array<int, 3> axis_v = {1, 2, 1};

// The pointer is compared and not followed, so a pointer to a view that has since been closed may
// be passed and gives null.
plan_view* listed_view(const plan_view* view) {
    for (plan_view* v = plan_views.list; v; v = v->next)
        if (v == view) return v;
    return nullptr;
}

// ---- The pixel buffer and the pad

void fill_buffer(plan_view* v) {
    if (!v->pixels) return;
    const size_t n = static_cast<size_t>(v->width) * static_cast<size_t>(v->height);
    std::fill(v->pixels, v->pixels + n, static_cast<uint32_t>(plan_views.back_colour) & 0xFFFFFF);
}

// The old buffer is freed first, so this also serves a resize. An empty drawing area leaves pixels
// null, which fill_buffer, plan_project_scene, plan_buffer_line and plan_redraw test before they
// touch it.
void make_buffer(plan_view* v) {
    mem_free(v->pixels);
    v->pixels = nullptr;
    if (v->width <= 0 || v->height <= 0) return;
    v->pixels = static_cast<uint32_t*>(
        mem_alloc(static_cast<size_t>(v->width) * static_cast<size_t>(v->height) * sizeof(uint32_t)));
    fill_buffer(v);
}

void on_pad_press(widget* w, int x, int y, int line);
void on_pad_drag(widget* w, int x, int y, int line);
void on_pad_paint(widget* w);

// The pad covers the whole drawing area and brings presses, drags and repaints to the view. It
// needs window, generation and size already set in the view, since the window is reached through
// plan_window.
void make_pad(plan_view* v) {
    window_rec* window = plan_window(v);
    if (!window) return;
    widget* pad = wid_create(WID_PAD, window, 0, 0, std::max(v->width - 1, 0), std::max(v->height - 1, 0));
    if (!pad) return;
    // One value per pixel, so that every move of the pointer is a drag step.
    wid_set_ranges(pad, 0, std::max(v->width - 1, 1), 0, std::max(v->height - 1, 1), 3);
    pad->callbacks.press = on_pad_press;
    pad->callbacks.action = on_pad_drag;
    pad->callbacks.after_draw = on_pad_paint;
    wid_set_press_feedback(pad, 0);
    wid_set_transparent_text(pad, 1);
    v->pad.set(pad);
    wid_enable(pad, 1);
    wid_show(pad, 1);
}

void destroy_pad(plan_view* v) {
    widget* pad = v->pad.get();
    if (pad) wid_destroy(&pad);
    v->pad.set(nullptr);
}

// ---- Bounds

void switch_projection(plan_view* v, int projection) {
    if (g_profile.installer && projection != v->projection) {
        v->projection_bounds[static_cast<size_t>(v->projection)] = v->bounds;
        v->bounds = v->projection_bounds[static_cast<size_t>(projection)];
    }
    v->projection = projection;
}

// The scene's box and every item's points.
void fit_to_scene(plan_view* v) {
    v->bounds = scene_bbox;
    for (plan_item* it = v->items; it; it = it->next) {
        plan_include_point(v, it->pos);
        // For other kinds the aim point is left out: its default of 0, 0, 0 would stretch the box
        // to the model's origin.
        if (it->kind == PLAN_AIMED || it->kind == PLAN_AIMED_OTHER || it->kind == PLAN_CAMERA)
            plan_include_point(v, it->aim);
    }
}

// The bounds take the aspect of the drawing area and the scale follows.
void aspect_fit(plan_view* v) {
    const size_t h = static_cast<size_t>(plan_axis_h(v)), vv = static_cast<size_t>(plan_axis_v(v));
    std::array<double, 6>& b = v->bounds;
    // When just one extent is zero its quotient becomes infinite and loses the comparison below,
    // so the other axis sets the scale; only two zeros need the case that follows.
    double eh = b[h + 3] - b[h], ev = b[vv + 3] - b[vv];
    // A single point (an eye on the line of sight to its target) would give a scale of W / 0.
    if (eh == 0 && ev == 0) {
        b[h] -= 0.5;
        b[h + 3] += 0.5;
        b[vv] -= 0.5;
        b[vv + 3] += 0.5;
        eh = ev = 1;
    }
    const double W = v->width, H = v->height;
    if (H / ev >= W / eh) {
        v->scale = W / eh;
        const double g = (H * eh / W - ev) / 2;
        b[vv] -= g;
        b[vv + 3] += g;
    } else {
        v->scale = H / ev;
        const double g = (W * ev / H - eh) / 2;
        b[h] -= g;
        b[h + 3] += g;
    }
    // The offsets put the lower bounds at view point 0, 0; the origin then places that point in
    // the bottom-left pixel, because window rows count downwards.
    v->offset_h = b[h] * v->scale;
    v->offset_v = b[vv] * v->scale;
    v->origin_x = 0;
    v->origin_y = v->height - 1;
}

void project_faces(plan_view* v) {
    if (!scene_face_array || !scene_vertex_array) return;
    const uint32_t colour = static_cast<uint32_t>(plan_views.line_colour) & 0xFFFFFF;
    const int32_t last = vm_last(scene_face_array);
    const int ah = plan_axis_h(v), av = plan_axis_v(v);
    const double scale = v->scale, oh = v->offset_h, ov = v->offset_v;
    // The last index is itself a valid face, hence the <=. The corner formula is that of
    // plan_project with axes, scale and offsets read once for the whole loop.
    for (int32_t f = 0; f <= last; ++f) {
        const std::array<int32_t, 3> corners = vm_elem<scene_face>(scene_face_array, f)->v;
        std::array<plan_point, 3> p;
        for (size_t k = 0; k < 3; ++k) {
            const vec3& q = vm_elem<scene_vertex>(scene_vertex_array, corners[k])->pos;
            p[k] = {plan_to_view(scale * plan_coord(q, ah) - oh), plan_to_view(scale * plan_coord(q, av) - ov)};
        }
        plan_buffer_line(v, p[0], p[1], colour);
        plan_buffer_line(v, p[1], p[2], colour);
        plan_buffer_line(v, p[2], p[0], colour);
    }
}

// ---- Drawing in the window

void draw_marks(plan_view* v, int32_t colour) {
    window_rec* window = plan_window(v);
    if (!window) return;
    win_set_port(window);
    gfx_set_pen_mode(0);
    gfx_set_colour(colour);
    gfx_move_to(v->width / 2 - 5, 0);
    gfx_line(5, 10);
    gfx_line(5, -10);
    gfx_move_to(0, v->height / 2 - 5);
    gfx_line(10, 5);
    gfx_line(-10, 5);
}

// The zoom box between the press point and its second corner, in XOR: drawn twice it is gone.
void outline_zoom_box(plan_view* v) {
    window_rec* window = plan_window(v);
    if (!window) return;
    const plan_views_state& s = plan_views;
    win_set_port(window);
    gfx_set_colour(s.item_colour);
    gfx_set_pen_mode(3);
    // The second corner may lie on any side of the press, so the corners are sorted. Both edge
    // pixels belong to the box: a press at x 30 dragged to 10 gives x0 = 10 and a width of 21.
    const int x0 = std::min(s.press_x, s.box_x), x1 = std::max(s.press_x, s.box_x);
    const int y0 = std::min(s.press_y, s.box_y), y1 = std::max(s.press_y, s.box_y);
    gfx_move_to(x0, y0);
    gfx_frame_rect(x1 - x0 + 1, y1 - y0 + 1);
    gfx_set_pen_mode(0);
}

// ---- The pad

plan_view* view_of_widget(const widget* w) { return plan_view_of(wid_window(w)); }

void on_pad_paint(widget* w) {
    if (plan_view* v = view_of_widget(w)) plan_redraw(v, nullptr);
}

// Leaves press_view, the press point and the box corner alone, because plan_on_release clears the
// gesture first and still needs them to finish it. A pan_x of -1 stands for no pan step yet, as no
// clamped pointer position is negative.
void clear_press_state() {
    plan_views_state& s = plan_views;
    s.panning = 0;
    s.zoom_box_on = 0;
    s.pan_x = s.pan_y = -1;
    s.dragged = nullptr;
    s.dragged_part = 0;
    s.dragged_copy = plan_item{};
}

// The tests run in a fixed order and the first match takes the press: projection marks, pan, zoom,
// then the items. The hover callback is set before the choice so that a gesture gets its release;
// branches that leave nothing to finish may withdraw it.
void on_pad_press(widget* w, int x, int y, int) {
    plan_view* v = view_of_widget(w);
    if (!v) return;
    plan_views_state& s = plan_views;
    // The press itself is no drag step.
    if (w->x_range) w->x_range->value = std::clamp<double>(x - w->x, 0, w->w);
    // The vertical value counts up from the pad's bottom edge: with y 0 and h 199, a press at row
    // 50 gives 149. The sum is made in 64 bits so that it cannot overflow an int.
    if (w->y_range) w->y_range->value = std::clamp<double>(int64_t(w->y) + w->h - y, 0, w->h);
    s.press_view = v;
    s.press_x = x;
    s.press_y = y;
    wid_set_hover_callback(plan_on_release);
    s.dragged = nullptr;
    s.dragged_part = 0;

    if (v->marks_shown) {
        // Each mark leads to its own projection, or to the front view when that projection is
        // already shown; -1 means that no mark was hit.
        int to = -1;
        if (x < mark_reach && std::abs(y - v->height / 2) < mark_reach)
            to = v->projection == PLAN_SIDE ? PLAN_FRONT : PLAN_SIDE;
        else if (y < mark_reach && std::abs(x - v->width / 2) < mark_reach)
            to = v->projection == PLAN_TOP ? PLAN_FRONT : PLAN_TOP;
        if (to >= 0) {
            win_clear_button();
            switch_projection(v, to);
            fit_to_scene(v);
            plan_project_scene(v);
            return;
        }
    }
    const int ctrl = win_ctrl_down(), alt = win_alt_down();
    // Ctrl with Alt is a zoom out and must fall through to the next test, so Alt counts as a pan
    // only without Ctrl.
    if ((alt && !ctrl) || s.pan_latch) {
        s.panning = 1;
        // Drag steps are measured from these bounds and not from the previous step, so rounding
        // does not build up during a long pan.
        s.press_bounds = v->bounds;
        return;
    }
    if (ctrl || s.zoom_latch) {
        // Alt can be down here only together with Ctrl, since Alt alone was taken as a pan above.
        // The zoom out is done at the press and has no drag or release to wait for.
        if (alt) {
            wid_set_hover_callback(nullptr);
            win_clear_button();
            plan_grow_bounds(v, 0.5);
            plan_project_scene(v);
            return;
        }
        // The box starts as a single pixel and is drawn at once, because the first drag step
        // begins by drawing the old box again to remove it.
        s.zoom_box_on = 1;
        s.box_x = x;
        s.box_y = y;
        outline_zoom_box(v);
        return;
    }
    if (!plan_hit_items(v, x, y)) {
        // Nothing took the press, so it is undone: the button is cleared, the release callback
        // withdrawn and the pad let go.
        win_clear_button();
        wid_set_hover_callback(nullptr);
        if (widget* pad = v->pad.get()) wid_release(pad);
    }
}

void on_pad_drag(widget* w, int x, int y, int) {
    plan_view* v = view_of_widget(w);
    if (!v) return;
    plan_views_state& s = plan_views;
    x = std::clamp(x, 0, std::max(v->width - 1, 0));
    y = std::clamp(y, 0, std::max(v->height - 1, 0));
    if (s.panning) {
        // A step projects the whole scene again, so a pointer that has not left its last pixel, or
        // is at the press point, costs nothing.
        if ((x == s.pan_x && y == s.pan_y) || (x == s.press_x && y == s.press_y)) return;
        s.pan_x = x;
        s.pan_y = y;
        // The bounds move against the pointer so that the scene moves with it: at a scale of 40, a
        // drag 80 pixels to the right gives g = 2 and lowers both horizontal bounds by 2. The
        // vertical difference is reversed because rows count downwards.
        const double g = (x - s.press_x) / v->scale, h = (s.press_y - y) / v->scale;
        const size_t ah = static_cast<size_t>(plan_axis_h(v)), av = static_cast<size_t>(plan_axis_v(v));
        v->bounds[ah] = s.press_bounds[ah] - g;
        v->bounds[ah + 3] = s.press_bounds[ah + 3] - g;
        v->bounds[av] = s.press_bounds[av] - h;
        v->bounds[av + 3] = s.press_bounds[av + 3] - h;
        plan_project_scene(v);
        return;
    }
    if (s.zoom_box_on) {
        // The old outline has to go before the corner changes; after that its position would be
        // lost and its XOR trace would stay on the screen.
        outline_zoom_box(v);
        s.box_x = x;
        s.box_y = y;
        outline_zoom_box(v);
        return;
    }
    if (s.dragged) plan_drag_item(v, x, y);
}

void release_zoom_box(plan_view* v) {
    plan_views_state& s = plan_views;
    // Takes the last outline off the window while press point and corner still describe it.
    outline_zoom_box(v);
    const int xmax = std::max(v->width - 1, 0), ymax = std::max(v->height - 1, 0);
    const int x0 = std::clamp(std::min(s.press_x, s.box_x), 0, xmax), x1 = std::clamp(std::max(s.press_x, s.box_x), 0, xmax);
    const int y0 = std::clamp(std::min(s.press_y, s.box_y), 0, ymax), y1 = std::clamp(std::max(s.press_y, s.box_y), 0, ymax);
    const size_t ah = static_cast<size_t>(plan_axis_h(v)), av = static_cast<size_t>(plan_axis_v(v));
    std::array<double, 6>& b = v->bounds;
    // More than 2 pixels in both directions make a box; anything smaller counts as a click.
    if (x1 - x0 > 2 && y1 - y0 > 2) {
        const double h0 = plan_model_h(v, x0), h1 = plan_model_h(v, x1);
        // The lower row on the screen has the larger number and the smaller model value, so y1
        // gives the minimum.
        const double v0 = plan_model_v(v, y1), v1 = plan_model_v(v, y0);
        if (h1 - h0 >= least_zoom && v1 - v0 >= least_zoom) {
            b[ah] = h0;
            b[ah + 3] = h1;
            b[av] = v0;
            b[av + 3] = v1;
            plan_project_scene(v);
        } else {
            status_show_message_timed(warning_no_zoom);
        }
        return;
    }
    // A click: the point becomes the centre, then the view zooms in on it.
    const double ch = plan_model_h(v, s.press_x), cv = plan_model_v(v, s.press_y);
    const double half_h = (b[ah + 3] - b[ah]) / 2, half_v = (b[av + 3] - b[av]) / 2;
    b[ah] = ch - half_h;
    b[ah + 3] = ch + half_h;
    b[av] = cv - half_v;
    b[av + 3] = cv + half_v;
    // A quarter comes off each side, which halves the extents. If the change is refused as too
    // small, the view is still projected about its new centre.
    plan_grow_bounds(v, -0.25);
    plan_project_scene(v);
}

// The refit of a view moved beyond its bounds during a press that was not a press on a plan view.
void refit_at_release(widget*, int, int, int) {
    wid_set_hover_callback(nullptr);
    // The view may have been closed since the refit was asked for, so it is looked up in the list.
    // The request is cleared before the refit, so it is carried out once.
    plan_view* v = listed_view(plan_views.refit_view);
    plan_views.refit_view = nullptr;
    if (v) plan_refit(v);
}

// ---- The window's callbacks

void on_idle(window_rec* window) {
    const plan_view* v = plan_view_of(window);
    if (!v) return;
    const plan_views_state& s = plan_views;
    const int x = win_pointer_active.x, y = win_pointer_active.y;
    int shape = cursor_arrow;
    const int ctrl = win_ctrl_down(), alt = win_alt_down();
    if (x < 0 || y < 0 || x >= v->width || y >= v->height)
        shape = cursor_arrow;
    else if (ctrl || s.zoom_box_on || s.zoom_latch)
        shape = alt ? cursor_zoom_out : cursor_zoom_in;
    else if (alt || s.panning || s.pan_latch)
        shape = cursor_pan;
    cursor_set(shape);
}

// The latches are shared by the views, so a '*' or '/' typed in this window must not decide a
// later press in another.
void on_deactivate(window_rec*) {
    plan_views.zoom_latch = 0;
    plan_views.pan_latch = 0;
}

// A new drawing area of that size: a new pad and buffer, the scene projected again as it was.
void rebuild(plan_view* v, int width, int height) {
    window_rec* window = plan_window(v);
    if (!window) return;
    destroy_pad(v);
    win_set_size(window, width, height);
    itf_set_window_size(v->window_no, width, height);
    // The size is read back from the window, and buffer and pad are made to that and not to the
    // size asked for.
    win_get_size(window, &v->width, &v->height);
    make_buffer(v);
    make_pad(v);
    // A view that was never projected has no wireframe to restore and is just redrawn.
    if (v->projected)
        plan_project_scene(v);
    else
        plan_redraw(v, nullptr);
}

void outline_window(const window_rec* window, int width, int height) {
    win_overlay_begin();
    gfx_set_colour(0xFFFFFF);
    gfx_move_to(window->x, window->y);
    gfx_frame_rect(width, height);
    win_overlay_end();
}

// The grow corner: the outline follows the pointer while the button is held.
void on_grow(window_rec* window) {
    plan_view* v = plan_view_of(window);
    if (!v) return;
    // The loop below pumps events, and these may close the window or the view. The generation
    // noted here lets each turn, and the code after the loop, stop before it touches either.
    const uint32_t generation = window->generation;
    const int press_x = win_pointer_main.x, press_y = win_pointer_main.y;
    int width = v->width, height = v->height;
    bool shown = false;
    win_set_port(window);
    while (win_pump_button()) {
        if (!win_alive(window, generation) || !listed_view(v)) return;
        // The size changes by the pointer's distance from the press: a width of 400 pressed at x
        // 395 with the pointer now at 445 gives 450. The sum is made in 64 bits, and neither side
        // is taken below 100.
        const int w = plan_to_int(std::max<int64_t>(least_grown_side, int64_t(v->width) + win_pointer_main.x - press_x));
        const int h = plan_to_int(std::max<int64_t>(least_grown_side, int64_t(v->height) + win_pointer_main.y - press_y));
        if (shown && w == width && h == height) continue;
        if (shown) outline_window(window, width, height);
        width = w;
        height = h;
        outline_window(window, width, height);
        shown = true;
    }
    if (!win_alive(window, generation) || !listed_view(v)) return;
    // The last outline is taken off before the rebuild. A press that leaves the size as it was
    // rebuilds nothing.
    if (shown) outline_window(window, width, height);
    if (width != v->width || height != v->height) rebuild(v, width, height);
}

// The zoom box of the window: its placement and the stored one change places.
void on_zoom(window_rec* window) {
    plan_view* v = plan_view_of(window);
    if (!v) return;
    plan_views_state& s = plan_views;
    // There is one stored placement for the views together. The first use fills it with a default
    // inside the main window, so the first click moves the window there and the next brings it
    // back.
    if (!s.zoom_placement_set) {
        s.zoom_placement = {40, 40, win_main_right() - 50, win_main_bottom() - 50};
        s.zoom_placement_set = 1;
    }
    const plan_placement now{window->x, window->y, window->width, window->height};
    const plan_placement to = s.zoom_placement;
    s.zoom_placement = now;
    window->x = to.x;
    window->y = to.y;
    // At least one pixel each way, since the default placement can come out at zero or below in a
    // very small main window.
    rebuild(v, std::max(to.width, 1), std::max(to.height, 1));
}

int32_t colour_or(int32_t c, int32_t fallback) { return c == -1 ? fallback : c; }

void read_colours(int window_no) {
    plan_views_state& s = plan_views;
    std::array<std::array<int, 6>, 5> c;
    // -1 marks a colour as not set, so an entry that the call below leaves untouched falls back to
    // its default. The results go into the shared state: opening a window sets the colours of
    // views already open as well.
    for (auto& item : c) item.fill(-1);
    for (int i = 0; i < 5; ++i) {
        std::array<int, 6>& k = c[static_cast<size_t>(i)];
        itf_item_colours(window_no, i, &k[0], &k[1], &k[2], &k[3], &k[4], &k[5]);
    }
    s.line_colour = colour_or(c[0][0], 0xFFFFFF);
    s.back_colour = colour_or(c[0][1], 0x000000);
    s.camera_colour = colour_or(c[1][0], 0xFF0000);
    s.item_colour = colour_or(c[2][0], 0xFFFF00);
    // Has no fallback and stays at -1 when the window gives no colour.
    s.selected_colour = c[2][1];
    s.range_colour = colour_or(c[3][0], 0xFFFF00);
    s.marks_colour = colour_or(c[4][0], 0xFFFF00);
}

} // namespace

// ---- Shared with the items

int plan_to_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }


// Matching the pointer is not enough: the generation must also still be the one noted at the
// opening, so a window record that has gone stale gives null.
plan_view* plan_view_of(const window_rec* window) {
    if (!window) return nullptr;
    for (plan_view* v = plan_views.list; v; v = v->next)
        if (v->window == window && win_alive(window, v->window_generation)) return v;
    return nullptr;
}

bool plan_is_listed(const plan_view* view) { return view && listed_view(view); }

window_rec* plan_window(const plan_view* view) {
    if (!view || !win_alive(view->window, view->window_generation)) return nullptr;
    return view->window;
}

// The clamp keeps a projection outside 0 to 2 from reading past the table.
int plan_axis_h(const plan_view* view) { return axis_h[static_cast<size_t>(std::clamp(view->projection, 0, 2))]; }
int plan_axis_v(const plan_view* view) { return axis_v[static_cast<size_t>(std::clamp(view->projection, 0, 2))]; }

// The result is truncated toward zero and counts y upwards; plan_window_line and plan_buffer_line
// turn it into rows. With a scale of 40 and a lower bound of 2 the offset is 80, so a coordinate
// of 3.5 lands at 140 - 80 = 60.
plan_point plan_project(const plan_view* view, const vec3& p) {
    return {plan_to_view(view->scale * plan_coord(p, plan_axis_h(view)) - view->offset_h),
            plan_to_view(view->scale * plan_coord(p, plan_axis_v(view)) - view->offset_v)};
}

// The reverse of plan_project: at a scale of 40 and an offset of 80, column 60 gives (60 + 80) /
// 40 = 3.5. It relies on scale and offsets from the last projection, so bounds changed since then
// have no effect yet.
double plan_model_h(const plan_view* view, int column) {
    column = std::clamp(column, 0, std::max(view->width - 1, 0));
    return (column - view->origin_x + view->offset_h) / view->scale;
}

double plan_model_v(const plan_view* view, int row) {
    row = std::clamp(row, 0, std::max(view->height - 1, 0));
    return (view->origin_y - row + view->offset_v) / view->scale;
}

// Cuts at the left, right, bottom and top in turn, moving an end along the line's slope to the
// border it crosses. Both points are changed in place, possibly even when the result is false. In
// a 100 x 100 area the line from -10, 20 to 30, 60 has slope 1, so its first end moves to 0, 30.
bool plan_clip(const plan_view* view, plan_point& a, plan_point& b) {
    const int64_t W = view->width, H = view->height;
    auto outcode = [&](const plan_point& p) {
        int c = 0;
        if (p.x <= 0) c |= 1;
        if (p.x >= W - 1) c |= 2;
        if (p.y <= 0) c |= 4;
        if (p.y >= H - 1) c |= 8;
        return c;
    };
    const int ca = outcode(a), cb = outcode(b);
    // The border pixels count as outside in this test, so a line that lies wholly along one edge
    // of the area is dropped.
    if (ca & cb) return false;
    if (ca == 0 && cb == 0) return true;
    const bool vertical = a.x == b.x;
    // The slope is taken once from the uncut ends, so successive cuts follow the same line. A
    // vertical line has none; its cuts at top and bottom keep x as it is.
    const double s = vertical ? 0.0 : double(b.y - a.y) / double(b.x - a.x);
    if (a.x < 0 && b.x < 0) return false;
    for (plan_point* p : {&a, &b})
        if (p->x < 0) {
            p->y += plan_to_view(double(-p->x) * s);
            p->x = 0;
        }
    if (a.x > W - 1 && b.x > W - 1) return false;
    for (plan_point* p : {&a, &b})
        if (p->x > W - 1) {
            p->y += plan_to_view(double(W - 1 - p->x) * s);
            p->x = W - 1;
        }
    if (a.y < 0 && b.y < 0) return false;
    for (plan_point* p : {&a, &b})
        if (p->y < 0) {
            if (!vertical && s != 0) p->x += plan_to_view(double(-p->y) / s);
            p->y = 0;
        }
    if (a.y > H - 1 && b.y > H - 1) return false;
    for (plan_point* p : {&a, &b})
        if (p->y > H - 1) {
            if (!vertical && s != 0) p->x += plan_to_view(double(H - 1 - p->y) / s);
            p->y = H - 1;
        }
    // The cuts at bottom and top move x by a truncated amount, so x is brought back into the area
    // once more.
    a.x = std::clamp<int64_t>(a.x, 0, std::max<int64_t>(W - 1, 0));
    b.x = std::clamp<int64_t>(b.x, 0, std::max<int64_t>(W - 1, 0));
    return true;
}

bool plan_window_line(const plan_view* view, plan_point a, plan_point b) {
    if (!plan_clip(view, a, b)) return false;
    gfx_move_to(plan_to_int(view->origin_x + a.x), plan_to_int(view->origin_y - a.y));
    gfx_line_to(plan_to_int(view->origin_x + b.x), plan_to_int(view->origin_y - b.y));
    return true;
}

// Draws into the pixel buffer, not the window: repeats are skipped, the line is clipped and turned
// into rows, then walked pixel by pixel from left to right. The points are copies, so the clip
// does not change the caller's.
void plan_buffer_line(plan_view* view, plan_point a, plan_point b, uint32_t colour) {
    if (!view->pixels) return;
    plan_views_state& s = plan_views;
    if (!g_profile.installer) {
        // Wrapping like the int it stands for, without its undefined overflow.
        const int64_t key = static_cast<int64_t>(
            (static_cast<uint64_t>(a.x) + static_cast<uint64_t>(a.y)) * 1000u + static_cast<uint64_t>(b.x) +
            static_cast<uint64_t>(b.y));
        // The key comes from the uncut ends and depends on direction: 3, 4 to 10, 20 gives 7 *
        // 1000 + 30 = 7030, the reverse 30 * 1000 + 7 = 30007. The last six keys are held in a
        // ring.
        for (int64_t k : s.recent_lines)
            if (k == key) return;
        s.recent_lines[static_cast<size_t>(s.recent_next)] = key;
        s.recent_next = (s.recent_next + 1) % 6;
    }
    if (!plan_clip(view, a, b)) return;
    int64_t c1 = view->origin_x + a.x, r1 = view->origin_y - a.y;
    int64_t c2 = view->origin_x + b.x, r2 = view->origin_y - b.y;
    // With the ends in this order dx is never negative, so only the row needs a direction.
    if (c2 < c1) {
        std::swap(c1, c2);
        std::swap(r1, r2);
    }
    const int64_t W = view->width, H = view->height;
    // The clip leaves both ends inside; a line that is not there is not written.
    if (c1 < 0 || c2 >= W || r1 < 0 || r1 >= H || r2 < 0 || r2 >= H) return;
    uint32_t* px = view->pixels;
    auto put = [&](int64_t c, int64_t r) { px[r * W + c] = colour; };
    const int64_t dx = c2 - c1, dy = r2 - r1;
    const int64_t ady = dy < 0 ? -dy : dy;
    const int64_t step = dy < 0 ? -1 : 1;
    if (dy == 0) {
        // A level line needs at least five pixels and is left out on the top row; a single point
        // also ends here and draws nothing.
        if (dx > 3 && r1 != 0)
            for (int64_t c = c1; c <= c2; ++c) put(c, r1);
        return;
    }
    if (dx == 0) {
        // Upright lines in the leftmost column are left out.
        if (c1 != 0)
            for (int64_t r = std::min(r1, r2); r <= std::max(r1, r2); ++r) put(c1, r);
        return;
    }
    // Integer stepping: e gathers the shorter distance at each step along the longer, and a step
    // sideways is due when it reaches the longer one. For dx 4 and dy 1, e runs 1, 2, 3, 4, so the
    // row changes at the fourth step and the line ends exactly on its last point. The steep case
    // below swaps the roles and also takes exact diagonals.
    int64_t c = c1, r = r1, e = 0;
    put(c, r);
    if (ady < dx) {
        for (int64_t i = 0; i < dx; ++i) {
            ++c;
            e += ady;
            if (e >= dx) {
                e -= dx;
                r += step;
            }
            put(c, r);
        }
    } else {
        for (int64_t i = 0; i < ady; ++i) {
            r += step;
            e += dx;
            if (e >= ady) {
                e -= ady;
                ++c;
            }
            put(c, r);
        }
    }
}

// The step that makes changed bounds visible. aspect_fit has to run before the faces, which use
// its scale and offsets, and it writes the widened bounds back into the view. Without a buffer
// nothing happens and projected stays as it was.
void plan_project_scene(plan_view* view) {
    if (!view || !view->pixels) return;
    view->scale = 1;
    fill_buffer(view);
    aspect_fit(view);
    // Each projection starts with an empty cache, so that the same bounds always give the same picture.
    plan_views.recent_lines.fill(0);
    plan_views.recent_next = 0;
    project_faces(view);
    plan_redraw(view, nullptr);
    view->projected = 1;
}

void plan_on_release(widget*, int, int, int) {
    plan_views_state& s = plan_views;
    wid_set_hover_callback(nullptr);
    // A latch serves one press and ends with its release, whatever that press did.
    s.zoom_latch = 0;
    s.pan_latch = 0;
    // Noted before clear_press_state wipes them. A pan has already projected its last step, so it
    // needs no work here.
    const bool was_drag = s.dragged != nullptr;
    const bool was_pan = s.panning != 0, was_box = s.zoom_box_on != 0;
    clear_press_state();
    if (plan_view* v = listed_view(s.press_view)) {
        if (!was_pan && was_box)
            release_zoom_box(v);
        else if (!was_pan && was_drag)
            plan_redraw(v, nullptr);
        // Looked up again after the drawing above, before the pad is reached through the view.
        if (listed_view(v))
            if (widget* pad = v->pad.get()) wid_release(pad);
    }
    // A move beyond the bounds during the press refits once, now.
    if (plan_view* r = listed_view(s.refit_view)) {
        s.refit_view = nullptr;
        plan_refit(r);
    }
    s.refit_view = nullptr;
}

void plan_refit_at_release(plan_view* view) {
    // One view can wait at a time; a later request replaces an earlier one.
    plan_views.refit_view = view;
    // A press on a plan view refits at its own release; any other press gets a callback of its own.
    if (wid_hover_callback != plan_on_release) wid_set_hover_callback(refit_at_release);
}

// ---- Operations

plan_view* plan_open(int window_no, plan_close_callback on_close) {
    if (window_rec* open = itf_window_of(window_no)) {
        // A plan already on this window number goes through plan_close, which also frees its
        // items, buffer and list entry; a window without a plan is just closed.
        if (plan_view* old = plan_view_of(open))
            plan_close(old);
        else
            itf_close_window(window_no);
    }
    if (!itf_open_window(window_no, 1, itf_on_paint, nullptr, on_close, on_grow, on_zoom, itf_on_move, nullptr))
        return nullptr;
    window_rec* window = itf_window_of(window_no);
    int width = 0, height = 0;
    if (window) win_get_size(window, &width, &height);
    if (!window || width <= 0 || height <= 0) {
        itf_close_window(window_no);
        return nullptr;
    }
    win_set_idle_callback(window, on_idle);
    win_set_deactivate_callback(window, on_deactivate);
    read_colours(window_no);

    auto* v = new plan_view{};
    v->width = width;
    v->height = height;
    v->window_no = window_no;
    v->window = window;
    v->window_generation = window->generation;
    // Window, generation and list entry are set before the pad is made, since make_pad reaches the
    // window through plan_window and the pad's callbacks find the view through the list.
    v->next = plan_views.list;
    if (plan_views.list) plan_views.list->prev = v;
    plan_views.list = v;
    make_buffer(v);
    make_pad(v);
    // The buffer holds only the background until a first projection draws the scene.
    return v;
}

void plan_close(plan_view* view) {
    // A null pointer or a view that is already closed is not found in the list, so a second close
    // does nothing.
    plan_view* v = listed_view(view);
    if (!v) return;
    plan_views_state& s = plan_views;
    if (v->prev)
        v->prev->next = v->next;
    else
        s.list = v->next;
    if (v->next) v->next->prev = v->prev;
    // Nothing that outlives the view may lead back to it: a release after this finds no view.
    bool dragged_here = false;
    // Settled while the items still exist, because plan_free_items below frees what the dragged
    // pointer may refer to.
    for (plan_item* it = v->items; it; it = it->next) dragged_here = dragged_here || it == s.dragged;
    if (s.press_view == v) {
        clear_press_state();
        s.press_view = nullptr;
        // The hover callback is shared, so it is withdrawn only if it is the one that this press
        // set.
        if (wid_hover_callback == plan_on_release) wid_set_hover_callback(nullptr);
    }
    if (dragged_here) {
        s.dragged = nullptr;
        s.dragged_part = 0;
        s.dragged_copy = plan_item{};
    }
    if (s.refit_view == v) {
        s.refit_view = nullptr;
        if (wid_hover_callback == refit_at_release) wid_set_hover_callback(nullptr);
    }
    plan_free_items(v);
    destroy_pad(v);
    mem_free(v->pixels);
    v->pixels = nullptr;
    // The window is closed only while its number still belongs to it. The view is off the list by
    // now, so a close callback that calls plan_close again finds nothing to do.
    if (window_rec* window = plan_window(v); window && itf_window_of(v->window_no) == window)
        itf_close_window(v->window_no);
    delete v;
}

void plan_set_key_callback(plan_view* view) {
    if (window_rec* window = plan_window(view)) win_set_key_callback(window, plan_key);
}

void plan_set_projection(plan_view* view, int projection, int refit) {
    if (!view || !view->pixels) return;
    // The fit comes before the switch: in the installer profile plan_fit_all gives all three
    // projections the fitted box, and the switch then loads it. After the switch the clamped
    // projection is always drawn anew, even if it has not changed.
    if (refit) plan_fit_all(view);
    switch_projection(view, std::clamp(projection, 0, 2));
    plan_project_scene(view);
}

void plan_refit(plan_view* view) {
    if (!view) return;
    plan_fit_all(view);
    plan_project_scene(view);
}

void plan_fit_all(plan_view* view) {
    if (!view) return;
    fit_to_scene(view);
    // A margin of a tenth at each side, so an extent of 10 becomes 12.
    plan_grow_bounds(view, 0.1);
    if (g_profile.installer) view->projection_bounds.fill(view->bounds);
}

// Only widens what is there, so the bounds must already hold a meaningful box; starting from the
// zeros of a new view would draw in the origin.
void plan_include_point(plan_view* view, const vec3& p) {
    if (!view) return;
    for (size_t k = 0; k < 3; ++k) {
        const double c = plan_coord(p, static_cast<int>(k));
        if (c < view->bounds[k]) view->bounds[k] = c;
        if (c > view->bounds[k + 3]) view->bounds[k + 3] = c;
    }
}

// The factor applies to each side: an extent of 8 becomes 16 with 0.5 and 4 with -0.25. All three
// axes change whatever the projection, but x alone decides whether the change is large enough.
bool plan_grow_bounds(plan_view* view, double factor) {
    if (!view) return false;
    std::array<double, 6>& b = view->bounds;
    if (std::fabs((b[3] - b[0]) * factor) < least_zoom) {
        status_show_message_timed(warning_no_zoom);
        return false;
    }
    for (size_t k = 0; k < 3; ++k) {
        const double e = b[k + 3] - b[k];
        if (e == 0) continue;
        const double d = e * factor;
        b[k + 3] += d;
        b[k] -= d;
    }
    return true;
}

void plan_redraw(plan_view* view, plan_item* left_out) {
    window_rec* window = plan_window(view);
    if (!window) return;
    cursor_push_busy();
    win_set_port(window);
    gfx_set_pen_mode(0);
    if (view->pixels) {
        gfx_move_to(0, 0);
        gfx_blit(view->width, view->height, view->pixels);
    }
    // Cleared for all items first, so one that is left out or not drawn this time does not keep
    // the flag from an earlier redraw.
    for (plan_item* it = view->items; it; it = it->next) it->flags &= ~PLAN_DRAWN;
    // Items flagged for the first pass are drawn first and so lie beneath the others; left_out is
    // drawn in neither pass.
    for (int pass = 0; pass < 2; ++pass)
        for (plan_item* it = view->items; it; it = it->next) {
            const bool first = (it->flags & PLAN_FIRST_PASS) != 0;
            if (it != left_out && first == (pass == 0)) plan_draw_item(view, it);
        }
    draw_marks(view, view->marks_shown ? plan_views.marks_colour : plan_views.back_colour);
    itf_draw_window_static(view->window_no);
    cursor_pop();
}

void plan_draw_centre_marks(plan_view* view) {
    if (!view || view->marks_shown) return;
    view->marks_shown = 1;
    draw_marks(view, plan_views.marks_colour);
}

void plan_set_callbacks(plan_view* view, plan_select_callback on_select, plan_move_callback on_move) {
    if (!view) return;
    view->on_select = on_select;
    view->on_move = on_move;
}

void plan_key(window_rec* window, int key) {
    plan_view* v = plan_view_of(window);
    if (!v) return;
    plan_views_state& s = plan_views;
    switch (key) {
    // Escape. The view is not touched after this call.
    case 27: ui_default_mode(); break;
    case '*': s.zoom_latch = !s.zoom_latch; break;
    case '/': s.pan_latch = !s.pan_latch; break;
    // '+' halves the extents and '-' doubles them, so one undoes the other.
    case '+':
        plan_grow_bounds(v, -0.25);
        plan_project_scene(v);
        break;
    case '-':
        plan_grow_bounds(v, 0.5);
        plan_project_scene(v);
        break;
    case '1':
    case '2':
    case '3':
        switch_projection(v, key == '1' ? PLAN_TOP : key == '2' ? PLAN_FRONT : PLAN_SIDE);
        // Fits without the margin that '=' adds through plan_fit_all, and replaces any bounds the
        // switch has loaded.
        fit_to_scene(v);
        plan_project_scene(v);
        break;
    case '=':
        plan_fit_all(v);
        plan_project_scene(v);
        break;
    default: break;
    }
}

namespace {

// The toggle only shows what the plan already is: its callback would open or close it again.
void show_toggle(widget* t, int pressed) {
    if (!t || (wid_is_pressed(t) != 0) == (pressed != 0)) return;
    // The old value is put back rather than 1, so callbacks that a caller had already turned off
    // stay off.
    const int saved = wid_callbacks_enabled;
    wid_callbacks_enabled = 0;
    if (pressed)
        wid_press(t);
    else
        wid_release(t);
    wid_callbacks_enabled = saved;
}

} // namespace

// The view must be open: with null the plan calls do nothing, yet the toggle and the menu would
// still show a plan. The marks are switched on before the projection, whose redraw then draws them
// over the wireframe.
void plan_finish_open(plan_view* view, plan_select_callback on_select, plan_move_callback on_move, widget* toggle,
                      int command) {
    plan_draw_centre_marks(view);
    plan_set_callbacks(view, on_select, on_move);
    plan_set_projection(view, PLAN_TOP, 1);
    show_toggle(toggle, 1);
    menu_check(command, 1);
}

void plan_close_for_panel(plan_view* view, widget* toggle, int command) {
    plan_close(view);
    show_toggle(toggle, 0);
    menu_check(command, 0);
}
