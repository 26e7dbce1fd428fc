// The lights plan view (window 4): the camera and every light seen along an axis, a light selected or
// dragged there as in the panel.
#include "app/light_panel.h"
#include "app/plan_view.h"
#include "render/camera.h"
#include "ui/interface_glue.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"

namespace {

light_panel_state_rec& st = light_panel_state;

constexpr int command_lights_plan = 73;

void on_plan_window_close(window_rec*) { light_plan_close(); }

// Matches the item's id against the stored ids, so an id that belongs to no light leaves the
// selection alone.
void on_plan_select(plan_view*, int id, int) {
    for (int i = 0; i < light_count; ++i)
        if (st.plan_ids[static_cast<size_t>(i)] == id) {
            const int saved = wid_callbacks_enabled;
            // The callbacks are off while the list row is set, so that the list's own handler does
            // not select the light as well; light_select then does it once. The saved value goes
            // back instead of 1, since a caller may already have switched them off.
            wid_callbacks_enabled = 0;
            wid_list_select(st.light_list.get(), i);
            wid_callbacks_enabled = saved;
            light_select(i);
            return;
        }
}

// Only the current light can be dragged; a move of another item is ignored. Part 0 is the
// position, any other part the target.
void on_plan_move(plan_view*, int id, const vec3& point, int part) {
    light* l = light_current();
    if (!l || st.plan_ids[static_cast<size_t>(st.current_index)] != id) return;
    (part == 0 ? l->pos : l->target) = point;
    // The direction derives from both ends, so it is worked out again whichever one moved.
    light_update_direction(l);
    light_show_coordinates(part == 0 ? 0 : 1);
    ui_mark_selection_dirty();
    light_mark_update();
}

} // namespace

int light_plan_is_open() { return st.plan != nullptr; }

// Both distances are 0 for a directional light, or when LIGHT_ATTEN is not set.
void light_plan_range(const light& l, double* near, double* far) {
    const bool shown = l.kind != LIGHT_DIRECTIONAL && (l.flags & LIGHT_ATTEN);
    *near = shown ? l.atten_near : 0;
    *far = shown ? l.atten_far : 0;
}

int light_plan_add_item(int i) {
    if (!st.plan || i < 0 || i >= light_count) return -1;
    const light& l = light_table[static_cast<size_t>(i)];
    // A point light has no aim and gets a plain item; the other kinds get one with a target.
    const int id = l.kind == LIGHT_POINT ? plan_add_item(st.plan, PLAN_POINT, l.pos, 1, 1)
                                         : plan_add_aimed_item(st.plan, PLAN_AIMED, l.pos, l.target, 1, 1, 1);
    double n = 0, f = 0;
    light_plan_range(l, &n, &f);
    plan_set_item_range(st.plan, id, n, f);
    plan_set_item_cone(st.plan, id, l.kind == LIGHT_SPOT ? l.cone_deg : 0);
    st.plan_ids[static_cast<size_t>(i)] = id;
    return id;
}

void light_plan_open() {
    if (st.plan) return;
    plan_view* v = plan_open(light_plan_window, on_plan_window_close);
    if (!v) return;
    // Set before the lights are added, because light_plan_add_item returns -1 while st.plan is
    // null.
    st.plan = v;
    plan_set_key_callback(v);
    const int camera = plan_add_aimed_item(v, PLAN_CAMERA, cam_eye, cam_target, 0, 0, 0);
    plan_set_item_cone(v, camera, 0);
    plan_set_item_first(v, camera, 1);
    for (int i = 0; i < light_count; ++i) light_plan_add_item(i);
    plan_finish_open(v, on_plan_select, on_plan_move, st.plan_toggle.get(), command_lights_plan);
    // Must follow the loop above, which fills in plan_ids.
    if (st.current_index >= 0 && st.current_index < light_count)
        plan_select_item(v, st.plan_ids[static_cast<size_t>(st.current_index)]);
}

void light_plan_close() {
    if (!st.plan) return;
    plan_view* v = st.plan;
    // Cleared before the view is closed, so a nested call through on_plan_window_close returns at
    // once.
    st.plan = nullptr;
    plan_close_for_panel(v, st.plan_toggle.get(), command_lights_plan);
}
