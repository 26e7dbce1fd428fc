#include "materials/lib_browser.h"

void lib_browser_close(int) {}
