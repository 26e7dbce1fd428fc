#include "render/visibility.h"

int view_width = 192;
int view_height = 144;
