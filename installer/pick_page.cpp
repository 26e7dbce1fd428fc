#include "installer/pick_page.h"

#include "core/colour_models.h"
#include "ui/colour_picker.h"

int32_t cpk_last_cell_colour = -1;

void cpk_page_open() {}

void cpk_select_cell(const rgb_triple* rgb, int mode) {
    if (!rgb || mode == 3 || !picker.callback) return;
    rgb_triple colour = *rgb;
    picker.callback(&colour);
}

int cpk_cell_at_pointer(rgb_triple*) { return 0; }
