#include "app/navigation.h"

int preview_on = 0;
int nav_blit_preview_calls = 0;

void nav_blit_preview() { ++nav_blit_preview_calls; }
