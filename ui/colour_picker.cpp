#include "ui/colour_picker.h"

int picker_mode = 0;

int picker_set_mode(int m) {
    if (m < 0 || m > 5) return 0;
    picker_mode = m;
    return 1;
}
