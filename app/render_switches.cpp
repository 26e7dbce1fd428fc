// Commands 60 to 62: the interactive render switches.
#include "app/commands.h"
#include "core/strings.h"
#include "render/pixel_reshade.h"
#include "render/render_run.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "materials/selection.h"
#include "ui/status_line.h"

int64_t toggle_hint_time = 0;

namespace {

constexpr int hint_warning = 13;
constexpr int64_t hint_interval_s = 5;

void show_hint() {
    const int64_t now = util_calendar_seconds();
    if (now - toggle_hint_time <= hint_interval_s) return;
    status_show_message_timed(hint_warning);
    toggle_hint_time = now;
}

// The current material's pixels change with the switch only when it has pixels and a colour the switch
// traces: transmission or reflection for ray tracing, transmission for transparency.
void reshade_current(uint32_t traced_bits) {
    if (cur_material_index < 0 || cur_material_index >= material_count) return;
    if (!material_masks[static_cast<size_t>(cur_material_index)]) return;
    if (material_table[static_cast<size_t>(cur_material_index)].flags & traced_bits) render_redo_current_material();
}

} // namespace

int cmd_toggle_render_switch(int command) {
    if (command == command_shadows) {
        view_shadows = !view_shadows;
        cmd_check_render_toggles();
        if (!prepass_running) show_hint();
        return 1;
    }
    const bool tracing = command == command_raytracing;
    int& s = tracing ? view_raytracing : view_transparency;
    if (final_render_running) {
        // The request in force, so that a second switch before the next row takes the first one back.
        const int pending = tracing ? final_pending_raytracing : final_pending_transparency;
        render_set_option(tracing ? 0 : 1, !pending);
        return 1;
    }
    s = !s;
    cmd_check_render_toggles();
    if (prepass_running) return 1;
    render_remask_all();
    show_hint();
    if (s) reshade_current(tracing ? MAT_TRANSPARENT | MAT_REFLECTIVE : MAT_TRANSPARENT);
    return 1;
}
