/*
 * Edits the current material's texture tree from palette widgets and from points picked in the
 * render view. Opening builds the widgets once per window and otherwise only refreshes them from
 * the material. The orientation toggle takes over the view's pick, key and deactivate hooks; picks
 * store 3-D points, and once two are set the tree is turned. Orientation ends by releasing the
 * toggle, whose release callback gives the hooks back. Tree changes made through the palette end
 * with a refresh of the panel background.
 */
#include "app/transform_palette.h"

#include <cmath>
#include <cstdlib>

#include "core/math.h"
#include "core/units.h"
#include "materials/materials_list.h"
#include "materials/panels.h"
#include "materials/selection.h"
#include "render/render_keys.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "ui/interface_glue.h"
#include "ui/marker.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_items.h"

xform_palette_rec xform_palette;
xform_points_rec xform_points;

namespace {

xform_palette_rec& st = xform_palette;

constexpr int exchange_item = 7000, orient_item = 7002, slider_item = 7003, label_item = 7004,
              value_item = 7005, down_item = 7006, up_item = 7007;
constexpr int first_point_help = 16, second_point_help = 17;
constexpr int marker_cross = 1;
constexpr int near_point = 9; // pixels, in x and in y, around a marker point
constexpr int key_enter = 13, key_escape = 27;

// Decides whether the palette is enabled. Besides the pointers, the index must differ from the
// material count and the root must not be of kind 'e', the kind at which update_maps stops too.
bool usable() {
    return cur_material && cur_tree && cur_node && cur_material_index != material_count && !sel_root_kind_is('e');
}

widget* button(int window, int item, int32_t kind) {
    widget* w = wid_create_for_item(window, item, kind, nullptr);
    if (!w) return nullptr;
    wid_set_transparent_text(w, 1);
    wid_show(w, 1);
    return w;
}

void enable_all(int on) {
    // A button that could not be created is null, hence the test before each use.
    for (widget* w : {st.exchange, st.orient, st.range_down, st.range_up})
        if (wid_live(w)) wid_enable(w, on);
    wid_enable_slider_group(st.scale, on);
}

void show_scale(double v) { wid_set_slider_group_text(st.scale, units_format_number(-1, v)); }

// A negative coordinate means the point has not been placed.
bool point_set(const marker_point& p) { return p.x >= 0 && p.y >= 0; }
bool near(const marker_point& p, int x, int y) {
    return point_set(p) && std::abs(p.x - x) <= near_point && std::abs(p.y - y) <= near_point;
}

double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The first split, through maps and turbulences; null when a leaf comes first.
tree_checker* first_split(tree_node* node) {
    for (; node; node = tree_first_child(node)) {
        if (node->kind == 'c') return static_cast<tree_checker*>(node);
        if (node->kind != 'm' && node->kind != 't') return nullptr;
    }
    return nullptr;
}

// Once per press of the toggle: the axis most nearly along d, either way, so that a texture lying in a face
// stays in it when both points are on that face. A tie goes to the earlier axis.
int choose_axis(const vec3& d, const tree_checker& c) {
    // The sign is dropped so that opposite directions count alike: dots of -0.8, 0.6 and 0 choose
    // axis 0.
    const double k[3] = {std::fabs(dot(d, c.axis_u)), std::fabs(dot(d, c.axis_v)), std::fabs(dot(d, c.axis_w))};
    int choice = 0;
    for (int i = 1; i < 3; ++i)
        if (k[i] > k[choice]) choice = i;
    return choice;
}

// Turns the texture so that its chosen axis lies along the two points' direction.
void orient_tree() {
    // Runs from the second point to the first.
    vec3 d{xform_points.first.x - xform_points.second.x, xform_points.first.y - xform_points.second.y,
           xform_points.first.z - xform_points.second.z};
    // Both points on the same spot give no direction.
    if (d.x == 0 && d.y == 0 && d.z == 0) return;
    vec3_normalize(d);
    tree_checker* c = first_split(cur_tree);
    if (!c) return;
    // Kept while a point is dragged; choosing again at each move could make the texture jump from
    // one axis to another.
    if (st.axis_choice < 0) st.axis_choice = choose_axis(d, *c);
    const vec3& a = st.axis_choice == 0 ? c->axis_u : st.axis_choice == 1 ? c->axis_v : c->axis_w;
    const double cs = dot(d, a);
    // At 1 or -1 the axis already lies along the line and there is nothing to turn about. The
    // negated form also stops on a NaN. The dot serves as a cosine, so the split's axes are taken
    // to have unit length.
    if (!(cs > -1 && cs < 1)) return;
    vec3 axis;
    vec3_cross(d, a, axis);
    // Nearly parallel vectors can still give a zero cross product, which has no direction to
    // normalize.
    if (axis.x == 0 && axis.y == 0 && axis.z == 0) return;
    vec3_normalize(axis);
    mat4 m;
    // The angle between the two vectors: a dot of 0.5 turns by pi / 3.
    mat4_rotation_axis(axis.x, axis.y, axis.z, std::acos(cs), m);
    tree_rotate_current(m);
    panel_refresh_background();
}

void update_maps(tree_node* node, const hit_record* hit, const vec3& p) {
    // The loop follows first children and the recursion takes each split's second child, so both
    // branches are reached.
    for (; node && node->kind != 'e'; node = tree_first_child(node)) {
        if (node->kind == 'c') update_maps(static_cast<tree_checker*>(node)->child2, hit, p);
        if (node->kind != 'm') continue;
        auto* m = static_cast<tree_map*>(node);
        if (!(m->map_flags & MAP_SHADER)) continue;
        tex_map_axes_from_face(hit, m);
        // The selection is marked dirty only when an origin really moves, so repeating the same
        // point does not mark it again.
        if (m->origin.x != p.x || m->origin.y != p.y || m->origin.z != p.z) {
            m->origin = p;
            ui_mark_selection_dirty();
        }
    }
}

// From the root through the maps: P minus the first split's origin or the first turbulence's offset;
// false when a leaf comes first.
bool texture_offset(tree_node* node, const vec3& p, vec3& out) {
    for (; node; node = tree_first_child(node)) {
        if (node->kind == 'c') {
            const vec3& o = static_cast<tree_checker*>(node)->origin;
            out = {p.x - o.x, p.y - o.y, p.z - o.z};
            return true;
        }
        if (node->kind == 't') {
            const vec3& o = static_cast<tree_turbulent*>(node)->offset;
            out = {p.x - o.x, p.y - o.y, p.z - o.z};
            return true;
        }
        if (node->kind != 'm') return false;
    }
    return false;
}

} // namespace

double xform_slider_max(double v) {
    // The negated test catches a NaN as well as 0 and negative values.
    if (!(v > 0) || !std::isfinite(v)) return 1;
    if (v == 1) return 2;
    // 5 gives 10 and 0.03 gives 0.1. An exact power above 1 is its own end, 100 giving 100, while
    // 0.1 gives 1. The extra conditions stop the loops before p becomes infinite or 0.
    double p = 1;
    if (v > 1) {
        while (p < v && std::isfinite(p * 10)) p *= 10;
    } else {
        while (p / 10 > v && p / 10 > 0) p /= 10;
    }
    return p;
}

void xform_palette_open(int window) {
    // The widgets stand on one window, so a palette built on another is taken down before the new
    // one is built.
    if (st.built && window != st.window) xform_palette_close();
    st.window = window;
    if (!st.built) {
        st.exchange = button(window, exchange_item, WID_BUTTON);
        if (st.exchange) st.exchange->callbacks.action = xform_exchange_axes;
        st.orient = button(window, orient_item, WID_TOGGLE);
        if (st.orient) {
            st.orient->callbacks.press = xform_orient_on;
            st.orient->callbacks.release = xform_orient_off;
        }
        st.range_down = button(window, down_item, WID_BUTTON);
        if (st.range_down) st.range_down->callbacks.action = xform_range_down;
        st.range_up = button(window, up_item, WID_BUTTON);
        if (st.range_up) st.range_up->callbacks.action = xform_range_up;
        st.scale = wid_make_slider_group(window, slider_item, label_item, value_item, nullptr, 0, st.slider_max, 1,
                                         xform_scale_changed);
        st.built = true;
    }
    if (!usable()) {
        enable_all(0);
        return;
    }
    enable_all(1);
    const double v = cur_material->tex_scale;
    // Worked out anew at each opening with a usable material, so a range set with the range
    // buttons does not outlast it.
    st.slider_max = xform_slider_max(v);
    wid_set_slider_group(st.scale, 0, st.slider_max, v, 0);
    show_scale(v);
}

void xform_palette_close() {
    if (!st.built) return;
    // Released while the toggle still exists, so that xform_orient_off can hand back the render
    // view's hooks before the widget goes.
    wid_release_if_pressed(st.orient);
    for (widget** w : {&st.exchange, &st.orient, &st.range_down, &st.range_up}) {
        wid_destroy(w);
        *w = nullptr;
    }
    wid_free_slider_group(&st.scale);
    st.built = false;
}

void xform_cancel_orient() {
    if (st.built) wid_release_if_pressed(st.orient);
}

void xform_move_maps_to_point(const hit_record* hit) {
    if (!hit || !cur_tree) return;
    const vec3 p{hit->hit[0], hit->hit[1], hit->hit[2]};
    vec3 d{};
    // The shift carries the origin to the point: an origin at x = 1 and a point at x = 4 give d.x
    // = 3. A zero shift skips both the tree change and the refresh.
    if (texture_offset(cur_tree, p, d) && (d.x != 0 || d.y != 0 || d.z != 0)) {
        tree_translate_current(d.x, d.y, d.z);
        panel_refresh_background();
    }
    // Also runs when no split or turbulence was found, so a tree with maps alone still follows the
    // point.
    xform_update_maps(hit);
}

void xform_update_maps(const hit_record* hit) {
    if (!hit || !cur_tree) return;
    update_maps(cur_tree, hit, {hit->hit[0], hit->hit[1], hit->hit[2]});
}

void xform_exchange_axes(widget*, int, int, int) {
    win_clear_button();
    tree_exchange_axes_current(1);
    panel_refresh_background();
}

void xform_range_down(widget*, int, int, int) {
    // Moves the slider's end by a factor of ten, 100 to 10 for instance; the stored scale is not
    // written here.
    st.slider_max *= 0.1;
    wid_set_slider_group_range(st.scale, 0, st.slider_max, 0);
}

void xform_range_up(widget*, int, int, int) {
    st.slider_max *= 10;
    wid_set_slider_group_range(st.scale, 0, st.slider_max, 0);
}

void xform_scale_changed(widget* w, int, int, int) {
    if (!wid_live(w)) return;
    const double s = wid_value(w);
    // The text follows the slider even where the value is refused below.
    show_scale(s);
    // A scale of 0 would wipe out the texture and leave the next factor out of step with the stored scale.
    if (!cur_material || !(s > 0)) return;
    const double old = cur_material->tex_scale;
    cur_material->tex_scale = s;
    // The tree already carries the old scale, so only the ratio is applied: going from 2 to 6
    // scales by 3. With an old scale of 1, or none above 0, the new value is the factor itself.
    const double factor = old > 0 && old != 1 ? s / old : s;
    if (factor != 0 && factor != 1) tree_scale_current(factor, 1);
    panel_refresh_background();
}

void xform_orient_on(widget*, int, int, int) {
    win_clear_button();
    status_show_message(first_point_help);
    ui_remove_pick_hooks();
    if (wid_live(render_view_widget)) {
        render_view_widget->callbacks.action = xform_orient_pick;
        render_view_widget->callbacks.press = xform_orient_press;
    }
    marker_start(marker_cross);
    render_win_set_key(xform_orient_key);
    // Saved only on the first start. A repeated one would store xform_orient_deactivate itself as
    // the handler to restore.
    if (render_window && !st.orienting) {
        st.saved_deactivate = render_window->on_deactivate;
        render_window->on_deactivate = xform_orient_deactivate;
    }
    st.orienting = true;
    if (render_window) win_activate(render_window);
    // Lets the next pair of points choose the axis afresh.
    st.axis_choice = -1;
}

void xform_orient_off(widget*, int, int, int) {
    // Release can come from a key, a deactivated window or a closing palette. A second one must
    // not restore the handler that the first has already cleared.
    if (!st.orienting) return;
    st.orienting = false;
    marker_stop();
    status_show_default();
    ui_install_pick_hooks();
    render_win_set_key(nullptr);
    if (render_window) render_window->on_deactivate = st.saved_deactivate;
    st.saved_deactivate = nullptr;
}

void xform_orient_press(widget* w, int x, int y, int line) {
    st.chose_object = false;
    // Decides which point this press and its drag move: the first one missing, else the one within
    // reach, with the first point winning when both are near. A press far from both keeps the
    // previous selector.
    if (!point_set(marker.point1))
        marker.point_selector = 1;
    else if (!point_set(marker.point2))
        marker.point_selector = 2;
    else if (near(marker.point1, x, y))
        marker.point_selector = 1;
    else if (near(marker.point2, x, y))
        marker.point_selector = 2;
    xform_orient_pick(w, x, y, line);
}

void xform_orient_pick(widget*, int x, int y, int) {
    // The pick receives copies by address, so the marker below still gets the position as passed
    // in.
    int px = x, py = y, index = -1;
    const hit_record* hit = ui_pick_window_point(&px, &py, &index, 0);
    // The press that chose another object places no point while it lasts.
    if (!hit || st.chose_object) return;
    // Only a missing first point lets a press switch objects; after that, a point on any object
    // counts.
    if (!point_set(marker.point1) && hit->material != cur_material_index) {
        // Selecting rebuilds widgets, so the generation is kept with the pointer to tell later
        // whether it still names the same live widget.
        widget* tracked = wid_current;
        const uint32_t generation = tracked ? tracked->generation : 0;
        mat_list_select(hit->material, 1);
        // The new object's window is built anew: its toggle is pressed again, while the view keeps the
        // press, so that letting the button go does not reach the toggle.
        if (st.built && wid_live(st.orient) && !wid_is_pressed(st.orient)) {
            wid_press(st.orient);
            if (tracked && wid_alive(tracked, generation)) wid_set_current(tracked);
        }
        st.chose_object = true;
        return;
    }
    // The 3-D point is stored only after the marker accepts the position, which keeps the two in
    // step.
    if (!marker_set_point(x, y)) return;
    const vec3 p{hit->hit[0], hit->hit[1], hit->hit[2]};
    if (marker.point_selector == 1) {
        xform_points.first = p;
        if (!point_set(marker.point2)) status_show_message(second_point_help);
    } else {
        xform_points.second = p;
        status_show_default();
    }
    // The press handler hands out the first point before the second, so testing the second is
    // enough. From then on each accepted move turns the texture again.
    if (!point_set(marker.point2)) return;
    orient_tree();
}

void xform_orient_key(window_rec*, int key) {
    if (key == key_enter || key == key_escape) {
        // Goes through the toggle instead of calling xform_orient_off, so the button's state and
        // the hooks change together.
        wid_release_if_pressed(st.orient);
        return;
    }
    render_default_key(key);
}

void xform_orient_deactivate(window_rec*) { wid_release_if_pressed(st.orient); }
