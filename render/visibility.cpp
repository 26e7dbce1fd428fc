#include "render/visibility.h"

int view_width = 192;
int view_height = 144;

paged_array* pixel_hits = nullptr;

// The pass comes with the renderer; until then there is nothing to redo.
void rt_redo_visibility(int) {}
