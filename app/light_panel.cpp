#include "app/light_panel.h"

#include "app/standin_calls.h"
#include "core/math.h"
#include "materials/panels.h"
#include "scene/scene_model.h"
#include "ui/interface_glue.h"

light_panel_state_rec light_panel_state;

namespace {

light* current_light() {
    const int i = light_panel_state.current_index;
    return i >= 0 && i < light_count ? &light_table[static_cast<size_t>(i)] : nullptr;
}

} // namespace

void light_panel_snapshot() {
    if (const light* l = current_light()) light_panel_state.undo = *l;
}

void light_panel_revert() {
    light* l = current_light();
    if (!l) return;
    *l = light_panel_state.undo;
    ui_mark_selection_dirty();
}

void light_update_direction(light* l) {
    vec3 d{l->pos.x - l->target.x, l->pos.y - l->target.y, l->pos.z - l->target.z};
    double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    if (l->kind == LIGHT_SPOT && l->h_falloff != 10) l->h_dist = dd;
    // Beyond the float range the length has no float form; such a light keeps no direction.
    double r = dd <= 3.4028234663852886e38 ? math_rsqrt(static_cast<float>(dd)) : 0;
    l->dir = {d.x * r, d.y * r, d.z * r};
}

void light_panel_open() { panel_claim(panel_lights); }

void light_panel_close(window_rec*) {}

int light_plan_is_open() { return 0; }
void light_plan_close() { standin_note("light_plan_close"); }
void light_plan_open() { standin_note("light_plan_open"); }
