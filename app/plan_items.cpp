/*
 * Keeps the items of a plan view in a linked list and draws them, finds them under the mouse and
 * drags them. Adding or changing an item redraws just that item while it lies inside the view's
 * bounds, and refits the view when its points fall outside. plan_draw_item also stores each item's
 * window position, which plan_hit_items later compares with the mouse, so an item has to be drawn
 * before it can be hit. A press starts a drag through plan_views.dragged; from then on the item is
 * drawn in XOR and plan_drag_item moves it by drawing it twice.
 */
#include "app/plan_items.h"

#include <algorithm>
#include <cmath>

#include "app/plan_view.h"
#include "core/math.h"
#include "ui/platform/draw_port.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"

namespace {

constexpr double radians_per_degree = 0.017453292519943295;
// In degrees. The tangent used for the cone grows without limit towards 90, so the angle is held
// just below.
constexpr double widest_cone = 89.0;
// The distance must be smaller than this, so a press up to 9 pixels away in each direction hits.
constexpr int hit_reach = 10;
constexpr int star_half = 5;
constexpr int aim_circle = 10;

void set_coord(vec3& p, int axis, double c) {
    if (axis == 0)
        p.x = c;
    else if (axis == 1)
        p.y = c;
    else
        p.z = c;
}

bool inside_bounds(const plan_view* v, const vec3& p) {
    for (size_t k = 0; k < 3; ++k) {
        const double c = plan_coord(p, static_cast<int>(k));
        // Written as a negated test so that a coordinate that is not a number counts as outside.
        // Points on the edge are inside.
        if (!(c >= v->bounds[k] && c <= v->bounds[k + 3])) return false;
    }
    return true;
}

bool shows_aim(const plan_view* v, const plan_item* it) {
    return !(it->flags & PLAN_AIM_WHEN_SELECTED) || it == v->selected;
}

// Call this before changing the item's fields, while they still describe what is on the screen. An
// item that is not drawn needs nothing.
void take_off_screen(plan_view* v, plan_item* it) {
    if (it->flags & PLAN_DRAWN) plan_redraw(v, it);
}

plan_point offset(plan_point p, int64_t dx, int64_t dy) { return {p.x + dx, p.y + dy}; }

void star(const plan_view* v, plan_point p) {
    constexpr int64_t d = star_half;
    plan_window_line(v, offset(p, -d, 0), offset(p, d, 0));
    plan_window_line(v, offset(p, 0, -d), offset(p, 0, d));
    plan_window_line(v, offset(p, -d, -d), offset(p, d, d));
    plan_window_line(v, offset(p, -d, d), offset(p, d, -d));
}

void camera_box(const plan_view* v, plan_point p) {
    constexpr int64_t d = star_half;
    const plan_point a = offset(p, -d, -d), b = offset(p, d, -d), c = offset(p, d, d), e = offset(p, -d, d);
    plan_window_line(v, a, b);
    plan_window_line(v, b, c);
    plan_window_line(v, c, e);
    plan_window_line(v, e, a);
}

// Twenty chords through the points at every 18 degrees.
void circle(const plan_view* v, plan_point centre, int64_t r) {
    auto at = [&](int degrees) {
        double s = 0, c = 0;
        math_sincos_deg(degrees, &s, &c);
        return offset(centre, plan_to_view(double(r) * c), plan_to_view(double(r) * s));
    };
    plan_point from = at(0);
    for (int a = 18; a <= 360; a += 18) {
        // The last step, 360, is taken as 0 degrees, so the final chord ends exactly on the
        // starting point.
        const plan_point to = at(a % 360);
        plan_window_line(v, from, to);
        from = to;
    }
}

// The shaft and, when any of it is visible and it is long enough, the two strokes at the aim point.
void arrow(const plan_view* v, plan_point p, plan_point a) {
    if (!plan_window_line(v, p, a)) return;
    const int64_t dx = p.x - a.x, dy = p.y - a.y;
    const int64_t e = dx + dy, g = dx - dy;
    const double q = double(e) * double(e) + double(g) * double(g);
    // Beyond a shaft of about 70700 pixels no head is drawn.
    if (!(q <= 1e10)) return;
    const int64_t n = static_cast<int64_t>(std::sqrt(q)) / 10;
    // A shaft under about 14 pixels gets no head; this also keeps n from being 0 in the divisions
    // below.
    if (n <= 1) return;
    plan_window_line(v, a, offset(a, g / n, e / n));
    plan_window_line(v, a, offset(a, e / n, -g / n));
}

void cone(const plan_view* v, const plan_item* it, plan_point p, plan_point a, int32_t colour) {
    if (!(it->cone > 0)) return;
    gfx_set_colour(colour);
    // The view looks straight along the axis, so there is no direction to open the cone in and a
    // small circle stands for it.
    if (p.x == a.x && p.y == a.y) {
        circle(v, p, aim_circle);
        return;
    }
    const double ax = double(a.x - p.x), ay = double(a.y - p.y);
    // The cone's angle is measured from the axis to its edge, in radians. With the aim 100 pixels
    // to the right and 45 degrees, w is about 100 and t is 0, so the edges run to 100 above and
    // 100 below the aim point.
    const double w = std::tan(it->cone) * std::sqrt(ax * ax + ay * ay);
    const double t = std::atan2(ay, ax);
    const int64_t m = plan_to_view(w * std::sin(t)), o = plan_to_view(w * std::cos(t));
    plan_window_line(v, p, {a.x - m, a.y + o});
    plan_window_line(v, p, {a.x + m, a.y - o});
}

void range_circles(const plan_view* v, const plan_item* it, plan_point p) {
    gfx_set_colour(plan_views.range_colour);
    const int64_t r1 = it->range_near == 0 ? 0 : plan_to_view(v->scale * it->range_near);
    const int64_t r2 = it->range_far == 0 ? 0 : plan_to_view(v->scale * it->range_far);
    if (r1 > 0) circle(v, p, r1);
    // Equal radii would draw one circle.
    if (r2 > 0) circle(v, p, r2 == r1 ? r2 + 1 : r2);
}

int add(plan_view* v, int kind, const vec3& pos, const vec3* aim, int flags) {
    if (!v) return -1;
    auto* it = new plan_item{};
    it->id = v->next_id++;
    it->kind = kind;
    it->flags = flags;
    it->pos = pos;
    if (aim) it->aim = *aim;
    // New items go to the head of the list, so where several lie under the mouse the newest is
    // found first.
    it->next = v->items;
    if (v->items) v->items->prev = it;
    v->items = it;
    // Before the first projection there is no scale to draw with, so the item is only stored.
    if (!v->projected) return it->id;
    if (inside_bounds(v, pos) && (!aim || inside_bounds(v, *aim))) {
        plan_draw_item(v, it);
    } else {
        plan_fit_all(v);
        plan_project_scene(v);
    }
    return it->id;
}

void start_drag(plan_item* it, int part) {
    plan_views.dragged = it;
    plan_views.dragged_part = part;
    // Keeps the item as it was before the drag changes it.
    plan_views.dragged_copy = *it;
}

} // namespace

plan_item* plan_find_item(plan_view* view, int id) {
    if (!view) return nullptr;
    for (plan_item* it = view->items; it; it = it->next)
        if (it->id == id) return it;
    return nullptr;
}

int plan_add_item(plan_view* view, int kind, const vec3& pos, int movable, int selectable) {
    return add(view, kind, pos, nullptr, (movable ? PLAN_MOVABLE : 0) | (selectable ? PLAN_SELECTABLE : 0));
}

int plan_add_aimed_item(plan_view* view, int kind, const vec3& pos, const vec3& aim, int movable, int selectable,
                        int aim_when_selected) {
    return add(view, kind, pos, &aim,
               (movable ? PLAN_MOVABLE : 0) | (selectable ? PLAN_SELECTABLE : 0) | PLAN_HAS_AIM |
                   (aim_when_selected ? PLAN_AIM_WHEN_SELECTED : 0));
}

void plan_remove_item(plan_view* view, int id) {
    plan_item* it = plan_find_item(view, id);
    if (!it) return;
    // Done first, while the item is still in the list and its fields are valid; the pointers to it
    // are cleared before it is deleted.
    take_off_screen(view, it);
    if (view->selected == it) view->selected = nullptr;
    // The drag ends with its item: the release would find it freed.
    if (plan_views.dragged == it) {
        plan_views.dragged = nullptr;
        plan_views.dragged_part = 0;
        plan_views.dragged_copy = plan_item{};
    }
    if (it->prev)
        it->prev->next = it->next;
    else
        view->items = it->next;
    if (it->next) it->next->prev = it->prev;
    delete it;
}

void plan_free_items(plan_view* view) {
    if (!view) return;
    // The head is unlinked before it is deleted, so the list stays valid at each step. Nothing is
    // redrawn.
    while (plan_item* it = view->items) {
        view->items = it->next;
        if (plan_views.dragged == it) plan_views.dragged = nullptr;
        delete it;
    }
    view->selected = nullptr;
}

// A null pos does nothing, and a null aim leaves the aim point where it was.
void plan_move_item(plan_view* view, int id, const vec3* pos, const vec3* aim) {
    plan_item* it = plan_find_item(view, id);
    if (!it || !pos) return;
    take_off_screen(view, it);
    it->pos = *pos;
    if (aim) it->aim = *aim;
    if (!view->projected) return;
    if (inside_bounds(view, *pos) && (!aim || inside_bounds(view, *aim))) {
        plan_draw_item(view, it);
        return;
    }
    // A point outside widens the bounds by a margin as well, so that a further small move does not
    // need another fit.
    plan_include_point(view, *pos);
    if (aim) plan_include_point(view, *aim);
    plan_grow_bounds(view, 0.1);
    // While the button is down the refit waits for the release, since a change of scale would
    // shift the view under the mouse.
    if (win_mouse_down)
        plan_refit_at_release(view);
    else
        plan_refit(view);
}

void plan_set_item_cone(plan_view* view, int id, double degrees) {
    plan_item* it = plan_find_item(view, id);
    if (!it) return;
    // 120 degrees is held to 89 and stored as about 1.553 radians. Comparing after this step means
    // that two angles above the limit count as equal and cause no redraw.
    const double angle = std::min(degrees, widest_cone) * radians_per_degree;
    if (angle == it->cone) return;
    take_off_screen(view, it);
    it->cone = angle;
    plan_draw_item(view, it);
}

void plan_set_item_range(plan_view* view, int id, double near, double far) {
    plan_item* it = plan_find_item(view, id);
    if (!it || (near == it->range_near && far == it->range_far)) return;
    take_off_screen(view, it);
    it->range_near = near;
    it->range_far = far;
    plan_draw_item(view, it);
}

void plan_set_item_first(plan_view* view, int id, int on) {
    plan_item* it = plan_find_item(view, id);
    if (!it) return;
    if (on)
        it->flags |= PLAN_FIRST_PASS;
    else
        it->flags &= ~PLAN_FIRST_PASS;
}

void plan_select_item(plan_view* view, int id) {
    if (!view) return;
    plan_item* it = plan_find_item(view, id);
    // Picking the selected item again changes nothing. Otherwise the whole view is redrawn,
    // because the colour, aim point and range circles of the old and the new item can depend on
    // the selection.
    if (it && it == view->selected) return;
    if (!it && !view->selected) return;
    if (it) view->selected = it;
    plan_redraw(view, nullptr);
}

void plan_draw_item(plan_view* view, plan_item* it) {
    if (!view || !it || !view->projected) return;
    const plan_point p = plan_project(view, it->pos), a = plan_project(view, it->aim);
    // Flipped and not set, since a second drawing in XOR removes the item; the flag tells which of
    // the two states the screen is in.
    it->flags ^= PLAN_DRAWN;
    it->pos_x = plan_to_int(view->origin_x + p.x);
    // Projected points are relative to the origin with y upwards, while window rows count
    // downwards. With the origin at (200, 150) a point (30, 40) lands at (230, 110).
    it->pos_y = plan_to_int(view->origin_y - p.y);
    it->aim_x = plan_to_int(view->origin_x + a.x);
    it->aim_y = plan_to_int(view->origin_y - a.y);
    window_rec* window = plan_window(view);
    if (!window) return;
    const bool aim_shown = shows_aim(view, it);
    const bool selected = it == view->selected;
    win_set_port(window);
    // The dragged item is drawn in XOR, so that drawing it again takes it off.
    gfx_set_pen_mode(it == plan_views.dragged ? 3 : 0);
    const int32_t k = selected ? plan_views.selected_colour : plan_views.item_colour;
    switch (it->kind) {
    case PLAN_POINT:
        gfx_set_colour(k);
        star(view, p);
        if (aim_shown) cone(view, it, p, a, k);
        // Circles come last because range_circles changes the drawing colour.
        if (selected) range_circles(view, it, p);
        break;
    case PLAN_AIMED:
    case PLAN_AIMED_OTHER:
        gfx_set_colour(k);
        star(view, p);
        if (aim_shown) {
            arrow(view, p, a);
            cone(view, it, p, a, k);
            range_circles(view, it, p);
        }
        break;
    case PLAN_CAMERA:
        gfx_set_colour(plan_views.camera_colour);
        camera_box(view, p);
        if (aim_shown) {
            // The cone sets colour k, so the arrow after it is drawn in k too; with no cone it
            // keeps the camera colour.
            cone(view, it, p, a, k);
            arrow(view, p, a);
        }
        break;
    default: break;
    }
    // Later drawing expects the plain mode, not the XOR of a dragged item.
    gfx_set_pen_mode(0);
}

bool plan_hit_items(plan_view* view, int x, int y) {
    auto near = [&](int px, int py) {
        return std::abs(int64_t(x) - px) < hit_reach && std::abs(int64_t(y) - py) < hit_reach;
    };
    plan_item* sel = view->selected;
    // The selected item is tried first, so it can be grabbed even where others lie on top of it.
    // The redraw after start_drag puts it on screen in XOR, which plan_drag_item relies on.
    if (sel && near(sel->pos_x, sel->pos_y)) {
        start_drag(sel, 0);
        plan_redraw(view, nullptr);
        return true;
    }
    for (plan_item* it = view->items; it; it = it->next)
        if ((it->flags & PLAN_SELECTABLE) && near(it->pos_x, it->pos_y)) {
            // An item that is not selected is reported to the callback, and no drag starts here.
            // The callback may remove the view, hence the plan_is_listed test before the redraw.
            if (view->on_select) view->on_select(view, it->id, 0);
            if (plan_is_listed(view)) plan_redraw(view, nullptr);
            return true;
        }
    // Aim points come after all positions, so a position wins where the two coincide. Hidden aim
    // points cannot be hit, and only the selected item's aim is dragged, as part 1.
    for (plan_item* it = view->items; it; it = it->next)
        if ((it->flags & PLAN_SELECTABLE) && (it->flags & PLAN_HAS_AIM) && shows_aim(view, it) &&
            near(it->aim_x, it->aim_y)) {
            if (it == view->selected)
                start_drag(it, 1);
            else if (view->on_select)
                view->on_select(view, it->id, 1);
            if (plan_is_listed(view)) plan_redraw(view, nullptr);
            return true;
        }
    return false;
}

void plan_drag_item(plan_view* view, int x, int y) {
    plan_item* it = plan_views.dragged;
    if (!it || !(it->flags & PLAN_MOVABLE)) return;
    const int part = plan_views.dragged_part;
    vec3 point = part ? it->aim : it->pos;
    const vec3 before = point;
    // The mouse gives two coordinates; the one along the viewing direction keeps its value.
    set_coord(point, plan_axis_h(view), plan_model_h(view, x));
    set_coord(point, plan_axis_v(view), plan_model_v(view, y));
    if (point.x == before.x && point.y == before.y && point.z == before.z) return;
    // This erases the item by drawing it again in XOR, so it must come before the new point is
    // stored: with other coordinates the old lines would stay on screen.
    if (it->flags & PLAN_DRAWN) plan_draw_item(view, it);
    (part ? it->aim : it->pos) = point;
    plan_draw_item(view, it);
    // Called last, when the item already holds the new point.
    if (view->on_move) view->on_move(view, it->id, point, part);
}
