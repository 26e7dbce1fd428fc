#include "app/viewpoints.h"

#include "app/standin_calls.h"
#include "core/math.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/camera.h"
#include "ui/interface_glue.h"

namespace {

viewpoint default_viewpoint() {
    viewpoint v{};
    v.focal = 50;
    v.eye = {0, 0, -200};
    v.up = {0, 1, 0};
    return v;
}

// Every slot holds the default record, in use or not: a viewpoint being defined starts from it.
viewpoint_list empty_table() {
    viewpoint_list t;
    t.slots.fill(default_viewpoint());
    return t;
}

} // namespace

viewpoint_list viewpoint_table = empty_table();
vp_editor_record vp_editor_state;

namespace {

// The viewpoint being defined, appended when there is none; null when the table is full.
viewpoint* defining() {
    vp_editor_record& ed = vp_editor_state;
    if (ed.defining_index < 0) {
        if (viewpoint_table.count >= viewpoint_slots) return nullptr;
        ed.defining_index = ed.current_index = viewpoint_table.count++;
    }
    return &viewpoint_table.slots[ed.defining_index];
}

} // namespace

void vp_default_names() {}

void vp_reset_table() {
    viewpoint_table = empty_table();
    vp_editor_state = vp_editor_record{};
}

viewpoint* vp_table(int* count) {
    if (count) *count = viewpoint_table.count;
    return viewpoint_table.slots.data();
}

void vp_direction(viewpoint* vp) {
    if (!vp) return;
    const vec3 d{vp->target.x - vp->eye.x, vp->target.y - vp->eye.y, vp->target.z - vp->eye.z};
    const double s = math_rsqrt(static_cast<float>(d.x * d.x + d.y * d.y + d.z * d.z));
    vp->dir = {d.x * s, d.y * s, d.z * s};
}

void vp_define_eye(const vec3& v) {
    if (viewpoint* vp = defining()) vp->eye = v;
}
void vp_define_target(const vec3& v) {
    if (viewpoint* vp = defining()) vp->target = v;
}
void vp_define_up(const vec3& v) {
    if (viewpoint* vp = defining()) vp->up = v;
}
void vp_define_focal(double angle) {
    if (viewpoint* vp = defining()) vp->focal = angle;
}
void vp_define_angle(double angle) {
    if (viewpoint* vp = defining()) vp->pitch = angle;
}

void vp_add(viewpoint* record) {
    if (!record) return;
    vp_direction(record);
    vp_editor_record& ed = vp_editor_state;
    int slot;
    if (record->flags & VP_CURRENT) {
        if (ed.defining_index >= 0 && ed.defining_index < viewpoint_table.count) {
            slot = ed.defining_index;
        } else {
            if (viewpoint_table.count >= viewpoint_slots) return;
            slot = viewpoint_table.count++;
        }
        ed.defining_index = ed.current_index = slot;
    } else {
        if (viewpoint_table.count >= viewpoint_slots) return;
        slot = viewpoint_table.count++;
    }
    viewpoint_table.slots[slot] = *record;
}

void vp_apply(const viewpoint& v) {
    cam_eye = v.eye;
    cam_target = v.target;
    cam_up = v.up;
    cam_pitch = v.pitch;
    cam_focal_angle = v.focal;
    view_update_direction();
}

void vp_apply_defined() {
    vp_editor_record& ed = vp_editor_state;
    if (ed.defining_index >= 0 && ed.defining_index < viewpoint_table.count)
        viewpoint_table.slots[ed.defining_index].flags |= VP_CURRENT | VP_LISTED;
    if (ed.current_index < 0 || ed.current_index >= viewpoint_table.count) return;
    ed.current = &viewpoint_table.slots[ed.current_index];
    vp_apply(*ed.current);
}

void vp_editor_show_current() { cur_panel = panel_camera; }

namespace {

viewpoint* current_viewpoint() {
    const vp_editor_record& ed = vp_editor_state;
    if (ed.current_index < 0 || ed.current_index >= viewpoint_table.count) return nullptr;
    return &viewpoint_table.slots[static_cast<size_t>(ed.current_index)];
}

} // namespace

void vp_editor_snapshot() {
    if (const viewpoint* v = current_viewpoint()) vp_editor_state.undo = *v;
}

void vp_editor_revert() {
    viewpoint* v = current_viewpoint();
    if (!v) return;
    *v = vp_editor_state.undo;
    ui_scene_modified = 1;
}

void vp_editor_open() { panel_claim(panel_camera); }

void vp_editor_close(window_rec*) {}

int vp_plan_is_open() { return 0; }
void vp_plan_close() { standin_note("vp_plan_close"); }
void vp_plan_open() { standin_note("vp_plan_open"); }
int vp_editor_alt_layout = 0;

void vp_editor_toggle_layout() { vp_editor_alt_layout = !vp_editor_alt_layout; }
