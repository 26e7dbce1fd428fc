#include "app/splash.h"

int app_about_open_calls = 0;

void app_splash_open() {}
void app_about_open() { ++app_about_open_calls; }
