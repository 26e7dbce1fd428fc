/*
 * Steers the current viewpoint with the mouse in the render view, showing a quick preview instead
 * of the rendered picture. nav_start allocates the preview buffers and puts the press, drag and
 * release handlers on the view; nav_free_buffers undoes both. A press works out the view axis in
 * nav_dir and nav_dist, and each drag then turns or shifts the viewpoint from these, redraws the
 * preview and copies it to the window. Modes other than 0 and 1 also need nav_alloc_mode_buffers,
 * called after nav_start has set the sizes.
 */
#include "app/navigation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "app/plan_items.h"
#include "app/plan_view.h"
#include "app/viewpoints.h"
#include "core/memory.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "render/background.h"
#include "render/quick_preview.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/open_queue.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"
#include "ui/widget.h"

int preview_on = 0;
int preview_mode = 0;
uint32_t* preview_background = nullptr;
int preview_zbuf_ready = 0;
int preview_frame_bytes = 0;
int preview_zbuf_bytes = 0;
double nav_base_step = 0;
double nav_step = 0;
double nav_speed = 0;
vec3 nav_dir{0, 0, 0};
double nav_dist = 0;
int nav_press_x = 0;
int nav_press_y = 0;

namespace {

constexpr double degrees_per_pixel = 0.05;
constexpr double degree = 0.017453293;
constexpr int dead_zone = 5;
constexpr double max_speed = 7;
constexpr uint8_t cleared_byte = 0xDD;

// Null also when the index lies outside the table, so a handler that gets a viewpoint may use it
// and its index.
viewpoint* navigated() {
    const vp_editor_record& ed = vp_editor_state;
    if (!ed.current || ed.current_index < 0 || ed.current_index >= viewpoint_table.count) return nullptr;
    return ed.current;
}

// A negative count is taken as 0, so it cannot turn into a huge unsigned size.
template <class T>
T* alloc_array(int64_t n) {
    return static_cast<T*>(mem_alloc(static_cast<size_t>(std::max<int64_t>(n, 0)) * sizeof(T)));
}

template <class T>
void free_array(T*& p) {
    mem_free(p);
    p = nullptr;
}

// At least 1, since the pointer coordinates are divided by it.
int zoom() { return std::max(view_zoom, 1); }

// Packs the colour as 0x00RRGGBB, each channel held to 0 to 255: red 255, green 128, blue 0 gives
// 0xFF8000.
uint32_t packed_background() {
    auto byte = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return byte(bg_top.red) << 16 | byte(bg_top.green) << 8 | byte(bg_top.blue);
}

// The plan item of the viewpoint being navigated, in the installer's camera plan view.
void installer_plan_select(bool on) {
    plan_view* plan = vp_editor_state.camera_plan;
    if (!g_profile.installer || !plan || !navigated()) return;
    if (on) {
        plan_select_item(plan, viewpoint_table.plan_ids[static_cast<size_t>(vp_editor_state.current_index)]);
    } else {
        plan->selected = nullptr;
        plan_redraw(plan, nullptr);
    }
}

} // namespace

void nav_start() {
    // A second start would overwrite the buffer pointers and lose the memory behind them.
    if (preview_on) return;
    preview_on = 1;
    cursor_busy(1);
    const double extent = std::max({scene_bbox[3] - scene_bbox[0], scene_bbox[4] - scene_bbox[1],
                                    scene_bbox[5] - scene_bbox[2]});
    // The base step is 2 percent of the scene's longest side: a 10 by 4 by 3 box gives 0.2.
    nav_base_step = nav_step = 0.02 * extent;
    ui_remove_pick_hooks();
    if (wid_live(render_view_widget)) {
        render_view_widget->callbacks.press = nav_press;
        render_view_widget->callbacks.action = nav_drag;
        render_view_widget->callbacks.release = nav_release;
    }
    // A reset scene counts -1 faces: no slots.
    const int32_t vertices = scene_vertex_array ? vm_last(scene_vertex_array) + 1 : 0;
    const int32_t faces = std::max(scene_face_count, 0);
    const int32_t materials = std::max(material_count, 0);
    preview_frame = alloc_array<uint32_t>(view_pixels);
    // The point arrays are sized for the larger need: 100 vertices and 6 materials give max(100,
    // 144) = 144 slots.
    preview_point_count = std::max(vertices, 24 * materials);
    preview_vx = alloc_array<int32_t>(preview_point_count);
    preview_vy = alloc_array<int32_t>(preview_point_count);
    preview_vclip = alloc_array<uint8_t>(preview_point_count);
    preview_face_colours = alloc_array<int32_t>(faces);
    preview_face_slots = faces;
    preview_material_colours = alloc_array<int32_t>(materials);
    preview_material_slots = materials;
    // Four bytes a pixel. The depth buffer's size is noted here, though nav_alloc_mode_buffers
    // allocates it later.
    preview_frame_bytes = preview_zbuf_bytes = view_pixels * 4;
    preview_background = alloc_array<uint32_t>(view_pixels);
    std::fill(preview_background, preview_background + std::max(view_pixels, 0), packed_background());
    preview_update_focal();
    cursor_busy(0);
    preview_compute_face_colours();
}

void nav_free_buffers() {
    free_array(preview_zbuf);
    free_array(preview_frame);
    free_array(preview_face_colours);
    free_array(preview_material_colours);
    free_array(preview_vx);
    free_array(preview_vy);
    free_array(preview_vz);
    free_array(preview_vclip);
    free_array(preview_background);
    preview_face_slots = preview_material_slots = 0;
    // Lets nav_start run again; clearing preview_zbuf_ready below likewise makes the next mode
    // change allocate its buffers anew.
    preview_on = 0;
    ui_install_pick_hooks();
    preview_zbuf_ready = 0;
}

// Modes 0 and 1 do without the depth arrays. The others share one pair, allocated at first use and
// kept until nav_free_buffers.
void nav_alloc_mode_buffers(int mode) {
    if (mode == 0 || mode == 1 || preview_zbuf_ready) return;
    cursor_busy(1);
    preview_vz = alloc_array<int32_t>(preview_point_count);
    preview_zbuf = alloc_array<uint32_t>(view_pixels);
    preview_zbuf_ready = 1;
    cursor_busy(0);
}

void nav_redraw_preview() {
    if (!preview_frame) return;
    const size_t pixels = static_cast<size_t>(std::max(view_pixels, 0));
    if (preview_mode == 0 || preview_mode == 1) {
        std::memset(preview_frame, cleared_byte, pixels * sizeof(uint32_t));
        if (preview_mode == 0)
            preview_draw_boxes();
        else
            preview_draw_wireframe();
    } else {
        // The solid drawing starts from zeroed depths and a fresh copy of the background; without
        // these the previous frame would show through.
        if (preview_zbuf) std::memset(preview_zbuf, 0, pixels * sizeof(uint32_t));
        std::copy(preview_background, preview_background + pixels, preview_frame);
        preview_draw_solid();
    }
    nav_blit_preview();
}

void nav_blit_preview() {
    if (!render_window || !preview_frame) return;
    win_set_port(render_window);
    gfx_move_to(0, 0);
    if (view_zoom < 2)
        gfx_blit(view_width, view_height, preview_frame);
    else
        gfx_blit_zoomed(view_width, view_height, preview_frame, view_zoom);
}

void nav_update_axis() {
    const viewpoint* v = navigated();
    if (!v) return;
    const vec3 d{v->target.x - v->eye.x, v->target.y - v->eye.y, v->target.z - v->eye.z};
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    // math_rsqrt takes a float, so a squared length beyond the float range goes through the double
    // square root instead. Here r is one over the length: d = (0, 3, 4) gives about 0.2, a
    // direction of (0, 0.6, 0.8) and a distance of 5.
    const double r = dd <= FLT_MAX ? math_rsqrt(static_cast<float>(dd)) : 1 / std::sqrt(dd);
    nav_dir = {d.x * r, d.y * r, d.z * r};
    nav_dist = 1 / r;
}

// Turns nav_dir and the up vector, then rebuilds one end of the view at nav_dist from the other.
// With Alt the eye circles the target and the angles change sign; otherwise the target swings
// round the eye. Needs nav_dir and nav_dist from nav_update_axis. A redraw of 0 leaves the drawing
// to the caller.
void nav_rotate(int dx, int dy, int redraw) {
    viewpoint* v = navigated();
    if (!v) return;
    const bool alt = win_alt_down();
    mat4 m;
    mat4_identity(m);
    if (dx != 0) {
        if (alt) dx = -dx;
        mat4_rotate(0, 1, 0, dx * degrees_per_pixel * degree, m);
    }
    if (dy != 0) {
        if (alt) dy = -dy;
        vec3 axis;
        vec3_cross(v->up, nav_dir, axis);
        vec3_normalize(axis);
        // Looking along the up vector leaves no horizontal axis to turn about.
        if (axis.x != 0 || axis.y != 0 || axis.z != 0)
            mat4_rotate(axis.x, axis.y, axis.z, dy * degrees_per_pixel * degree, m);
    }
    mat4_transform_dir(nav_dir, m, nav_dir);
    mat4_transform_dir(v->up, m, v->up);
    if (alt)
        v->eye = {v->target.x - nav_dist * nav_dir.x, v->target.y - nav_dist * nav_dir.y,
                  v->target.z - nav_dist * nav_dir.z};
    else
        v->target = {v->eye.x + nav_dist * nav_dir.x, v->eye.y + nav_dist * nav_dir.y,
                     v->eye.z + nav_dist * nav_dir.z};
    if (redraw) {
        nav_redraw_preview();
        vp_update_direction();
    }
}

void nav_change_step(int up) {
    nav_speed = std::clamp(nav_speed + (up ? 0.5 : -0.5), -max_speed, max_speed);
    // Speed 0 is the base step, 3 is four times it and -3 a quarter of it. The clamp at 7 keeps
    // the step between an eighth and eight times the base.
    nav_step = nav_speed < 0 ? nav_base_step / (std::fabs(nav_speed) + 1) : (nav_speed + 1) * nav_base_step;
}

void nav_press(widget*, int x, int y, int) {
    if (!navigated()) return;
    nav_update_axis();
    nav_press_x = x / zoom();
    // Window lines count downwards, view rows upwards, hence the flip; nav_drag does the same.
    nav_press_y = view_last_row - y / zoom();
    ui_scene_modified = 1;
    installer_plan_select(true);
}

// Offsets are measured from the press, not from the previous drag, and are applied afresh at each
// call, so the further the pointer is from the press, the faster the view turns.
void nav_drag(widget*, int x, int y, int) {
    viewpoint* v = navigated();
    if (!v) return;
    int dx = nav_press_x - x / zoom();
    int dy = view_last_row - y / zoom() - nav_press_y;
    bool moved = false;
    // Taking the dead zone off makes the turn begin gently at its edge: 12 pixels count as 7, or
    // 0.35 degrees, while 4 count as none.
    for (int* d : {&dx, &dy}) {
        if (std::abs(*d) < dead_zone) {
            *d = 0;
        } else {
            moved = true;
            *d += *d > 0 ? -dead_zone : dead_zone;
        }
    }
    if (moved) nav_rotate(dx, dy, 0);
    // Comes after the turn, so the step follows the new direction; Ctrl goes forward, with Shift
    // backward.
    if (win_ctrl_down()) {
        const double s = win_shift_down() ? -nav_step : nav_step;
        const vec3 t{s * nav_dir.x, s * nav_dir.y, s * nav_dir.z};
        // Both ends shift by the same vector, which keeps nav_dir and nav_dist valid for the next
        // drag.
        for (vec3* p : {&v->eye, &v->target}) *p = {p->x + t.x, p->y + t.y, p->z + t.z};
        moved = true;
    }
    if (moved) {
        nav_redraw_preview();
        vp_update_direction();
    }
}

void nav_release(widget*, int, int, int) {
    viewpoint* v = navigated();
    if (!v) return;
    vp_direction(v);
    installer_plan_select(false);
}
