#include "app/atmosphere.h"

int atm_enabled = 0;
rgb_triple atm_colour{0, 0, 0};
double atm_near = 0;
double atm_far = 0;
