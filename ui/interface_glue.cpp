#include "ui/interface_glue.h"

#include <cmath>
#include <cstdio>

#include "core/matrix.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "render/render_display.h"
#include "render/render_run.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/db_writer.h"
#include "scene/scene_model.h"
#include "ui/platform/cursor.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/question_box.h"
#include "ui/widget_events.h"

int ui_mode = 0;
int ui_saved_mode = 0;
int ui_mode_switching = 0;
const std::array<int, 7> ui_mode_commands = {30, 36, 31, 32, 33, 34, 35};
int ui_refresh_suspended = 0;
int ui_classic_panels = 0;
int ui_scene_modified = 0;
int ui_picked_material = -1;
int ui_highlighted = -1;
void (*ui_highlight_end_hook)() = nullptr;
uint32_t ui_press_time = 0;
int ui_press_ctrl = 0;
int ui_quit_pending = 0;
int ui_beep_timer = -1;
int cursor_depth = 0;
int cursor_saved_shape = 0;

// ---- Beep and cursor

namespace {

// The slot's generation when the beep took it: a slot that another timer took since is not ours to remove.
uint32_t beep_generation = 0;

void beep_now() {
    ui_beep_timer = -1;
    win_beep();
}

} // namespace

int ui_beep_later() {
    ui_cancel_beep();
    ui_beep_timer = wid_timer_add(beep_now, 20, 1);
    if (ui_beep_timer >= 0) beep_generation = wid_timers[static_cast<size_t>(ui_beep_timer)].generation;
    return ui_beep_timer;
}

void ui_cancel_beep() {
    if (ui_beep_timer >= 0 && wid_timers[static_cast<size_t>(ui_beep_timer)].generation == beep_generation)
        wid_timer_remove(ui_beep_timer);
    ui_beep_timer = -1;
}

// Shapes are indexes of the cursor table, where 6 is the busy arrow and 0 the arrow.
int cursor_push() {
    if (cursor_depth == 0) {
        cursor_saved_shape = win_cursor_index;
        cursor_show_stub();
    }
    return ++cursor_depth;
}

int cursor_push_busy() {
    if (cursor_depth == 0) {
        cursor_saved_shape = win_cursor_index;
        cursor_set(cursor_busy_shape);
    }
    return ++cursor_depth;
}

void cursor_pop() {
    if (--cursor_depth > 0) return;
    cursor_depth = 0;
    cursor_set(cursor_saved_shape);
}

void cursor_set_busy() {
    if (cursor_depth > 0)
        cursor_saved_shape = cursor_busy_shape;
    else
        cursor_set(cursor_busy_shape);
}

void cursor_set_arrow() {
    cursor_show_stub();
    // Not nested, the arrow now: a busy shape set outside any level would otherwise never leave.
    if (cursor_depth > 0)
        cursor_saved_shape = 0;
    else
        cursor_set(0);
}

// ---- Small helpers

void ui_vec3_reciprocal(vec3* v) {
    if (!v) return;
    // Minus zero is zero too: its reciprocal would be infinite.
    for (double* c : {&v->x, &v->y, &v->z})
        if (*c != 0) *c = 1 / *c;
}

void ui_set_material_title(window_rec* window) {
    if (!window || !cur_material) return;
    char title[2 * material_name_size + 2];
    if (cur_material->shader_label[0])
        std::snprintf(title, sizeof title, "%.*s:%.*s", material_name_size, cur_material->name, material_name_size,
                      cur_material->shader_label);
    else
        std::snprintf(title, sizeof title, "%.*s", material_name_size, cur_material->name);
    win_set_title(window, title);
}

// ---- Render-view coordinates and picking

namespace {

// The installer shows the view pixel for pixel.
int zoom() { return g_profile.installer ? 1 : view_zoom; }

// Truncated towards zero into 0..last; NaN counts as 0. 1 when the value had to be pulled in.
int clamp_pixel(double v, int last, int* out) {
    if (std::isnan(v)) {
        *out = 0;
        return 1;
    }
    const double t = std::trunc(v);
    if (t < 0) {
        *out = 0;
        return 1;
    }
    if (t > last) {
        *out = last;
        return 1;
    }
    *out = static_cast<int>(t);
    return 0;
}

hit_record* hit_at(int32_t index) {
    if (!pixel_hits || index < 0 || index > vm_last(pixel_hits)) return nullptr;
    return vm_elem<hit_record>(pixel_hits, index);
}

} // namespace

void ui_image_to_window(int* x, int* y) {
    if (!x || !y) return;
    *x *= zoom();
    *y = zoom() * (view_last_row - *y);
}

int ui_project_to_image(const vec3& point, int* column, int* row) {
    vec3 p{};
    view_transform_point(p, point);
    const double z = p.z == 0 ? 0.01 : p.z;
    int c = 0, r = 0;
    const int clamped = clamp_pixel(view_width * (p.x / z + 1) * 0.5 - 0.5, view_width - 1, &c) |
                        clamp_pixel(view_height * (p.y / z + 1) * 0.5 - 0.5, view_height - 1, &r);
    if (column) *column = c;
    if (row) *row = r;
    return clamped;
}

hit_record* ui_pick_pixel(int column, int row, int* index) {
    int dummy = 0;
    int& out = index ? *index : dummy;
    out = -1;
    if (column < 0 || column > view_last_col || row < 0 || row > view_last_row || !pixel_first_hit) return nullptr;
    // The table has the figures' size, which a settings file setting the view's size alone does not change.
    int32_t i = pixel_first_hit[static_cast<size_t>(row) * static_cast<size_t>(view_last_col + 1) + column];
    if (i == -1) {
        out = -2;
        return nullptr;
    }
    hit_record* hit = hit_at(i);
    if (!hit) return nullptr;
    const bool shift = win_shift_down();
    if (shift || win_alt_down()) {
        const uint8_t material = hit->material;
        const uint8_t ends = shift ? HIT_TRANS_NONE : HIT_REFL_NONE;
        // Children are appended after their parents, so a walk longer than the records is a broken tree.
        for (int32_t steps = 0; hit->material == material; ++steps) {
            if (hit->flags & ends) {
                out = -2;
                return nullptr;
            }
            const int32_t child = shift ? hit->trans_child : hit->refl_child;
            hit = steps <= vm_last(pixel_hits) ? hit_at(child) : nullptr;
            if (!hit) return nullptr;
            i = child;
        }
    }
    out = i;
    return hit;
}

hit_record* ui_pick_window_point(int* x, int* y, int* index, int convert) {
    if (!x || !y || !index) return nullptr;
    const int column = *x / zoom();
    const int row = view_last_row - *y / zoom();
    if (convert) {
        *x = column;
        *y = row;
    }
    return ui_pick_pixel(column, row, index);
}

double ui_pick_distance(int x, int y, const vec3& p) {
    int index = -1;
    const hit_record* hit = ui_pick_window_point(&x, &y, &index, 0);
    if (!hit) return -1.0;
    const double dx = hit->hit[0] - p.x, dy = hit->hit[1] - p.y, dz = hit->hit[2] - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---- Quit

void ui_request_quit() {
    if (!g_profile.installer && final_render_running) {
        render_abort = 1;
        return;
    }
    if (ui_quit_pending) return;
    if (ui_scene_modified && scene_file_count > 0) {
        // Pending before the box opens: an answer may come while it opens.
        ui_quit_pending = 1;
        // When another box is up the changes are never dropped unasked: the program goes on.
        if (!box_ask_three("", 8, ui_on_quit_answer, 0, 1)) ui_quit_pending = 0;
        win_beep();
        return;
    }
    quit_requested = 1;
}

void ui_on_quit_answer(int answer, const char*) {
    ui_quit_pending = 0;
    if (answer == 0 || (answer == 2 && db_save())) quit_requested = 1;
}
