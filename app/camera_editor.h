// The camera editor window (27, or 22 in the alternative layout): the viewpoint list with its marks, the
// current viewpoint's eye, target, focal and pitch, and the camera plan view (window 23).
#pragma once

#include <array>

#include "ui/widget.h"

struct slider_group;

constexpr int vp_editor_window = 27;
constexpr int vp_editor_alt_window = 22;
constexpr int vp_camera_plan_window = 23;

// The window's controls while it is open (the scroll bar is made once and kept).
struct vp_editor_widgets {
    wid_ref list, marks, scroll, add, del, reset_up, eye_text, target_text, eye, target, plan_toggle;
    std::array<wid_ref, 3> texts;
    slider_group* focal = nullptr;
    int visible_rows = 0;
    int built = 0;
};
extern vp_editor_widgets vp_editor_ui;

// Rebuilds the viewpoint and mark lists from the table.
void vp_list_fill();
// The list's selection of a row; a row outside the table selects row 0.
void vp_list_select(int row);

// Coordinate line r (0 x, 1 z, 2 y) of the eye (which 0) or target (1) typed; 1 when it parsed.
int vp_editor_set_coordinate(int which, int r, const char* text);
// The focal slider moved to f degrees (a value below 1 is stored as 1).
void vp_editor_set_focal(double f);
// The compass turned to a degrees.
void vp_editor_set_pitch(int a);
// The delayed preview redraw, by the timer or the first poll with the button up.
void vp_editor_delayed_redraw();
