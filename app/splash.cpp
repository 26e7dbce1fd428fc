#include "app/splash.h"

void app_splash_open() {}
void app_about_open() {}
