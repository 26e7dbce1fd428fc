#include "app/camera_editor.h"

#include "app/viewpoints.h"

void vp_list_fill() {}

void vp_list_select(int row) {
    if (row < 0 || row >= viewpoint_table.count) row = 0;
    vp_select(row);
}
