// A re-shader for the tests, so that the images of the interactive renderer are checked without its main
// loop: every pixel marked in view_redo_mask is shaded as the loop shades it, from the top row down and
// along each row from the left. A pixel without a root record gets the background of its primary
// direction; a root is loaded locked, recast when its recast bit is set (the hit found again on its face,
// both recast flags raised), re-recorded in the masks when its remask bit is set, and shaded by
// shade_reshade_hit. The pixel goes into render_image; its redo word is cleared.
#pragma once

#include <cstdint>

#include "core/colour_models.h"

// The pixels shaded.
int test_reshade_marked();
// A pixel of render_image.
rgb_triple test_image_colour(int x, int y);
