#include "render/bsp_build.h"

#include <algorithm>

int bsp_depth_limit = 7;
int bsp_split_limit = 2;

int bsp_set_depth(int n) {
    bsp_depth_limit = std::clamp(n, 2, 7);
    return n;
}

int bsp_set_split(int n) {
    bsp_split_limit = std::clamp(n, 1, 100);
    return n;
}
