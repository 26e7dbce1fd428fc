// The camera editor window (only its viewpoint list so far, which has no rows yet: selecting a row makes
// that viewpoint current as the list's selection will).
#pragma once

// Rebuilds the viewpoint and mark lists from the table.
void vp_list_fill();
// The list's selection of a row; a row outside the table selects row 0.
void vp_list_select(int row);
