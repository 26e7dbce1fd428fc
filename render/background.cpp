#include "render/background.h"

rgb_triple bg_top{255, 255, 255};
rgb_triple bg_bottom{0, 100, 255};
double bg_pow = 1.0;
double bg_level = 0.0;
vec3 bg_up{0, 0, 0};
int bg_uniform = 0;

char* bgmap_name = nullptr;
char* refmap_name = nullptr;
