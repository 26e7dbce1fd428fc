// The items of a plan view: the cameras and lights drawn over its wireframe, clicked to select them and
// dragged by their positions and aim points. The owner keeps the ids handed out here (counted per view,
// never reused) and hears of the user's clicks and drags through the view's two callbacks.
#pragma once

#include <cstdint>

#include "core/matrix.h"

struct plan_view;

// Kinds.
constexpr int PLAN_POINT = 1;
constexpr int PLAN_AIMED = 2;
constexpr int PLAN_AIMED_OTHER = 4;
constexpr int PLAN_CAMERA = 8;

// Flags.
constexpr int PLAN_MOVABLE = 1;
constexpr int PLAN_SELECTABLE = 2;
constexpr int PLAN_DRAWN = 4;           // on the screen at the moment
constexpr int PLAN_HAS_AIM = 8;
constexpr int PLAN_AIM_WHEN_SELECTED = 16;  // arrow, cone and circles only while selected
constexpr int PLAN_FIRST_PASS = 32;

struct plan_item {
    int id = 0;
    int kind = 0;
    int flags = 0;
    vec3 pos{0, 0, 0};
    int pos_x = 0, pos_y = 0;  // window pixel at the last draw
    vec3 aim{0, 0, 0};
    int aim_x = 0, aim_y = 0;
    double cone = 0;           // half-angle in radians, at most 89 degrees; 0 none
    double range_near = 0, range_far = 0;  // model units; 0 none
    plan_item* prev = nullptr;
    plan_item* next = nullptr;
};

// The id, or -1 without a view.
int plan_add_item(plan_view* view, int kind, const vec3& pos, int movable, int selectable);
int plan_add_aimed_item(plan_view* view, int kind, const vec3& pos, const vec3& aim, int movable, int selectable,
                        int aim_when_selected);
void plan_remove_item(plan_view* view, int id);
// Without a position nothing; a move beyond the bounds while the button is held refits at the release.
void plan_move_item(plan_view* view, int id, const vec3* pos, const vec3* aim);
void plan_set_item_cone(plan_view* view, int id, double degrees);
void plan_set_item_range(plan_view* view, int id, double near, double far);
void plan_set_item_first(plan_view* view, int id, int on);
void plan_select_item(plan_view* view, int id);
void plan_draw_item(plan_view* view, plan_item* item);

// The item of that id, or null.
plan_item* plan_find_item(plan_view* view, int id);
// The hit tests of a press at a window pixel: true when an item took it.
bool plan_hit_items(plan_view* view, int x, int y);
// The drag of the dragged item to a window pixel.
void plan_drag_item(plan_view* view, int x, int y);
// Frees every item of the view.
void plan_free_items(plan_view* view);
