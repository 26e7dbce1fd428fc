// The current light in the render view: its blinking mark, and its placing by the surface under the
// pointer.
#include <cmath>

#include "app/light_panel.h"
#include "app/plan_view.h"
#include "core/paged_array.h"
#include "render/camera.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "ui/interface_glue.h"
#include "ui/marker.h"
#include "ui/platform/pump.h"
#include "ui/widget_items.h"

namespace {

light_panel_state_rec& st = light_panel_state;

constexpr int marker_with_diagonal = 2;

// The surface seen at a window point of the render view. The program's pick reads Shift and Alt as
// "through glass" and "in the mirror", which would find nothing on the opaque surfaces a light is placed
// against; here they only say what to do with the surface.
bool surface_at(int x, int y, hit_record* out) {
    const int zoom = view_zoom > 0 ? view_zoom : 1;
    const int column = x / zoom, row = view_last_row - y / zoom;
    if (!pixel_first_hit || !pixel_hits || column < 0 || column > view_last_col || row < 0 || row > view_last_row)
        return false;
    const int32_t i = pixel_first_hit[static_cast<size_t>(row) * static_cast<size_t>(view_last_col + 1) + column];
    if (i < 0 || i > vm_last(pixel_hits)) return false;
    *out = *vm_elem<hit_record>(pixel_hits, i);
    return true;
}

double distance(const vec3& a, const vec3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Out from the picked surface by the light's distance, on the side the camera sees.
void place_out_from(light& l, const hit_record& hit, bool keep_aim) {
    const vec3 p{hit.hit[0], hit.hit[1], hit.hit[2]};
    double d = distance(l.pos, p);
    if (d == 0) return;
    vec3 u{cam_eye.x - p.x, cam_eye.y - p.y, cam_eye.z - p.z};
    const double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (ul > 0) u = {u.x / ul, u.y / ul, u.z / ul};
    const vec3 n{hit.normal[0], hit.normal[1], hit.normal[2]};
    if (n.x * u.x + n.y * u.y + n.z * u.z < 0) d = -d;
    if (!keep_aim) l.target = p;
    l.pos = {p.x + d * n.x, p.y + d * n.y, p.z + d * n.z};
    light_update_direction(&l);
    light_show_coordinates(2);
    if (st.plan)
        plan_move_item(st.plan, st.plan_ids[static_cast<size_t>(st.current_index)], &l.pos, &l.target);
    ui_mark_selection_dirty();
    light_mark_update();
}

} // namespace

void light_mark_update() {
    const light* l = light_current();
    if (!l) return;
    int x = 0, y = 0;
    if (ui_project_to_image(l->pos, &x, &y)) {
        marker_stop();
        return;
    }
    ui_image_to_window(&x, &y);
    marker_start(marker_with_diagonal);
    marker_set_point(x, y);
}

void light_pick_place(widget*, int x, int y, int) {
    light* l = light_current();
    if (!l) return;
    hit_record hit{};
    if (!surface_at(x, y, &hit)) return;
    const bool shift = win_shift_down() != 0;
    if (win_ctrl_down()) {
        place_out_from(*l, hit, shift);
        return;
    }
    if (!win_alt_down()) return;
    const double d = distance({hit.hit[0], hit.hit[1], hit.hit[2]}, l->pos);
    if (shift) {
        light_set_near(d);
        wid_set_slider_group_value(st.near_group, l->atten_near, 3);
    } else {
        light_set_far(d);
        wid_set_slider_group_value(st.far_group, l->atten_far, 3);
    }
}
